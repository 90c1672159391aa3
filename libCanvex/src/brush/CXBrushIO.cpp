/*
 * Saves image brushes to the cxb format, loads them from it, and imports ABR files in a session of
 * several calls. StartReadAbrBrush parses a file into a static list, GetBrush hands the brushes
 * out one at a time, and EndReadAbrBrush drops the rest. Both loaders read the whole file, parse
 * the bytes, give each picture to a new CXImgBrush and keep the brush only if it then has an
 * image. Failures come back as false, null or 0.
 */
#include "canvex/CXBrushIO.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>

#include "brush/AbrFormat.h"
#include "brush/CxbFormat.h"
#include "canvex/CXAtomicFile.h"
#include "canvex/CXFileIO.h"
#include "canvex/OutputError.h"

// Brushes wait here between StartReadAbrBrush and GetBrush. A second start without EndReadAbrBrush
// in between appends to what is left.
std::vector<std::shared_ptr<CXBrush>> CXBrushIO::m_cxBrush_Vec;
// Set by StartReadAbrBrush and not reset when the import fails, so EndReadAbrBrush has to be
// called even after a result of 0.
bool CXBrushIO::m_isReading = false;

namespace {

// `fmt` must take one %s and then two %d. Text beyond 1023 bytes is cut.
std::string Format(const char* fmt, const std::string& path, int a, int b) {
  char buf[1024];
  std::snprintf(buf, sizeof buf, fmt, path.c_str(), a, b);
  return buf;
}

// One ERROR record naming the file and the field, then one alert for the user.
void ReportCorrupt(const std::string& path, const std::string& field) {
  OutputError::PushLog(LOG_LEVEL_2, ("brush file " + path + ": bad " + field).c_str());
  OutputError::Alert("不正なブラシファイルです ", path.c_str());
}

void ReportTooLarge(const std::string& path) {
  char text[512];
  std::snprintf(text, sizeof text,
                "ブラシファイルの画像が大きすぎます。1つのファイルから読み込める画像は合計 %lld "
                "メガピクセルまでです: %s",
                static_cast<long long>(cxbrush::kMaxBrushFilePixels >> 20), path.c_str());
  // The shift above counts a megapixel as 1048576 pixels, so a budget of 64 << 20 would be shown
  // as 64.
  OutputError::PushLog(LOG_LEVEL_2, ("brush file " + path + ": decoded pixels over the budget of one file").c_str());
  OutputError::Alert(text);
}

// Memory that ran out (an allocation, or OpenCV failing to allocate) while a
// brush file was read: the reading is refused like a damaged file.
void ReportNoMemory(const std::string& path, const char* what) {
  OutputError::PushLog(LOG_LEVEL_2, ("brush file " + path + ": " + what).c_str());
  OutputError::Alert("ブラシファイルを読み込むためのメモリが足りません ", path.c_str());
}

}  // namespace

// A brush without a picture is only logged; a file that cannot be opened, written or committed
// alerts the user.
bool CXBrushIO::SaveCXBrush(const std::shared_ptr<CXImgBrush>& brush, const char* path) {
  std::string p = path ? path : "";
  if (!brush || !brush->HasBrushImg()) {
    OutputError::PushLog(LOG_LEVEL_2, "SaveCXBrush: brush has no picture ", p.c_str());
    return false;
  }
  const cv::Mat& pic = brush->GetOrgBrushData();
  CXAtomicFile file(p);
  FILE* fp = file.Open();
  if (!fp) {
    // Copied at once, because building the message and showing the alert may change errno. The one
    // number fills both places in the text.
    int err = errno;
    OutputError::Alert(Format("ブラシファイルの保存に失敗しました。 %s err = %d lasterror = %d", p, err, err).c_str());
    return false;
  }
  try {
    WriteInt16(fp, 1);
    WriteInt16(fp, 0);
    WriteInt32(fp, pic.cols);
    WriteInt32(fp, pic.rows);
    WriteInt16(fp, 8);
    cv::Mat packed = pic.isContinuous() ? pic : pic.clone();  // rows without padding
    // total() counts pixels and is used as the byte count, so the picture must have one byte per
    // pixel: 100 x 50 writes 5000 bytes after the header.
    WriteChars(fp, packed.total(), reinterpret_cast<const char*>(packed.data));
  } catch (const CXFileIOException&) {
    file.Abort();
    int err = errno;
    OutputError::Alert(Format("ブラシファイルの保存に失敗しました。 %s err = %d lasterror = %d", p, err, err).c_str());
    return false;
  }
  if (!file.Commit()) {
    int err = errno;
    OutputError::Alert(Format("ブラシファイルの保存に失敗しました。 %s err = %d lasterror = %d", p, err, err).c_str());
    return false;
  }
  return true;
}

// LoadCXBrushFile reports the failures it expects; this layer turns exceptions into an alert and
// null, so callers need not catch them.
std::shared_ptr<CXImgBrush> CXBrushIO::LoadCXBrush(const char* path) {
  const std::string p = path ? path : "";
  try {
    return LoadCXBrushFile(p);
  } catch (const std::exception& e) {  // std::bad_alloc, cv::Exception
    ReportNoMemory(p, e.what());
    return nullptr;
  }
}

