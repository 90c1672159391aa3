#pragma once
// The elliptical selection: the user drags out a rectangle, may resize it by
// its handles or move it, sees the inscribed ellipse over the canvas and
// presses Enter to add that ellipse to the selection as one history entry.
// An ellipse that would select no pixel of the canvas records nothing. While
// the tool is selected the selection is tinted; a right click opens the
// selection menu. Selecting or deselecting the tool drops the rectangle.
//
// Threading: as IMakeRect (OnDraw on a drawing thread, the rest on the GUI
// thread). The committed entry belongs to the document's history.

#include "IMakeRect.h"

class Ovalpick : public IMakeRect {
 public:
  Ovalpick();
  ~Ovalpick() override;

  void OnDraw(HDC hdc) override;
  void OnMouseRButtonDown(unsigned, POINT*) override {}
  void OnMouseRButtonUp(unsigned nFlags, POINT* point) override;
  // Enter (13), with or without modifiers, adds the ellipse.
  void OnKeyboardDown(unsigned nChar, unsigned optChar) override;
  cv::Mat GetButtonImg() override;
  void OnSelect() override;
  void OnNeutral() override;

 private:
  void Commit();
};
