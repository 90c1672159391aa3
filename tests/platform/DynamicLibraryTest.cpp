#include "platform/DynamicLibrary.h"

#include <gtest/gtest.h>

#include <string>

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
