#pragma once
// The input and drawing interface shared by tools and commands. The facade
// delivers pointer samples, key presses and the overlay drawing call to the
// running command, or to the selected tool while no command runs.
//
// Threads: OnDraw runs on a canvas view's drawing thread (under the facade's
// lock for the receiver); every other operation on the GUI thread.
//
// Every operation has an empty (or neutral) default, so a plug-in overrides
// only what it uses.

#include "canvex/ICXModule.h"
#include "canvex/InputData.h"
#include "platform/WinTypes.h"  // HDC: the drawing surface of platform/DrawSurface.h

// Which coordinates a receiver wants in _CX_INPUT_DATA. For image coordinates
// the facade converts x and y of the caller's record in place before
// delivery; window coordinates are passed unchanged. Any other value returned
// by GetInputDataFlag is refused and the event dropped.
enum CX_INPUT_DATA_FLAG : int {
  CX_INPUT_DATA_IMAGE_POS = 0,
  CX_INPUT_DATA_WINDOW_POS = 1,
};

// Modifier flags of OnKeyboardDown.
inline constexpr unsigned CX_KEY_MOD_CTRL = 1;
inline constexpr unsigned CX_KEY_MOD_SHIFT = 2;
inline constexpr unsigned CX_KEY_MOD_ALT = 4;

class ICXGuiFrame : public ICXModule {
 public:
  ICXGuiFrame() = default;
  ICXGuiFrame(const ICXGuiFrame&) = default;
  ICXGuiFrame& operator=(const ICXGuiFrame&) = default;
  ~ICXGuiFrame() override;

  // True when left-button points are to be smoothed and re-sampled before
  // delivery; GetReviseStepSize (image units) is asked only then.
  virtual bool isRevise();
  virtual double GetReviseStepSize(_CX_INPUT_DATA* lpd);
  virtual CX_INPUT_DATA_FLAG GetInputDataFlag();

  // Draws the receiver's overlay onto the view's off-screen image.
  virtual void OnDraw(HDC hdc);

  // nFlags: the mouse key-state flags of the event (the pen passes 1).
  virtual void OnMouseMove(unsigned nFlags, _CX_INPUT_DATA* lpd);
  virtual void OnMouseLButtonDown(unsigned nFlags, _CX_INPUT_DATA* lpd);
  virtual void OnMouseLButtonUp(unsigned nFlags, _CX_INPUT_DATA* lpd);
  virtual void OnMouseLDrag(unsigned nFlags, _CX_INPUT_DATA* lpd);
  // Window client coordinates.
  virtual void OnMouseRButtonDown(unsigned nFlags, POINT* point);
  virtual void OnMouseRDrag(unsigned nFlags, POINT* point);  // never called by the engine
  virtual void OnMouseRButtonUp(unsigned nFlags, POINT* point);

  // Called for key presses and releases alike, with what the GUI passed:
  // the key and CX_KEY_MOD_* flags.
  virtual void OnKeyboardDown(unsigned nChar, unsigned optChar);
};
