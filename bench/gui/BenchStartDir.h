#pragma once
// Start directories and engines for the GUI benchmarks.

// A start directory for a benchmark's engine: a fresh temporary folder with
// the shipped data, config and brush textures copied in, made the working
// folder (listed plug-in paths are relative to it, as in the program). The
// old working folder comes back and the folder goes when this ends; declare
// it before the engine so it outlives it.

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "AppEngine.h"
#include "canvex/Canvex.h"

class BenchStartDir {
 public:
  explicit BenchStartDir(const char* name) {
    namespace fs = std::filesystem;
    std::string tmpl = std::string("/tmp/cx_bench_") + name + "_XXXXXX";
    path_ = mkdtemp(tmpl.data());
    for (const char* sub : {"data", "config", "brush_texture"}) {
      if (fs::exists(fs::path(CX_RUN_DIR) / sub)) fs::copy(fs::path(CX_RUN_DIR) / sub, path_ / sub, fs::copy_options::recursive);
    }
    old_cwd_ = fs::current_path();
    fs::current_path(path_);
  }
  ~BenchStartDir() {
    std::error_code ec;
    std::filesystem::current_path(old_cwd_, ec);
    std::filesystem::remove_all(path_, ec);
  }
  BenchStartDir(const BenchStartDir&) = delete;
  BenchStartDir& operator=(const BenchStartDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_, old_cwd_;
};

// A benchmark's engine, started in its own start directory and registered as
// the program's engine while it lives. Owners free their windows and
// documents before it ends (declare it first).
struct BenchEngine {
  explicit BenchEngine(const char* name) : dir(name) {
    SetCxEngine(&engine);
    engine.SetStartDirectory(dir.path().c_str());
    engine.Init(".\\config.ini", (std::string("bench_gui_") + name).c_str(), ".\\log");
  }
  ~BenchEngine() {
    engine.End();
    SetCxEngine(nullptr);
  }
  BenchEngine(const BenchEngine&) = delete;
  BenchEngine& operator=(const BenchEngine&) = delete;

  BenchStartDir dir;
  Canvex engine;
};
