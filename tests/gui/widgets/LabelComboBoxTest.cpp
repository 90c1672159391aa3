// The label-combo: the user's choice lands in the owner's integer, a choice
// made by code does not; label and list sit side by side, centred.

#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "widgets/CLabelComboBox.h"

namespace {

TEST(LabelComboBox, UserChoiceWritesTheBoundInteger) {
  CLabelComboBox box;
  box.SetItemSize(50, 12, 120, 260);
  box.resize(170, 30);
  for (const char* mode : {"通常", "乗算", "スクリーン", "オーバーレイ", "比較(暗)"}) box.ComboBox()->addItem(mode);
  box.SetLabelText("合成");
  int value = 0;
  box.BindValue(&value);
  box.ComboBox()->setCurrentIndex(0);
  box.show();
  EXPECT_EQ(value, 0);

  struct Step {
    Qt::Key key;
    int value;
  };
  const Step steps[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 3}, {Qt::Key_Up, 2}};
  for (const Step& s : steps) {
    QTest::keyClick(box.ComboBox(), s.key);
    EXPECT_EQ(value, s.value);
  }
  // Code that selects (or clears the selection) writes nothing.
  box.ComboBox()->setCurrentIndex(4);
  EXPECT_EQ(value, 2);
  box.ComboBox()->setCurrentIndex(-1);
  EXPECT_EQ(value, 2);
}

TEST(LabelComboBox, LabelAndListSitSideBySide) {
  CLabelComboBox box;
  box.SetItemSize(50, 12, 120, 260);
  box.resize(170, 40);
  box.show();
  EXPECT_EQ(box.Label()->geometry(), QRect(0, (40 - 12) / 2, 50, 12));
  EXPECT_EQ(box.ComboBox()->x(), 50);
  EXPECT_EQ(box.ComboBox()->width(), 120);
  EXPECT_EQ(box.ComboBox()->y(), (40 - box.ComboBox()->height()) / 2);
  EXPECT_EQ(box.Label()->font().pixelSize(), 10);
}

}  // namespace
