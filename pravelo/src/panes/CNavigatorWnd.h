#pragma once
// The navigator pane ("ナビゲーター"): the active document's thumbnail with
// the part of the canvas that the view shows (CPreviewFrame.h), a strip of
// four buttons that turn the view 45 degrees left ("左回転") or right
// ("右回転") and mirror it left-right ("左右反転") or top-bottom
// ("上下反転"), and the zoom edit-slider ("表示サイズ", 1 to 3200 percent).
//
// Every change goes to the active document's view state and is followed by
// a whole-area update record, so the canvas redraws at once. The view turns,
// mirrors and zooms about the point at the window's centre, so the part of
// the canvas in the middle of the window stays there. The mirror buttons
// stay pressed while their mirroring is on, whoever turned it on; the slider
// shows the zoom, whoever set it. A wheel turn over the pane zooms the
// active view, as over the canvas.
//
// Ownership and threading: GUI thread only (the drawing thread's notices are
// handled by the preview, which posts them). The engine is borrowed and
// outlives the pane; each part follows the active document on its own.

#include <functional>
#include <memory>

#include <QDockWidget>
#include <QWidget>

#include "canvex/ImgFileEventListener.h"

class Canvex;
class ImgFile;
class ActiveDocumentFollower;
class CEditSliderCtrl;
class CHoverBitmapButton;
class CPreviewFrame;

class CViewCtrlPane : public QWidget, public ImgFileEventListener {
  Q_OBJECT
 public:
  enum ButtonId { kTurnRight = 1, kTurnLeft = 2, kMirrorH = 3, kMirrorV = 4 };

  CViewCtrlPane(Canvex* engine, QWidget* parent);
  ~CViewCtrlPane() override;

  CHoverBitmapButton* Button(ButtonId id) const { return m_Buttons[id - 1]; }
  void OnCommand(ButtonId id);

  void OnChangeViewFlipH(double flipped) override;
  void OnChangeViewFlipV(double flipped) override;

 private:
  void ShowMirrorFlags();

  CHoverBitmapButton* m_Buttons[4];
  std::unique_ptr<ActiveDocumentFollower> m_Follower;
};

class CFileSizeScroll : public QWidget, public ImgFileEventListener {
  Q_OBJECT
 public:
  static constexpr int kMinZoom = 1;
  static constexpr int kMaxZoom = 3200;

  CFileSizeScroll(Canvex* engine, QWidget* parent);
  ~CFileSizeScroll() override;

  CEditSliderCtrl* Slider() const { return m_Slider; }

  void OnChangeViewSize(int percent) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowZoom();
  void OnScrolled(int code, int value);

  CEditSliderCtrl* m_Slider;
  std::unique_ptr<ActiveDocumentFollower> m_Follower;
};

class CNavigatorWnd : public QDockWidget {
  Q_OBJECT
 public:
  CNavigatorWnd(Canvex* engine, QWidget* parent);

  CViewCtrlPane* ViewCtrl() const { return m_Ctrl; }
  CPreviewFrame* Preview() const { return m_Preview; }
  CFileSizeScroll* ZoomCtrl() const { return m_Zoom; }
  // Where a wheel turn over the pane goes (the main frame's active view);
  // true for a turn up.
  std::function<void(bool up)> m_ForwardWheel;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Layout();

  QWidget* m_Body;
  CViewCtrlPane* m_Ctrl;
  CPreviewFrame* m_Preview;
  CFileSizeScroll* m_Zoom;
};
