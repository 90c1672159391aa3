// Writes a document in the native layered format through a temporary file
// that replaces the target only when every byte was written.
#include <algorithm>
#include <cstring>
#include <memory>

#include "canvex/CXAtomicFile.h"
#include "canvex/CXFileRefusal.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/OutputError.h"
#include "canvex/PackBits.h"
#include "document/CanvasChecker.h"
#include "io/PvdFormat.h"
#include "tesselkit/TskRaster.h"

namespace pvd {

namespace {

// One record of the tree walk; `layer` is null for group markers and records.
struct OutRecord {
  const IImgLayer* item = nullptr;
  RecordKind kind = RecordKind::kLayer;
  std::string name;  // stored bytes
  RECT rect{0, 0, 0, 0};  // a plain layer's stored part (IImgLayer::GetStoredRect)
};

// Little-endian output that remembers the first failed write.
class Output {
 public:
  explicit Output(FILE* fp) : fp_(fp) {}
  bool ok() const { return ok_; }
  void Bytes(const void* p, size_t n) {
    if (ok_ && n != 0 && std::fwrite(p, 1, n, fp_) != n) ok_ = false;
  }
  void U8(uint8_t v) { Bytes(&v, 1); }
  void U16(uint16_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    Bytes(b, 2);
  }
  void U32(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    Bytes(b, 4);
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void U16Array(const std::vector<uint16_t>& v) {
    std::vector<uint8_t> b(v.size() * 2);
    for (size_t i = 0; i < v.size(); ++i) {
      b[2 * i] = static_cast<uint8_t>(v[i]);
      b[2 * i + 1] = static_cast<uint8_t>(v[i] >> 8);
    }
    Bytes(b.data(), b.size());
  }
  int64_t Tell() const { return ok_ ? static_cast<int64_t>(ftello(fp_)) : -1; }
  void Seek(int64_t pos) {
    if (ok_ && fseeko(fp_, static_cast<off_t>(pos), SEEK_SET) != 0) ok_ = false;
  }

 private:
  FILE* fp_;
  bool ok_ = true;
};

// The packed rows of one channel.
struct PackedChannel {
  std::vector<uint16_t> lengths;
  std::unique_ptr<char[]> data;
  size_t size = 0;
  size_t cap = 0;

