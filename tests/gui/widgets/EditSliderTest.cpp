// The edit-slider: typed numbers, step buttons, thumb drags and keys all
// set the slider, the number box and the owner's integer, clamped to the
// range, and report every change with its code.

#include <utility>
#include <vector>

#include <QFocusEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include "GuiFixture.h"
#include "widgets/CEditSliderCtrl.h"
#include "widgets/CHoverBitmapButton.h"

namespace {

using Report = std::pair<int, int>;  // code, value
constexpr int T = CEditSliderCtrl::TB_THUMBTRACK;

// An edit-slider set up the way its owners do it, reporting into `got`.
struct OwnedSlider {
  OwnedSlider(int min, int max, int initial) {
    ctrl.SetItemSize(50, 12, 120, 30, 40, 16);
    ctrl.resize(ctrl.sizeHint().width(), 30);
    ctrl.SetLabelText("不透明度");
    ctrl.SetRange(min, max);
    ctrl.SetValue(initial);
    ctrl.BindValue(&bound);
    QObject::connect(&ctrl, &CEditSliderCtrl::Scrolled, [this](int code, int value) { got.emplace_back(code, value); });
    ctrl.show();
  }
  // The state every path must leave: slider, number box and integer agree.
  void ExpectValue(int v) const {
    EXPECT_EQ(ctrl.GetValue(), v);
    EXPECT_EQ(ctrl.NumberBox()->text(), QString::number(v));
    EXPECT_EQ(bound, v);
  }
  CEditSliderCtrl ctrl;
  int bound = -1;
  std::vector<Report> got;
};

TEST(EditSlider, TypedNumbersAreClampedToTheRange) {
  struct Case {
    int min, max, initial;
    const char* typed;  // replaces the box's text
    int value;
    const char* shown;  // the box while the typing goes on
  };
  const Case cases[] = {
      {0, 100, 50, "999", 100, "100"},  // over the range: shown clamped at once
      {0, 100, 50, "7", 7, "7"},
      {10, 100, 50, "5", 10, "5"},  // under it: kept, a digit may follow
      {1, 3200, 100, "5000", 3200, "3200"},
      {0, 100, 50, "", 0, ""},  // an empty box reads 0
      {0, 100, 50, "x", 50, "50"},  // only digits can be typed
      {0, 100, 50, "99999999999999999999", 100, "100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    OwnedSlider s(c.min, c.max, c.initial);
    QTest::keyClick(s.ctrl.NumberBox(), Qt::Key_A, Qt::ControlModifier);
    if (*c.typed == '\0') {
      QTest::keyClick(s.ctrl.NumberBox(), Qt::Key_Backspace);
    } else {
      QTest::keyClicks(s.ctrl.NumberBox(), c.typed);
    }
    EXPECT_EQ(s.ctrl.NumberBox()->text(), QString::fromLatin1(c.shown));
    if (c.value == c.initial) {
      // Nothing typed took.
      EXPECT_TRUE(s.got.empty());
      continue;
    }
    EXPECT_EQ(s.ctrl.GetValue(), c.value);
    EXPECT_EQ(s.bound, c.value);
    ASSERT_FALSE(s.got.empty());
    EXPECT_EQ(s.got.back(), Report(T, c.value));
    QTest::keyClick(s.ctrl.NumberBox(), Qt::Key_Return);  // done: the box shows the value
    s.ExpectValue(c.value);
  }
}

// Emptying the box and typing a new number gives that number, in a range
// that does not start at 0 as well (the zoom's 1 to 3200), whether the typing
// ends with Enter or by leaving the box.
TEST(EditSlider, EmptiedBoxTakesTheNumberTypedNext) {
  for (const bool enter : {true, false}) {
    SCOPED_TRACE(enter ? "Enter" : "leaving the box");
    OwnedSlider s(1, 3200, 100);
    QLineEdit* box = s.ctrl.NumberBox();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_End);
    for (int i = 0; i < 3; ++i) QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), QString());
    EXPECT_EQ(s.ctrl.GetValue(), 1);
    QTest::keyClick(box, Qt::Key_6);
    EXPECT_EQ(box->text(), QStringLiteral("6"));
    EXPECT_EQ(s.ctrl.GetValue(), 6);
    QTest::keyClick(box, Qt::Key_0);
    EXPECT_EQ(s.got.back(), Report(T, 60));
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Backspace);
    if (enter) {
      QTest::keyClick(box, Qt::Key_Return);
    } else {
      QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
      QCoreApplication::sendEvent(box, &out);
    }
    s.ExpectValue(1);  // the emptied box reads 0, under the range
  }
}

