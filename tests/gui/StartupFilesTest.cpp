// Files named on the command line (a file manager's "open with"): each
// opens in its own window, a name relative to the start folder included;
// one named twice gets one window; the ones that do not open are named in
// one message with the start's own alerts, after the others have opened.

#include <filesystem>
#include <string>
#include <vector>

#include <QDir>
#include <QImage>
#include <QMdiArea>
#include <QMessageBox>

#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "MainFrame.h"
#include "StartupFiles.h"

namespace {

namespace fs = std::filesystem;

class StartupFilesTest : public GuiFixture {};

TEST_F(StartupFilesTest, NamedFilesOpenAndTheRefusedAreToldInOneMessage) {
  ChildFrame* made = NewWhiteDocument(40, 30);
  ASSERT_NE(made, nullptr);
  ASSERT_TRUE(frame_->SaveDocumentAs(made, dir_.File("a.pvd")));
  made->close();
  ASSERT_EVENTUALLY(frame_->MdiArea()->subWindowList().isEmpty());
  fs::create_directories(dir_.File("sub dir"));
  QImage picture(20, 10, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(QString::fromStdString(dir_.File("sub dir/写真 1.png"))));
  WriteAll(dir_.File("bad.png"), "not a picture");

  // The fixture starts in the test folder, as a file manager starts the
  // program in the files' folder.
  const QString here = QDir::currentPath();
  const std::string a = (here + "/a.pvd").toStdString(), photo = (here + "/sub dir/写真 1.png").toStdString(),
                    missing = (here + "/missing.pvd").toStdString(), bad = (here + "/bad.png").toStdString();
  const std::vector<std::string> paths = StartupFilePaths(
      {"pravelo", "a.pvd", "sub dir/../sub dir/写真 1.png", QString::fromStdString(missing), "", "./bad.png",
       QString::fromStdString(a)},
      here);
  EXPECT_EQ(paths, (std::vector<std::string>{a, photo, missing, bad, a}));

  QStringList shown;
  const int boxes = WithModal<QMessageBox>(
      [&] {
        OpenStartupFiles(frame_.get(), paths, {"an alert of the start"});
        EXPECT_EVENTUALLY(!shown.isEmpty());
      },
      [&](QMessageBox* box) {
        shown << box->text();
        box->accept();
      });
  EXPECT_EQ(boxes, 1);
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].startsWith("an alert of the start")) << shown[0].toStdString();
  EXPECT_TRUE(shown[0].contains(QString::fromStdString(missing))) << shown[0].toStdString();
  EXPECT_TRUE(shown[0].contains(QString::fromStdString(bad))) << shown[0].toStdString();
  EXPECT_FALSE(shown[0].contains(QStringLiteral("写真"))) << shown[0].toStdString();

  const QList<QMdiSubWindow*> windows = frame_->MdiArea()->subWindowList();
  ASSERT_EQ(windows.size(), 2);
  std::vector<std::string> opened;
  for (QMdiSubWindow* w : windows) {
    const CanvexUIDoc* doc = qobject_cast<ChildFrame*>(w)->GetDocument();
    opened.push_back(doc->GetPathName());
    EXPECT_FALSE(doc->IsModified()) << doc->GetPathName();  // only opened: closes without a question
  }
  EXPECT_EQ(opened, (std::vector<std::string>{a, photo}));
  // Named again last, its window is the one in front.
  EXPECT_EQ(frame_->ActiveChild(), windows[0]);
}

}  // namespace
