// The Photoshop file-format plug-in's exports. The engine loads the library
// for each call and unloads it afterwards, so nothing here keeps state; no
// exception leaves an export.

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "PsdDocumentBuilder.h"
#include "PsdReader.h"
#include "PsdWriter.h"
#include "canvex/CXPluginExports.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/ImgFileHandle.h"
#include "canvex/OutputError.h"

namespace {

constexpr char kFilter[] = "PhotoShop(*.psd)|*.psd;*.PSD";
constexpr char kLoadFailed[] = "PSDファイルの読み込みに失敗しました。";

// Records the load's one history entry, "PSDファイル読み込み". The entry is
// made by the document's own factory: this library is unloaded right after
// the call, so nothing the document keeps may have its code here.
void RecordLoadEntry(ImgFile& file) {
  if (ImgFileHandle* entry = file.CreateImgFileHandle(IFH_NULL)) {
    std::snprintf(entry->m_HandleName, sizeof entry->m_HandleName, "%s", "PSDファイル読み込み");
    file.DoImgFileHandle(entry);
  }
}

void LogError(const char* what, const char* path, const std::string& why) {
  OutputError::PushLog(LOG_LEVEL_2, (std::string(what) + " " + path + ": " + why).c_str());
}

bool Load(const char* path, const std::shared_ptr<ImgFile>& file) {
  psd::PsdDocument doc;
  psd::PsdReadResult result;
  psd::PsdReadOptions options;
  options.merged = psd::PsdMergedImage::kWhenNoLayers;
  if (!psd::ReadPsdFile(path, doc, result, options)) {
    switch (result.kind) {
      case psd::PsdErrorKind::kOpen: {
        char text[1024];
        std::snprintf(text, sizeof text, "%s %s err = %d lasterror = %d", kLoadFailed, path,
                      result.errno_value, result.errno_value);
        OutputError::Alert(text);
        break;
      }
      case psd::PsdErrorKind::kUnsupported:
        OutputError::Alert((std::string(kLoadFailed) + " " + path + "\n" + result.message).c_str());
        break;
      default:
        LogError("CXIO_LoadImgFile()", path, result.message);
        break;
    }
    return false;
  }
  std::string error;
  if (!psd::BuildImgFile(doc, file, &error)) {
    LogError("CXIO_LoadImgFile()", path, error);
    return false;
  }
  RecordLoadEntry(*file);
  return true;
}

bool Save(const char* path, const std::shared_ptr<ImgFile>& file) {
  psd::PsdDocument doc;
  std::string error;
  if (!psd::CollectPsdDocument(file, doc, &error) || !psd::WritePsdFile(path, doc, &error)) {
    LogError("CXIO_SaveAsImgFile()", path, error);
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

int GetCXModule_ID() { return CX_MODULE_ID_IMG_FILE_IO; }

// Copies the file-dialog filter, cut to fit `size` bytes with its terminator.
void CXIO_GetFilter(char* filter, std::size_t size) {
  if (filter == nullptr || size == 0) return;
  size_t n = std::strlen(kFilter);
  if (n >= size) n = size - 1;
  std::memcpy(filter, kFilter, n);
  filter[n] = '\0';
}

bool CXIO_LoadImgFile(const char* path, std::shared_ptr<ImgFile> pFile) {
  if (path == nullptr || !pFile) return false;
  try {
    return Load(path, pFile);
  } catch (const std::exception& e) {
    LogError("CXIO_LoadImgFile()", path, e.what());
  } catch (...) {
    LogError("CXIO_LoadImgFile()", path, "unknown exception");
  }
  return false;
}

bool CXIO_SaveAsImgFile(const char* path, std::shared_ptr<ImgFile> pFile) {
  if (path == nullptr || !pFile) return false;
  try {
    return Save(path, pFile);
  } catch (const std::exception& e) {
    LogError("CXIO_SaveAsImgFile()", path, e.what());
  } catch (...) {
    LogError("CXIO_SaveAsImgFile()", path, "unknown exception");
  }
  return false;
}

}  // extern "C"
