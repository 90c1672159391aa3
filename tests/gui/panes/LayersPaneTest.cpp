// The layers pane through the real engine: rows of a tree with a group,
// selecting, hiding, opening and closing groups, reordering by drag (into
// and out of a group), renaming with Japanese input, the row menu
// (duplicate, delete, merging), the buttons, the opacity control and the
// layer style dialog. Every change that the history records is undone and
// redone, and must give back the same tree and the same composed pixels.

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWheelEvent>
#include <opencv2/core.hpp>

#include "AppEngine.h"
#include "CanvasView.h"
#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "KeyHook.h"
#include "MainFrame.h"
#include "canvex/AddNewLayerGroupHandle.h"
#include "canvex/AddNewLayerHandle.h"
#include "canvex/Canvex.h"
#include "canvex/ChangeLayerOpacityHandle.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandle.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/LayerSynthesizerMG.h"
#include "canvex/RemoveLayerHandle.h"
#include "dialogs/CLayerStyleDialog.h"
#include "panes/CLayerFrame.h"
#include "panes/CLayerPanel.h"
#include "panes/CLayerStrips.h"
#include "panes/CLayerWnd.h"
#include "widgets/CEditSliderCtrl.h"
#include "widgets/CHoverBitmapButton.h"

namespace {

std::string NameOf(const IImgLayer& layer) {
  std::vector<char> name(static_cast<size_t>(layer.GetNameSize()) + 1);
  layer.GetName(name.data());
  return name.data();
}

// The tree top first: "D,G(C,B),A".
std::string Tree(const std::shared_ptr<IImgLayer>& group) {
  std::vector<std::string> items;
  for (auto child = group->GetBottomChildLayer(); child; child = child->GetOverLayer().lock()) {
    std::string item = NameOf(*child);
    if (child->GetLayerType() == LAYER_TYPE_GROUP) item += "(" + Tree(child) + ")";
    items.insert(items.begin(), item);
  }
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
  return out;
}

std::shared_ptr<IImgLayer> Find(const std::shared_ptr<IImgLayer>& group, const std::string& name) {
  for (auto child = group->GetBottomChildLayer(); child; child = child->GetOverLayer().lock()) {
    if (NameOf(*child) == name) return child;
    if (child->GetLayerType() == LAYER_TYPE_GROUP)
      if (auto found = Find(child, name)) return found;
  }
  return nullptr;
}

void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// The buttons below the list that change the tree, each with the row it is
// clicked on and the entry its step records.
struct ButtonCase {
  const char* row;
  CHoverBitmapButton* button;
  const char* entry;
};

std::array<ButtonCase, 3> TreeButtonCases(CLayerWnd* pane) {
  return {{
      {"B", pane->Buttons()->DeleteButton(), "レイヤー削除"},
      {"C", pane->Buttons()->NewLayerButton(), "レイヤー新規作成"},
      {"D", pane->Buttons()->NewGroupButton(), "レイヤーグループ新規作成"},
  }};
}

class LayersPaneTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    child_ = NewWhiteDocument(64, 48);
    ASSERT_NE(child_, nullptr);
    file_ = child_->GetDocument()->GetImgFile();
    pane_ = frame_->GetLayerWnd();
    ASSERT_NE(pane_, nullptr);
    pane_->setFloating(true);
    pane_->resize(300, 480);
    pane_->show();
    list_ = pane_->Frame();
    BuildTree();
  }

  // A (bottom), G holding B and C (C on top), D (top), each painted in its
  // own colour over its own part of the canvas.
  void BuildTree() {
    auto root = file_->GetRootLayerGroup();
    ASSERT_EQ(::Tree(root).find(','), std::string::npos) << "a new document has one layer";
    std::shared_ptr<IImgLayer> a = root->GetBottomChildLayer();
    a->SetName("A");
    Paint(a, {0, 0, 64, 48}, tskPixel32(0, 0, 255, 255));  // red over the white
    file_->SetSelectLayer(a);
    auto* d = static_cast<AddNewLayerHandle*>(file_->CreateImgFileHandle(IFH_ADD_NEW_LAYER));
    ASSERT_TRUE(file_->DoImgFileHandle(d));
    d->GetNewLayer().lock()->SetName("D");
    Paint(d->GetNewLayer().lock(), {40, 0, 64, 24}, tskPixel32(0, 255, 255, 255));  // yellow
    file_->SetSelectLayer(a);
    auto* g = static_cast<AddNewLayerGroupHandle*>(file_->CreateImgFileHandle(IFH_ADD_NEW_LAYER_GROUP));
    ASSERT_TRUE(file_->DoImgFileHandle(g));
    g->GetNewLayerGroup().lock()->SetName("G");
    for (const char* name : {"B", "C"}) {
      auto* add = static_cast<AddNewLayerHandle*>(file_->CreateImgFileHandle(IFH_ADD_NEW_LAYER));
      ASSERT_TRUE(file_->DoImgFileHandle(add));
      add->GetNewLayer().lock()->SetName(name);
    }
    Paint(Layer("B"), {0, 24, 32, 48}, tskPixel32(0, 160, 0, 255));  // green
    Paint(Layer("C"), {16, 8, 48, 32}, tskPixel32(200, 0, 0, 128));  // half blue
    ASSERT_EQ(::Tree(root), "D,G(C,B),A");
    ASSERT_EVENTUALLY(RowNamed("D") && RowNamed("C"));
  }

  void Paint(const std::shared_ptr<IImgLayer>& layer, RECT r, TskPixel32 colour) {
    file_->SetSelectLayer(layer);
    PaintBlock(file_, r, colour);
  }

  std::shared_ptr<IImgLayer> Layer(const std::string& name) const { return Find(file_->GetRootLayerGroup(), name); }
  std::string Tree() const { return ::Tree(file_->GetRootLayerGroup()); }

  CLayerPanel* RowNamed(const std::string& name) const {
    for (const auto& row : list_->Rows())
      if (row && NameOf(*row->Layer()) == name) return row.get();
    return nullptr;
  }

  // Where in a row the pointer goes: a fraction of its height, near its
  // right end (away from the eye and the thumbnail).
  QPoint At(const std::string& name, double fraction) const {
    const QRect box = list_->ToViewport(RowNamed(name)->RowBox());
    return QPoint(box.right() - 10, box.top() + static_cast<int>(box.height() * fraction));
  }
  QPoint Centre(const QRect& list_box) const { return list_->ToViewport(list_box).center(); }

  void Click(QPoint at) {
    SendMouse(list_->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    SendMouse(list_->viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  }
  void DoubleClick(QPoint at) {
    Click(at);
    SendMouse(list_->viewport(), QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    SendMouse(list_->viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  }
  void Drag(QPoint from, QPoint to) {
    QWidget* vp = list_->viewport();
    SendMouse(vp, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    SendMouse(vp, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    SendMouse(vp, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    SendMouse(vp, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  }

  // The right button on a row, then the menu item of that text.
  QAction* MenuItem(const std::string& row, const QString& text) {
    const QPoint at = At(row, 0.5);
    SendMouse(list_->viewport(), QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    SendMouse(list_->viewport(), QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    QMenu* menu = list_->ContextMenu();
    if (!menu) return nullptr;
    for (QAction* action : menu->actions())
      if (action->text() == text) return action;
    return nullptr;
  }
  void CloseMenu() {
    if (QMenu* menu = list_->ContextMenu()) menu->close();
  }

  // The composed canvas once the view has drawn every change so far.
  cv::Mat Composite() {
    EXPECT_TRUE(WaitForFrame(child_->GetView()));
    cv::Mat out(file_->GetImgSize(), CV_8UC4);
    EXPECT_TRUE(file_->CopyFileImage(&out));
    return out;
  }
  static bool Same(const cv::Mat& a, const cv::Mat& b) { return cv::norm(a, b, cv::NORM_INF) == 0; }

  size_t Entries() const { return file_->GetUndoHandleSize(); }
  std::string LastEntry() const {
    const ImgFileHandle* h = file_->GetUndoHandleAt(static_cast<int>(Entries()) - 1);
    return h ? h->m_HandleName : "";
  }
  // The rows as the list shows them, top first: name, x and y of each.
  std::string ShownRows() const {
    std::string out;
    for (auto it = list_->Rows().rbegin(); it != list_->Rows().rend(); ++it) {
      const CLayerPanel* row = it->get();
      if (!row || row->IsHidden()) continue;
      out += NameOf(*row->Layer()) + "@" + std::to_string(row->RowBox().left()) + "," +
             std::to_string(row->RowBox().top()) + " ";
    }
    return out;
  }
  // True once the rows list the document's tree.
  bool RowsMatchTree() const {
    std::string rows;
    std::function<void(const std::shared_ptr<IImgLayer>&)> walk = [&](const std::shared_ptr<IImgLayer>& group) {
      for (auto child = group->GetBottomChildLayer(); child; child = child->GetOverLayer().lock()) {
        if (child->GetLayerType() == LAYER_TYPE_GROUP) {
          rows += "|";
          walk(child);
        }
        rows += NameOf(*child) + "|";
      }
    };
    walk(file_->GetRootLayerGroup());
    std::string shown;
    for (const auto& row : list_->Rows()) shown += row ? NameOf(*row->Layer()) + "|" : "|";
    return rows == shown;
  }

  // Runs a recorded change, then checks that undo and redo give back the
  // tree and pixels before and after it.
  void ExpectUndoRedoRoundTrip(const std::function<void()>& change, const std::string& tree_after,
                               const std::string& entry) {
    const std::string tree_before = Tree();
    const cv::Mat before = Composite();
    const size_t entries = Entries();
    change();
    ASSERT_EVENTUALLY(Tree() == tree_after) << Tree();
    EXPECT_EQ(Entries(), entries + 1);
    EXPECT_EQ(LastEntry(), entry);
    EXPECT_EVENTUALLY(RowsMatchTree());
    const cv::Mat after = Composite();
    file_->Undo(1);
    EXPECT_EQ(Tree(), tree_before);
    EXPECT_TRUE(Same(Composite(), before)) << "undo of " << entry;
    EXPECT_EVENTUALLY(RowsMatchTree());
    file_->Redo(1);
    EXPECT_EQ(Tree(), tree_after);
    EXPECT_TRUE(Same(Composite(), after)) << "redo of " << entry;
    EXPECT_EVENTUALLY(RowsMatchTree());
  }

  ChildFrame* child_ = nullptr;
  std::shared_ptr<ImgFile> file_;
  CLayerWnd* pane_ = nullptr;
  CLayerFrame* list_ = nullptr;
};

TEST_F(LayersPaneTest, RowsStandTopFirstWithGroupsIndentedAndClosedGroupsHideTheirRows) {
  EXPECT_EQ(ShownRows(), "D@2,1 G@2,46 C@17,91 B@17,136 A@2,181 ");
  // The vector lists the flat slots bottom first, the group's end marker
  // before its children.
  ASSERT_EQ(list_->Rows().size(), 6u);
  EXPECT_EQ(list_->Rows()[1], nullptr);
  EXPECT_EQ(RowNamed("G")->ModeText(), QStringLiteral("[通常] 100%"));

  const size_t entries = Entries();
  Click(Centre(RowNamed("G")->ThumbnailBox()));  // the folder
  EXPECT_EQ(ShownRows(), "D@2,1 G@2,46 A@2,91 ");
  EXPECT_FALSE(std::static_pointer_cast<ImgLayerGroup>(Layer("G"))->IsOpen());
  EXPECT_EQ(file_->GetSelectLayer().lock(), Layer("G"));
  // A hidden row takes no click: where C stood, A is hit now.
  Click(At("A", 0.5));
  EXPECT_EQ(file_->GetSelectLayer().lock(), Layer("A"));
  Click(Centre(RowNamed("G")->ThumbnailBox()));
  EXPECT_EQ(ShownRows(), "D@2,1 G@2,46 C@17,91 B@17,136 A@2,181 ");
  EXPECT_EQ(Entries(), entries) << "opening and closing a group is not recorded";
}

TEST_F(LayersPaneTest, AClickSelectsAndTheEyeHidesTheLayerWithoutAHistoryEntry) {
  Click(At("B", 0.5));
  EXPECT_EQ(file_->GetSelectLayer().lock(), Layer("B"));
  EXPECT_EQ(list_->SelectedRow(), RowNamed("B"));
  EXPECT_TRUE(RowNamed("B")->IsSelected());

  const cv::Mat before = Composite();
  const size_t entries = Entries();
  Click(Centre(RowNamed("D")->VisibilityBox()));
  EXPECT_FALSE(Layer("D")->IsVisible());
  EXPECT_EQ(file_->GetSelectLayer().lock(), Layer("D")) << "the click on the eye selects the row too";
  EXPECT_FALSE(RowNamed("B")->IsSelected());
  EXPECT_EQ(Entries(), entries);
  const cv::Mat hidden = Composite();
  const cv::Vec4b yellow_gone = hidden.at<cv::Vec4b>(4, 60);
  EXPECT_NE(yellow_gone, before.at<cv::Vec4b>(4, 60)) << "the canvas is composed again without D";
  EXPECT_EQ(yellow_gone, cv::Vec4b(0, 0, 255, 255)) << "A's red shows where D was";
  Click(Centre(RowNamed("D")->VisibilityBox()));
  EXPECT_TRUE(Layer("D")->IsVisible());
  EXPECT_TRUE(Same(Composite(), before));
}

// Visibility, clipping and opacity protection are written into the saved
// file though no history entry records them: after a save, each change must
// make closing ask.
TEST_F(LayersPaneTest, FlagsASaveKeepsMarkASavedDocumentModifiedSoClosingAsks) {
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"eye", [&] { Click(Centre(RowNamed("D")->VisibilityBox())); }},
      {"clipping", [&] { MenuItem("C", QStringLiteral("下のレイヤーでクリッピングする"))->trigger(); }},
      {"protection from the menu", [&] { MenuItem("C", QStringLiteral("不透明度を保護する"))->trigger(); }},
      {"protection toggle",
       [&] {
         Click(At("B", 0.5));
         ASSERT_EVENTUALLY(pane_->LockState()->Toggle()->isEnabled());
         child_->GetDocument()->SetModifiedFlag(false);  // the click is no change
         QTest::mouseClick(pane_->LockState()->Toggle(), Qt::LeftButton);
       }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    child_->GetDocument()->SetModifiedFlag(false);
    child_->UpdateTitle();
    QCoreApplication::processEvents();
    ASSERT_FALSE(child_->GetDocument()->IsModified());
    change();
    CloseMenu();
    EXPECT_TRUE(child_->GetDocument()->IsModified());
    EXPECT_TRUE(child_->windowTitle().endsWith('*'));
  }
  EXPECT_FALSE(Layer("D")->IsVisible());
  EXPECT_TRUE(std::static_pointer_cast<ImgLayer>(Layer("C"))->IsClipWithUnderLayer());
  EXPECT_TRUE(std::static_pointer_cast<ImgLayer>(Layer("C"))->IsLockPixelAlpha());
  EXPECT_TRUE(std::static_pointer_cast<ImgLayer>(Layer("B"))->IsLockPixelAlpha());

  ExpectClosingAsksOnceAndCancelKeepsIt(child_);
}

TEST_F(LayersPaneTest, DraggingARowMovesTheLayerIntoAndOutOfGroupsAsOneUndoableStep) {
  struct Case {
    const char* dragged;
    const char* onto;
    double where;  // fraction of the target row's height
    const char* tree;  // "" when nothing may be recorded
  };
  const Case cases[] = {
      {"D", "A", 0.25, "G(C,B),D,A"},   // upper half: directly above A
      {"D", "A", 0.75, "G(C,B),A,D"},   // lower half: directly below A
      {"D", "G", 0.5, "G(D,C,B),A"},    // middle third: into the group, on top
      {"A", "G", 0.9, "D,G(A,C,B)"},    // lower third: into the group as well
      {"C", "D", 0.25, "C,D,G(B),A"},   // out of the group, to the top
      {"B", "A", 0.75, "D,G(C),A,B"},   // out of the group, to the bottom
      {"G", "A", 0.75, "D,A,G(C,B)"},   // a whole group
      {"D", "G", 0.1, ""},              // upper third of G: D stays where it is
      {"G", "B", 0.25, ""},             // a group into itself: refused
      {"G", "C", 0.75, ""},
      {"C", "B", 0.25, ""},             // directly above B already
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dragged) + " onto " + c.onto + " at " + std::to_string(c.where));
    const std::string tree = Tree();
    const size_t entries = Entries();
    if (*c.tree == '\0') {
      Drag(At(c.dragged, 0.5), At(c.onto, c.where));
      EXPECT_EQ(Tree(), tree);
      EXPECT_EQ(Entries(), entries);
      EXPECT_EQ(list_->DragSourceIndex(), -1);
      continue;
    }
    ExpectUndoRedoRoundTrip([&] { Drag(At(c.dragged, 0.5), At(c.onto, c.where)); }, c.tree, "レイヤー並び替え");
    file_->Undo(1);  // the next case starts from the first tree
    ASSERT_EVENTUALLY(RowsMatchTree());
    ASSERT_EQ(Tree(), "D,G(C,B),A");
  }
}

// A layer dropped into a closed group: the group opens, so the dragged
// layer, still the selected one, shows its row selected instead of the list
// showing nothing selected while strokes go to a layer out of sight.
TEST_F(LayersPaneTest, ALayerDroppedIntoAClosedGroupShowsSelected) {
  const struct {
    const char* onto;
    double where;
  } cases[] = {{"G", 0.5}, {"G", 0.9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    Click(Centre(RowNamed("G")->ThumbnailBox()));  // the folder: closes G
    ASSERT_EQ(ShownRows(), "D@2,1 G@2,46 A@2,91 ");
    Drag(At("A", 0.5), At(c.onto, c.where));
    ASSERT_EQ(Tree(), "D,G(A,C,B)");
    ASSERT_EVENTUALLY(RowsMatchTree());
    EXPECT_EQ(file_->GetSelectLayer().lock(), Layer("A"));
    EXPECT_TRUE(std::static_pointer_cast<ImgLayerGroup>(Layer("G"))->IsOpen());
    ASSERT_TRUE(list_->SelectedRow());
    EXPECT_EQ(list_->SelectedRow()->Layer(), Layer("A"));
    EXPECT_FALSE(list_->SelectedRow()->IsHidden());
    EXPECT_EQ(ShownRows(), "D@2,1 G@2,46 A@17,91 C@17,136 B@17,181 ");
    file_->Undo(1);
    ASSERT_EVENTUALLY(RowsMatchTree());
    ASSERT_EQ(Tree(), "D,G(C,B),A");
  }
}

// An undone or redone move that puts the selected layer back into a group
// closed meanwhile: the group opens as well.
TEST_F(LayersPaneTest, AnUndoOrRedoThatMovesTheSelectedLayerIntoAClosedGroupShowsItSelected) {
  const struct {
    const char* dragged;
    const char* onto;
    double where;
    bool by_redo;  // else by undo
    const char* tree;  // after the undo or redo
  } cases[] = {
      {"B", "D", 0.25, false, "D,G(C,B),A"},  // out of G, undone
      {"A", "G", 0.5, true, "D,G(A,C,B)"},    // into G, undone and redone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dragged);
    Drag(At(c.dragged, 0.5), At(c.onto, c.where));
    ASSERT_EVENTUALLY(RowsMatchTree());
    if (c.by_redo) {
      file_->Undo(1);
      ASSERT_EVENTUALLY(RowsMatchTree());
    }
    Click(Centre(RowNamed("G")->ThumbnailBox()));  // the folder: closes G
    ASSERT_FALSE(std::static_pointer_cast<ImgLayerGroup>(Layer("G"))->IsOpen());
    Click(At(c.dragged, 0.5));
    ASSERT_EQ(file_->GetSelectLayer().lock(), Layer(c.dragged));
    if (c.by_redo)
      file_->Redo(1);
    else
      file_->Undo(1);
    ASSERT_EQ(Tree(), c.tree);
    ASSERT_EVENTUALLY(RowsMatchTree());
    EXPECT_TRUE(std::static_pointer_cast<ImgLayerGroup>(Layer("G"))->IsOpen());
    ASSERT_TRUE(list_->SelectedRow());
    EXPECT_EQ(list_->SelectedRow()->Layer(), Layer(c.dragged));
    EXPECT_FALSE(list_->SelectedRow()->IsHidden());
  }
}

TEST_F(LayersPaneTest, TheDropMarkerShowsOnlyOnceThePointerIsOverAnotherRow) {
  QWidget* vp = list_->viewport();
  const size_t entries = Entries();
  SendMouse(vp, QEvent::MouseButtonPress, At("D", 0.5), Qt::LeftButton, Qt::LeftButton);
  SendMouse(vp, QEvent::MouseMove, At("D", 0.7), Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(list_->DropMarker().isEmpty()) << "over the pressed row itself";
  EXPECT_EQ(list_->DragSourceIndex(), 5);
  SendMouse(vp, QEvent::MouseMove, At("A", 0.25), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(list_->DropIndex(), 1);
  const QRect a = RowNamed("A")->RowBox();
  EXPECT_EQ(list_->DropMarker(), QRect(a.left(), a.top() - 2, a.width(), 2)) << "a line above A";
  SendMouse(vp, QEvent::MouseMove, At("A", 0.75), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(list_->DropIndex(), 0);
  EXPECT_EQ(list_->DropMarker(), QRect(a.left(), a.bottom() + 1, a.width(), 2)) << "a line below A";
  // Back over the pressed row and let go there: the last drop position holds.
  SendMouse(vp, QEvent::MouseMove, At("D", 0.5), Qt::NoButton, Qt::LeftButton);
  SendMouse(vp, QEvent::MouseButtonRelease, At("D", 0.5), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(Entries(), entries + 1);
  EXPECT_EVENTUALLY(Tree() == "G(C,B),A,D");

  // Pressing and letting go on one row records nothing.
  Click(At("C", 0.5));
  EXPECT_EQ(Entries(), entries + 1);
}

// A step taken by other means while the rows have not caught up with it (a
// shortcut pressed with the row held, a click that waited behind a long
// step): the rows no longer stand for the document's flat indexes.
TEST_F(LayersPaneTest, AClickBeforeTheRowsFollowedAChangeOfTheTreeMovesAndSelectsNothing) {
  QWidget* vp = list_->viewport();
  auto remove = [this](const std::string& name) {
    auto* h = static_cast<RemoveLayerHandle*>(file_->CreateImgFileHandle(IFH_REMOVE_LAYER));
    h->SetRemoveLayer(Layer(name));
    ASSERT_TRUE(file_->DoImgFileHandle(h));
  };
  // B held over the top of D; A goes before the drop.
  SendMouse(vp, QEvent::MouseButtonPress, At("B", 0.5), Qt::LeftButton, Qt::LeftButton);
  SendMouse(vp, QEvent::MouseMove, At("D", 0.25), Qt::NoButton, Qt::LeftButton);
  ASSERT_EQ(list_->DropIndex(), 6);
  const QPoint drop = At("D", 0.25);
  remove("A");
  const size_t entries = Entries();
  SendMouse(vp, QEvent::MouseButtonRelease, drop, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(Tree(), "D,G(C,B)") << "no other layer moved in B's place";
  EXPECT_EQ(Entries(), entries);
  EXPECT_EQ(list_->DragSourceIndex(), -1);
  ASSERT_EVENTUALLY(RowsMatchTree());

  // A press on the row of a layer just removed leaves the selection alone.
  const std::shared_ptr<IImgLayer> c = Layer("C");
  file_->SetSelectLayer(c);
  const std::shared_ptr<IImgLayer> b = Layer("B");
  const QPoint on_b = At("B", 0.5);
  remove("B");
  Click(on_b);
  EXPECT_EQ(file_->GetSelectLayer().lock(), c);
  EXPECT_EQ(Entries(), entries + 1);
  ASSERT_EVENTUALLY(RowsMatchTree());

  // Once the rows follow, a drag moves the layer it was made on.
  ExpectUndoRedoRoundTrip([&] { Drag(At("C", 0.5), At("D", 0.25)); }, "C,D,G()", "レイヤー並び替え");
}

TEST_F(LayersPaneTest, RenamingTakesJapaneseInputAndRecordsOneStepOnlyForAChange) {
  const size_t entries = Entries();
  DoubleClick(Centre(RowNamed("B")->NameBox()));
  QLineEdit* box = list_->RenameBox();
  ASSERT_TRUE(box->isVisible());
  EXPECT_EQ(box->text(), "B");
  EXPECT_EQ(box->selectedText(), "B");
  EXPECT_FALSE(g_KeyHookEnabled) << "typed keys are the name's";
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("線画レイヤー"));
  QApplication::sendEvent(box, &commit);
  ExpectUndoRedoRoundTrip([&] { QTest::keyClick(box, Qt::Key_Return); }, "D,G(C,線画レイヤー),A", "レイヤー名変更");
  EXPECT_FALSE(box->isVisible());
  EXPECT_TRUE(g_KeyHookEnabled);
  EXPECT_EVENTUALLY(RowNamed("線画レイヤー") != nullptr);
  EXPECT_EQ(RowNamed("線画レイヤー")->NameText(), QStringLiteral("線画レイヤー"));
  EXPECT_EQ(Entries(), entries + 1);

  // The same name again, or Escape: nothing recorded.
  DoubleClick(Centre(RowNamed("C")->NameBox()));
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(Entries(), entries + 1);
  DoubleClick(Centre(RowNamed("C")->NameBox()));
  QTest::keyClicks(box, "xyz");
  QTest::keyClick(box, Qt::Key_Escape);
  EXPECT_FALSE(box->isVisible());
  EXPECT_EQ(Tree(), "D,G(C,線画レイヤー),A");
  EXPECT_EQ(Entries(), entries + 1);
  EXPECT_TRUE(g_KeyHookEnabled);

  // Leaving the box commits too; an empty name is a name.
  DoubleClick(Centre(RowNamed("D")->NameBox()));
  box->clear();
  pane_->Buttons()->setFocus();
  list_->viewport()->setFocus();
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(box, &out);
  EXPECT_EQ(Tree(), ",G(C,線画レイヤー),A");
  EXPECT_EQ(LastEntry(), "レイヤー名変更");
}

// A right click in the rename box opens its edit menu, which takes the
// focus while it shows: the box stays open, so a name pasted from that menu
// goes into the box, and nothing is recorded before Enter.
TEST_F(LayersPaneTest, TheRenameBoxStaysOpenUnderItsOwnEditMenu) {
  QGuiApplication::clipboard()->setText(QStringLiteral("線画"));
  const std::shared_ptr<IImgLayer> b = Layer("B");
  DoubleClick(Centre(RowNamed("B")->NameBox()));
  QLineEdit* box = list_->RenameBox();
  ASSERT_TRUE(box->isVisible());
  ASSERT_TRUE(box->hasFocus());
  box->selectAll();
  QTest::keyClicks(box, "ab");
  const size_t entries = Entries();
  const QPoint at = box->rect().center();
  QContextMenuEvent right(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
  QApplication::sendEvent(box, &right);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(Entries(), entries);
  QAction* paste = nullptr;
  const QString paste_key = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
  for (QAction* action : menu->actions())
    if (action->text().endsWith(QLatin1Char('\t') + paste_key)) paste = action;  // the menu's "Paste\tCtrl+V"
  ASSERT_NE(paste, nullptr);
  paste->trigger();
  menu->close();
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->text().toStdString(), "ab線画");
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(NameOf(*b), "ab線画");
  EXPECT_EQ(Entries(), entries + 1);
}

// A layer keeps 255 bytes of its name and a Japanese character takes three:
// the box takes no more than that as it is typed, so the name entered is
// the one the box showed, not one cut short without a word.
TEST_F(LayersPaneTest, TheRenameBoxTakesNoMoreOfANameThanTheLayerKeeps) {
  const std::shared_ptr<IImgLayer> b = Layer("B");
  DoubleClick(Centre(RowNamed("B")->NameBox()));
  QLineEdit* box = list_->RenameBox();
  ASSERT_TRUE(box->isVisible());
  const std::string a80 = QString(80, QChar(0x3042)).toStdString();  // "あ" x 80: 240 bytes
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromStdString(a80));
  QApplication::sendEvent(box, &commit);
  QTest::keyClicks(box, "abcdefghijklmnopqrstuvwxyz");
  const std::string typed = box->text().toStdString();
  EXPECT_EQ(typed, a80 + "abcdefghijklmno");
  QInputMethodEvent more;
  more.setCommitString(QStringLiteral("線"));
  QApplication::sendEvent(box, &more);
  EXPECT_EQ(box->text().toStdString(), typed);
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(NameOf(*b), typed);
  EXPECT_EQ(LastEntry(), "レイヤー名変更");
}

// The rows move under an open rename box (the wheel scrolls the list, the
// pane is made narrower): the box moves with its row, so the name typed
// goes to the layer the box stands over.
TEST_F(LayersPaneTest, TheRenameBoxStaysOverItsRowWhileTheListScrollsOrResizes) {
  for (int k = 0; k < 10; ++k) QTest::mouseClick(pane_->Buttons()->NewLayerButton(), Qt::LeftButton);
  ASSERT_EVENTUALLY(list_->HasVerticalBar() && RowsMatchTree());
  list_->ScrollToDevicePosition(QPoint(0, 0));
  QLineEdit* box = list_->RenameBox();
  const std::shared_ptr<IImgLayer> d = Layer("D");
  DoubleClick(Centre(RowNamed("D")->NameBox()));
  ASSERT_TRUE(box->isVisible());
  const auto under_box = [&] {
    const CLayerPanel* row = list_->RowAt(box->geometry().center());
    return row ? NameOf(*row->Layer()) : std::string();
  };
  ASSERT_EQ(under_box(), "D");

  const QPointF at(list_->viewport()->width() / 2.0, list_->viewport()->height() / 2.0);
  QWheelEvent wheel(at, list_->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(list_->viewport(), &wheel);
  ASSERT_GT(list_->GetScrollPosition().y(), 0);
  ASSERT_TRUE(box->isVisible());
  EXPECT_EQ(under_box(), "D");
  EXPECT_EQ(box->geometry(), list_->ToViewport(RowNamed("D")->NameBox()).adjusted(-3, -3, 3, 3));

  pane_->resize(pane_->width() - 60, pane_->height());
  ASSERT_EVENTUALLY(list_->ToViewport(RowNamed("D")->NameBox()).right() + 3 == box->geometry().right());
  EXPECT_EQ(box->geometry(), list_->ToViewport(RowNamed("D")->NameBox()).adjusted(-3, -3, 3, 3));

  box->selectAll();
  QTest::keyClicks(box, "Dx");
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(NameOf(*d), "Dx");
}

TEST_F(LayersPaneTest, MenuCommandsDuplicateDeleteAndMergeAsUndoableSteps) {
  struct Case {
    const char* row;
    const char* item;
    const char* tree;
    const char* entry;
  };
  const Case cases[] = {
      // Of the row the menu opened on, though another row is selected.
      {"B", "レイヤーを複製する", "D,G(C,Bのコピー,B),A", "レイヤーコピー"},
      {"C", "レイヤーを削除する", "D,G(B),A", "レイヤー削除"},
      {"G", "レイヤーを削除する", "D,A", "レイヤー削除"},
      {"C", "下のレイヤーと結合", "D,G(*),A", "レイヤー合成"},
      {"G", "レイヤーグループを結合", "D,*,A", "レイヤー合成"},
      {"A", "表示レイヤーを結合", "*", "レイヤー合成"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row) + ": " + c.item);
    Click(At("D", 0.5));
    std::string expected = c.tree;
    QAction* action = MenuItem(c.row, QString::fromUtf8(c.item));
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    const cv::Mat before = Composite();
    const std::string tree_before = Tree();
    const size_t entries = Entries();
    action->trigger();
    CloseMenu();
    ASSERT_EQ(Entries(), entries + 1);
    EXPECT_EQ(LastEntry(), c.entry);
    // A merged layer's name is the engine's: take it from the tree.
    std::shared_ptr<IImgLayer> merged;
    if (std::string(c.entry) == "レイヤー合成") {
      merged = file_->GetSelectLayer().lock();
      ASSERT_NE(merged, nullptr);
      expected.replace(expected.find('*'), 1, NameOf(*merged));
      EXPECT_EQ(merged->GetLayerType(), LAYER_TYPE_NORMAL);
      // Merging keeps the picture as it was.
      EXPECT_TRUE(Same(Composite(), before));
    }
    EXPECT_EQ(Tree(), expected);
    EXPECT_EVENTUALLY(RowsMatchTree());
    if (merged) {
      EXPECT_EVENTUALLY(list_->SelectedRow() && list_->SelectedRow()->Layer() == merged);
    }
    const cv::Mat after = Composite();
    file_->Undo(1);
    EXPECT_EQ(Tree(), tree_before);
    EXPECT_TRUE(Same(Composite(), before));
    EXPECT_EVENTUALLY(RowsMatchTree());
    file_->Redo(1);
    EXPECT_EQ(Tree(), expected);
    EXPECT_TRUE(Same(Composite(), after));
    EXPECT_EVENTUALLY(RowsMatchTree());
    file_->Undo(1);
    ASSERT_EVENTUALLY(RowsMatchTree());
  }
}

TEST_F(LayersPaneTest, MergeDownIsOfferedOnlyOntoAPlainLayerAndFlagsAreNotRecorded) {
  const std::pair<const char*, bool> merge_down[] = {{"D", false}, {"C", true}, {"B", false}, {"A", false}};
  for (const auto& [row, enabled] : merge_down) {
    QAction* action = MenuItem(row, QStringLiteral("下のレイヤーと結合"));
    ASSERT_NE(action, nullptr) << row;
    EXPECT_EQ(action->isEnabled(), enabled) << row;
    CloseMenu();
  }
  // Opacity protection and clipping are flags of the layer, recorded nowhere.
  const size_t entries = Entries();
  auto c = std::static_pointer_cast<ImgLayer>(Layer("C"));
  MenuItem("C", QStringLiteral("不透明度を保護する"))->trigger();
  CloseMenu();
  EXPECT_TRUE(c->IsLockPixelAlpha());
  EXPECT_EQ(MenuItem("C", QStringLiteral("不透明度を保護する")), nullptr) << "the item says the other way now";
  MenuItem("C", QStringLiteral("不透明度を保護しない"))->trigger();
  CloseMenu();
  EXPECT_FALSE(c->IsLockPixelAlpha());
  // The toggle above the list shows and switches the selected layer's flag.
  CHoverBitmapButton* toggle = pane_->LockState()->Toggle();
  EXPECT_EQ(toggle->toolTip(), QStringLiteral("不透明度保護"));
  Click(At("C", 0.5));
  EXPECT_EVENTUALLY(toggle->isEnabled() && !toggle->IsCheckedState());
  QTest::mouseClick(toggle, Qt::LeftButton);
  EXPECT_TRUE(c->IsLockPixelAlpha());
  EXPECT_TRUE(toggle->IsCheckedState());
  Click(At("D", 0.5));
  EXPECT_EVENTUALLY(!toggle->IsCheckedState());
  Click(At("G", 0.5));
  EXPECT_EVENTUALLY(!toggle->isEnabled()) << "a group has no opacity protection";
  Click(At("C", 0.5));
  EXPECT_EVENTUALLY(toggle->IsCheckedState());
  MenuItem("C", QStringLiteral("不透明度を保護しない"))->trigger();
  CloseMenu();
  EXPECT_FALSE(toggle->IsCheckedState()) << "a change from the menu shows at once";

  const cv::Mat before = Composite();
  MenuItem("C", QStringLiteral("下のレイヤーでクリッピングする"))->trigger();
  CloseMenu();
  EXPECT_TRUE(c->IsClipWithUnderLayer());
  // C's blue clipped to B: none of it outside B's green any more.
  const cv::Mat clipped = Composite();
  EXPECT_NE(clipped.at<cv::Vec4b>(10, 30), before.at<cv::Vec4b>(10, 30));
  EXPECT_EQ(clipped.at<cv::Vec4b>(10, 30), cv::Vec4b(0, 0, 255, 255));
  EXPECT_EQ(Entries(), entries);
}

TEST_F(LayersPaneTest, MergingTheVisibleLayersWithNoneShownRecordsNothingAndKeepsTheRedoSteps) {
  QTest::mouseClick(pane_->Buttons()->NewLayerButton(), Qt::LeftButton);
  ASSERT_EVENTUALLY(RowsMatchTree() && RowNamed("レイヤー5"));
  file_->Undo(1);
  ASSERT_EQ(file_->GetRedoHandleSize(), 1u);
  ASSERT_EVENTUALLY(RowsMatchTree() && !RowNamed("レイヤー5"));
  for (const char* row : {"D", "G", "A"}) Click(Centre(RowNamed(row)->VisibilityBox()));
  for (const char* row : {"D", "G", "A"}) ASSERT_FALSE(Layer(row)->IsVisible()) << row;
  const std::string tree = Tree();
  const size_t entries = Entries();
  QAction* action = MenuItem("A", QStringLiteral("表示レイヤーを結合"));
  ASSERT_NE(action, nullptr);
  action->trigger();
  CloseMenu();
  EXPECT_EQ(Entries(), entries);
  EXPECT_EQ(file_->GetRedoHandleSize(), 1u);
  EXPECT_EQ(Tree(), tree);
}

TEST_F(LayersPaneTest, ButtonsAddALayerAndAGroupAboveTheSelectionAndDeleteIt) {
  Click(At("A", 0.5));
  ExpectUndoRedoRoundTrip(
      [&] {
        QTest::mouseClick(pane_->Buttons()->NewLayerButton(), Qt::LeftButton);
        EXPECT_EQ(NameOf(*file_->GetSelectLayer().lock()), "レイヤー5") << "the new layer is selected";
        EXPECT_EVENTUALLY(list_->SelectedRow() && NameOf(*list_->SelectedRow()->Layer()) == "レイヤー5");
      },
      "D,G(C,B),レイヤー5,A", "レイヤー新規作成");
  Click(At("レイヤー5", 0.5));
  ExpectUndoRedoRoundTrip([&] { QTest::mouseClick(pane_->Buttons()->NewGroupButton(), Qt::LeftButton); },
                          "D,G(C,B),レイヤーグループ6(),レイヤー5,A", "レイヤーグループ新規作成");
  Click(At("B", 0.5));
  ExpectUndoRedoRoundTrip([&] { QTest::mouseClick(pane_->Buttons()->DeleteButton(), Qt::LeftButton); },
                          "D,G(C),レイヤーグループ6(),レイヤー5,A", "レイヤー削除");
  EXPECT_EQ(pane_->Buttons()->NewLayerButton()->toolTip(), QStringLiteral("新規レイヤー作成"));
}

// A closed group selected takes the new item inside: the group opens, so the
// new item's row shows selected instead of no row at all.
TEST_F(LayersPaneTest, ANewItemMadeIntoAClosedGroupShowsSelected) {
  const std::pair<CHoverBitmapButton*, const char*> cases[] = {
      {pane_->Buttons()->NewLayerButton(), "D,G(レイヤー5,C,B),A"},
      {pane_->Buttons()->NewGroupButton(), "D,G(レイヤーグループ5(),C,B),A"},
  };
  for (const auto& [button, tree] : cases) {
    SCOPED_TRACE(tree);
    Click(Centre(RowNamed("G")->ThumbnailBox()));  // the folder: closes G and selects it
    ASSERT_EQ(ShownRows(), "D@2,1 G@2,46 A@2,91 ");
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EVENTUALLY(Tree() == tree) << Tree();
    const std::shared_ptr<IImgLayer> added = file_->GetSelectLayer().lock();
    ASSERT_TRUE(added && added->GetParentLayer().lock() == Layer("G"));
    EXPECT_TRUE(std::static_pointer_cast<ImgLayerGroup>(Layer("G"))->IsOpen());
    EXPECT_EVENTUALLY(list_->SelectedRow() && list_->SelectedRow()->Layer() == added &&
                      !list_->SelectedRow()->IsHidden());
    EXPECT_EQ(ShownRows(), "D@2,1 G@2,46 " + NameOf(*added) + "@17,91 C@17,136 B@17,181 A@2,226 ");
    file_->Undo(1);
    ASSERT_EVENTUALLY(RowsMatchTree());
  }
}

TEST_F(LayersPaneTest, AWheelTurnOverTheStripsScrollsTheList) {
  for (int k = 0; k < 20; ++k) QTest::mouseClick(pane_->Buttons()->NewLayerButton(), Qt::LeftButton);
  ASSERT_EVENTUALLY(list_->HasVerticalBar());
  list_->ScrollToDevicePosition(QPoint(0, 0));
  const QWidget* strips[] = {pane_->AlphaEdit(), pane_->LockState(), pane_->Buttons()};
  for (const QWidget* strip : strips) {
    for (int notch : {-120, 120}) {
      const QPointF pos(strip->width() / 2.0, strip->height() / 2.0);
      QWheelEvent wheel(pos, strip->mapToGlobal(pos), QPoint(), QPoint(0, notch), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      // As from the window system: unhandled, it travels up to the pane.
      QSpontaneKeyEvent::setSpontaneous(&wheel);
      qApp->notify(const_cast<QWidget*>(strip), &wheel);
      if (notch < 0) {
        EXPECT_GT(list_->GetScrollPosition().y(), 0) << strip->metaObject()->className();
      } else {
        EXPECT_EQ(list_->GetScrollPosition().y(), 0) << strip->metaObject()->className();
      }
    }
  }
}

TEST_F(LayersPaneTest, DeletingEveryLayerLeavesAnEmptyListAndUndoBringsThemBack) {
  const cv::Mat before = Composite();
  for (const char* name : {"D", "G", "A"}) {
    Click(At(name, 0.5));
    QTest::mouseClick(pane_->Buttons()->DeleteButton(), Qt::LeftButton);
    ASSERT_EVENTUALLY(RowNamed(name) == nullptr);
  }
  EXPECT_EQ(Tree(), "");
  EXPECT_TRUE(list_->Rows().empty());
  QTest::mouseClick(pane_->Buttons()->DeleteButton(), Qt::LeftButton);  // nothing selected: nothing happens
  file_->Undo(3);
  EXPECT_EQ(Tree(), "D,G(C,B),A");
  EXPECT_EVENTUALLY(RowsMatchTree());
  EXPECT_TRUE(Same(Composite(), before));
}

// Sets a layer's opacity as one recorded step, as the user would.
void SetOpacity(const std::shared_ptr<ImgFile>& file, const std::shared_ptr<IImgLayer>& layer, unsigned char value) {
  auto* op = static_cast<ChangeLayerOpacityHandle*>(file->CreateImgFileHandle(IFH_CHANGE_LAYER_OPACITY));
  ASSERT_NE(op, nullptr);
  op->SetEditLayer(layer);
  op->SetChangeOpacity(value);
  ASSERT_TRUE(file->DoImgFileHandle(op));
}

TEST_F(LayersPaneTest, TheOpacityControlShowsWhileDraggingAndRecordsOnceWhenLetGo) {
  SetOpacity(file_, Layer("C"), 128);
  Click(At("D", 0.5));
  CEditSliderCtrl* slider = pane_->AlphaEdit()->Slider();
  ASSERT_EVENTUALLY(slider->GetValue() == 100);
  const size_t entries = Entries();
  const cv::Mat before = Composite();
  QSlider* bar = slider->Slider();
  bar->setSliderDown(true);
  bar->setValue(70);
  bar->setValue(40);
  EXPECT_EQ(Layer("D")->GetOpacity(), 40 * 255 / 100) << "shown at once";
  EXPECT_EQ(Entries(), entries) << "nothing recorded while dragging";
  bar->setSliderDown(false);
  EXPECT_EQ(Entries(), entries + 1);
  EXPECT_EQ(LastEntry(), "レイヤー不透明度変更 (D)");
  EXPECT_EVENTUALLY(RowNamed("D")->ModeText() == QStringLiteral("[通常] 40%"));
  const cv::Mat faded = Composite();
  EXPECT_FALSE(Same(faded, before));

  // The history moves the control too.
  file_->Undo(1);
  EXPECT_EQ(Layer("D")->GetOpacity(), 255);
  EXPECT_EVENTUALLY(slider->GetValue() == 100);
  EXPECT_TRUE(Same(Composite(), before));
  // Selecting another layer shows its opacity and records nothing.
  Click(At("C", 0.5));
  EXPECT_EVENTUALLY(slider->GetValue() == 50);
  EXPECT_EQ(Entries(), entries);
  // A typed number is one step, recorded when it is entered.
  QLineEdit* number = slider->NumberBox();
  number->setFocus();
  number->selectAll();
  QTest::keyClicks(number, "25");
  EXPECT_EQ(Layer("C")->GetOpacity(), 25 * 255 / 100);
  EXPECT_EQ(Entries(), entries);
  QTest::keyClick(number, Qt::Key_Return);
  EXPECT_EQ(Entries(), entries + 1);
  EXPECT_EQ(LastEntry(), "レイヤー不透明度変更 (C)");
  // A step button is one step of its own.
  QTest::mouseClick(slider->StepUpButton(), Qt::LeftButton);
  EXPECT_EQ(Layer("C")->GetOpacity(), 35 * 255 / 100);
  EXPECT_EQ(Entries(), entries + 2);
}

// The pane's buttons take no focus: the number box keeps it while another
// layer becomes the selected one, and what is typed next is for that layer.
TEST_F(LayersPaneTest, ANumberTypedAfterANewLayerIsMadeGoesToTheNewLayer) {
  Click(At("D", 0.5));
  CEditSliderCtrl* slider = pane_->AlphaEdit()->Slider();
  ASSERT_EVENTUALLY(slider->GetValue() == 100);
  QLineEdit* number = slider->NumberBox();
  number->setFocus();
  number->selectAll();
  QTest::keyClicks(number, "40");
  ASSERT_EQ(Layer("D")->GetOpacity(), 40 * 255 / 100);

  auto* add = pane_->Buttons()->findChild<CHoverBitmapButton*>("NewLayer");
  ASSERT_NE(add, nullptr);
  QTest::mouseClick(add, Qt::LeftButton);
  ASSERT_TRUE(number->hasFocus());
  std::shared_ptr<IImgLayer> added = file_->GetSelectLayer().lock();
  ASSERT_NE(added, Layer("D"));
  EXPECT_EVENTUALLY(slider->GetValue() == 100) << "the control shows the new layer";
  ASSERT_GE(Entries(), 2u);
  EXPECT_EQ(std::string(file_->GetUndoHandleAt(static_cast<int>(Entries()) - 2)->m_HandleName),
            "レイヤー不透明度変更 (D)")
      << "D's value is recorded for D, before the new layer";

  number->selectAll();
  QTest::keyClicks(number, "70");
  QTest::keyClick(number, Qt::Key_Return);
  EXPECT_EQ(added->GetOpacity(), 70 * 255 / 100);
  EXPECT_EQ(Layer("D")->GetOpacity(), 40 * 255 / 100);
  EXPECT_EQ(LastEntry(), "レイヤー不透明度変更 (" + NameOf(*added) + ")");
}

// The menu's undo and redo, and their shortcuts typed in the number box, act
// on the document's history: a number typed and not yet entered is recorded
// for its layer first, so the undo takes back exactly that number and the
// redo brings it back. The box's own undo does not put its old text back.
TEST_F(LayersPaneTest, UndoAndRedoFromTheMenuOrTheirShortcutsRecordTheTypedOpacityFirst) {
  KeyHookFilter hook;
  qApp->installEventFilter(&hook);
  QAction* undo = nullptr;
  QAction* redo = nullptr;
  for (QAction* menu : frame_->menuBar()->actions()) {
    if (menu->text() != QStringLiteral("編集")) continue;
    for (QAction* a : menu->menu()->actions()) {
      if (a->text() == QStringLiteral("元に戻す")) undo = a;
      if (a->text() == QStringLiteral("やり直し")) redo = a;
    }
  }
  ASSERT_TRUE(undo && redo && undo->isEnabled() && redo->isEnabled()) << "the undo and redo commands are built";

  Click(At("D", 0.5));
  CEditSliderCtrl* slider = pane_->AlphaEdit()->Slider();
  ASSERT_EVENTUALLY(slider->GetValue() == 100);
  QLineEdit* number = slider->NumberBox();
  number->setFocus();
  ASSERT_TRUE(number->hasFocus());
  const size_t entries = Entries();
  const std::string last = LastEntry();
  const int typed[] = {40, 70};
  const std::function<void()> undo_by[] = {
      [&] { undo->trigger(); },
      [&] { QTest::keyClick(pane_->windowHandle(), Qt::Key_Z, Qt::ControlModifier); }};
  const std::function<void()> redo_by[] = {
      [&] { redo->trigger(); },
      [&] { QTest::keyClick(pane_->windowHandle(), Qt::Key_Y, Qt::ControlModifier); }};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "the Edit menu" : "the shortcuts in the number box");
    const unsigned char before = Layer("D")->GetOpacity();
    number->selectAll();
    QTest::keyClicks(number, QString::number(typed[i]));
    const unsigned char value = static_cast<unsigned char>(typed[i] * 255 / 100);
    ASSERT_EQ(Layer("D")->GetOpacity(), value);
    ASSERT_EQ(Entries(), entries + i) << "typed, not yet entered";

    undo_by[i]();
    EXPECT_EVENTUALLY(file_->GetRedoHandleSize() == 1);
    EXPECT_EQ(Layer("D")->GetOpacity(), before) << "the undo took back the typed number";
    EXPECT_EQ(Entries(), entries + i);
    EXPECT_EQ(LastEntry(), i == 0 ? last : "レイヤー不透明度変更 (D)") << "the step before stays";
    ASSERT_NE(file_->GetRedoHandleAt(0), nullptr);
    EXPECT_EQ(std::string(file_->GetRedoHandleAt(0)->m_HandleName), "レイヤー不透明度変更 (D)");
    EXPECT_EVENTUALLY(number->text() == QString::number(static_cast<int>(before / 255.0 * 100 + 0.5)));

    redo_by[i]();
    EXPECT_EVENTUALLY(file_->GetRedoHandleSize() == 0);
    EXPECT_EQ(Layer("D")->GetOpacity(), value) << "the redo brought the typed number back";
    EXPECT_EQ(Entries(), entries + i + 1);
    EXPECT_EVENTUALLY(number->text() == QString::number(typed[i]));
  }
  qApp->removeEventFilter(&hook);
}

// The buttons take no focus: a rename still open is recorded for the layer
// it was opened on before a button changes the tree, and the box closes, so
// it never renames the deleted layer or the new one.
TEST_F(LayersPaneTest, AButtonRecordsAnOpenRenameForItsLayerBeforeChangingTheTree) {
  const std::array<ButtonCase, 3> cases = TreeButtonCases(pane_);
  QLineEdit* box = list_->RenameBox();
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.entry);
    ASSERT_EVENTUALLY(RowNamed(c.row) != nullptr);
    const std::shared_ptr<IImgLayer> layer = Layer(c.row);
    DoubleClick(Centre(RowNamed(c.row)->NameBox()));
    ASSERT_TRUE(box->isVisible());
    const std::string renamed = std::string(c.row) + "x";
    box->selectAll();
    QTest::keyClicks(box, QString::fromStdString(renamed));
    const size_t entries = Entries();
    QTest::mouseClick(c.button, Qt::LeftButton);
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(g_KeyHookEnabled);
    EXPECT_EQ(NameOf(*layer), renamed);
    ASSERT_EQ(Entries(), entries + 2);
    EXPECT_EQ(std::string(file_->GetUndoHandleAt(static_cast<int>(entries))->m_HandleName), "レイヤー名変更");
    EXPECT_EQ(LastEntry(), c.entry);
    // What the box would still send later renames nothing.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(box, &out);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(Entries(), entries + 2);
    EXPECT_EVENTUALLY(RowsMatchTree());
  }
  EXPECT_EQ(Layer("Bx"), nullptr) << "B was deleted under its new name";

  // A layer that leaves the tree some other way while its rename is open is
  // not renamed either.
  DoubleClick(Centre(RowNamed("A")->NameBox()));
  ASSERT_TRUE(box->isVisible());
  QTest::keyClicks(box, "gone");
  const std::shared_ptr<IImgLayer> a = Layer("A");
  auto* remove = static_cast<RemoveLayerHandle*>(file_->CreateImgFileHandle(IFH_REMOVE_LAYER));
  remove->SetRemoveLayer(a);
  ASSERT_TRUE(file_->DoImgFileHandle(remove));
  const size_t entries = Entries();
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_FALSE(box->isVisible());
  EXPECT_EQ(Entries(), entries);
  EXPECT_EQ(NameOf(*a), "A");
}

// So is a number typed in the opacity control and not yet entered: the step
// that changes the tree comes after it, so undoing that step shows the layer
// as it was when the button was clicked, and no value is recorded for a
// layer already deleted.
TEST_F(LayersPaneTest, AButtonRecordsATypedOpacityForItsLayerBeforeChangingTheTree) {
  const std::array<ButtonCase, 3> cases = TreeButtonCases(pane_);
  CEditSliderCtrl* slider = pane_->AlphaEdit()->Slider();
  QLineEdit* number = slider->NumberBox();
  constexpr unsigned char kTyped = 30 * 255 / 100;
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.entry);
    ASSERT_EVENTUALLY(RowNamed(c.row) != nullptr);
    Click(At(c.row, 0.5));
    ASSERT_EVENTUALLY(slider->GetValue() == 100);
    const std::shared_ptr<IImgLayer> layer = Layer(c.row);
    number->setFocus();
    number->selectAll();
    QTest::keyClicks(number, "30");
    ASSERT_EQ(layer->GetOpacity(), kTyped);
    const cv::Mat shown = Composite();
    const size_t entries = Entries();
    QTest::mouseClick(c.button, Qt::LeftButton);
    ASSERT_EQ(Entries(), entries + 2);
    EXPECT_EQ(std::string(file_->GetUndoHandleAt(static_cast<int>(entries))->m_HandleName),
              "レイヤー不透明度変更 (" + std::string(c.row) + ")");
    EXPECT_EQ(LastEntry(), c.entry);
    file_->Undo(1);
    EXPECT_EQ(layer->GetOpacity(), kTyped);
    EXPECT_TRUE(Same(Composite(), shown));
    file_->Undo(1);
    EXPECT_EQ(layer->GetOpacity(), 255);
    file_->Redo(2);
    EXPECT_EQ(layer->GetOpacity(), kTyped);
    EXPECT_EVENTUALLY(RowsMatchTree());
  }
}

TEST_F(LayersPaneTest, TheStyleDialogShowsItsValuesAtOnceCancelPutsThemBackAndOkRecordsThem) {
  auto c = std::static_pointer_cast<ImgLayer>(Layer("C"));
  SetOpacity(file_, c, 128);
  const cv::Mat before = Composite();
  const size_t entries = Entries();

  // A double click on a group's row outside its name opens nothing.
  DoubleClick(Centre(RowNamed("G")->ModeBox()));
  EXPECT_EQ(list_->StyleDialog(), nullptr);
  DoubleClick(Centre(RowNamed("C")->ThumbnailBox()));
  CLayerStyleDialog* dialog = list_->StyleDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("レイヤースタイル"));
  EXPECT_EQ(dialog->OpacityBox()->text(), "50");
  ASSERT_EQ(dialog->ModeBox()->count(), 12);
  EXPECT_EQ(dialog->ModeBox()->itemText(2), QStringLiteral("乗算"));
  EXPECT_EQ(dialog->ModeBox()->currentIndex(), 0);

  QLineEdit* opacity = dialog->OpacityBox();
  opacity->setText("60");
  EXPECT_EQ(c->GetOpacity(), 153);
  // The pane's opacity control shows the previewed value too, not the old one.
  CEditSliderCtrl* control = pane_->AlphaEdit()->Slider();
  EXPECT_EVENTUALLY(control->GetValue() == 60);
  opacity->setText("50");
  EXPECT_EQ(c->GetOpacity(), 127);
  opacity->setText("200");  // refused: the last valid value comes back
  EXPECT_EQ(opacity->text(), "50");
  EXPECT_EQ(c->GetOpacity(), 127);
  dialog->ModeBox()->setCurrentIndex(2);
  EXPECT_EQ(c->GetLayerSynthFourCC(), LayerSynthesizerMG::GetLayerSynthFourCC(2));
  EXPECT_EVENTUALLY(!Same(Composite(), before));  // the canvas shows the values
  QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
  EXPECT_EVENTUALLY(list_->StyleDialog() == nullptr);
  EXPECT_EQ(c->GetOpacity(), 128) << "exactly what it had";
  EXPECT_EVENTUALLY(control->GetValue() == 50);
  EXPECT_EQ(c->GetLayerSynthFourCC(), LayerSynthesizerMG::GetDefaultLayerSynthFourCC());
  EXPECT_EQ(Entries(), entries);
  EXPECT_EVENTUALLY(Same(Composite(), before));

  DoubleClick(Centre(RowNamed("C")->ThumbnailBox()));
  dialog = list_->StyleDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->OpacityBox()->setText("");  // an empty field is 0
  EXPECT_EQ(c->GetOpacity(), 0);
  dialog->OpacityBox()->setText("80");
  dialog->ModeBox()->setCurrentIndex(10);
  QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
  EXPECT_EVENTUALLY(list_->StyleDialog() == nullptr);
  ASSERT_EQ(Entries(), entries + 2);
  EXPECT_EQ(file_->GetUndoHandleAt(static_cast<int>(entries))->m_HandleName, std::string("レイヤー不透明度変更 (C)"));
  EXPECT_EQ(LastEntry(), "レイヤー合成モード変更 (C)");
  EXPECT_EQ(c->GetOpacity(), 204);
  const cv::Mat after = Composite();
  file_->Undo(2);
  EXPECT_EQ(c->GetOpacity(), 128);
  EXPECT_EQ(c->GetLayerSynthFourCC(), LayerSynthesizerMG::GetDefaultLayerSynthFourCC());
  EXPECT_EVENTUALLY(Same(Composite(), before));
  file_->Redo(2);
  EXPECT_EQ(c->GetOpacity(), 204);
  EXPECT_EVENTUALLY(Same(Composite(), after));
}

TEST_F(LayersPaneTest, ThePaneFollowsTheHistoryAndTheActiveDocument) {
  // Steps taken elsewhere (the history, another caller) show in the rows.
  file_->Undo(1);  // C's paint
  file_->Undo(1);  // B's paint
  file_->Undo(1);  // adding C
  EXPECT_EVENTUALLY(RowNamed("C") == nullptr);
  EXPECT_EVENTUALLY(RowsMatchTree());
  file_->Redo(1);
  EXPECT_EVENTUALLY(RowNamed("C") != nullptr);
  file_->SetSelectLayer(Layer("A"));
  EXPECT_EVENTUALLY(list_->SelectedRow() == RowNamed("A"));
  Layer("A")->SetName("下地");
  EXPECT_EVENTUALLY(RowNamed("下地") != nullptr);

  // Another document: its rows; back again: these rows.
  ChildFrame* other = NewWhiteDocument(32, 32);
  ASSERT_NE(other, nullptr);
  EXPECT_EVENTUALLY(list_->File() == other->GetDocument()->GetImgFile());
  EXPECT_EVENTUALLY(list_->Rows().size() == 1u);
  frame_->MdiArea()->setActiveSubWindow(child_);
  EXPECT_EVENTUALLY(list_->File() == file_);
  EXPECT_EVENTUALLY(RowsMatchTree());
}

TEST_F(LayersPaneTest, ThumbnailsKeepTheAspectShowTransparencyAndOnlyTheChangedRowRenders) {
  ASSERT_EVENTUALLY(!RowNamed("B")->IsThumbnailDirty() && !RowNamed("D")->IsThumbnailDirty());
  const QImage b = RowNamed("B")->Thumbnail();
  EXPECT_EQ(b.size(), QSize(40, 30)) << "64 x 48 keeps its aspect";
  // B holds green in its lower left quarter and nothing elsewhere.
  EXPECT_EQ(b.pixel(5, 25), qRgb(0, 160, 0));
  EXPECT_EQ(b.pixel(20, 2), qRgb(255, 255, 255)) << "a white checker cell";
  EXPECT_EQ(b.pixel(30, 2), qRgb(100, 100, 100)) << "a grey checker cell";
  // C's half-transparent blue lies over the checker.
  const QImage c = RowNamed("C")->Thumbnail();
  EXPECT_EQ(c.pixel(25, 12), qRgb(127, 127, 227));

  std::map<std::string, int> renders;
  for (const char* name : {"A", "B", "C", "D"}) renders[name] = RowNamed(name)->RenderCount();
  Paint(Layer("D"), {0, 40, 8, 48}, tskPixel32(0, 0, 0, 255));
  ASSERT_TRUE(WaitForFrame(child_->GetView()));
  EXPECT_EVENTUALLY(RowNamed("D")->RenderCount() > renders["D"] && !RowNamed("D")->IsThumbnailDirty());
  EXPECT_EQ(RowNamed("D")->Thumbnail().pixel(1, 29), qRgb(0, 0, 0));
  for (const char* name : {"A", "B", "C"}) EXPECT_EQ(RowNamed(name)->RenderCount(), renders[name]) << name;
  // A rebuild keeps the thumbnails it has.
  QTest::mouseClick(pane_->Buttons()->NewLayerButton(), Qt::LeftButton);
  ASSERT_EVENTUALLY(RowsMatchTree());
  for (const char* name : {"A", "B", "C"}) EXPECT_EQ(RowNamed(name)->RenderCount(), renders[name]) << name;
}

TEST_F(LayersPaneTest, ScreenshotWithGroupsThumbnailsAndJapaneseNames) {
  Layer("A")->SetName("背景");
  Layer("G")->SetName("人物グループ");
  Layer("B")->SetName("線画");
  Layer("C")->SetLayerSynthFourCC(LayerSynthesizerMG::GetLayerSynthFourCC(2));
  Layer("C")->SetName("影（乗算）");
  Layer("D")->SetName("ハイライト");
  Click(At("線画", 0.5));
  SendMouse(list_->viewport(), QEvent::MouseMove, At("背景", 0.5), Qt::NoButton, Qt::NoButton);
  ASSERT_EVENTUALLY(!RowNamed("線画")->IsThumbnailDirty() && RowNamed("背景")->IsHover());
  EXPECT_TRUE(SaveScreenshot(pane_->grab().toImage(), "CLayerWnd"));
}

}  // namespace
