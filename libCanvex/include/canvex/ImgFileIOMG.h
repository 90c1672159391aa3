#pragma once
// Decides how a document file is read or written: the native layered format
// (".pvd") through the document model's reader and writer, foreign formats
// through the file-format plug-ins of the plug-in folder, chosen by the
// path's extension (compared without regard to ASCII case). Builds the open
// and save filter strings of the file dialogs: entries of a description and
// a pattern text, each followed by "|", patterns separated by ";".
//
// A plug-in library is loaded only for one CXIO_GetFilter, CXIO_LoadImgFile
// or CXIO_SaveAsImgFile call and unloaded again on every path, so a document
// must keep nothing that points into a format library.
//
// Static members only. GUI thread only; no lock. The filters and the
// extension table do not change between Init and End.

#include <map>
#include <memory>
#include <string>

class ImgFile;

// The document model's services this manager dispatches to: a new empty
// document (CreateCXImgFile unless replaced) and the native reader and
// writer, which the native format installs; until it does, a load or save of
// ".pvd" fails with an ERROR record.
struct ImgFileIOServices {
  std::shared_ptr<ImgFile> (*create_file)() = nullptr;
  bool (*load_pvd)(const char* path, std::shared_ptr<ImgFile> file) = nullptr;
  bool (*save_pvd)(const char* path, std::shared_ptr<ImgFile> file) = nullptr;
};

class ImgFileIOMG {
 public:
  ImgFileIOMG() = delete;

  static void SetServices(const ImgFileIOServices& services);
  static const ImgFileIOServices& GetServices() { return m_Services; }

  static void SetStartDir(const char* dir);
  // Scans "<start>/<folder>/*.so". False (ERROR record, built-in filters
  // only) when the folder holds no library.
  static bool Init(const char* folder);
  // Empties the extension table; the filters stay.
  static void End();

  // A new document read from the file; empty when no format claims the
  // extension (silently) or reading failed (the reader, or this manager for
  // a broken plug-in, reports why through CXFileRefusal).
  static std::shared_ptr<ImgFile> LoadImgFile(const char* path);
  // True when written; false when no format claims the extension (silently)
  // or writing failed (reported through CXFileRefusal).
  static bool SaveAsImgFile(const char* path, std::shared_ptr<ImgFile> file);

  // Copy the filter with its terminator; dst holds length + 1 bytes.
  static void GetLoadExtFilters(char* dst);
  static void GetSaveExtFilters(char* dst);
  static int GetLoadExtFiltersLength() { return static_cast<int>(m_CXLoadFilter.size()); }
  static int GetSaveExtFiltersLength() { return static_cast<int>(m_CXSaveFilter.size()); }
  static const std::string& GetLoadExtFilters() { return m_CXLoadFilter; }
  static const std::string& GetSaveExtFilters() { return m_CXSaveFilter; }

  // The 1-based index of the first save-filter entry whose patterns contain
  // the extension (ASCII case ignored); -1 when none.
  static int GetNFilterIndex(const char* ext);

  // The library path that handles the extension; "" when none.
  static std::string GetModulePath(const char* ext);
  // True when the native format or a plug-in claims the path's extension:
  // its refusal then stands, and the image codecs are not tried after it.
  static bool ClaimsPath(const char* path);

  // The extension of the native layered format, with its dot.
  static constexpr const char* kNativeExt = ".pvd";

 private:
  static void AddPlugin(const std::string& path, const std::string& rel_name, std::string& patterns);

  static ImgFileIOServices m_Services;
  static std::string m_CXStartDir;
  static std::string m_CXFileIODir;
  static std::string m_CXLoadFilter;
  static std::string m_CXSaveFilter;
  static std::map<std::string, std::string> m_ImgFileIOModule_Map;  // lower-case ".ext" -> library path
};
