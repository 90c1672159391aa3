// The settings dialog through the real engine: each page's values reach the
// engine on 適用 or OK and not before, Cancel and a turned page change
// nothing, a lowered history limit trims the oldest entries and keeps the
// picture, a shortcut set in the dialog runs its command through the key
// hook and survives a restart, keys that cannot be taken are refused, and a
// tool-shift key and time act as set.

#include <array>
#include <memory>
#include <string>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>

#include "CanvexUIDoc.h"
#include "ChildFrame.h"
#include "GuiFixture.h"
#include "KeyHook.h"
#include "MainFrame.h"
#include "PixelColour.h"
#include "canvex/CXCommandMG.h"
#include "canvex/CXKeyCode.h"
#include "canvex/CXKeyMap.h"
#include "canvex/CXToolGroup.h"
#include "canvex/Canvex.h"
#include "canvex/CanvexConfig.h"
#include "canvex/ICXTool.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandle.h"
#include "dialogs/settings/CXConfigDialog.h"
#include "dialogs/settings/EnvironmentPage.h"
#include "dialogs/settings/InputRevisePage.h"
#include "dialogs/settings/KeyCaptureEdit.h"
#include "dialogs/settings/PropertyGrid.h"
#include "dialogs/settings/ShortcutPage.h"
#include "dialogs/settings/ToolShiftPage.h"
#include "platform/Alert.h"
#include "widgets/CLabelComboBox.h"
#include "LayerPixels.h"

namespace {

constexpr uint32_t kCtrlShiftK = CX_KEY_CTRL | CX_KEY_SHIFT | 'k';

// The engine's clock for tool shifts, moved by the test.
uint32_t g_now = 0;
uint32_t TestClock() { return g_now; }

std::string DisplayNameOfCommand(const char* name) {
  char display[256] = "";
  CXCommandMG::GetDisplayName(name, display);
  return display;
}

class SettingsDialogTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    if (HasFatalFailure()) return;
    platform::SetAlertHook([this](const std::string& text) { alerts_.push_back(text); });
  }
  void TearDown() override {
    dialog_.reset();
    qApp->removeEventFilter(&hook_);
    platform::SetAlertHook({});
    file_.reset();
    GuiFixture::TearDown();
  }

  // The dialog as the "設定" command shows it, without its own event loop.
  CXConfigDialog* Open() {
    dialog_ = std::make_unique<CXConfigDialog>(engine_.get(), frame_.get());
    dialog_->show();
    QCoreApplication::processEvents();
    return dialog_.get();
  }
  template <class Page>
  Page* Choose(const char* text) {
    QTreeWidgetItem* item = dialog_->TreeItem(QString::fromUtf8(text));
    EXPECT_NE(item, nullptr) << text;
    if (item == nullptr) return nullptr;
    dialog_->Tree()->setCurrentItem(item);
    auto* page = dynamic_cast<Page*>(dialog_->CurrentPage());
    EXPECT_NE(page, nullptr) << text;
    return page;
  }

  // The row of `name` (a command or tool name) in a key page's list.
  static int RowOf(QTableWidget* list, const std::string& display) {
    for (int r = 0; r < list->rowCount(); ++r) {
      if (list->item(r, 0)->text().toStdString() == display) return r;
    }
    return -1;
  }
  // Double-clicks the key cell of the row, as the user opens the key edit.
  static void OpenKeyEdit(KeyBindingPage* page, int row) {
    ASSERT_GE(row, 0);
    QTableWidget* list = page->List();
    list->scrollToItem(list->item(row, 1));
    QCoreApplication::processEvents();  // the view lays itself out and scrolls
    const QPoint at = list->visualItemRect(list->item(row, 1)).center();
    // The press, release, double-click and release a real double click makes.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(page->KeyEdit()->isVisible());
    ASSERT_EQ(page->KeyEdit()->text(), QString());
  }

  // A document with `n` painted entries after its first.
  void OpenDocumentWithEntries(int n) {
    ChildFrame* child = NewWhiteDocument(64, 48);
    ASSERT_NE(child, nullptr);
    file_ = child->GetDocument()->GetImgFile();
    for (int i = 0; i < n; ++i) {
      const std::string name = "block " + std::to_string(i);
      PaintBlock(file_, RECT{4 * i, 4 * i, 4 * i + 10, 4 * i + 10},
                 TskPixel32{0xFF000000u | static_cast<uint32_t>(40 * i) << 8}, name.c_str());
    }
  }
  cv::Mat LayerPixels() const { return CanvasPixelsOf(*file_, *file_->GetSelectLayer().lock()); }

  void QuitAndStartAgain() {
    dialog_.reset();
    file_.reset();
    Restart();
  }

  KeyHookFilter hook_;
  std::unique_ptr<CXConfigDialog> dialog_;
  std::shared_ptr<ImgFile> file_;
  std::vector<std::string> alerts_;
};

