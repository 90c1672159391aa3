// Reads a native layered document: the layer section is parsed and checked
// in full first, then the document is initialised and the tree built, each
// layer's channels decoded straight from the file.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "canvex/CXFileRefusal.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileIOMG.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/PackBits.h"
#include "io/PvdFormat.h"
#include "io/PvdLoad.h"
#include "io/PvdTreeOps.h"

namespace pvd {

namespace {

class FileCloser {
 public:
  explicit FileCloser(FILE* fp) : fp_(fp) {}
  ~FileCloser() {
    if (fp_) std::fclose(fp_);
  }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

 private:
  FILE* fp_;
};

bool ReadAt(FILE* fp, uint64_t pos, void* dst, size_t n) {
  if (n == 0) return true;
  return fseeko(fp, static_cast<off_t>(pos), SEEK_SET) == 0 && std::fread(dst, 1, n, fp) == n;
}

// One channel into a zeroed w x h plane.
bool DecodeChannel(FILE* fp, const Channel& c, int w, int h, cv::Mat& plane, std::vector<char>& buf) {
  buf.resize(static_cast<size_t>(c.data_size));
  if (!ReadAt(fp, c.data_pos, buf.data(), buf.size())) return false;
  if (c.code == 0) {
    for (int y = 0; y < h; ++y) std::memcpy(plane.ptr(y), buf.data() + static_cast<size_t>(y) * w, w);
    return true;
  }
  const char* src = buf.data();
  for (int y = 0; y < h; ++y) {
    const uint16_t len = c.row_lengths[y];
    if (len != 0) decode_rle(src, len, w, plane.ptr<char>(y));
    src += len;
  }
  return true;
}

// Pixels of a plain layer record into the layer, which already covers the
// record's rectangle.
bool FillLayer(FILE* fp, const Record& rec, ImgLayer& layer, std::vector<char>& buf) {
  const int w = rec.Width(), h = rec.Height();
  if (w == 0 || h == 0) return true;
  cv::Mat planes[4];  // B, G, R, A
  for (cv::Mat& p : planes) p = cv::Mat::zeros(h, w, CV_8UC1);
  for (const Channel& c : rec.channels) {
    cv::Mat& dst = c.id == -1 ? planes[3] : c.id == 0 ? planes[2] : c.id == 1 ? planes[1] : planes[0];
    if (!DecodeChannel(fp, c, w, h, dst, buf)) return false;
  }
  if (rec.channels.size() == 3) planes[3].setTo(255);
  layer.Merge(rec.left, rec.top, w, h, &planes[0], &planes[1], &planes[2], &planes[3]);
  return true;
}

void ApplyAttributes(const Record& rec, IImgLayer& item) {
  item.SetName(rec.name.c_str());
  if (item.GetLayerSynthFourCC() != rec.code) item.SetLayerSynthFourCC(rec.code);
  item.SetOpacity(rec.opacity / 255.0);
  item.SetVisible((rec.flags & kFlagHidden) == 0);
}

// Builds the tree of the checked layout into the initialised document.
bool BuildTree(FILE* fp, const Layout& layout, const std::shared_ptr<ImgFile>& file, std::string& error) {
  std::vector<std::shared_ptr<IImgLayer>> parents{file->GetRootLayerGroup()};
  std::vector<char> buf;
  for (const Record& rec : layout.records) {
    switch (rec.kind) {
      case RecordKind::kGroupMarker: {
        std::shared_ptr<ImgLayerGroup> group = AddNewGroup(file);
        if (!group) return error = "can't add a group", false;
        parents.push_back(group);
        break;
      }
      case RecordKind::kGroupRecord: {
        if (rec.names_root) break;  // named after the walk
        ApplyAttributes(rec, *parents.back());
        parents.pop_back();
        // The next record lands on top of this parent, above the group just closed.
        file->SetSelectLayer(parents.back());
        break;
      }
      case RecordKind::kLayer: {
        const RECT rc{rec.left, rec.top, rec.right, rec.bottom};
        std::shared_ptr<ImgLayer> layer = AddNewLayer(file, rc);
        if (!layer) return error = "can't add a layer", false;
        ApplyAttributes(rec, *layer);
        layer->SetClipWithUnderLayer(rec.clipping != 0);
        layer->SetLockPixelAlpha((rec.flags & kFlagAlphaLocked) != 0);
        file->SetSelectLayer(layer);
        layer->ExtendLayer();
        if (!FillLayer(fp, rec, *layer, buf)) return error = "channel data unreadable", false;
        _UPDATE_DATA* d = layer->CreateUpdateData();
        d->update_flag = UPDATE_FLAG_LAYER;
        d->whole_area = true;
        layer->PushUpdateData(d);
        break;
      }
    }
  }
  if (layout.has_root_name) file->GetRootLayerGroup()->SetName(layout.root_name.c_str());
  return true;
}

constexpr char kLoadFailed[] = "PVDファイルの読み込みに失敗しました。";

bool Refuse(const char* path, const std::string& why) {
  CXFileRefusal::Report(CXFileRefusal::Text(kLoadFailed, path, why));
  return false;
}

}  // namespace

bool LoadDocument(const char* path, const std::shared_ptr<ImgFile>& file, const Limits& limits) {
  if (path == nullptr || !file) return false;
  FILE* fp = std::fopen(path, "rb");
  if (fp == nullptr) {
    const int err = errno;
    char msg[1024];
    std::snprintf(msg, sizeof msg, "%s %s err = %d lasterror = %d", kLoadFailed, path, err, err);
    CXFileRefusal::Report(CXFileRefusal::Text(msg, "", std::string("cannot open the file: ") + std::strerror(err)));
    return false;
  }
  FileCloser closer(fp);
  struct stat st;
  if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode)) return Refuse(path, "not a regular file");

  Layout layout;
  std::string error;
  if (!ParseLayout(fp, static_cast<uint64_t>(st.st_size), limits, path, layout, error)) return Refuse(path, error);

  bool ok = false;
  try {
    file->Init(cv::Size(layout.width, layout.height));
    ok = BuildTree(fp, layout, file, error);
  } catch (const std::exception& e) {
    error = CXFileRefusal::ReasonOf(e);
  }
  if (!ok) {
    file->Close();
    return Refuse(path, error);
  }
  RecordLoadEntry(file);
  return true;
}

}  // namespace pvd

bool CXIOPvd_LoadImgFile(const char* path, std::shared_ptr<ImgFile> file) {
  return pvd::LoadDocument(path, file, pvd::Limits());
}

namespace {

// The document model's services for the file-format manager.
[[maybe_unused]] const bool kPvdServicesInstalled = [] {
  ImgFileIOServices s;
  s.create_file = &CreateCXImgFile;
  s.load_pvd = &CXIOPvd_LoadImgFile;
  s.save_pvd = &CXIOPvd_SaveAsImgFile;
  ImgFileIOMG::SetServices(s);
  return true;
}();

}  // namespace
