#pragma once
// The brush-size popup, implemented by the GUI. The engine only stores it
// (Canvex::SetBrushPopupWnd, not owned: the GUI keeps it alive until it
// clears it); the brush tool calls SetBrush with the selected brush and then
// ShowPopup on a right-button release.
//
// GUI thread only.

#include <memory>

class CXBrush;

class ICXBrushPopupWnd {
 public:
  ICXBrushPopupWnd() = default;
  ICXBrushPopupWnd(const ICXBrushPopupWnd&) = default;
  ICXBrushPopupWnd& operator=(const ICXBrushPopupWnd&) = default;
  virtual ~ICXBrushPopupWnd();

  // Shows the popup at the mouse cursor.
  virtual void ShowPopup();
  // The brush whose radius the popup edits.
  virtual void SetBrush(std::shared_ptr<CXBrush> pBrush);
};
