/*
 * Compares the plug-in libraries found on disk with what a really started engine can use, and
 * writes one result line for each. The folders are worked out and seeded first, then the engine
 * runs inside an alert collector, and the collected alerts are reported last. All results go
 * through one Report, whose single flag decides both the closing line and the exit code.
 */
#include "InstallCheck.h"

#include <set>
#include <string>
#include <vector>

#include "AppFolders.h"
#include "canvex/CXCommandMG.h"
#include "canvex/CXPluginExports.h"
#include "canvex/CXToolGroup.h"
#include "canvex/Canvex.h"
#include "canvex/ICXCommand.h"
#include "canvex/ICXTool.h"
#include "platform/Alert.h"
#include "platform/DynamicLibrary.h"
#include "platform/FileSystem.h"

namespace {

// The file names without ".so" in one data/<kind>_dll folder; they serve as the names to look for
// and as the labels in the report.
std::vector<std::string> Shipped(const CXFolders& folders, const char* kind) {
  std::vector<std::string> stems;
  const std::string dir = platform::JoinPath(folders.program, std::string("data/") + kind + "_dll");
  for (const std::string& name : platform::ListDirectory(dir, "*.so")) stems.push_back(platform::SplitPath(name).stem);
  return stems;
}

class Report {
 public:
  explicit Report(std::ostream& out) : out_(out) {}
  void Line(bool ok, const std::string& what) {
    out_ << (ok ? "ok      " : "FAILED  ") << what << '\n';
    // Once a line has failed the flag stays false, whatever passes later.
    ok_ = ok_ && ok;
  }
  bool ok() const { return ok_; }

 private:
  std::ostream& out_;
  bool ok_ = true;
};

// Gathers the tool names from every group into one set, so a tool is found whichever group holds
// it. An index that yields no group is skipped.
std::set<std::string> LoadedTools(const Canvex& engine) {
  std::set<std::string> names;
  for (int g = 0; g < engine.GetSizeOfToolGroup(); ++g) {
    const CXToolGroup* group = engine.GetToolGroupAtIndex(g);
    for (int i = 0; group && i < group->GetToolSize(); ++i) names.insert(group->GetToolAtIndex(i)->GetName());
  }
  return names;
}

// The engine makes effects by display name, not by file name, so the library is first loaded here
// just to ask it for that name. It is unloaded again before the engine is asked to make the
// effect.
void CheckEffect(Canvex& engine, const CXFolders& folders, const std::string& stem, Report& report) {
  platform::DynamicLibraryLoader& loader = platform::GetLibraryLoader();
  const std::string path = platform::JoinPath(folders.program, "data/effect_dll/" + stem + ".so");
  platform::LibraryHandle lib = loader.Load(path);
  auto name_of = lib ? platform::FindFunction<GetEffectDisplayNameJaProc>(lib, "GetEffectDisplayNameJa") : nullptr;
  // Zero-filled, so a library that does not load or lacks the function leaves the name empty; that
  // counts as a failure without asking the engine.
  char name[256] = {};
  if (name_of) name_of(name);
  if (lib) loader.Unload(lib);
  IEffect* effect = name[0] ? engine.CreateEffect(name) : nullptr;
  report.Line(effect != nullptr, "effect " + stem + (name[0] ? std::string(" (") + name + ")" : std::string()));
  if (effect) engine.ReleaseEffect(effect);
}

void CheckFormat(const CXFolders& folders, const std::string& stem, Report& report) {
  platform::DynamicLibraryLoader& loader = platform::GetLibraryLoader();
  platform::LibraryHandle lib = loader.Load(platform::JoinPath(folders.program, "data/img_file_io_dll/" + stem + ".so"));
  bool ok = lib != nullptr;
  for (const char* symbol : {"CXIO_GetFilter", "CXIO_LoadImgFile", "CXIO_SaveAsImgFile"}) {
    // The test of ok comes first, so no symbol is looked up in a library that failed to load, and
    // the search ends at the first missing one.
    ok = ok && loader.FindSymbol(lib, symbol) != nullptr;
  }
  if (lib) loader.Unload(lib);
  report.Line(ok, "file format " + stem);
}

}  // namespace

int RunInstallCheck(std::ostream& out) {
  Report report(out);
  const std::string program = platform::GetProgramPath();
  const CXFolders folders = ProgramFolders(platform::SplitPath(program).dir);
  out << "program folder  " << folders.program << "\nconfig folder   " << folders.config
      << "\ndata folder     " << folders.data << "\nstate folder    " << folders.state << '\n';
  // Without a config folder there is nowhere to seed files, so the check ends before SeedGuiFiles
  // and the engine start.
  if (folders.config.empty()) {
    report.Line(false, "the user folders (set HOME, the XDG variables or PRAVELO_HOME)");
    return 1;
  }
  SeedGuiFiles(folders);

  // Every alert is a failure of the check; none may wait for a click.
  const std::vector<std::string> alerts = platform::GatherAlerts([&] {
    // Lives inside the lambda, so it is also destroyed there, before the collected alerts are
    // reported.
    Canvex engine;
    engine.SetFolders(folders);
    if (!engine.Init(".\\config.ini", program.c_str(), ".\\log")) {
      report.Line(false, "the engine did not start");
    } else {
      const std::set<std::string> tools = LoadedTools(engine);
      for (const std::string& stem : Shipped(folders, "tool")) report.Line(tools.count(stem) != 0, "tool " + stem);
      for (const std::string& stem : Shipped(folders, "effect")) CheckEffect(engine, folders, stem, report);
      for (const std::string& stem : Shipped(folders, "command")) {
        ICXCommand* command = CXCommandMG::CreateCXCommand(stem.c_str());
        report.Line(command != nullptr, "command " + stem);
        if (command) CXCommandMG::ReleaseCXCommand(&command);
      }
      for (const std::string& stem : Shipped(folders, "img_file_io")) CheckFormat(folders, stem, report);
      engine.End();
      // Read only after End, so that files it failed to save are in the list.
      for (const std::string& file : engine.GetUnsavedFiles()) report.Line(false, "not saved: " + file);
    }
  });
  // A single alert fails the whole check, even when every plug-in line above says ok.
  for (const std::string& text : alerts) report.Line(false, "alert: " + text);
  out << (report.ok() ? "the installation works\n" : "the installation does not work\n");
  return report.ok() ? 0 : 1;
}