std::shared_ptr<CXImgBrush> CXBrushIO::LoadCXBrushFile(const std::string& p) {
  std::string bytes;
  if (!cxbrush::ReadBrushFile(p, &bytes)) {
    int err = errno;
    OutputError::Alert(Format("ブラシファイルの読み込みに失敗しました。 %s err = %d lasterror = %d", p, err, err).c_str());
    return nullptr;
  }
  cxbrush::CxbResult res = cxbrush::ParseCxb(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (res.status == cxbrush::CxbStatus::kBadVersion) {
    OutputError::Alert("error");
    return nullptr;
  }
  if (res.status != cxbrush::CxbStatus::kOk) {
    ReportCorrupt(p, res.field);
    return nullptr;
  }
  auto brush = CreateCXImgBrush();
  brush->AdoptBrushPicture(res.picture);
  // AdoptBrushPicture is not asked for a result; whether the brush now has an image tells if the
  // picture was usable.
  if (!brush->HasBrushImg()) {
    ReportCorrupt(p, "picture (nothing painted)");
    return nullptr;
  }
  return brush;
}

int CXBrushIO::StartReadAbrBrush(const char* path) {
  m_isReading = true;
  const std::string p = path ? path : "";
  try {
    return ReadAbrFile(p);
  } catch (const std::exception& e) {  // std::bad_alloc, cv::Exception
    // Drops brushes added before the exception, so a half-read file leaves nothing for GetBrush.
    // Any left from an earlier file go too.
    m_cxBrush_Vec.clear();
    ReportNoMemory(p, e.what());
    return 0;
  }
}

int CXBrushIO::ReadAbrFile(const std::string& p) {
  std::string bytes;
  if (!cxbrush::ReadBrushFile(p, &bytes)) {
    int err = errno;
    OutputError::Alert(Format("ブラシファイルを開けませんでした %s err = %d last_err = %d", p, err, err).c_str());
    return 0;
  }
  cxbrush::AbrResult res = cxbrush::ParseAbr(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  // Done before the status is looked at, so the parser's messages are recorded for refused files
  // as well.
  for (const auto& [level, text] : res.log)
    OutputError::PushLog(level == 1 ? LOG_LEVEL_1 : LOG_LEVEL_2, text.c_str());

  std::size_t added = 0;
  switch (res.status) {
    case cxbrush::AbrStatus::kBadVersion:
      OutputError::Alert("解析不能なABRファイルです");
      return 0;
    case cxbrush::AbrStatus::kBadSubVersion: {
      char buf[256];
      // The cast shows the sub-version as signed: 65535 prints as -1.
      std::snprintf(buf, sizeof buf, "読み込み不能なABRファイルフォーマットのバージョンです %d.%d",
                    res.version, static_cast<int16_t>(res.sub_version));
      OutputError::Alert(buf);
      return 0;
    }
    case cxbrush::AbrStatus::kCorrupt:
      ReportCorrupt(p, res.field);
      return 0;
    case cxbrush::AbrStatus::kTooLarge:
      ReportTooLarge(p);
      return 0;
    // Shares the alert below with files whose pictures all turn out to be unpainted, since `added`
    // is 0 in both cases.
    case cxbrush::AbrStatus::kNoSamples:
      break;
    case cxbrush::AbrStatus::kOk:
      if (res.overflowing_samples > 0) {
        // The samples are kept as far as they fit, as the file was always read.
        OutputError::PushLog(LOG_LEVEL_2, ("brush file " + p + ": PackBits data run past the picture of " +
                                           std::to_string(res.overflowing_samples) + " sample(s)")
                                              .c_str());
        OutputError::Alert("err");
      }
      for (cv::Mat& pic : res.pictures) {
        auto brush = CreateCXImgBrush();
        brush->AdoptBrushPicture(pic);
        pic.release();  // the brush holds the only reference
        if (!brush->HasBrushImg()) continue;  // nothing painted: no brush
        m_cxBrush_Vec.push_back(brush);
        ++added;
      }
      break;
  }
  if (added == 0) {
    OutputError::Alert("ブラシのサンプルが見つかりません");
    return 0;
  }
  // The size of the whole list, not `added`, so it is the number of GetBrush calls that will yield
  // a brush.
  return static_cast<int>(m_cxBrush_Vec.size());
}

// Takes from the back, so brushes come out in reverse of the order in which they were added. Null
// tells the caller that none are left.
std::shared_ptr<CXBrush> CXBrushIO::GetBrush() {
  if (m_cxBrush_Vec.empty()) return nullptr;
  std::shared_ptr<CXBrush> b = m_cxBrush_Vec.back();
  m_cxBrush_Vec.pop_back();
  return b;
}

// Also the cleanup after a failed or abandoned import. Brushes already handed out live on through
// the caller's pointers.
void CXBrushIO::EndReadAbrBrush() {
  m_isReading = false;
  m_cxBrush_Vec.clear();
}
