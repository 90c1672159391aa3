#pragma once
// CHoverBitmapButton: a picture button with three images: normal, under the
// cursor (hover) and pressed. Its owner can keep it shown pressed
// (SetCheckedState), as a toggle; the button itself never changes that flag.
//
// Drawing: pressed while the mouse holds it down or while the checked state
// is set (also under the cursor); otherwise the hover image while the cursor
// is over it, else the normal image. Images are drawn unscaled at the
// top-left corner; the button is as large as its images.
//
// A click is the usual clicked() signal.
//
// GUI thread only; knows nothing of the engine.

#include <QAbstractButton>
#include <QPixmap>
#include <QString>

class CHoverBitmapButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit CHoverBitmapButton(QWidget* parent = nullptr);

  // Loads the three images from the program's resources (":/icons/..."). The
  // hover image is loaded first; when it cannot be loaded the button keeps
  // no image at all and the call returns false.
  bool LoadHoverBitmaps(const QString& normal, const QString& hover, const QString& pressed);

  void SetCheckedState(bool checked);
  bool IsCheckedState() const { return m_bChecked; }
  bool IsHover() const { return m_bHover; }

  // Which image the next paint draws: 0 normal, 1 hover, 2 pressed.
  int ShownImage() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool m_bHover = false;
  bool m_bChecked = false;
  QPixmap m_Normal;
  QPixmap m_Hover;
  QPixmap m_Pressed;
};