TEST_F(SettingsDialogTest, PagesReachTheEngineOnlyOnApplyOrOk) {
  OpenDocumentWithEntries(5);
  const uint64_t entries = file_->GetUndoHandleSize();
  ASSERT_GE(entries, 5u);
  const cv::Mat picture = LayerPixels();
  const TskPixel32 old_bg = engine_->GetEditWndBGColor();
  Open();
  EXPECT_EQ(dialog_->windowTitle(), "設定");
  EXPECT_EQ(dialog_->CurrentPage(), nullptr);  // no page until one is chosen

  auto* env = Choose<CXConfig_Environment>("環境設定");
  ASSERT_NE(env, nullptr);
  env->ColorProperty()->SetColor(QColor(10, 20, 30));
  env->HistoryProperty()->SpinBox()->setValue(2);
  EXPECT_EQ(engine_->GetEditWndBGColor().value, old_bg.value);
  EXPECT_EQ(engine_->GetNumOfHistory(), 100u);
  dialog_->ApplyButton()->click();
  const TskPixel32 bg = engine_->GetEditWndBGColor();
  EXPECT_EQ((std::array<int, 4>{bg.r, bg.g, bg.b, bg.a}), (std::array<int, 4>{10, 20, 30, 255}));
  EXPECT_EQ(engine_->GetNumOfHistory(), 2u);
  // The two newest entries stay; the picture is the same to the byte.
  ASSERT_EQ(file_->GetUndoHandleSize(), 2u);
  EXPECT_TRUE(QString(file_->GetUndoHandleAt(1)->m_HandleName).startsWith("block 4"));
  EXPECT_TRUE(QString(file_->GetUndoHandleAt(0)->m_HandleName).startsWith("block 3"));
  const cv::Mat after = LayerPixels();
  EXPECT_EQ(cv::norm(after, picture, cv::NORM_INF), 0.0);
  file_->Undo(1);
  EXPECT_EQ(file_->GetUndoHandleSize(), 1u);

  auto* smoothing = Choose<CXConfig_InputRevise>("入力補正");
  ASSERT_NE(smoothing, nullptr);
  QComboBox* box = smoothing->Combo()->ComboBox();
  ASSERT_GE(box->count(), 2);
  char before[256] = "";
  engine_->GetInputReviseName(before);
  EXPECT_EQ(box->currentText().toStdString(), before);
  // The user picks the next entry (or the one before the last).
  const int other = box->currentIndex() + 1 < box->count() ? box->currentIndex() + 1 : box->currentIndex() - 1;
  box->setFocus();
  QTest::keyClick(box, other > box->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
  ASSERT_EQ(box->currentIndex(), other);
  char still[256] = "";
  engine_->GetInputReviseName(still);
  EXPECT_STREQ(still, before);
  dialog_->OkButton()->click();
  EXPECT_FALSE(dialog_->isVisible());
  char chosen[256] = "";
  engine_->GetInputReviseName(chosen);
  EXPECT_EQ(std::string(chosen), box->itemText(other).toStdString());
  EXPECT_EQ(std::string(engine_->GetCXConfig()->input_revise), box->itemText(other).toStdString());
}

// A value put back after 適用 is applied too: the page shows what the
// engine then holds, whether the user goes on with OK or with 適用.
TEST_F(SettingsDialogTest, AValuePutBackAfterApplyIsApplied) {
  OpenDocumentWithEntries(5);
  const QColor old_bg = PixelToQColor(engine_->GetEditWndBGColor());
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "適用");
    Open();
    auto* env = Choose<CXConfig_Environment>("環境設定");
    ASSERT_NE(env, nullptr);
    env->ColorProperty()->SetColor(QColor(10, 20, 30));
    env->HistoryProperty()->SpinBox()->setValue(3);
    dialog_->ApplyButton()->click();
    ASSERT_EQ(engine_->GetNumOfHistory(), 3u);
    ASSERT_EQ(PixelToQColor(engine_->GetEditWndBGColor()), QColor(10, 20, 30));
    // The user thinks better of it: the colour and the limit they had.
    env->ColorProperty()->SetColor(old_bg);
    env->HistoryProperty()->SpinBox()->setValue(100);
    (ok ? dialog_->OkButton() : dialog_->ApplyButton())->click();
    EXPECT_EQ(engine_->GetNumOfHistory(), 100u);
    EXPECT_EQ(PixelToQColor(engine_->GetEditWndBGColor()), old_bg);
    // Entries painted from here on are kept up to the limit shown.
    for (int i = 0; i < 5; ++i) PaintBlock(file_, RECT{0, 0, 4, 4}, TskPixel32{0xFF0000FFu}, "more");
    EXPECT_EQ(file_->GetUndoHandleSize(), 8u);
    dialog_.reset();
  }
}

