// The file-format manager: filters, dispatch by extension to the native
// services or to format plug-ins built for the tests, and broken plug-ins.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FakeLibraryLoader.h"
#include "LogSession.h"
#include "TempDir.h"
#include "canvex/CXPluginExports.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileIOMG.h"
#include "platform/Alert.h"

namespace fs = std::filesystem;

namespace {

// Drives the static ImgFileIOMG from a temporary start folder into which tests copy plug-ins
// before they call Init. Init builds the filter strings and learns the extensions; LoadImgFile and
// SaveAsImgFile then pick a plug-in by extension, or the service functions for ".pvd". As this
// state is process-wide, the fixture sets the services and the alert hook before a test and undoes
// both after End. Results are read from file contents, which name the plug-in that wrote them, and
// from log and alert texts.
const std::string kBuiltIn =
    "Pravelo iamge data(*.pvd)|*.pvd;*.PVD|PNG(*.png)|*.png;*.PNG|"
    "JPEG(*.jpg;*.jpeg)|*.jpg;*.JPG;*.jpeg;*.JPEG;*.jpe;*.JPE|WebP(*.webp)|*.webp;*.WEBP|"
    "Windows bitmaps(*.bmp)|*.bmp;*.BMP|Portable image "
    "format(*.pbm)|*.pbm;*.PBM|Sun rasters(*.sr;*ras)|*.sr;*.SR;*.ras;*.RAS|JPEG 2000(*.jp2)|*.jp2|"
    "TIFF(*.tif;*tiff)|*.tif;*.TIF;*.tiff;*.TIFF|OpenEXR HDR images(*.exr)|*.exr;*.EXR|";
// Has to list the pattern halves of kBuiltIn in the same order, each closed by ";" so that plug-in
// patterns can follow directly.
const std::string kBuiltInPatterns =
    "*.pvd;*.PVD;*.png;*.PNG;*.jpg;*.JPG;*.jpeg;*.JPEG;*.jpe;*.JPE;*.webp;*.WEBP;*.bmp;*.BMP;*.pbm;*.PBM;"
    "*.sr;*.SR;*.ras;*.RAS;*.jp2;*.tif;*.TIF;*.tiff;*.TIFF;*.exr;*.EXR;";

// An empty document: formats under test never look inside it, but the
// manager picks an opened document's top item.
std::shared_ptr<ImgFile> TokenDocument() { return CreateCXImgFile(); }

int g_pvd_loads = 0;
int g_pvd_saves = 0;
// The comma operator counts the call first and then answers whether a document was passed. The
// path is ignored, so no file need exist.
bool PvdLoad(const char*, std::shared_ptr<ImgFile> f) { return ++g_pvd_loads, f != nullptr; }
bool PvdSave(const char*, std::shared_ptr<ImgFile> f) { return ++g_pvd_saves, f != nullptr; }

class ImgFileIOMGTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetAlertHook([this](const std::string& t) { alerts_.push_back(t); });
    ImgFileIOMG::SetStartDir(dir_.path().c_str());
    // The old services have to be read before the next line replaces them, or TearDown would leave
    // the fakes in place for other tests.
    saved_services_ = ImgFileIOMG::GetServices();
    ImgFileIOMG::SetServices({&TokenDocument, &PvdLoad, &PvdSave});
    g_pvd_loads = g_pvd_saves = 0;
  }
  void TearDown() override {
    ImgFileIOMG::End();
    ImgFileIOMG::SetServices(saved_services_);
    // The hook holds this fixture's address, so it must not outlive the test.
    platform::SetAlertHook({});
  }
  void Install(const std::vector<std::string>& names) {
    const fs::path folder = dir_.path() / "data" / "img_file_io_dll";
    fs::create_directories(folder);
    for (const auto& n : names) {
      fs::copy_file(fs::path(CX_TEST_PLUGIN_DIR) / "img_file_io" / (n + ".so"), folder / (n + ".so"));
    }
  }

  TempDir dir_;
  LogSession log_;
  std::vector<std::string> alerts_;
  ImgFileIOServices saved_services_;
};

}  // namespace

// A plain TEST, since the fixture would put TokenDocument in place of the service being checked.
TEST(ImgFileIOMGServices, NewDocumentsComeFromTheDocumentModel) {
  ASSERT_NE(ImgFileIOMG::GetServices().create_file, nullptr);
  EXPECT_NE(ImgFileIOMG::GetServices().create_file(), nullptr);
}

