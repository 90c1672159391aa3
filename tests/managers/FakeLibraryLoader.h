#pragma once
// A library loader for tests: "libraries" are tables of exports registered
// by path; loads and unloads are counted per library. Installed as the
// managers' loader for the object's lifetime.
#include <map>
#include <string>

#include "platform/DynamicLibrary.h"

class FakeLibraryLoader : public platform::DynamicLibraryLoader {
 public:
  struct Library {
    std::map<std::string, void*> exports;
    int refs = 0;   // loads not yet unloaded
    int loads = 0;  // every successful load
  };

  FakeLibraryLoader() { platform::SetLibraryLoader(this); }
  ~FakeLibraryLoader() override { platform::SetLibraryLoader(nullptr); }

  // Registers a library under the path as this system names it.
  Library& Add(const std::string& path) { return libraries_[platform::NativeLibraryPath(path)]; }
  template <typename Fn>
  void Export(const std::string& path, const char* name, Fn fn) {
    Add(path).exports[name] = reinterpret_cast<void*>(fn);
  }
  Library& Get(const std::string& path) { return libraries_.at(platform::NativeLibraryPath(path)); }
  // Uninstalls a library that is not loaded.
  void Remove(const std::string& path) { libraries_.erase(platform::NativeLibraryPath(path)); }
  int TotalRefs() const {
    int n = 0;
    for (const auto& [p, l] : libraries_) n += l.refs;
    return n;
  }
  int bad_unloads = 0;  // unloads of a handle that is not loaded

  platform::LibraryHandle Load(const std::string& path) override {
    auto it = Find(platform::NativeLibraryPath(path));
    if (it == libraries_.end()) {
      error_ = "no such library: " + path;
      return nullptr;
    }
    ++it->second.refs;
    ++it->second.loads;
    return &it->second;
  }
  void* FindSymbol(platform::LibraryHandle lib, const char* name) override {
    auto* l = static_cast<Library*>(lib);
    auto it = l->exports.find(name);
    return it == l->exports.end() ? nullptr : it->second;
  }
  bool Unload(platform::LibraryHandle lib) override {
    auto* l = static_cast<Library*>(lib);
    if (l == nullptr || l->refs <= 0) {
      ++bad_unloads;
      return false;
    }
    --l->refs;
    return true;
  }
  std::string LastError() const override { return error_; }

 private:
  // Tests register libraries as the lists name them ("./data/..."); the
  // managers load them joined to their start folder, so a registered relative
  // path also matches as the tail of the path asked for.
  std::map<std::string, Library>::iterator Find(const std::string& path) {
    auto it = libraries_.find(path);
    if (it != libraries_.end()) return it;
    for (it = libraries_.begin(); it != libraries_.end(); ++it) {
      std::string tail = it->first;
      if (tail.compare(0, 2, "./") == 0) tail.erase(0, 2);
      if (tail.empty() || tail.front() == '/') continue;
      if (path.size() > tail.size() && path.compare(path.size() - tail.size(), tail.size(), tail) == 0 &&
          path[path.size() - tail.size() - 1] == '/') {
        return it;
      }
    }
    return libraries_.end();
  }
  std::map<std::string, Library> libraries_;
  std::string error_;
};