// The environment page's property names show whole in their column, the
// longest too ("エディットウィンドウ背景色" was cut to "エディットウィンド…").
TEST_F(SettingsDialogTest, PropertyNamesShowWhole) {
  Open();
  auto* env = Choose<CXConfig_Environment>("環境設定");
  ASSERT_NE(env, nullptr);
  QCoreApplication::processEvents();
  QTreeWidget* tree = env->Grid()->Tree();
  const QFontMetrics metrics(tree->font());
  int rows = 0;
  for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
    if ((*it)->parent() == nullptr) continue;  // the group
    ++rows;
    const QString name = (*it)->text(0);
    // Indented once for the group and once for the row's own branch.
    EXPECT_GE(tree->columnWidth(0) - 2 * tree->indentation(), metrics.horizontalAdvance(name)) << name.toStdString();
  }
  EXPECT_EQ(rows, 2);
}

// Cancel, and a page turned before 適用, leave the engine and the key map as
// they were; so does OK with no page shown.
TEST_F(SettingsDialogTest, CancelAndATurnedPageChangeNothing) {
  const TskPixel32 old_bg = engine_->GetEditWndBGColor();
  const uint32_t old_key = engine_->GetKeyMap()->GetShortCutKey("Backstep");
  const unsigned old_time = engine_->GetCXConfig()->toolshift_time;

  Open();
  dialog_->OkButton()->click();  // nothing chosen, nothing applied
  EXPECT_EQ(engine_->GetNumOfHistory(), 100u);

  Open();
  auto* env = Choose<CXConfig_Environment>("環境設定");
  ASSERT_NE(env, nullptr);
  env->ColorProperty()->SetColor(QColor(1, 2, 3));
  env->HistoryProperty()->SpinBox()->setValue(7);
  ASSERT_NE(Choose<CXConfig_InputRevise>("入力補正"), nullptr);  // the colour is lost here
  dialog_->OkButton()->click();
  EXPECT_EQ(engine_->GetEditWndBGColor().value, old_bg.value);
  EXPECT_EQ(engine_->GetNumOfHistory(), 100u);

  Open();
  env = Choose<CXConfig_Environment>("環境設定");
  ASSERT_NE(env, nullptr);
  env->HistoryProperty()->SpinBox()->setValue(7);
  dialog_->CancelButton()->click();
  EXPECT_EQ(engine_->GetNumOfHistory(), 100u);

  Open();
  auto* keys = Choose<CXConfig_Shortcut>("ショートカット");
  ASSERT_NE(keys, nullptr);
  OpenKeyEdit(keys, RowOf(keys->List(), DisplayNameOfCommand("Backstep")));
  QTest::keyClick(keys->KeyEdit(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(keys->KeyEdit(), Qt::Key_Return);
  ASSERT_EQ(keys->Pending().size(), 1u);
  dialog_->CancelButton()->click();
  EXPECT_EQ(engine_->GetKeyMap()->GetShortCutKey("Backstep"), old_key);

  Open();
  auto* shift = Choose<CXConfig_ToolShift>("ツールシフト");
  ASSERT_NE(shift, nullptr);
  shift->TimeEdit()->setText("5");
  dialog_->CancelButton()->click();
  EXPECT_EQ(engine_->GetCXConfig()->toolshift_time, old_time);

  // Ten digits past the range stand in the box while typed; they are not
  // applied (the ini reader would refuse them).
  Open();
  shift = Choose<CXConfig_ToolShift>("ツールシフト");
  ASSERT_NE(shift, nullptr);
  shift->TimeEdit()->clear();
  QTest::keyClicks(shift->TimeEdit(), "2999999999");
  dialog_->OkButton()->click();
  EXPECT_EQ(engine_->GetCXConfig()->toolshift_time, old_time);
  EXPECT_TRUE(alerts_.empty());
}

// Ctrl+Shift+K given to "元に戻す" in the dialog undoes through the key hook,
// at once after 適用 and again after the engine has restarted.
TEST_F(SettingsDialogTest, ShortcutSetInTheDialogRunsThroughTheKeyHookAndSurvivesARestart) {
  ASSERT_GE(CXCommandMG::GetCommandID("Backstep"), 0) << "the undo command plug-in is not built";
  Open();
  auto* keys = Choose<CXConfig_Shortcut>("ショートカット");
  ASSERT_NE(keys, nullptr);
  const int row = RowOf(keys->List(), DisplayNameOfCommand("Backstep"));
  OpenKeyEdit(keys, row);
  // Typed characters never reach the text; the key shows as it is pressed.
  QTest::keyClicks(keys->KeyEdit(), "zz");
  EXPECT_EQ(keys->KeyEdit()->text(), "z");
  QTest::keyClick(keys->KeyEdit(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(keys->KeyEdit()->text(), "Ctrl+Shift+k");
  EXPECT_EQ(keys->KeyEdit()->CapturedKey(), static_cast<int>(kCtrlShiftK));
  // OK with the edit open commits it and keeps the dialog.
  dialog_->OkButton()->click();
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_FALSE(keys->KeyEdit()->isVisible());
  EXPECT_EQ(keys->List()->item(row, 1)->text(), "Ctrl+Shift+k");
  EXPECT_NE(engine_->GetKeyMap()->GetShortCutKey("Backstep"), kCtrlShiftK);
  dialog_->ApplyButton()->click();
  EXPECT_EQ(engine_->GetKeyMap()->GetShortCutKey("Backstep"), kCtrlShiftK);
  dialog_->OkButton()->click();
  EXPECT_FALSE(dialog_->isVisible());

  const auto undo_through_the_hook = [&] {
    OpenDocumentWithEntries(2);
    const uint64_t entries = file_->GetUndoHandleSize();
    qApp->installEventFilter(&hook_);
    QTest::keyClick(frame_->windowHandle(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return file_->GetUndoHandleSize() == entries - 1; }, 5000));
    qApp->removeEventFilter(&hook_);
  };
  undo_through_the_hook();

  QuitAndStartAgain();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(engine_->GetKeyMap()->GetShortCutKey("Backstep"), kCtrlShiftK);
  Open();
  keys = Choose<CXConfig_Shortcut>("ショートカット");
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(keys->List()->item(RowOf(keys->List(), DisplayNameOfCommand("Backstep")), 1)->text(), "Ctrl+Shift+k");
  dialog_->CancelButton()->click();
  undo_through_the_hook();
}

// 適用 with the key edit still open applies the key it shows (as Enter
// would commit it) and keeps the dialog; a later Cancel does not lose it.
TEST_F(SettingsDialogTest, ApplyWithTheKeyEditOpenAppliesTheKeyShown) {
  CXKeyMap& map = *engine_->GetKeyMap();
  Open();
  auto* keys = Choose<CXConfig_Shortcut>("ショートカット");
  ASSERT_NE(keys, nullptr);
  const int row = RowOf(keys->List(), DisplayNameOfCommand("Backstep"));
  OpenKeyEdit(keys, row);
  QTest::keyClick(keys->KeyEdit(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(keys->KeyEdit()->text(), "Ctrl+Shift+k");
  dialog_->ApplyButton()->click();
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_FALSE(keys->KeyEdit()->isVisible());
  EXPECT_EQ(keys->List()->item(row, 1)->text(), "Ctrl+Shift+k");
  EXPECT_EQ(map.GetShortCutKey("Backstep"), kCtrlShiftK);
  dialog_->CancelButton()->click();
  EXPECT_EQ(map.GetShortCutKey("Backstep"), kCtrlShiftK);

  // An edit emptied with Delete removes the binding on 適用.
  map.AddToolShift('b', "Inkstroke");
  ASSERT_EQ(map.GetToolShiftKey("Inkstroke"), uint32_t{'b'});
  Open();
  auto* shift = Choose<CXConfig_ToolShift>("ツールシフト");
  ASSERT_NE(shift, nullptr);
  char display[256] = "";
  ASSERT_TRUE(engine_->GetToolDisplayName("Inkstroke", display));
  OpenKeyEdit(shift, RowOf(shift->List(), display));
  QTest::keyClick(shift->KeyEdit(), Qt::Key_Q);
  QTest::keyClick(shift->KeyEdit(), Qt::Key_Delete);
  dialog_->ApplyButton()->click();
  EXPECT_EQ(map.GetToolShiftKey("Inkstroke"), CX_KEY_NONE);
  dialog_->CancelButton()->click();
}

// Keys the edits refuse: a key of another command (pending, in the key map
// or of the window's menus) or of a tool shift, with the alert naming its
// holder; Escape, which gives up the edit; modifier keys alone; Alt in the
// shortcut edit.
TEST_F(SettingsDialogTest, KeysThatAreNotTaken) {
  CXKeyMap& map = *engine_->GetKeyMap();
  map.AddShortCut(CX_KEY_CTRL | 'j', "Forestep");
  map.AddToolShift('b', "Inkstroke");
  char tool_display[256] = "";
  engine_->GetToolDisplayName("Inkstroke", tool_display);
  const std::string forestep = DisplayNameOfCommand("Forestep");
  Open();
  auto* keys = Choose<CXConfig_Shortcut>("ショートカット");
  ASSERT_NE(keys, nullptr);
  const int backstep_row = RowOf(keys->List(), DisplayNameOfCommand("Backstep"));
  // A key first given to Backstep in this page is pending for it.
  OpenKeyEdit(keys, backstep_row);
  QTest::keyClick(keys->KeyEdit(), Qt::Key_L, Qt::ControlModifier);
  QTest::keyClick(keys->KeyEdit(), Qt::Key_Return);

  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    std::string alert;  // empty: none
  };
  const Case cases[] = {
      {"bound to another command", Qt::Key_J, Qt::ControlModifier,
       "ショートカット " + forestep + " と重複しています。"},
      {"pending for another command", Qt::Key_L, Qt::ControlModifier,
       "ショートカット " + DisplayNameOfCommand("Backstep") + " と重複しています。"},
      {"a tool shift", Qt::Key_B, Qt::NoModifier, std::string("ツールシフト ") + tool_display + " と重複しています。"},
      // The menu runs it first: the key map's binding would never run.
      {"a menu command's key", Qt::Key_S, Qt::ControlModifier, "ショートカット 上書き保存 と重複しています。"},
      {"Ctrl alone", Qt::Key_Control, Qt::ControlModifier, ""},
      {"Shift alone", Qt::Key_Shift, Qt::ShiftModifier, ""},
      {"Alt alone", Qt::Key_Alt, Qt::AltModifier, ""},
      {"Alt with a letter", Qt::Key_X, Qt::AltModifier, ""},
  };
  // The keys are tried on a third command's row.
  const int row = RowOf(keys->List(), DisplayNameOfCommand("Sidewend"));
  ASSERT_GE(row, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    alerts_.clear();
    OpenKeyEdit(keys, row);
    QTest::keyClick(keys->KeyEdit(), c.key, c.mods);
    EXPECT_EQ(keys->KeyEdit()->text(), QString());
    EXPECT_EQ(keys->KeyEdit()->CapturedKey(), CKeyCaptureEdit::kNoKey);
    EXPECT_EQ(alerts_, c.alert.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.alert});
    // Escape gives the edit up: nothing is pending for the row.
    QTest::keyClick(keys->KeyEdit(), Qt::Key_Escape);
    EXPECT_FALSE(keys->KeyEdit()->isVisible());
  }
  ASSERT_EQ(keys->Pending().size(), 1u);
  EXPECT_EQ(keys->Pending()[0].name, "Backstep");
  dialog_->ApplyButton()->click();
  EXPECT_EQ(map.GetShortCutKey("Backstep"), CX_KEY_CTRL | 'l');
  std::string holder;
  ASSERT_TRUE(map.GetShortCutCmd(CX_KEY_CTRL | 'j', holder));
  EXPECT_EQ(holder, "Forestep");

  // A menu command greyed out for now takes its key again once it is
  // enabled: the key is refused all the same.
  QAction* save = nullptr;
  for (QAction* action : frame_->findChildren<QAction*>()) {
    if (action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_S))) save = action;
  }
  ASSERT_NE(save, nullptr);
  const bool was_enabled = save->isEnabled();
  save->setEnabled(false);
  alerts_.clear();
  OpenKeyEdit(keys, row);
  QTest::keyClick(keys->KeyEdit(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(keys->KeyEdit()->CapturedKey(), CKeyCaptureEdit::kNoKey);
  EXPECT_EQ(alerts_, std::vector<std::string>{"ショートカット 上書き保存 と重複しています。"});
  QTest::keyClick(keys->KeyEdit(), Qt::Key_Escape);
  save->setEnabled(was_enabled);

  // The tool-shift edit takes Alt alone as the key "Alt".
  auto* shift = Choose<CXConfig_ToolShift>("ツールシフト");
  ASSERT_NE(shift, nullptr);
  OpenKeyEdit(shift, 0);
  QTest::keyClick(shift->KeyEdit(), Qt::Key_Alt, Qt::AltModifier);
  EXPECT_EQ(shift->KeyEdit()->text(), "Alt");
  EXPECT_EQ(shift->KeyEdit()->CapturedKey(), 0x2012);
  QTest::keyClick(shift->KeyEdit(), Qt::Key_Escape);
  dialog_->CancelButton()->click();
}

// Keys beside the letters: the keypad's and the Japanese keyboard's
// conversion keys show by their names and are taken as the key hook codes
// them, so 無変換 set as a tool shift shifts (they were not taken at all).
TEST_F(SettingsDialogTest, KeypadAndJapaneseKeyboardKeysAreTaken) {
  Open();
  auto* page = Choose<CXConfig_ToolShift>("ツールシフト");
  ASSERT_NE(page, nullptr);
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* text;
    int code;
  };
  const Case cases[] = {
      {Qt::Key_Henkan, Qt::ControlModifier, "Ctrl+変換", 0x801C},
      {Qt::Key_5, Qt::KeypadModifier, "Num5", 0x165},
      {Qt::Key_Clear, Qt::KeypadModifier, "Clear", 0x0C},  // the keypad's 5 without Num Lock
      {Qt::Key_Muhenkan, Qt::NoModifier, "無変換", 0x1D},
  };
  OpenKeyEdit(page, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Keys that type no text: QTest's key clicks know none of them.
    QTest::simulateEvent(page->KeyEdit(), true, c.key, c.mods, QString(), false);
    QTest::simulateEvent(page->KeyEdit(), false, c.key, c.mods, QString(), false);
    EXPECT_EQ(page->KeyEdit()->text(), QString::fromUtf8(c.text));
    EXPECT_EQ(page->KeyEdit()->CapturedKey(), c.code);
  }
  QTest::keyClick(page->KeyEdit(), Qt::Key_Return);
  EXPECT_EQ(page->List()->item(0, 1)->text(), QString::fromUtf8("無変換"));
  char name[256] = "";
  ASSERT_TRUE(engine_->GetToolName(page->List()->item(0, 0)->text().toUtf8().constData(), name));
  dialog_->OkButton()->click();
  ICXTool* shifted = engine_->GetCXToolFromName(name);
  ASSERT_NE(shifted, nullptr);
  ICXTool* other = engine_->GetCXToolFromName("Glidepan");
  ASSERT_TRUE(other != nullptr && other != shifted) << "the panning tool plug-in is not built";
  engine_->SetSelectTool(other);
  qApp->installEventFilter(&hook_);
  QTest::simulateEvent(frame_->windowHandle(), true, Qt::Key_Muhenkan, Qt::NoModifier, QString(), false);
  EXPECT_EQ(engine_->GetSelectTool(), shifted);
  QTest::simulateEvent(frame_->windowHandle(), false, Qt::Key_Muhenkan, Qt::NoModifier, QString(), false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !hook_.HasPendingRelease(); }, 5000));
  qApp->removeEventFilter(&hook_);
}

