#pragma once
// The layers pane ("レイヤー"): from top to bottom the opacity control, the
// opacity-protection strip, the row list (CLayerFrame.h) and the button
// strip (CLayerStrips.h), all following the active document.
//
// GUI thread only. The engine is borrowed and outlives the pane.

#include <QDockWidget>

class Canvex;
class CLayerAlphaEdit;
class CLayerCtrl;
class CLayerFrame;
class CLayerLockState;

class CLayerWnd : public QDockWidget {
  Q_OBJECT
 public:
  static constexpr int kStripHeight = 30;

  CLayerWnd(Canvex* engine, QWidget* parent);

  CLayerAlphaEdit* AlphaEdit() const { return m_Alpha; }
  CLayerLockState* LockState() const { return m_Lock; }
  CLayerFrame* Frame() const { return m_Frame; }
  CLayerCtrl* Buttons() const { return m_Ctrl; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Turns over the strips above and below the list scroll the list.
  void wheelEvent(QWheelEvent* event) override;

 private:
  void Layout();

  QWidget* m_Body;
  CLayerAlphaEdit* m_Alpha;
  CLayerLockState* m_Lock;
  CLayerFrame* m_Frame;
  CLayerCtrl* m_Ctrl;
};
