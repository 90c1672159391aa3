#pragma once
// CLabelComboBox: a label and a drop-down list side by side on a light grey
// strip; the user's choice is mirrored into an integer of the owner. The
// tool options use it for blend-mode choices.
//
// Use: construct, SetItemSize (label width and height, list width and the
// height the opened list may take), fill ComboBox(), SetLabelText,
// BindValue with the owner's integer, then select the initial item.
//
// A selection by the user writes its index into the bound integer (an empty
// selection writes nothing). Selecting an item from code writes nothing.
//
// GUI thread only; knows nothing of the engine. The bound integer is
// borrowed and must outlive the control (or be unbound with nullptr).

#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;

class CLabelComboBox : public QWidget {
  Q_OBJECT
 public:
  explicit CLabelComboBox(QWidget* parent = nullptr);

  void SetItemSize(int label_width, int label_height, int combo_width, int combo_height);
  void SetLabelText(const QString& text);
  void BindValue(int* value) { m_pValue = value; }

  QLabel* Label() const { return m_Label; }
  QComboBox* ComboBox() const { return m_Combo; }

  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Layout();
  void OnActivated(int index);

  int m_LabelWidth = 0;
  int m_LabelHeight = 0;
  int m_ComboWidth = 0;
  int m_ComboHeight = 0;  // how high the opened list may grow
  int* m_pValue = nullptr;  // borrowed, may be null
  QLabel* m_Label;
  QComboBox* m_Combo;
};