// Tool-shift keys and time set on the page: a press shifts to the tool, a
// release after more than the time brings the last tool back, a quicker one
// keeps the shifted tool. The Alt key alone is a key of its own.
TEST_F(SettingsDialogTest, ToolShiftKeyAndTimeActAsSet) {
  Open();
  auto* page = Choose<CXConfig_ToolShift>("ツールシフト");
  ASSERT_NE(page, nullptr);
  // The first tool of the list gets Q, the second Alt; the time becomes 300 ms.
  ASSERT_GE(page->List()->rowCount(), 3);
  std::string shifted[2];
  for (int row = 0; row < 2; ++row) {
    char name[256] = "";
    ASSERT_TRUE(engine_->GetToolName(page->List()->item(row, 0)->text().toUtf8().constData(), name));
    shifted[row] = name;
    OpenKeyEdit(page, row);
    QTest::keyClick(page->KeyEdit(), row == 0 ? Qt::Key_Q : Qt::Key_Alt, row == 0 ? Qt::NoModifier : Qt::AltModifier);
    QTest::keyClick(page->KeyEdit(), Qt::Key_Return);
  }
  EXPECT_EQ(page->List()->item(1, 1)->text(), "Alt");
  page->TimeEdit()->clear();
  QTest::keyClicks(page->TimeEdit(), "3x00");  // letters are not taken
  EXPECT_EQ(page->TimeEdit()->text(), "300");
  dialog_->OkButton()->click();
  EXPECT_EQ(engine_->GetCXConfig()->toolshift_time, 300u);
  EXPECT_EQ(engine_->GetKeyMap()->GetToolShiftKey(shifted[0].c_str()), uint32_t{'q'});
  EXPECT_EQ(engine_->GetKeyMap()->GetToolShiftKey(shifted[1].c_str()), 0x2012u);
  // Alt alone was held by a tool that is not installed: the key is free now.
  std::string holder;
  ASSERT_TRUE(engine_->GetKeyMap()->GetToolShiftName(0x2012, holder));
  EXPECT_EQ(holder, shifted[1]);

  // A loaded tool that is neither shifted one.
  ICXTool* other = nullptr;
  for (int g = 0; g < engine_->GetSizeOfToolGroup() && other == nullptr; ++g) {
    const CXToolGroup* group = engine_->GetToolGroupAtIndex(g);
    for (int t = 0; group != nullptr && t < group->GetToolSize(); ++t) {
      ICXTool* tool = group->GetToolAtIndex(t);
      if (tool != nullptr && tool->GetName() != shifted[0] && tool->GetName() != shifted[1]) {
        other = tool;
        break;
      }
    }
  }
  ASSERT_NE(other, nullptr);
  engine_->SetTickSource(&TestClock);
  qApp->installEventFilter(&hook_);
  struct Case {
    const char* name;
    Qt::Key key;
    const std::string& tool;
    uint32_t held_ms;
    bool back;
    // The modifiers the platform reports with the press: the Alt key's own
    // press comes with or without Alt depending on the platform.
    Qt::KeyboardModifiers press_mods = Qt::NoModifier;
  };
  const Case cases[] = {{"held longer", Qt::Key_Q, shifted[0], 301, true},
                        {"tapped", Qt::Key_Q, shifted[0], 300, false},
                        {"Alt held longer", Qt::Key_Alt, shifted[1], 301, true},
                        {"Alt reported held", Qt::Key_Alt, shifted[1], 301, true, Qt::AltModifier}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine_->SetSelectTool(other);
    g_now = 1000;
    QKeyEvent press(QEvent::KeyPress, c.key, c.press_mods);
    QCoreApplication::sendEvent(frame_->windowHandle(), &press);
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine_->GetSelectTool()->GetName() == c.tool; }, 5000));
    g_now += c.held_ms;
    QKeyEvent release(QEvent::KeyRelease, c.key, c.key == Qt::Key_Alt ? Qt::AltModifier : Qt::NoModifier);
    QCoreApplication::sendEvent(frame_->windowHandle(), &release);
    // The release reaches the engine after the hook's repeat window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hook_.HasPendingRelease(); }, 5000));
    EXPECT_EQ(engine_->GetSelectTool() == other, c.back);
  }
  qApp->removeEventFilter(&hook_);
  engine_->SetTickSource(nullptr);
}