  // Room for one more packed row of w samples.
  char* Reserve(size_t w) {
    const size_t need = size + 2 * w;
    if (need > cap) {
      size_t cap2 = std::max(need, cap * 2 + 4096);
      auto grown = std::make_unique<char[]>(cap2);
      if (size) std::memcpy(grown.get(), data.get(), size);
      data = std::move(grown);
      cap = cap2;
    }
    return data.get() + size;
  }
};

// Packs the four planes of a w x h BGRA source, handed over in bands of rows
// by `fetch(y, rows, b, g, r, a)`. False when a row packs beyond 65535 bytes.
template <class Fetch>
bool PackPlanes(int w, int h, PackedChannel (&out)[4], Fetch fetch) {
  const int band = 64;
  cv::Mat planes[4];
  for (cv::Mat& p : planes) p.create(std::min(band, std::max(h, 1)), std::max(w, 1), CV_8UC1);
  for (PackedChannel& c : out) c.lengths.reserve(h);
  for (int y = 0; y < h; y += band) {
    const int rows = std::min(band, h - y);
    fetch(y, rows, planes);
    for (int i = 0; i < rows; ++i) {
      for (int c = 0; c < 4; ++c) {
        char* dst = out[c].Reserve(w);
        const size_t n = w ? PackBitsEncode(planes[c].ptr<char>(i), w, dst) : 0;
        if (n > 0xFFFF) return false;
        out[c].lengths.push_back(static_cast<uint16_t>(n));
        out[c].size += n;
      }
    }
  }
  return true;
}

void WriteChannel(Output& o, const PackedChannel& c) {
  o.U16(1);
  o.U16Array(c.lengths);
  o.Bytes(c.data.get(), c.size);
}

// Collects the records of `group`'s children bottom-up; false (with `error`)
// when the tree is deeper or larger than the reader takes.
bool Collect(const IImgLayer& group, const RECT& canvas, int depth, std::vector<OutRecord>& out, bool& lossy,
             std::string& error) {
  for (std::shared_ptr<IImgLayer> c = group.GetBottomChildLayer(); c; c = c->GetOverLayer().lock()) {
    std::string utf8(static_cast<size_t>(c->GetNameSize()), '\0');
    c->GetName(utf8.data());
    bool bad = false;
    std::string name = EncodeName(utf8, bad);
    lossy = lossy || bad;
    if (c->GetLayerType() == LAYER_TYPE_GROUP) {
      if (depth + 1 > kPvdMaxDepth) return error = "groups nested too deeply", false;
      out.push_back({c.get(), RecordKind::kGroupMarker, std::string(kGroupMarkerName)});
      if (!Collect(*c, canvas, depth + 1, out, lossy, error)) return false;
      // A NUL after the marker text keeps the record a closing record; the
      // name reads back up to the NUL.
      if (name == kGroupMarkerName) name.push_back('\0');
      out.push_back({c.get(), RecordKind::kGroupRecord, std::move(name)});
    } else {
      // Only the part that holds pixels: the rest reads 0 and is left out.
      const RECT rc = c->GetStoredRect(canvas);
      for (int v : {rc.left, rc.top, rc.right, rc.bottom}) {
        if (v < -kPvdMaxCoord || v > kPvdMaxCoord) return error = "a layer lies beyond the largest position", false;
      }
      if (rc.right < rc.left || rc.bottom < rc.top || rc.right - rc.left > kPvdMaxLayerSide ||
          rc.bottom - rc.top > kPvdMaxLayerSide) {
        return error = "a layer is larger than the format holds", false;
      }
      out.push_back({c.get(), RecordKind::kLayer, std::move(name), rc});
    }
    if (out.size() > static_cast<size_t>(kMaxRecords)) return error = "more than 65535 layers and groups", false;
  }
  return true;
}

uint8_t OpacityByte(const IImgLayer& l) { return static_cast<uint8_t>(l.m_Opacity * 255.0 + 0.5); }

void WriteRecord(Output& o, const OutRecord& rec) {
  const IImgLayer& l = *rec.item;
  const RECT rc = rec.kind == RecordKind::kLayer ? rec.rect : RECT{0, 0, 0, 0};
  o.I32(rc.top);
  o.I32(rc.left);
  o.I32(rc.bottom);
  o.I32(rc.right);
  o.U16(4);
  for (int16_t id : {-1, 0, 1, 2}) o.U16(static_cast<uint16_t>(id));
  o.U32(l.GetLayerSynthFourCC());
  o.U8(rec.kind == RecordKind::kGroupMarker ? 0 : OpacityByte(l));
  const ImgLayer* plain = rec.kind == RecordKind::kLayer ? dynamic_cast<const ImgLayer*>(&l) : nullptr;
  o.U8(plain && plain->IsClipWithUnderLayer() ? 1 : 0);
  uint8_t flags = kFlagAlways;
  if (!l.IsVisible()) flags |= kFlagHidden;
  if (rec.kind != RecordKind::kLayer) flags |= kFlagGroup;
  if (plain && plain->IsLockPixelAlpha()) flags |= kFlagAlphaLocked;
  o.U8(flags);
  o.U8(static_cast<uint8_t>(rec.name.size()));
  o.Bytes(rec.name.data(), rec.name.size());
}

// Channel data of a plain layer's stored part: alpha, red, green, blue.
bool WriteLayerData(Output& o, const OutRecord& rec) {
  const IImgLayer& l = *rec.item;
  RECT whole;
  l.GetLayerRect(&whole);
  const RECT& rc = rec.rect;
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  const IplImageExt* img = l.GetLayerImage();
  PackedChannel packed[4];  // B, G, R, A
  const bool fits = PackPlanes(w, h, packed, [&](int y, int rows, cv::Mat* p) {
    for (int c = 0; c < 4; ++c) p[c].setTo(0);
    if (img) img->Split(rc.left - whole.left, rc.top - whole.top + y, w, rows, &p[0], &p[1], &p[2], &p[3]);
  });
  if (!fits) return false;
  for (int c : {3, 2, 1, 0}) WriteChannel(o, packed[c]);
  return true;
}

// The canvas as the view shows it, composed now from the layer tree over the
// checkerboard (the document's draw image may be stale or never drawn). It
// is composed a band of rows at a time, so that saving needs no second
// canvas-sized image: on a large canvas that could be the memory the save
// runs short of.
void WriteComposite(Output& o, const ImgFile& file, const ImgLayerGroup& root) {
  const cv::Size size = file.GetImgSize();
  cv::Mat band;
  PackedChannel packed[4];
  PackPlanes(size.width, size.height, packed, [&](int y, int rows, cv::Mat* p) {
    band.create(rows, size.width, CV_8UC4);
    for (int i = 0; i < rows; ++i) CheckerPatternRow(kCanvasChecker, 0, y + i, size.width, band.ptr<uint8_t>(i));
    root.BltRectSynthPixel(&band, 0, 0, 0, y, size.width, rows);
    for (int i = 0; i < rows; ++i) {
      const uint8_t* s = band.ptr<uint8_t>(i);
      uint8_t* d[4] = {p[0].ptr<uint8_t>(i), p[1].ptr<uint8_t>(i), p[2].ptr<uint8_t>(i), p[3].ptr<uint8_t>(i)};
      for (int x = 0; x < size.width; ++x, s += 4) {
        d[0][x] = s[0];
        d[1][x] = s[1];
        d[2][x] = s[2];
        d[3][x] = s[3];
      }
    }
  });
  for (int c : {0, 1, 2, 3}) WriteChannel(o, packed[c]);
}

bool Fail(const char* path, const std::string& why) {
  CXFileRefusal::Report(CXFileRefusal::Text("PVDファイルの保存に失敗しました。", path, why));
  return false;
}

// Writes with the cycle and the layer-tree lock held by the caller.
bool WriteLocked(const char* path, ImgFile& file) {
  const std::shared_ptr<ImgLayerGroup> root = file.GetRootLayerGroup();
  const cv::Size size = file.GetImgSize();
  if (!root || size.width < 1 || size.height < 1 || size.width > kPvdMaxCanvasSide ||
      size.height > kPvdMaxCanvasSide) {
    return Fail(path, "canvas size not storable");
  }
  std::vector<OutRecord> records;
  bool lossy = false;
  std::string error;
  if (!Collect(*root, RECT{0, 0, size.width, size.height}, 0, records, lossy, error)) return Fail(path, error);
  if (lossy) OutputError::PushLog(LOG_LEVEL_1, "CXIOPvd_SaveAsImgFile() a name has characters cp932 cannot hold, stored as \"?\": ", path);

  CXAtomicFile atomic(path);
  FILE* fp = atomic.Open();
  if (!fp) return Fail(path, "can't create the file");
  std::setvbuf(fp, nullptr, _IOFBF, 1 << 20);
  Output o(fp);
  o.Bytes(kMagic, 4);
  o.U16(1);
  o.U16(0);
  o.U16(4);
  o.U32(static_cast<uint32_t>(size.height));
  o.U32(static_cast<uint32_t>(size.width));
  o.U16(8);
  o.U16(0);
  o.U32(0);
  o.U32(0);
  const int64_t length_pos = o.Tell();
  o.U32(0);
  o.U16(static_cast<uint16_t>(records.size()));
  for (const OutRecord& r : records) WriteRecord(o, r);
  for (const OutRecord& r : records) {
    if (r.kind != RecordKind::kLayer) {
      for (int i = 0; i < 4; ++i) o.U16(0);
    } else if (!WriteLayerData(o, r)) {
      return Fail(path, "a layer row packs beyond 65535 bytes");
    }
  }
  const int64_t end_pos = o.Tell();
  const int64_t section = end_pos - length_pos - 4;
  if (o.ok() && section > 0xFFFFFFFFLL) return Fail(path, "layer section beyond 4 GB");
  o.Seek(length_pos);
  o.U32(static_cast<uint32_t>(section));
  o.Seek(end_pos);
  WriteComposite(o, file, *root);
  if (!o.ok()) return Fail(path, "write failed");
  if (!atomic.Commit()) return Fail(path, "can't complete the file");
  return true;
}

}  // namespace

bool SaveDocument(const char* path, ImgFile& file) {
  // Apply what is pending so the group images are current, then keep the
  // drawing thread out (the cycle stays held) while the tree is read.
  try {
    const ImgFileUpdateCycle cycle(file);
    file.Update(nullptr, nullptr);
    const ImgFileResourceLock lock(file, IMGFILE_LOCK_LAYER);
    return WriteLocked(path, file);
  } catch (const std::exception& e) {
    return Fail(path, CXFileRefusal::ReasonOf(e));
  }
}

}  // namespace pvd

bool CXIOPvd_SaveAsImgFile(const char* path, std::shared_ptr<ImgFile> file) {
  if (path == nullptr || !file) return false;
  if (!file->IsInit()) return pvd::Fail(path, "document not initialised");
  return pvd::SaveDocument(path, *file);
}
