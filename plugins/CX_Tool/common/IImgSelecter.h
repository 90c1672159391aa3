#pragma once
// The base of the selection tools that follow the active document (the
// selection eraser). While such a tool is selected the active document shows
// its selection tinted; when the user switches documents the old one goes
// back to the outline and the new one is tinted. A right click opens the
// selection menu. Points arrive in document coordinates.
//
// The tool listens to the facade only while it is selected: SetCanvex (which
// the tool manager calls at every selection) registers it, OnNeutral and the
// destructor take it off again, so a deselected tool never touches the
// documents or the cursor.
//
// Threading: GUI thread only. The facade is not owned; the tool remembers
// which facade holds its registration.

#include <memory>

#include "FacadeRegistration.h"
#include "canvex/CanvexEventListener.h"
#include "canvex/ICXTool.h"

class IImgSelecter : public ICXTool, public CanvexEventListener {
 public:
  IImgSelecter() = default;
  IImgSelecter(const IImgSelecter&) = delete;
  IImgSelecter& operator=(const IImgSelecter&) = delete;
  ~IImgSelecter() override = default;

  CX_INPUT_DATA_FLAG GetInputDataFlag() override { return CX_INPUT_DATA_IMAGE_POS; }
  void OnDraw(HDC) override {}
  void OnMouseRButtonUp(unsigned nFlags, POINT* point) override;
  // Tinted selection on the active document.
  void OnSelect() override;
  // Outlined selection on the active document; stops listening.
  void OnNeutral() override;
  void SetCanvex(Canvex* pCanvex) override;

  void OnChangeActiveFile(std::shared_ptr<ImgFile> pNewFile, std::shared_ptr<ImgFile> pOldFile) override;
  void OnAddImgFile(std::shared_ptr<ImgFile>) override {}

 private:
  FacadeRegistration m_Listening{this};
};