// Every page of the dialog opened from the menu command, one screenshot
// each (under Xvfb with the system's Japanese fonts).
TEST_F(SettingsDialogTest, ScreenshotOfEveryPage) {
  engine_->GetKeyMap()->AddShortCut(CX_KEY_CTRL | 'z', "Backstep");
  engine_->GetKeyMap()->AddToolShift(0x2012, "Glidepan");
  bool shown = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<CXConfigDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    poll.stop();
    shown = true;
    const struct {
      const char* page;
      const char* shot;
    } pages[] = {{"環境設定", "1_environment"}, {"入力補正", "2_input_smoothing"},
                 {"ショートカット", "3_shortcuts"}, {"ツールシフト", "4_tool_shift"}};
    for (const auto& p : pages) {
      dialog->Tree()->setCurrentItem(dialog->TreeItem(QString::fromUtf8(p.page)));
      if (auto* keys = dynamic_cast<CXConfig_Shortcut*>(dialog->CurrentPage())) {
        // The key edit open on a row, holding a key just pressed.
        const int row = RowOf(keys->List(), DisplayNameOfCommand("Forestep"));
        if (row >= 0) {
          OpenKeyEdit(keys, row);
          QTest::keyClick(keys->KeyEdit(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        }
      }
      EXPECT_TRUE(SaveScreenshot("settings", p.shot, dialog)) << p.page;
    }
    dialog->CancelButton()->click();
  });
  poll.start();
  frame_->OnCommand(ID_SETTINGS);
  EXPECT_TRUE(shown);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
