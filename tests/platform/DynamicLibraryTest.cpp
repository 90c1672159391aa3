#include "platform/DynamicLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDir.h"

namespace {

const std::string kLib = std::string(CX_TEST_DYNLIB_DIR) + "/TestLibrary.so";

TEST(DynamicLibrary, LoadsTheSoForADllPath) {
  platform::SystemLibraryLoader loader;
  // The path as lists written for the original program give it.
  std::string dll_path = std::string(CX_TEST_DYNLIB_DIR) + "\\TestLibrary.DLL";
  platform::LibraryHandle lib = loader.Load(dll_path);
  ASSERT_NE(lib, nullptr) << loader.LastError();
  auto fn = reinterpret_cast<int (*)()>(loader.FindSymbol(lib, "CxTestAnswer"));
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn(), 42);
  EXPECT_EQ(loader.FindSymbol(lib, "NoSuchExport"), nullptr);
  EXPECT_NE(loader.LastError().find("NoSuchExport"), std::string::npos);
  EXPECT_TRUE(loader.Unload(lib));
}

TEST(DynamicLibrary, FailuresCarryAReason) {
  platform::SystemLibraryLoader loader;
  EXPECT_EQ(loader.Load("/nonexistent/Missing.dll"), nullptr);
  EXPECT_NE(loader.LastError().find("Missing.so"), std::string::npos) << loader.LastError();
  EXPECT_EQ(loader.Load(""), nullptr);
  EXPECT_FALSE(loader.LastError().empty());
  EXPECT_FALSE(loader.Unload(nullptr));
  EXPECT_EQ(loader.FindSymbol(nullptr, "x"), nullptr);
}

// A plug-in copied only in part (an interrupted install) is refused with a
// reason; mapping it as it is would end the process with SIGBUS at the first
// touch of a missing page. Every cut either loads a library that works (the
// part cut off was not loaded anyway) or fails to load.
TEST(DynamicLibrary, ACutShortLibraryFailsToLoadInsteadOfCrashing) {
  platform::SystemLibraryLoader loader;
  const std::vector<uint8_t> whole = ReadAllBytes(kLib);
  ASSERT_GT(whole.size(), 4096u);
  TempDir dir;
  int refused = 0;
  for (size_t cut = 64; cut < whole.size(); cut += 256) {
    SCOPED_TRACE(cut);
    // A new name per cut: the loader shares a library already open under the same file.
    const std::string file = dir.File("Cut" + std::to_string(cut) + ".so");
    WriteAllBytes(file, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut)));
    platform::LibraryHandle lib = loader.Load(file);
    if (lib == nullptr) {
      EXPECT_NE(loader.LastError().find("Cut" + std::to_string(cut)), std::string::npos) << loader.LastError();
      ++refused;
      continue;
    }
    auto fn = reinterpret_cast<int (*)()>(loader.FindSymbol(lib, "CxTestAnswer"));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(), 42);
    EXPECT_TRUE(loader.Unload(lib));
  }
  EXPECT_GT(refused, 0);
}

TEST(DynamicLibrary, NativePath) {
  EXPECT_EQ(platform::NativeLibraryPath(".\\data\\tool_dll\\Nudgeplane.dll"),
            "./data/tool_dll/Nudgeplane.so");
  EXPECT_EQ(platform::NativeLibraryPath("a/b.so"), "a/b.so");
  EXPECT_EQ(platform::NativeLibraryPath("dll"), "dll");
}

// The replaceable loader lets managers be tested without real plug-ins.
class FakeLoader : public platform::DynamicLibraryLoader {
 public:
  platform::LibraryHandle Load(const std::string& path) override {
    last = path;
    return this;
  }
  void* FindSymbol(platform::LibraryHandle, const char*) override {
    return reinterpret_cast<void*>(&Seven);
  }
  bool Unload(platform::LibraryHandle) override { return true; }
  std::string LastError() const override { return {}; }
  static int Seven() { return 7; }
  std::string last;
};

TEST(DynamicLibrary, CurrentLoaderCanBeReplaced) {
  FakeLoader fake;
  platform::SetLibraryLoader(&fake);
  platform::LibraryHandle lib = platform::GetLibraryLoader().Load("x.dll");
  EXPECT_EQ(fake.last, "x.dll");
  EXPECT_EQ(platform::FindFunction<int (*)()>(lib, "f")(), 7);
  platform::SetLibraryLoader(nullptr);
  EXPECT_NE(dynamic_cast<platform::SystemLibraryLoader*>(&platform::GetLibraryLoader()), nullptr);
}

}  // namespace
