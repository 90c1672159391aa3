#pragma once
// The caption strip of a dockable pane: the caption, a pin button that lets
// the pane hide itself at the window's edge (auto-hide) or keeps it docked,
// and a close button. Dragging the strip and double-clicking it are left to
// the dock widget (move, float). The strip is never narrower than its
// caption and buttons, so a narrow pane keeps its whole name.
//
// GUI thread only.

#include <QWidget>

class QLabel;
class QToolButton;

class PaneTitleBar : public QWidget {
  Q_OBJECT
 public:
  explicit PaneTitleBar(const QString& caption, QWidget* parent = nullptr);

  void SetCaption(const QString& caption);
  // Pinned: the pane stays docked; unpinned: it hides at the window's edge.
  void SetPinned(bool pinned);
  // The pin has no meaning for a floating pane.
  void SetPinVisible(bool visible);
  QToolButton* PinButton() const { return m_Pin; }
  QToolButton* CloseButton() const { return m_Close; }

  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 signals:
  void pinClicked();
  void closeClicked();

 private:
  QLabel* m_Caption;
  QToolButton* m_Pin;
  QToolButton* m_Close;
};
