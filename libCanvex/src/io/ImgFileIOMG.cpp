/*
 * Routes loading and saving by the path's extension: the native format goes to the functions in
 * m_Services, any other to the plugin library that claimed it. Init scans the plugin folder and
 * builds the extension map and the dialog filters, which later calls only read. It joins the
 * folder to the start directory, so SetStartDir has to come first. Only library paths are kept
 * between calls; each load or save opens its library and releases it on return.
 */
#include "canvex/ImgFileIOMG.h"

#include <algorithm>
#include <cstring>

#include "canvex/CXFileRefusal.h"
#include "canvex/CXPluginExports.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/OutputError.h"
#include "platform/DynamicLibrary.h"
#include "platform/FileSystem.h"

// Only the document factory has a default. Native loads and saves are refused until SetServices
// supplies the other two, and since that call replaces the whole struct, it must pass a factory as
// well.
ImgFileIOServices ImgFileIOMG::m_Services{&CreateCXImgFile, nullptr, nullptr};
std::string ImgFileIOMG::m_CXStartDir;
std::string ImgFileIOMG::m_CXFileIODir;
std::string ImgFileIOMG::m_CXLoadFilter;
std::string ImgFileIOMG::m_CXSaveFilter;
// Maps a lower-case extension with its dot, such as ".abc", to the full path of the library that
// handles it.
std::map<std::string, std::string> ImgFileIOMG::m_ImgFileIOModule_Map;

namespace {

// The native format first, then the pictures people exchange most (PNG,
// JPEG, WebP), then the other formats the image codecs read and write.
constexpr const char* kBuiltInFilters =
    "Pravelo iamge data(*.pvd)|*.pvd;*.PVD|PNG(*.png)|*.png;*.PNG|"
    "JPEG(*.jpg;*.jpeg)|*.jpg;*.JPG;*.jpeg;*.JPEG;*.jpe;*.JPE|WebP(*.webp)|*.webp;*.WEBP|"
    "Windows bitmaps(*.bmp)|*.bmp;*.BMP|"
    "Portable image format(*.pbm)|*.pbm;*.PBM|Sun rasters(*.sr;*ras)|*.sr;*.SR;*.ras;*.RAS|"
    "JPEG 2000(*.jp2)|*.jp2|TIFF(*.tif;*tiff)|*.tif;*.TIF;*.tiff;*.TIFF|"
    "OpenEXR HDR images(*.exr)|*.exr;*.EXR|";
// Feeds the combined entry at the top of the load filter. A format added to kBuiltInFilters has to
// be added here too, or that entry will not show its files.
constexpr const char* kBuiltInPatterns =
    "*.pvd;*.PVD;*.png;*.PNG;*.jpg;*.JPG;*.jpeg;*.JPEG;*.jpe;*.JPE;*.webp;*.WEBP;*.bmp;*.BMP;*.pbm;*.PBM;"
    "*.sr;*.SR;*.ras;*.RAS;*.jp2;*.tif;*.TIF;*.tiff;*.TIFF;*.exr;*.EXR;";
constexpr std::size_t kFilterBufferSize = 260;

// The readers leave selected the item they filled last, which is nothing
// when the file ends with a group (they close it by picking the root, which
// picks nothing). A painter expects the top item, as when it is a layer.
std::shared_ptr<ImgFile> SelectTopItemIfNone(std::shared_ptr<ImgFile> file) {
  if (!file || file->GetSelectLayer().lock()) return file;
  const std::shared_ptr<ImgLayerGroup> root = file->GetRootLayerGroup();
  if (!root) return file;
  std::shared_ptr<IImgLayer> top;
  // Climbs the over links from the bottom child, so the last item reached is the top one. An empty
  // root leaves nothing selected.
  for (auto c = root->GetBottomChildLayer(); c; c = c->GetOverLayer().lock()) top = c;
  if (top) file->SetSelectLayer(top);
  return file;
}

std::string AsciiLower(std::string s) {
  // Touches only A to Z, so the bytes of UTF-8 characters pass unchanged and the result does not
  // depend on the locale.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return s;
}

std::string ExtensionOf(const char* path) { return AsciiLower(platform::SplitPath(path).ext); }

// Unloads a library when the scope ends, whatever path it takes.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const std::string& path) : lib_(platform::GetLibraryLoader().Load(path)) {}
  ~LoadedLibrary() {
    if (lib_ != nullptr) platform::GetLibraryLoader().Unload(lib_);
  }
  // A copy would unload the same library twice.
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;
  explicit operator bool() const { return lib_ != nullptr; }
  template <typename Fn>
  Fn Find(const char* name) const {
    // The function found is usable only while this object lives, since the destructor unloads its
    // code.
    return platform::FindFunction<Fn>(lib_, name);
  }

