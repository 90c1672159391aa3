// Files dropped on the main window: each opens in its own window, in the
// order dropped; what cannot be opened says why in its own message and the
// rest still open; a file already open shows its window.

#include <filesystem>

#include <QApplication>
#include <QDropEvent>
#include <QMdiArea>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "MainFrame.h"
#include "PlatformHooks.h"

namespace {

class DropFilesTest : public GuiFixture {
 protected:
  // Drops the paths on the frame; the texts of the message boxes shown.
  QStringList Drop(const std::vector<std::string>& paths) {
    QList<QUrl> urls;
    for (const std::string& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
    QMimeData mime;
    mime.setUrls(urls);
    // As a drag arrives: it enters the window, then drops.
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame_.get(), &enter);
    if (!enter.isAccepted()) return {"drag refused"};
    InstallPlatformHooks(frame_.get());
    QStringList shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (!box || !box->property("text").isValid()) return;
      shown << box->property("text").toString();
      box->close();
    });
    closer.start(20);
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame_.get(), &drop);
    closer.stop();
    RemovePlatformHooks();
    return shown;
  }
  QStringList Paths() const {
    QStringList t;
    for (QMdiSubWindow* w : frame_->MdiArea()->subWindowList()) {
      if (auto* c = qobject_cast<ChildFrame*>(w)) t << QString::fromStdString(c->GetDocument()->GetPathName());
    }
    return t;
  }
};

TEST_F(DropFilesTest, SeveralFilesOpenEachOnceAndWhatCannotOpenSaysSo) {
  ChildFrame* doc = NewWhiteDocument(16, 16);
  ASSERT_NE(doc, nullptr);
  const std::string a = dir_.File("a.png"), b = dir_.File("b.png");
  ASSERT_TRUE(frame_->SaveDocumentAs(doc, a));
  ASSERT_TRUE(frame_->SaveDocumentAs(doc, b));  // the window now holds b.png
  const std::string folder = dir_.File("folder.png"), text = dir_.File("notes.txt");
  std::filesystem::create_directories(folder);
  WriteAllBytes(text, {'h', 'i'});

  const QStringList shown = Drop({folder, a, text, b, a});

  ASSERT_EQ(shown.size(), 2) << shown.join('\n').toStdString();
  EXPECT_TRUE(shown[0].contains(QString::fromStdString(folder))) << shown[0].toStdString();
  EXPECT_TRUE(shown[1].contains(QString::fromStdString(text))) << shown[1].toStdString();
  // b.png was open already; a.png opens once though dropped twice, and its
  // window is the one shown.
  EXPECT_EQ(Paths(), QStringList({QString::fromStdString(b), QString::fromStdString(a)}));
  auto* active = qobject_cast<ChildFrame*>(frame_->MdiArea()->activeSubWindow());
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(active->GetDocument()->GetPathName(), a);
}

}  // namespace
