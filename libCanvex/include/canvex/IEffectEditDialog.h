#pragma once
// The effect parameter dialog, implemented by the GUI and handed straight to
// the effect. Sliders write their position to the int whose address the
// effect passed; the effect reads it on its next Edit.
//
// Threading: CreateDialogBox and AddTrackbar are GUI-thread calls. The GUI
// may run IEffect::Edit off the GUI thread (the window keeps answering
// meanwhile, and no slider writes an int while an Edit runs); the progress
// operations and IsStopRequested may then be called from any thread the
// effect uses.

#include <memory>

#include "platform/WinTypes.h"

class ImgFile;
class IEffect;

using HINSTANCE = void*;  // a module instance, passed through untouched

class IEffectEditDialog {
 public:
  IEffectEditDialog() = default;
  IEffectEditDialog(const IEffectEditDialog&) = default;
  IEffectEditDialog& operator=(const IEffectEditDialog&) = default;
  virtual ~IEffectEditDialog();

  enum : int { kOK = 1, kCancel = 2, kFailed = -1 };

  // Runs the dialog modally; 1 OK, 2 Cancel, -1 when it could not be shown.
  virtual int CreateDialogBox(HINSTANCE hInst, HWND hParent, std::shared_ptr<ImgFile> pFile,
                              IEffect* pEffect) = 0;
  virtual void AddTrackbar(const char* name, int min, int max, int set, int* change) = 0;
  virtual void SetProgRange(int min, int max);
  virtual void SetProgStep(int step);
  virtual void ProgStepIt();
  virtual void SetProgPos(int pos);
  // True once the running Edit is no longer wanted (the user cancelled, or a
  // new parameter value will be applied next): a long Edit checks it between
  // steps and returns early. What it wrote so far is undone or applied again
  // by the caller. The base says false.
  virtual bool IsStopRequested();
};
