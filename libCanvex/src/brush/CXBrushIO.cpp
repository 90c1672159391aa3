#include "canvex/CXBrushIO.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "brush/AbrFormat.h"
#include "brush/CxbFormat.h"
#include "canvex/CXAtomicFile.h"
#include "canvex/CXFileIO.h"
#include "canvex/OutputError.h"

std::vector<std::shared_ptr<CXBrush>> CXBrushIO::m_cxBrush_Vec;
bool CXBrushIO::m_isReading = false;

namespace {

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

}  // namespace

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

std::shared_ptr<CXImgBrush> CXBrushIO::LoadCXBrush(const char* path) {
  std::string p = path ? path : "";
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
  brush->CreateBrush(res.picture.data, res.picture.cols, res.picture.rows, 8);
  if (!brush->HasBrushImg()) {
    ReportCorrupt(p, "picture (nothing painted)");
    return nullptr;
  }
  return brush;
}

int CXBrushIO::StartReadAbrBrush(const char* path) {
  m_isReading = true;
  std::string p = path ? path : "";
  std::string bytes;
  if (!cxbrush::ReadBrushFile(p, &bytes)) {
    int err = errno;
    OutputError::Alert(Format("ブラシファイルを開けませんでした %s err = %d last_err = %d", p, err, err).c_str());
    return 0;
  }
  cxbrush::AbrResult res = cxbrush::ParseAbr(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  for (const auto& [level, text] : res.log)
    OutputError::PushLog(level == 1 ? LOG_LEVEL_1 : LOG_LEVEL_2, text.c_str());

  std::size_t added = 0;
  switch (res.status) {
    case cxbrush::AbrStatus::kBadVersion:
      OutputError::Alert("解析不能なABRファイルです");
      return 0;
    case cxbrush::AbrStatus::kBadSubVersion: {
      char buf[256];
      std::snprintf(buf, sizeof buf, "読み込み不能なABRファイルフォーマットのバージョンです %d.%d",
                    res.version, static_cast<int16_t>(res.sub_version));
      OutputError::Alert(buf);
      return 0;
    }
    case cxbrush::AbrStatus::kCorrupt:
      ReportCorrupt(p, res.field);
      return 0;
    case cxbrush::AbrStatus::kNoSamples:
      break;
    case cxbrush::AbrStatus::kOk:
      for (const cv::Mat& pic : res.pictures) {
        auto brush = CreateCXImgBrush();
        brush->CreateBrush(pic.data, pic.cols, pic.rows, 8);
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
  return static_cast<int>(m_cxBrush_Vec.size());
}

std::shared_ptr<CXBrush> CXBrushIO::GetBrush() {
  if (m_cxBrush_Vec.empty()) return nullptr;
  std::shared_ptr<CXBrush> b = m_cxBrush_Vec.back();
  m_cxBrush_Vec.pop_back();
  return b;
}

void CXBrushIO::EndReadAbrBrush() {
  m_isReading = false;
  m_cxBrush_Vec.clear();
}
