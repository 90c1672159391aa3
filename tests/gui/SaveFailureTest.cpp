// Saving that goes wrong: the file already there is kept whole, the user is
// told why, the document stays modified; and the overwrite question names
// the file that will really be written.

#include <signal.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <QTest>

#include "CanvasView.h"
#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "FileDialogs.h"
#include "GuiFixture.h"
#include "MainFrame.h"

namespace {

namespace fs = std::filesystem;

class SaveFailureTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    if (HasFatalFailure()) return;
    child_ = NewWhiteDocument(400, 300);
    ASSERT_NE(child_, nullptr);
    ASSERT_TRUE(WaitForFrame(child_->GetView()));
  }
  std::vector<std::string> FilesIn(const std::string& dir) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  ChildFrame* child_ = nullptr;
  QStringList& reports_ = save_failures_;
};

// Files may grow to `bytes` only while it lives: a write beyond fails with
// EFBIG, as on a full disk, where the program ignores SIGXFSZ (its default
// would end the process).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lim = old_;
    lim.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }

 private:
  rlimit old_{};
};

// The test binary runs the program's own application object
// (GuiTestMain.cpp), which decides what a write past the limit does.
bool WritesPastTheLimitFail() {
  struct sigaction now {};
  return ::sigaction(SIGXFSZ, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

TEST_F(SaveFailureTest, AFailedWriteKeepsTheOldFileSaysWhyAndStaysModified) {
  ASSERT_TRUE(WritesPastTheLimitFail()) << "a save past the limit would end the program";
  const std::string folder = dir_.File("work");
  fs::create_directory(folder);
  std::vector<std::string> kept;
  for (const char* ext : {"pvd", "psd", "png", "jpg"}) {
    const std::string path = folder + "/a." + ext, fresh = folder + "/new." + ext;
    ASSERT_TRUE(frame_->SaveDocumentAs(child_, path)) << path;
    kept.push_back(fs::path(path).filename().string());
    std::sort(kept.begin(), kept.end());
    const std::vector<uint8_t> good = ReadAllBytes(path);
    ASSERT_GT(good.size(), 64u) << path;
    child_->GetDocument()->SetModifiedFlag(true);
    reports_.clear();
    bool over, as_new;
    {
      FileSizeLimit limit(good.size() / 2);
      over = frame_->SaveDocumentAs(child_, path);
      as_new = frame_->SaveDocumentAs(child_, fresh);
    }
    EXPECT_FALSE(over) << path;
    EXPECT_FALSE(as_new) << fresh;
    // The old file whole, nothing new and no temporary left beside it.
    EXPECT_EQ(ReadAllBytes(path), good) << path;
    EXPECT_EQ(FilesIn(folder), kept) << path;
    EXPECT_TRUE(child_->GetDocument()->IsModified()) << path;
    EXPECT_EQ(child_->GetDocument()->GetPathName(), path);
    ASSERT_EQ(reports_.size(), 2) << path;
    EXPECT_TRUE(reports_[0].contains(QString::fromStdString(path))) << reports_[0].toStdString();
    EXPECT_TRUE(reports_[1].contains(QString::fromStdString(fresh))) << reports_[1].toStdString();
    for (const QString& r : reports_) {
      EXPECT_TRUE(r.contains(QStringLiteral("書き込めませんでした"))) << r.toStdString();
    }
  }
}

TEST_F(SaveFailureTest, TheMessageNamesWhatIsWrongWithThePlace) {
  fs::create_directory(dir_.File("taken.pvd"));
  const std::string locked = dir_.File("locked.pvd");
  WriteAll(locked, "kept");
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  struct Case {
    std::string path;
    QString reason;
  };
  const long max_name = ::pathconf(dir_.path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(max_name, 4);
  const Case cases[] = {
      {dir_.File("missing/folder/a.pvd"), QStringLiteral("保存先のフォルダーがありません")},
      {dir_.File(std::string(static_cast<std::size_t>(max_name) - 3, 'a') + ".pvd"),
       QStringLiteral("ファイル名が長すぎます")},
      {dir_.File("taken.pvd"), QStringLiteral("同じ名前のフォルダーがあります")},
      {locked, QStringLiteral("保存先のファイルに書き込む権限がありません(読み取り専用です)")},
  };
  for (const Case& c : cases) {
    reports_.clear();
    EXPECT_FALSE(frame_->SaveDocumentAs(child_, c.path)) << c.path;
    ASSERT_EQ(reports_.size(), 1) << c.path;
    EXPECT_TRUE(reports_[0].contains(c.reason)) << reports_[0].toStdString();
    EXPECT_TRUE(child_->GetDocument()->IsModified());
    EXPECT_EQ(child_->GetDocument()->GetPathName(), "");
  }
  EXPECT_TRUE(fs::is_directory(dir_.File("taken.pvd")));
  EXPECT_EQ(ReadAll(locked), "kept");
}

TEST_F(SaveFailureTest, OverwriteQuestionNamesTheFileWithItsForcedExtension) {
  const auto filters =
      ParseEngineFilter("Pravelo(*.pvd)|*.pvd;*.PVD|Photoshop(*.psd)|*.psd|PNG(*.png)|*.png;*.PNG|");
  const QString pvd = QtFilterEntry(filters[0]), psd = QtFilterEntry(filters[1]);
  WriteAllBytes(dir_.File("cat.pvd"), {1, 2, 3});
  WriteAllBytes(dir_.File("dog.png"), {1, 2, 3});
  std::vector<std::string> asked;
  auto answer = [&asked](bool yes) {
    return [&asked, yes](const std::string& name) {
      asked.push_back(name);
      return yes;
    };
  };
  // Typed "cat.png" with the native type chosen: cat.pvd is what gets replaced.
  EXPECT_EQ(ResolveSavePath(dir_.File("cat.png"), pvd, filters, answer(false)), "");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], dir_.File("cat.pvd"));
  EXPECT_EQ(ResolveSavePath(dir_.File("cat"), pvd, filters, answer(true)), dir_.File("cat.pvd"));
  EXPECT_EQ(asked.size(), 2u);
  // "dog.png" exists but "dog.psd" is written: nothing to ask.
  asked.clear();
  EXPECT_EQ(ResolveSavePath(dir_.File("dog.png"), psd, filters, answer(false)), dir_.File("dog.psd"));
  EXPECT_TRUE(asked.empty());
}

// A type's extension, in any case, gives way to the chosen type's; one of
// the chosen type's own stays as written (the file picked in the list is
// the one replaced); a dotted part that is no type's stays in the name, so
// "sketch.v2" is not written over "sketch.pvd".
TEST_F(SaveFailureTest, OnlyAnotherTypesExtensionIsReplaced) {
  const auto filters = ParseEngineFilter(
      "Pravelo(*.pvd)|*.pvd;*.PVD|Photoshop(*.psd)|*.psd|PNG(*.png)|*.png;*.PNG|"
      "JPEG(*.jpg;*.jpeg)|*.jpg;*.JPG;*.jpeg;*.JPEG|");
  const QString pvd = QtFilterEntry(filters[0]), jpeg = QtFilterEntry(filters[3]);
  const struct {
    const char* typed;
    const QString& type;
    const char* written;
  } cases[] = {
      {"sketch.v2", pvd, "sketch.v2.pvd"},   {"cat.PNG", pvd, "cat.pvd"},
      {"cat.Psd", pvd, "cat.pvd"},           {"cat.pvd", pvd, "cat.pvd"},
      {"cat.PVD", pvd, "cat.PVD"},           {"cat.", pvd, "cat.pvd"},
      {"cat", pvd, "cat.pvd"},               {"2026.12.17", pvd, "2026.12.17.pvd"},
      {"a.b/cat", pvd, "a.b/cat.pvd"},       {"IMG_0001.JPG", jpeg, "IMG_0001.JPG"},
      {"photo.jpeg", jpeg, "photo.jpeg"},    {"photo.Jpeg", jpeg, "photo.Jpeg"},
      {"photo.png", jpeg, "photo.jpg"},      {"photo.pvd", jpeg, "photo.jpg"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveSavePath(dir_.File(c.typed), c.type, filters, [](const std::string&) { return true; }),
              dir_.File(c.written))
        << c.typed;
  }
  // The file of the typed name is the one the question names.
  WriteAllBytes(dir_.File("IMG_0002.JPG"), {1, 2, 3});
  std::vector<std::string> asked;
  EXPECT_EQ(ResolveSavePath(dir_.File("IMG_0002.JPG"), jpeg, filters,
                            [&asked](const std::string& name) {
                              asked.push_back(name);
                              return false;
                            }),
            "");
  EXPECT_EQ(asked, std::vector<std::string>{dir_.File("IMG_0002.JPG")});
}

}  // namespace