 private:
  platform::LibraryHandle lib_;
};

}  // namespace

void ImgFileIOMG::SetServices(const ImgFileIOServices& services) { m_Services = services; }

void ImgFileIOMG::SetStartDir(const char* dir) { m_CXStartDir = dir ? dir : ""; }

// Returns false when the folder holds no library. The built-in filters are already set by then, so
// the native format and the dialogs still work, but without the combined entry.
bool ImgFileIOMG::Init(const char* folder) {
  m_CXFileIODir = folder ? folder : "";
  m_CXLoadFilter = kBuiltInFilters;
  m_CXSaveFilter = kBuiltInFilters;
  std::string patterns = kBuiltInPatterns;

  const std::string rel_dir = platform::ConfigPathToUtf8(m_CXFileIODir);
  const std::string dir = platform::JoinPath(platform::ToSlashes(m_CXStartDir), rel_dir);
  const auto files = platform::ListDirectory(dir, std::string("*") + platform::kLibrarySuffix);
  if (files.empty()) {
    OutputError::PushLog(LOG_LEVEL_2, "can't find img file io dll in ", dir.c_str());
    return false;
  }
  for (const std::string& file : files) {
    AddPlugin(platform::JoinPath(dir, file), platform::JoinPath(rel_dir, file), patterns);
  }
  // AddPlugin appends an entry without a closing bar, and GetNFilterIndex needs that bar to find
  // the end of the last pattern list.
  m_CXLoadFilter += '|';
  m_CXSaveFilter += '|';
  // This extra entry shifts the load filter by one against the save filter: PNG is third here and
  // second there.
  m_CXLoadFilter = "All Image File (*.*)|" + patterns + "|" + m_CXLoadFilter;
  return true;
}

void ImgFileIOMG::AddPlugin(const std::string& path, const std::string& rel_name, std::string& patterns) {
  // Zeroed first and terminated again after the call, so a plugin that writes nothing gives an
  // empty entry, which is skipped for lack of a bar.
  char buf[kFilterBufferSize] = {};
  {
    // The library is needed only while it fills buf, and the inner block unloads it before the
    // text is parsed.
    LoadedLibrary lib(path);
    if (!lib) {
      OutputError::Alert("error: ImgFileIOMG::Init() LoadLibrary()");
      OutputError::PushLog(LOG_LEVEL_0, "LoadLibrary last error = ",
                           platform::GetLibraryLoader().LastError().c_str());
      return;
    }
    auto get_filter = lib.Find<CXIO_GetFilterProc>("CXIO_GetFilter");
    if (get_filter == nullptr) {
      OutputError::PushLog(LOG_LEVEL_1, "img file io dll without CXIO_GetFilter skipped, ", rel_name.c_str());
      return;
    }
    get_filter(buf, sizeof buf);
    buf[sizeof buf - 1] = '\0';
  }
  const std::string entry = buf;
  const std::size_t first = entry.find('|');
  if (first == std::string::npos) {
    OutputError::PushLog(LOG_LEVEL_1, "img file io filter without '|' skipped, ", rel_name.c_str());
    return;
  }
  const std::size_t last = entry.rfind('|');
  // The closing bar is optional: "Abc(*.abc)|*.abc" and "Abc(*.abc)|*.abc|" both give "*.abc".
  const std::string pattern_part =
      last == first ? entry.substr(first + 1) : entry.substr(first + 1, last - first - 1);

  if (!patterns.empty() && patterns.back() != ';') patterns += ';';
  patterns += pattern_part;
  std::size_t start = 0;
  // For "*.a;*.b" the pieces start at 0 and 4, and the next start, 8, is past the length of 7 and
  // ends the loop.
  while (start <= pattern_part.size()) {
    std::size_t end = pattern_part.find(';', start);
    if (end == std::string::npos) end = pattern_part.size();
    const std::string pattern = pattern_part.substr(start, end - start);
    // Dropping the star turns "*.ABC" into the key ".abc"; empty pieces and a lone star are passed
    // over. emplace keeps an existing key, so the first plugin to claim an extension holds it.
    if (pattern.size() > 1) m_ImgFileIOModule_Map.emplace(AsciiLower(pattern.substr(1)), path);
    start = end + 1;
  }
  for (std::string* filter : {&m_CXLoadFilter, &m_CXSaveFilter}) {
    if (!filter->empty() && filter->back() != '|') *filter += '|';
    *filter += entry;
  }
  OutputError::PushLog(LOG_LEVEL_0, "load img file IO dll, ", rel_name.c_str());
}

// From here on only the native extension is claimed; the filter texts stay as they are.
void ImgFileIOMG::End() { m_ImgFileIOModule_Map.clear(); }

