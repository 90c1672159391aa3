#pragma once
// CEditSliderCtrl: one control that edits an integer in a range, made of a
// step-down button, a label, a slider, a number box and a step-up button,
// laid out left to right in that order on a light grey strip. The layer
// opacity, the view zoom and the sliders of the tool options are
// edit-sliders.
//
// Use: construct, SetItemSize (the widths and heights of label, slider and
// number box; the buttons are 42 x 26), SetLabelText, SetRange, SetValue
// with the initial value, then BindValue with the owner's integer.
//
// Value flow. The value lives in the slider; the number box and the bound
// integer follow it through SetValue, which also emits
// Scrolled(TB_THUMBTRACK, value). SetValue does not clamp; every user path
// clamps to the range first:
// - moving the slider (drag, click in the groove, keys, wheel) sets the
//   value, then passes the slider's own code on: a drag step arrives as two
//   Scrolled calls, TB_THUMBTRACK from SetValue and then the slider's code;
//   releasing the thumb sends TB_THUMBPOSITION and then TB_ENDTRACK, and a
//   click in the groove or a key sends TB_ENDTRACK when it ends;
// - typing in the number box (digits only) sets the typed number, clamped,
//   at every keystroke; a number under the range stays in the box as
//   typed until the typing ends (Enter or leaving the box), so that more
//   digits can follow it;
// - the step buttons move the value by 10, clamped.
// The number box leaves the undo and redo keys to the document's history.
// Owners take the value from the signal or from their bound integer; a
// preview may follow TB_THUMBTRACK and commit on TB_ENDTRACK.
//
// GUI thread only; knows nothing of the engine. The bound integer is
// borrowed and must outlive the control (or be unbound with nullptr). The
// children belong to the control.

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QSlider;
class CHoverBitmapButton;

class CEditSliderCtrl : public QWidget {
  Q_OBJECT
 public:
  // The codes a change arrives with (the numbers of the classic trackbar).
  enum ScrollCode {
    TB_LINEUP = 0,
    TB_LINEDOWN = 1,
    TB_PAGEUP = 2,
    TB_PAGEDOWN = 3,
    TB_THUMBPOSITION = 4,
    TB_THUMBTRACK = 5,
    TB_TOP = 6,
    TB_BOTTOM = 7,
    TB_ENDTRACK = 8,
  };
  // The step buttons' size and how far one click moves the value.
  static constexpr int kButtonWidth = 42;
  static constexpr int kButtonHeight = 26;
  static constexpr int kStep = 10;

  explicit CEditSliderCtrl(QWidget* parent = nullptr);

  // Stores the sizes of label, slider and number box and lays out again.
  void SetItemSize(int label_width, int label_height, int slider_width, int slider_height, int edit_width,
                   int edit_height);
  void SetLabelText(const QString& text);
  // The range of the user's paths, given to the slider as well.
  void SetRange(int min, int max);
  int GetMin() const { return m_Min; }
  int GetMax() const { return m_Max; }
  // See the value flow above.
  void SetValue(int value);
  int GetValue() const;
  // The owner's integer that receives every new value from now on (nullptr
  // for none). The current value is not written.
  void BindValue(int* value) { m_pValue = value; }

  QLabel* Label() const { return m_Label; }
  QSlider* Slider() const { return m_Slider; }
  QLineEdit* NumberBox() const { return m_Edit; }
  CHoverBitmapButton* StepDownButton() const { return m_StepDown; }
  CHoverBitmapButton* StepUpButton() const { return m_StepUp; }

  // The font of the label and the number box at a label height (the height
  // SetItemSize is given): owners measure their texts with it before sizing.
  QFont ItemFont(int label_height) const;

  QSize sizeHint() const override;

 signals:
  // Every change: the code and the slider's value after it.
  void Scrolled(int code, int value);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Layout();
  void ApplyFont();
  void OnSliderValueChanged(int value);
  void OnSliderReleased();
  void OnNumberEdited(const QString& text);
  void ShowValueInBox();
  void OnStep(int by);

  int m_LabelWidth = 0;
  int m_LabelHeight = 0;
  int m_SliderWidth = 0;
  int m_SliderHeight = 0;
  int m_EditWidth = 0;
  int m_EditHeight = 0;
  int* m_pValue = nullptr;  // borrowed, may be null
  int m_Min = 0;
  int m_Max = 100;
  bool m_bUpdating = false;  // re-entry guard of the user paths, not a lock
  bool m_KeepTyped = false;  // SetValue leaves the number box's text alone
  int m_SliderCode = TB_THUMBTRACK;  // the code of the slider action under way

  QLabel* m_Label;
  QSlider* m_Slider;
  QLineEdit* m_Edit;
  CHoverBitmapButton* m_StepDown;
  CHoverBitmapButton* m_StepUp;
};
