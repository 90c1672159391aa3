// Reads a native layered document: the layer section is parsed and checked
// in full first, then the document is initialised and the tree built, each
// layer's channels decoded straight from the file.
#include <sys/stat.h>

#include <algorithm>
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

// The pixels of a layer record are decoded a band of rows at a time, the
// bands on the layer image's block rows: a layer never needs four planes of
// its whole size, and each block is filled once.
struct Bands {
  cv::Mat planes[4];  // B, G, R, A; TSK_BLOCK_SIZE rows of the record's width
  std::vector<char> buf;
};

cv::Mat& PlaneOf(Bands& bands, int16_t id) {
  return bands.planes[id == -1 ? 3 : id == 0 ? 2 : id == 1 ? 1 : 0];
}

// Rows [y, y + rows) of one channel into the zeroed top rows of its plane;
// `pos` is the file position of row y and moves past the band.
bool DecodeBand(FILE* fp, const Channel& c, int w, int y, int rows, uint64_t& pos, cv::Mat& plane,
                std::vector<char>& buf) {
  uint64_t bytes = static_cast<uint64_t>(w) * rows;
  if (c.code != 0) {
    bytes = 0;
    for (int r = 0; r < rows; ++r) bytes += c.row_lengths[static_cast<size_t>(y + r)];
  }
  buf.resize(static_cast<size_t>(bytes));
  if (!ReadAt(fp, pos, buf.data(), buf.size())) return false;
  pos += bytes;
  const char* src = buf.data();
  for (int r = 0; r < rows; ++r) {
    if (c.code == 0) {
      std::memcpy(plane.ptr(r), src, static_cast<size_t>(w));
      src += w;
      continue;
    }
    const uint16_t len = c.row_lengths[static_cast<size_t>(y + r)];
    if (len != 0) decode_rle(src, len, w, plane.ptr<char>(r));
    src += len;
  }
  return true;
}

// Pixels of a plain layer record into the layer, which already covers the
// record's rectangle. Channels later in the record overwrite earlier ones of
// the same plane; ids other than -1, 0 and 1 go to blue; with three channels
// alpha is opaque.
bool FillLayer(FILE* fp, const Record& rec, ImgLayer& layer, Bands& bands) {
  const int w = rec.Width(), h = rec.Height();
  if (w == 0 || h == 0) return true;
  for (cv::Mat& p : bands.planes) p.create(TSK_BLOCK_SIZE, w, CV_8UC1);
  std::vector<uint64_t> pos;
  for (const Channel& c : rec.channels) pos.push_back(c.data_pos);
  // Record row 0 lies at row (rec.top - rect.top + y0) of the image's block grid.
  RECT rect;
  layer.GetLayerRect(&rect);
  const int phase = ((rec.top - rect.top + layer.GetLayerImage()->y0) % TSK_BLOCK_SIZE + TSK_BLOCK_SIZE) %
                    TSK_BLOCK_SIZE;
  for (int y = 0, rows = 0; y < h; y += rows) {
    rows = std::min(TSK_BLOCK_SIZE - (y == 0 ? phase : 0), h - y);
    cv::Mat band[4];
    for (int k = 0; k < 4; ++k) {
      band[k] = bands.planes[k].rowRange(0, rows);
      band[k].setTo(0);
    }
    for (size_t i = 0; i < rec.channels.size(); ++i) {
      const Channel& c = rec.channels[i];
      cv::Mat plane = PlaneOf(bands, c.id).rowRange(0, rows);
      if (!DecodeBand(fp, c, w, y, rows, pos[i], plane, bands.buf)) return false;
    }
    if (rec.channels.size() == 3) band[3].setTo(255);
    layer.Merge(rec.left, rec.top + y, w, rows, &band[0], &band[1], &band[2], &band[3]);
  }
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
  Bands bands;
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
        if (!FillLayer(fp, rec, *layer, bands)) return error = "channel data unreadable", false;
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
    // The history entry runs the first update cycle, which composes the
    // whole canvas: on a large one that is where memory may run short.
    if (ok) RecordLoadEntry(file);
  } catch (const std::exception& e) {
    ok = false;
    error = CXFileRefusal::ReasonOf(e);
  }
  if (!ok) {
    file->Close();
    return Refuse(path, error);
  }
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
