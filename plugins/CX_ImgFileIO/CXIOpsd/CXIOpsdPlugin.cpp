// The Photoshop file-format plug-in's exports. The engine loads the library
// for each call and unloads it afterwards, so nothing here keeps state; no
// exception leaves an export.

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <strings.h>
#include <memory>
#include <string>

#include "PsdDocumentBuilder.h"
#include "PsdReader.h"
#include "PsdWriter.h"
#include "canvex/CXFileRefusal.h"
#include "canvex/CXPluginExports.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/ImgFileHandle.h"

namespace {

// Large documents (".psb") are claimed too, so that opening one says why it
// does not open instead of falling through to the image codecs.
constexpr char kFilter[] = "PhotoShop(*.psd;*.psb)|*.psd;*.PSD;*.psb;*.PSB";
constexpr char kLoadFailed[] = "PSDファイルの読み込みに失敗しました。";
constexpr char kSaveFailed[] = "PSDファイルの保存に失敗しました。";
constexpr char kNoLargeDocuments[] = "large documents (PSB) are not supported";

// Records the load's one history entry, "PSDファイル読み込み". The entry is
// made by the document's own factory: this library is unloaded right after
// the call, so nothing the document keeps may have its code here.
void RecordLoadEntry(ImgFile& file) {
  if (ImgFileHandle* entry = file.CreateImgFileHandle(IFH_NULL)) {
    std::snprintf(entry->m_HandleName, sizeof entry->m_HandleName, "%s", "PSDファイル読み込み");
    file.DoImgFileHandle(entry);
  }
}

// Every refusal goes to the log and reaches the user once, through the
// engine's open or save that called us.
bool RefuseLoad(const char* path, const std::string& why) {
  CXFileRefusal::Report(CXFileRefusal::Text(kLoadFailed, path, why));
  return false;
}

bool RefuseSave(const char* path, const std::string& why) {
  CXFileRefusal::Report(CXFileRefusal::Text(kSaveFailed, path, why));
  return false;
}

bool HasLargeDocumentExtension(const char* path) {
  const char* dot = std::strrchr(path, '.');
  return dot != nullptr && strcasecmp(dot, ".psb") == 0;
}

bool Load(const char* path, const std::shared_ptr<ImgFile>& file) {
  psd::PsdDocument doc;
  psd::PsdReadResult result;
  psd::PsdReadOptions options;
  options.merged = psd::PsdMergedImage::kWhenNoLayers;
  // The layers go into the document as they are read.
  psd::PsdImgFileBuilder builder(file);
  options.sink = &builder;
  if (!psd::ReadPsdFile(path, doc, result, options)) {
    if (!builder.error().empty()) return RefuseLoad(path, builder.error());
    if (result.kind == psd::PsdErrorKind::kOpen) {
      char text[1024];
      std::snprintf(text, sizeof text, "%s %s err = %d lasterror = %d", kLoadFailed, path,
                    result.errno_value, result.errno_value);
      CXFileRefusal::Report(CXFileRefusal::Text(text, "", result.message));
      return false;
    }
    return RefuseLoad(path, result.message);
  }
  if (!builder.Finish(doc)) return RefuseLoad(path, builder.error());
  RecordLoadEntry(*file);
  return true;
}

bool Save(const char* path, const std::shared_ptr<ImgFile>& file) {
  // Nothing is written, so a file already there stays as it is.
  if (HasLargeDocumentExtension(path)) return RefuseSave(path, kNoLargeDocuments);
  psd::PsdDocument doc;
  std::string error;
  if (!psd::CollectPsdDocument(file, doc, &error) || !psd::WritePsdFile(path, doc, &error)) {
    return RefuseSave(path, error);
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
    return RefuseLoad(path, CXFileRefusal::ReasonOf(e));
  } catch (...) {
    return RefuseLoad(path, "unknown exception");
  }
}

bool CXIO_SaveAsImgFile(const char* path, std::shared_ptr<ImgFile> pFile) {
  if (path == nullptr || !pFile) return false;
  try {
    return Save(path, pFile);
  } catch (const std::exception& e) {
    return RefuseSave(path, CXFileRefusal::ReasonOf(e));
  } catch (...) {
    return RefuseSave(path, "unknown exception");
  }
}

}  // extern "C"
