#pragma once
// The selection eraser: while the left button is held, the selected brush
// (round or picture) lowers the selection mask under it (the mask never
// drops below 0); the whole stroke is one history entry that undo takes back
// exactly. The brush cursor shows while the tool is selected; the selection
// is tinted.
//
// Threading: GUI thread only. The stroke's entry and node belong to the
// document's history; the tool only points at them during a stroke.

#include "IImgSelecter.h"

class EditMaskHandle;

class Rubpick : public IImgSelecter {
 public:
  Rubpick();
  ~Rubpick() override;

  bool isRevise() override { return true; }
  double GetReviseStepSize(_CX_INPUT_DATA* lpd) override;
  void OnMouseLButtonDown(unsigned nFlags, _CX_INPUT_DATA* lpd) override;
  void OnMouseLButtonUp(unsigned nFlags, _CX_INPUT_DATA* lpd) override;
  void OnMouseLDrag(unsigned nFlags, _CX_INPUT_DATA* lpd) override;
  cv::Mat GetButtonImg() override;
  // The brush cursor, then the tinted selection.
  void OnSelect() override;
  // The normal cursor back, the outlined selection, and no more listening.
  void OnNeutral() override;

 private:
  void Dab(const _CX_INPUT_DATA* lpd);

  EditMaskHandle* m_pEditHandle = nullptr;  // the last stroke's entry, owned by the history
  bool m_IsStroking = false;                // between a press that started a stroke and its release
};