TEST_F(ImgFileIOMGTest, FiltersWithOnePlugin) {
  Install({"PsdLike"});
  ASSERT_TRUE(ImgFileIOMG::Init(".\\data\\img_file_io_dll"));
  const std::string psd = "PhotoShop(*.psd)|*.psd;*.PSD";
  EXPECT_EQ(ImgFileIOMG::GetSaveExtFilters(), kBuiltIn + psd + "|");
  EXPECT_EQ(ImgFileIOMG::GetLoadExtFilters(),
            "All Image File (*.*)|" + kBuiltInPatterns + "*.psd;*.PSD|" + kBuiltIn + psd + "|");

  // The length leaves out the terminator, hence + 1. Filling with 'x' makes sure that the zero
  // byte found comes from the call.
  std::vector<char> buf(ImgFileIOMG::GetLoadExtFiltersLength() + 1, 'x');
  ImgFileIOMG::GetLoadExtFilters(buf.data());
  EXPECT_EQ(std::string(buf.data()), ImgFileIOMG::GetLoadExtFilters());

  // The index is 1-based and counts the entries of the save list: ten built-in ones, so the first
  // plug-in gets 11. The "All Image File" entry of the load list is not counted, ".jpg" and
  // ".jpeg" share entry 3, and an unlisted extension gives -1.
  const std::pair<const char*, int> cases[] = {{".psd", 11}, {".tif", 9}, {".pvd", 1}, {".png", 2},
                                               {".PSD", 11}, {".jpg", 3}, {".jpeg", 3}, {".jp2", 8},
                                               {".exr", 10}, {".gif", -1}};
  for (const auto& [ext, index] : cases) EXPECT_EQ(ImgFileIOMG::GetNFilterIndex(ext), index) << ext;
  EXPECT_EQ(log_.Count(LOG_LEVEL_0, "load img file IO dll, "), 1u);
  EXPECT_TRUE(alerts_.empty());
}

TEST_F(ImgFileIOMGTest, DispatchByExtensionIgnoresCase) {
  Install({"PsdLike", "Targa"});
  ASSERT_TRUE(ImgFileIOMG::Init("data/img_file_io_dll"));
  const std::string saved = dir_.File("picture.psd");
  ASSERT_TRUE(ImgFileIOMG::SaveAsImgFile(saved.c_str(), TokenDocument()));
  EXPECT_EQ(ReadAll(saved), "PsdLike");
  EXPECT_NE(ImgFileIOMG::LoadImgFile(saved.c_str()), nullptr);
  // "Psd" is in neither of the plug-in's two patterns, so the lookup itself has to ignore case.
  for (const char* name : {"UPPER.PSD", "mixed.Psd"}) {
    fs::copy_file(saved, dir_.File(name));
    EXPECT_NE(ImgFileIOMG::LoadImgFile(dir_.File(name).c_str()), nullptr) << name;
  }
  // The plug-in's own refusal is an empty result.
  WriteAll(dir_.File("other.psd"), "not ours");
  EXPECT_EQ(ImgFileIOMG::LoadImgFile(dir_.File("other.psd").c_str()), nullptr);

  // A trailing ";" in the plug-in's patterns adds no empty extension.
  EXPECT_EQ(ImgFileIOMG::GetModulePath(""), "");
  ASSERT_TRUE(ImgFileIOMG::SaveAsImgFile(dir_.File("a.TGA").c_str(), TokenDocument()));
  EXPECT_EQ(ReadAll(dir_.File("a.TGA")), "Targa");

  // The native format goes to the document model, whatever the case.
  EXPECT_NE(ImgFileIOMG::LoadImgFile("x.pvd"), nullptr);
  EXPECT_NE(ImgFileIOMG::LoadImgFile("x.PVD"), nullptr);
  EXPECT_TRUE(ImgFileIOMG::SaveAsImgFile("y.Pvd", TokenDocument()));
  EXPECT_EQ(g_pvd_loads, 2);
  EXPECT_EQ(g_pvd_saves, 1);

  // No plug-in claims ".png" (the facade's codecs do) or a path without
  // extension: empty, silently.
  EXPECT_EQ(ImgFileIOMG::LoadImgFile(dir_.File("a.png").c_str()), nullptr);
  EXPECT_FALSE(ImgFileIOMG::SaveAsImgFile(dir_.File("a.png").c_str(), TokenDocument()));
  EXPECT_FALSE(ImgFileIOMG::SaveAsImgFile(dir_.File("noext").c_str(), TokenDocument()));
  // Covers the whole test so far: neither the plug-in's refusal nor the unclaimed extensions may
  // log an error.
  EXPECT_EQ(log_.Count(LOG_LEVEL_2), 0u);
  EXPECT_FALSE(fs::exists(dir_.File("a.png")));

  // After End the plug-ins are gone, the filters stay.
  ImgFileIOMG::End();
  // The file still exists and loaded above, so the null comes from End. The index 12 below is ten
  // built-in entries plus PsdLike and Targa.
  EXPECT_EQ(ImgFileIOMG::LoadImgFile(saved.c_str()), nullptr);
  EXPECT_EQ(ImgFileIOMG::GetNFilterIndex(".tga"), 12);
}

TEST_F(ImgFileIOMGTest, FirstPluginKeepsAnExtensionBothAreListed) {
  // Installed in reverse of the expected order, so the result must not follow the copying. PsdLike
  // is listed first and therefore owns ".psd".
  Install({"ZAlsoPsd", "PsdLike"});
  ASSERT_TRUE(ImgFileIOMG::Init("data/img_file_io_dll"));
  EXPECT_EQ(ImgFileIOMG::GetSaveExtFilters(),
            kBuiltIn + "PhotoShop(*.psd)|*.psd;*.PSD|Another PSD(*.psd)|*.psd|");
  const std::string saved = dir_.File("a.psd");
  ASSERT_TRUE(ImgFileIOMG::SaveAsImgFile(saved.c_str(), TokenDocument()));
  EXPECT_EQ(ReadAll(saved), "PsdLike");
}