std::string ImgFileIOMG::GetModulePath(const char* ext) {
  if (ext == nullptr) return {};
  auto it = m_ImgFileIOModule_Map.find(AsciiLower(ext));
  return it == m_ImgFileIOModule_Map.end() ? std::string() : it->second;
}

// Answers from the map alone, so a claimed path can still fail to load if its library does not
// open.
bool ImgFileIOMG::ClaimsPath(const char* path) {
  if (path == nullptr) return false;
  const std::string ext = ExtensionOf(path);
  return ext == kNativeExt || !GetModulePath(ext.c_str()).empty();
}

std::shared_ptr<ImgFile> ImgFileIOMG::LoadImgFile(const char* path) {
  if (path == nullptr) return nullptr;
  const std::string ext = ExtensionOf(path);
  const bool native = ext == kNativeExt;
  // The native extension is never looked up, so a plugin that lists it cannot take it over.
  const std::string module = native ? std::string() : GetModulePath(ext.c_str());
  if (!native && module.empty()) return nullptr;
  if (m_Services.create_file == nullptr) {
    OutputError::PushLog(LOG_LEVEL_2, "ImgFileIOMG::LoadImgFile() no document factory");
    return nullptr;
  }
  std::shared_ptr<ImgFile> file = m_Services.create_file();
  if (native) {
    if (m_Services.load_pvd == nullptr) {
      OutputError::PushLog(LOG_LEVEL_2, "ImgFileIOMG::LoadImgFile() no native reader");
      return nullptr;
    }
    return m_Services.load_pvd(path, file) ? SelectTopItemIfNone(file) : nullptr;
  }
  // Destroyed only after the return value is formed, so the plugin stays loaded while it fills the
  // document and the top item is picked.
  LoadedLibrary lib(module);
  if (!lib) {
    CXFileRefusal::Report("error: ImgFileIOMG::LoadImgFile LoadLibrary()");
    return nullptr;
  }
  auto load = lib.Find<CXIO_LoadImgFileProc>("CXIO_LoadImgFile");
  if (load == nullptr) {
    CXFileRefusal::Report("error: ImgFileIOMG::LoadImgFile() GetProcAdderss()");
    return nullptr;
  }
  return load(path, file) ? SelectTopItemIfNone(file) : nullptr;
}

bool ImgFileIOMG::SaveAsImgFile(const char* path, std::shared_ptr<ImgFile> file) {
  if (path == nullptr) return false;
  const std::string ext = ExtensionOf(path);
  if (ext == kNativeExt) {
    if (m_Services.save_pvd == nullptr) {
      OutputError::PushLog(LOG_LEVEL_2, "ImgFileIOMG::SaveAsImgFile() no native writer");
      return false;
    }
    return m_Services.save_pvd(path, std::move(file));
  }
  const std::string module = GetModulePath(ext.c_str());
  // An extension nobody claims is refused without a report, unlike a library that fails to open.
  if (module.empty()) return false;
  LoadedLibrary lib(module);
  if (!lib) {
    CXFileRefusal::Report("error: ImgFileIOMG::SaveAsImgFile LoadLibrary()");
    return false;
  }
  auto save = lib.Find<CXIO_SaveAsImgFileProc>("CXIO_SaveAsImgFile");
  if (save == nullptr) {
    CXFileRefusal::Report("error: ImgFileIOMG::SaveAsImgFile GetProcAdderss()");
    return false;
  }
  return save(path, std::move(file));
}

// dst must have room for the whole text and its terminator, a length that grows with the plugins
// Init found.
void ImgFileIOMG::GetLoadExtFilters(char* dst) {
  std::memcpy(dst, m_CXLoadFilter.c_str(), m_CXLoadFilter.size() + 1);
}

void ImgFileIOMG::GetSaveExtFilters(char* dst) {
  std::memcpy(dst, m_CXSaveFilter.c_str(), m_CXSaveFilter.size() + 1);
}

// Gives the 1-based place in the save filter, or -1 when no pattern list contains ext. The text is
// a chain of description and pattern pairs: ".PNG" misses the first pair, is found in
// "*.png;*.png" of the second, and returns 2. The match is a substring search, so ".jpe" and
// ".jpeg" both return 3.
int ImgFileIOMG::GetNFilterIndex(const char* ext) {
  if (ext == nullptr) return -1;
  const std::string wanted = AsciiLower(ext);
  const std::string filter = AsciiLower(m_CXSaveFilter);
  std::size_t pos = 0;
  for (int index = 1;; ++index) {
    const std::size_t desc_end = filter.find('|', pos);
    if (desc_end == std::string::npos) return -1;
    const std::size_t pat_end = filter.find('|', desc_end + 1);
    if (pat_end == std::string::npos) return -1;
    if (filter.substr(desc_end + 1, pat_end - desc_end - 1).find(wanted) != std::string::npos) return index;
    pos = pat_end + 1;
  }
}