// The undo and redo keys typed in the number box belong to the document's
// history (the key hook hands them on): the box's own undo put its earlier
// text back as a new value, so the brush's opacity or the zoom changed as
// well as the picture.
TEST(EditSlider, UndoKeysLeaveTheTypedNumber) {
  OwnedSlider s(0, 100, 50);
  QLineEdit* box = s.ctrl.NumberBox();
  box->setFocus();
  box->selectAll();
  QTest::keyClicks(box, "70");
  s.ExpectValue(70);
  const size_t reports = s.got.size();
  for (const QKeySequence::StandardKey key : {QKeySequence::Undo, QKeySequence::Redo}) {
    QTest::keySequence(box, QKeySequence(key));
    s.ExpectValue(70);
  }
  EXPECT_EQ(s.got.size(), reports);
}

TEST(EditSlider, StepButtonsMoveByTenWithinTheRange) {
  struct Case {
    int initial;
    bool up;
    int value;
  };
  const Case cases[] = {{5, false, 0}, {95, true, 100}, {50, true, 60}, {50, false, 40}, {0, false, 0}, {100, true, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.initial << (c.up ? " up" : " down"));
    OwnedSlider s(0, 100, c.initial);
    EXPECT_EQ(s.bound, -1);  // the initial value is not written
    QTest::mouseClick(c.up ? s.ctrl.StepUpButton() : s.ctrl.StepDownButton(), Qt::LeftButton);
    s.ExpectValue(c.value);
    EXPECT_EQ(s.got, std::vector<Report>{Report(T, c.value)});
  }
}

TEST(EditSlider, DraggingTheThumbReportsEachStepTwiceThenTheEnd) {
  OwnedSlider s(0, 100, 10);
  QSlider* slider = s.ctrl.Slider();
  const QPoint start = SliderHandleCentre(slider);
  QTest::mousePress(slider, Qt::LeftButton, {}, start);
  for (int dx = 10; dx <= 40; dx += 10) QTest::mouseMove(slider, start + QPoint(dx, 0));
  const int dragged = slider->value();
  ASSERT_GT(dragged, 10);
  s.ExpectValue(dragged);
  // While dragging: pairs of (thumb track, value), the second from the slider.
  ASSERT_FALSE(s.got.empty());
  ASSERT_EQ(s.got.size() % 2, 0u);
  for (size_t i = 0; i < s.got.size(); i += 2) {
    EXPECT_EQ(s.got[i].first, T);
    EXPECT_EQ(s.got[i], s.got[i + 1]);
  }
  s.got.clear();
  QTest::mouseRelease(slider, Qt::LeftButton, {}, start + QPoint(40, 0));
  const std::vector<Report> end{{T, dragged}, {CEditSliderCtrl::TB_THUMBPOSITION, dragged},
                                {CEditSliderCtrl::TB_ENDTRACK, dragged}};
  EXPECT_EQ(s.got, end);
}

TEST(EditSlider, KeysOnTheSliderUpdateTheBoxAndTheInteger) {
  struct Case {
    Qt::Key key;
    int code;
    int value;
  };
  // The slider's steps: 1 per arrow, 10 per page.
  const Case cases[] = {
      {Qt::Key_Right, CEditSliderCtrl::TB_LINEDOWN, 51}, {Qt::Key_Left, CEditSliderCtrl::TB_LINEUP, 49},
      {Qt::Key_PageUp, CEditSliderCtrl::TB_PAGEDOWN, 60}, {Qt::Key_PageDown, CEditSliderCtrl::TB_PAGEUP, 40},
      {Qt::Key_Home, CEditSliderCtrl::TB_TOP, 0},         {Qt::Key_End, CEditSliderCtrl::TB_BOTTOM, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key);
    OwnedSlider s(0, 100, 50);
    QTest::keyClick(s.ctrl.Slider(), c.key);
    s.ExpectValue(c.value);
    const std::vector<Report> want{{T, c.value}, {c.code, c.value}, {CEditSliderCtrl::TB_ENDTRACK, c.value}};
    EXPECT_EQ(s.got, want);
  }
}

TEST(EditSlider, PartsSitLeftToRightCentredVertically) {
  CEditSliderCtrl ctrl;
  ctrl.SetItemSize(50, 12, 90, 30, 20, 12);
  ctrl.resize(400, 40);
  ctrl.show();
  struct Part {
    QWidget* w;
    int x, width, y;
  };
  const Part parts[] = {
      {ctrl.StepDownButton(), 0, 42, (40 - 26) / 2}, {ctrl.Label(), 42, 50, (40 - 12) / 2},
      {ctrl.Slider(), 92, 90, (40 - 30) / 2},       {ctrl.NumberBox(), 182, 20, -1},
      {ctrl.StepUpButton(), 202, 42, (40 - 26) / 2},
  };
  for (const Part& p : parts) {
    SCOPED_TRACE(p.x);
    EXPECT_EQ(p.w->x(), p.x);
    EXPECT_EQ(p.w->width(), p.width);
    if (p.y >= 0) {
      EXPECT_EQ(p.w->y(), p.y);
    }
  }
  // The number box is centred too, at least as high as its text needs.
  EXPECT_EQ(ctrl.NumberBox()->y(), (40 - ctrl.NumberBox()->height()) / 2);
  EXPECT_EQ(ctrl.Label()->font().pixelSize(), 10);
}

}  // namespace
