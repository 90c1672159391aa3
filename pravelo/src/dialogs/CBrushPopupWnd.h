#pragma once
// The brush-size popup, the GUI's ICXBrushPopupWnd: a small window with the
// label "ブラシサイズ" and a slider from 1 to 800 for the working radius of a
// brush. The brush tool gives it the selected brush and shows it at the
// pointer on a right-button release over the canvas. The slider changes the
// brush when a movement ends: when the thumb is let go after a drag, at a
// click in the groove, at a key or a wheel step; the value in between shows
// beside the label. A click anywhere outside the popup (or Esc) closes it
// without any further change; a drag under way is dropped.
//
// The slider sets the working radius only (CXBrush::SetRadius); the nominal
// radius, which the brush list keeps, stays as it is. A brush set larger than
// the slider's end (in the edit dialog) keeps its radius, shown beside the
// label, until the slider is moved off the end: a click on the thumb where it
// was shown changes nothing.
//
// GUI thread only. The program makes one popup, hands it to the engine and
// takes it back before the popup goes. The popup keeps its brush alive until
// the next SetBrush.

#include <memory>

#include <QWidget>

#include "canvex/ICXBrushPopupWnd.h"

class CXBrush;
class QLabel;
class QSlider;

class CBrushPopupWnd : public QWidget, public ICXBrushPopupWnd {
  Q_OBJECT
 public:
  static constexpr int kMinRadius = 1;
  static constexpr int kMaxRadius = 800;

  CBrushPopupWnd();
  ~CBrushPopupWnd() override;

  // ICXBrushPopupWnd
  void ShowPopup() override;
  void SetBrush(std::shared_ptr<CXBrush> brush) override;

  std::shared_ptr<CXBrush> Brush() const { return m_Brush; }
  QSlider* Slider() const { return m_Slider; }
  QLabel* ValueLabel() const { return m_Value; }

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void Apply();

  std::shared_ptr<CXBrush> m_Brush;
  int m_AppliedValue = 0;  // the slider's value the brush's radius stands for
  QLabel* m_Label;
  QLabel* m_Value;
  QSlider* m_Slider;
};
