#pragma once
// The elliptical selection: the user drags out a rectangle, may resize it by
// its handles or move it, sees the inscribed ellipse over the canvas and
// presses Enter to add that ellipse to the selection as one history entry.
// An ellipse that would select no pixel of the canvas records nothing. While
// the tool is selected the active document shows its selection tinted, also
// after a switch of documents (the document left goes back to the outline),
// as with the selection eraser; a right click opens the selection menu.
//
// Threading: as IMakeRect (OnDraw on a drawing thread, the rest on the GUI
// thread). The committed entry belongs to the document's history.

#include "FacadeRegistration.h"
#include "IMakeRect.h"
#include "canvex/CanvexEventListener.h"

class Ovalpick : public IMakeRect, public CanvexEventListener {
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
  // Outlined selection on the active document; stops listening.
  void OnNeutral() override;
  // Listens to the facade while selected (the tool manager sets it at every selection).
  void SetCanvex(Canvex* pCanvex) override;

  void OnChangeActiveFile(std::shared_ptr<ImgFile> pNewFile, std::shared_ptr<ImgFile> pOldFile) override;
  void OnAddImgFile(std::shared_ptr<ImgFile>) override {}

 private:
  void Commit();

  FacadeRegistration m_Listening{this};
};