TEST_F(ImgFileIOMGTest, BrokenPluginsAreSkippedOrReported) {
  // A filter text without '|' or a missing CXIO_GetFilter drops the plug-in during Init with a log
  // entry. A missing load function does not: NoLoad is listed, the alert comes with the first
  // load, and saving still works.
  Install({"NoBar", "NoFilter", "NoLoad"});
  ASSERT_TRUE(ImgFileIOMG::Init("data/img_file_io_dll"));
  EXPECT_EQ(log_.Count(LOG_LEVEL_1, "img file io filter without '|' skipped, "), 1u);
  EXPECT_EQ(log_.Count(LOG_LEVEL_1, "img file io dll without CXIO_GetFilter skipped, "), 1u);
  EXPECT_TRUE(alerts_.empty());
  EXPECT_EQ(ImgFileIOMG::GetSaveExtFilters(), kBuiltIn + "No loading(*.nl)|*.nl|");
  EXPECT_EQ(ImgFileIOMG::GetModulePath(".nb"), "");

  WriteAll(dir_.File("a.nl"), "NoLoad");
  EXPECT_EQ(ImgFileIOMG::LoadImgFile(dir_.File("a.nl").c_str()), nullptr);
  EXPECT_EQ(alerts_, (std::vector<std::string>{"error: ImgFileIOMG::LoadImgFile() GetProcAdderss()"}));
  EXPECT_TRUE(ImgFileIOMG::SaveAsImgFile(dir_.File("b.nl").c_str(), TokenDocument()));
}

TEST_F(ImgFileIOMGTest, NoPluginFolderKeepsTheBuiltInFilters) {
  EXPECT_FALSE(ImgFileIOMG::Init("data/img_file_io_dll"));
  EXPECT_EQ(log_.Count(LOG_LEVEL_2, "can't find img file io dll in "), 1u);
  EXPECT_EQ(ImgFileIOMG::GetLoadExtFilters(), kBuiltIn);
  EXPECT_EQ(ImgFileIOMG::GetSaveExtFilters(), kBuiltIn);
  EXPECT_EQ(ImgFileIOMG::GetSaveExtFiltersLength(), static_cast<int>(kBuiltIn.size()));
  // Without the document model's services the native format reports why.
  ImgFileIOMG::SetServices({});
  EXPECT_EQ(ImgFileIOMG::LoadImgFile("a.pvd"), nullptr);
  EXPECT_FALSE(ImgFileIOMG::SaveAsImgFile("a.pvd", TokenDocument()));
  // One error from Init above, then one each from the load and the save.
  EXPECT_EQ(log_.Count(LOG_LEVEL_2), 3u);
}

namespace {

void FakeFilter(char* dst, std::size_t size) { std::snprintf(dst, size, "Fake(*.fk)|*.fk"); }
bool FakeLoad(const char*, std::shared_ptr<ImgFile>) { return false; }

}  // namespace

TEST_F(ImgFileIOMGTest, EveryPathUnloadsItsLibrary) {
  FakeLibraryLoader loader;
  const fs::path folder = dir_.path() / "io";
  fs::create_directories(folder);
  auto lib = [&](const char* n) { return (folder / (std::string(n) + ".so")).string(); };
  // The files are empty because the fake loader answers for them by path; they exist so that Init
  // finds three candidates.
  for (const char* n : {"A", "B", "C"}) WriteAll(lib(n), "");
  loader.Export(lib("A"), "CXIO_GetFilter", &FakeFilter);
  loader.Export(lib("A"), "CXIO_LoadImgFile", &FakeLoad);
  loader.Add(lib("B"));  // no exports at all; C is not loadable

  ASSERT_TRUE(ImgFileIOMG::Init("io"));
  EXPECT_EQ(alerts_, (std::vector<std::string>{"error: ImgFileIOMG::Init() LoadLibrary()"}));
  // Init gives back the references it takes, A's included, so later calls have to load the library
  // again.
  EXPECT_EQ(loader.TotalRefs(), 0);
  EXPECT_EQ(ImgFileIOMG::LoadImgFile("a.fk"), nullptr);
  EXPECT_FALSE(ImgFileIOMG::SaveAsImgFile("a.fk", TokenDocument()));
  EXPECT_EQ(alerts_.back(), "error: ImgFileIOMG::SaveAsImgFile GetProcAdderss()");
  // Once in Init, once for the load that FakeLoad refuses and once for the save that finds no
  // export.
  EXPECT_EQ(loader.Get(lib("A")).loads, 3);
  EXPECT_EQ(loader.TotalRefs(), 0);
  EXPECT_EQ(loader.bad_unloads, 0);
}
