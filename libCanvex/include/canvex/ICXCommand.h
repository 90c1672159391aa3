#pragma once
// A command: a one-shot or stepwise operation, created for each run.
//
// Life of one run: Init once (false refuses the start; no End follows);
// Run once per idle pass (or in a loop) until it returns 0; End exactly once;
// then the command is released through its library's ReleaseCXCommand (a
// command the host supplies is never released by the engine). While it runs
// it receives every input event instead of the selected tool, and OnDraw
// before the tool's. An Init that throws counts as a refusal; a Run that
// throws ends the run (End follows) and the step it recorded in the active
// document is taken back; either way the user is told why.
//
// GUI thread, except OnDraw (drawing thread).

#include "canvex/ICXGuiFrame.h"

class Canvex;

class ICXCommand : public ICXGuiFrame {
 public:
  ICXCommand() = default;
  ICXCommand(const ICXCommand&) = default;
  ICXCommand& operator=(const ICXCommand&) = default;
  ~ICXCommand() override;

  virtual bool Init(Canvex* pCanvex);
  virtual void End(Canvex* pCanvex);
  // data: the pointer given to the start call. 0 = finished, else call again.
  virtual int Run(Canvex* pCanvex, void* data);
};
