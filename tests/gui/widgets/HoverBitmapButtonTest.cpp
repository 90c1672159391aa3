// The hover button: which of its three images shows for the cursor, the
// mouse button and its owner's checked state.

#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "widgets/CHoverBitmapButton.h"

namespace {

// A missing resource gives a null image here, which the first test rules out for the normal icon.
// Icon and Shown both convert to RGB32, so a file's pixels and a grabbed widget's pixels are
// compared in one format.
QImage Icon(const char* name) {
  return QImage(QString(":/icons/%1.png").arg(name)).convertToFormat(QImage::Format_RGB32);
}

QImage Shown(CHoverBitmapButton& b) { return b.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The sizes are compared first because pixel() must not be asked for a point outside an image.
// Forcing the top byte to 0xFF on both sides leaves alpha out, so only the colours count.
bool SamePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if ((a.pixel(x, y) | 0xFF000000u) != (b.pixel(x, y) | 0xFF000000u)) return false;
    }
  }
  return true;
}

// A red parent, so a button that draws nothing shows red.
struct RedParent {
  RedParent() {
    QPalette pal = parent.palette();
    // This colour is painted only because autoFillBackground is turned on below.
    pal.setColor(QPalette::Window, Qt::red);
    parent.setPalette(pal);
    parent.setAutoFillBackground(true);
    parent.resize(100, 60);
  }
  QWidget parent;
};

TEST(HoverBitmapButton, ShowsHoverPressedOrCheckedImage) {
  const QImage normal = Icon("step_up"), hover = Icon("step_up_hover"), pressed = Icon("step_up_pressed");
  ASSERT_FALSE(normal.isNull());
  // If two of the images were alike, the cases below could not tell which one the button drew.
  ASSERT_FALSE(SamePixels(normal, hover));
  ASSERT_FALSE(SamePixels(hover, pressed));
  struct Case {
    bool checked, under_cursor, held;
    const QImage* image;
  };
  const Case cases[] = {
      {false, false, false, &normal}, {false, true, false, &hover},  {false, true, true, &pressed},
      {true, false, false, &pressed}, {true, true, false, &pressed}, // checked wins over hover
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.checked << c.under_cursor << c.held);
    RedParent red;
    // The parent owns the button and deletes it when red goes out of scope, so each case starts
    // with a fresh one, neither hovered nor pressed.
    auto* b = new CHoverBitmapButton(&red.parent);
    ASSERT_TRUE(b->LoadHoverBitmaps(":/icons/step_up.png", ":/icons/step_up_hover.png",
                                    ":/icons/step_up_pressed.png"));
    b->resize(b->sizeHint());
    red.parent.show();
    EXPECT_EQ(b->size(), QSize(42, 26));
    b->SetCheckedState(c.checked);
    if (c.under_cursor) {
      QTest::mouseMove(b, QPoint(10, 10));
      if (!b->IsHover()) {
        // Platforms without a real cursor get the enter event by hand.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), b->mapToGlobal(QPointF(10, 10)));
        QApplication::sendEvent(b, &enter);
      }
      ASSERT_TRUE(b->IsHover());
    }
    if (c.held) QTest::mousePress(b, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(SamePixels(Shown(*b), *c.image));
    // The release comes after the grab, so the image compared is the one shown while the button is
    // still down.
    if (c.held) QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(10, 10));
  }
}

TEST(HoverBitmapButton, LeavingShowsTheNormalImageAgain) {
  RedParent red;
  auto* b = new CHoverBitmapButton(&red.parent);
  ASSERT_TRUE(b->LoadHoverBitmaps(":/icons/step_down.png", ":/icons/step_down_hover.png",
                                  ":/icons/step_down_pressed.png"));
  b->resize(b->sizeHint());
  red.parent.show();
  // Both events are sent by hand, so the result does not hang on where the real cursor is. The
  // hover image is checked first, which proves that the leave event has something to undo.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), b->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(b, &enter);
  EXPECT_TRUE(SamePixels(Shown(*b), Icon("step_down_hover")));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(b, &leave);
  EXPECT_FALSE(b->IsHover());
  EXPECT_TRUE(SamePixels(Shown(*b), Icon("step_down")));
}

TEST(HoverBitmapButton, WithoutItsHoverImageItDrawsNothing) {
  RedParent red;
  auto* b = new CHoverBitmapButton(&red.parent);
  ASSERT_TRUE(b->LoadHoverBitmaps(":/icons/step_up.png", ":/icons/step_up_hover.png", ":/icons/step_up_pressed.png"));
  // A set whose hover image is missing replaces the images that were there.
  EXPECT_FALSE(b->LoadHoverBitmaps(":/icons/step_up.png", ":/icons/no_such_image.png", ":/icons/step_up_pressed.png"));
  // The size is set by hand, so the grabbed area does not depend on what sizeHint gives after the
  // failed load.
  b->resize(42, 26);
  red.parent.show();
  const QImage shown = Shown(*b);
  // Every fifth pixel each way is enough to catch a drawn image: at 42 x 26 that is x 0 to 40 and
  // y 0 to 25, 54 points.
  for (int y = 0; y < shown.height(); y += 5) {
    for (int x = 0; x < shown.width(); x += 5) ASSERT_EQ(shown.pixel(x, y), qRgb(255, 0, 0)) << x << "," << y;
  }
}

}  // namespace
