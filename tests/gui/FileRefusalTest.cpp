// Files the program refuses: opening one says why in one message box (the
// reason its reader gave) and opens no window; saving where the format
// cannot go says why and keeps the file already there. Under Xvfb the
// open's box is kept as a picture in tests/artifacts.

#include <filesystem>

#include <QApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QTest>
#include <QTimer>

#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "MainFrame.h"
#include "PlatformHooks.h"

namespace {

class FileRefusalTest : public GuiFixture {};

TEST_F(FileRefusalTest, ADamagedFileSaysWhyOnceAndOpensNoWindow) {
  // A Photoshop file whose layer section runs past its end.
  std::vector<uint8_t> cut = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 4,
                              0, 0, 0, 4, 0, 8, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF};
  const std::string path = dir_.File("cut.psd");
  WriteAllBytes(path, cut);
  InstallPlatformHooks(frame_.get());
  QStringList shown;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    shown << box->property("text").toString();
    const std::filesystem::path dir = std::filesystem::path(CX_RUN_DIR).parent_path() / "tests" / "artifacts";
    std::filesystem::create_directories(dir);
    const bool offscreen = QGuiApplication::platformName() == "offscreen";
    box->grab().save(QString::fromStdString((dir / (offscreen ? "open_refused_offscreen.png" : "open_refused.png")).string()));
    box->close();
  });
  closer.start(20);
  const int windows = frame_->MdiArea()->subWindowList().size();
  EXPECT_EQ(frame_->OpenDocumentFile(path), nullptr);
  // The box is modal: it was shown and closed before the open returned.
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].contains(QString::fromStdString(path))) << shown[0].toStdString();
  EXPECT_TRUE(shown[0].contains("layer and mask section runs past the end of the file")) << shown[0].toStdString();
  EXPECT_EQ(frame_->MdiArea()->subWindowList().size(), windows);
  closer.stop();
  RemovePlatformHooks();
}

TEST_F(FileRefusalTest, ASaveTheFormatRefusesSaysWhyAndKeepsTheFile) {
  ChildFrame* child = NewWhiteDocument(64, 48);
  ASSERT_NE(child, nullptr);
  const std::string path = dir_.File("big.psb");
  const std::vector<uint8_t> before = {'o', 'l', 'd'};
  WriteAllBytes(path, before);
  child->GetDocument()->SetModifiedFlag(true);
  EXPECT_FALSE(frame_->SaveDocumentAs(child, path));
  ASSERT_EQ(save_failures_.size(), 1);
  EXPECT_TRUE(save_failures_[0].contains("large documents (PSB) are not supported")) << save_failures_[0].toStdString();
  EXPECT_EQ(ReadAllBytes(path), before);
  EXPECT_TRUE(child->GetDocument()->IsModified());
}

}  // namespace
