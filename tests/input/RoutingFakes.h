/*
 * Test doubles that turn each input, drawing or lifecycle callback they override into one line of
 * text in a caller's log. A shared template implements the input callbacks over either base
 * interface, and the tool and command classes add their own lifecycle calls. Fakes given the same
 * log interleave their lines in call order, told apart by the name at the front.
 */
#pragma once
// A tool and a host command that write down every call they receive.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "canvex/ICXCommand.h"
#include "canvex/ICXTool.h"

using CallLog = std::vector<std::string>;

inline std::string Pt(const char* what, const _CX_INPUT_DATA* d) {
  char buf[96];
  // %g keeps six significant digits, so 1234567 is logged as 1.23457e+06; expected strings must
  // use that form.
  std::snprintf(buf, sizeof buf, "%s %g,%g", what, d->x, d->y);
  return buf;
}

// The input part shared by both fakes.
template <typename Base>
class RecordingFrame : public Base {
 public:
  RecordingFrame(const char* name, CallLog* log) : log_(log) {
    // The copy is unchecked, so the name must fit both base buffers.
    std::strcpy(this->m_name, name);
    std::strcpy(this->m_display_name, name);
  }
  bool revise = false;
  double step = 1.0;
  int flag = CX_INPUT_DATA_WINDOW_POS;

  bool isRevise() override { return revise; }
  double GetReviseStepSize(_CX_INPUT_DATA*) override { return step; }
  CX_INPUT_DATA_FLAG GetInputDataFlag() override { return static_cast<CX_INPUT_DATA_FLAG>(flag); }
  void OnDraw(HDC) override { Log("draw"); }
  void OnMouseMove(unsigned, _CX_INPUT_DATA* d) override { log_->push_back(Prefix() + Pt("move", d)); }
  void OnMouseLButtonDown(unsigned, _CX_INPUT_DATA* d) override { log_->push_back(Prefix() + Pt("down", d)); }
  void OnMouseLButtonUp(unsigned, _CX_INPUT_DATA* d) override { log_->push_back(Prefix() + Pt("up", d)); }
  void OnMouseLDrag(unsigned, _CX_INPUT_DATA* d) override { log_->push_back(Prefix() + Pt("drag", d)); }
  void OnMouseRButtonDown(unsigned, POINT* p) override {
    Log("rdown " + std::to_string(p->x) + "," + std::to_string(p->y));
  }
  void OnMouseRButtonUp(unsigned, POINT*) override { Log("rup"); }
  void OnKeyboardDown(unsigned key, unsigned mods) override {
    Log("key " + std::to_string(key) + " " + std::to_string(mods));
  }

 protected:
  std::string Prefix() const { return std::string(this->m_name) + " "; }
  void Log(const std::string& s) { log_->push_back(Prefix() + s); }
  // Not owned; the log must outlive the fake.
  CallLog* log_;
};

class RecordingTool : public RecordingFrame<ICXTool> {
 public:
  using RecordingFrame::RecordingFrame;
  void OnSelect() override { Log("select"); }
  void OnNeutral() override { Log("neutral"); }
};

class RecordingCommand : public RecordingFrame<ICXCommand> {
 public:
  using RecordingFrame::RecordingFrame;
  bool accept = true;
  int steps = 1;  // Run returns 0 on the steps-th call
  std::function<void(Canvex*)> on_run;  // called from the next Run
  std::function<void()> on_key;          // called from the next key
  bool in_run = false;

  void OnKeyboardDown(unsigned key, unsigned mods) override {
    in_run = true;
    // Moving the callback to a local and clearing the member makes it fire once, and lets it
    // install a successor for the next key. The key is logged afterwards, so lines the callback
    // causes come first.
    if (auto fn = std::move(on_key)) {
      on_key = nullptr;
      fn();
    }
    in_run = false;
    RecordingFrame::OnKeyboardDown(key, mods);
  }

  bool Init(Canvex*) override {
    Log("init");
    return accept;
  }
  // The wording shows whether End arrived from inside a Run or key callback.
  void End(Canvex*) override { Log(in_run ? "end while running" : "end"); }
  int Run(Canvex* c, void*) override {
    Log("run");
    in_run = true;
    if (auto fn = std::move(on_run)) {
      on_run = nullptr;
      fn(c);
    }
    // Writes to the object after the callback, so the callback must not delete this command.
    in_run = false;
    // With steps at 3, successive calls return 1, 1, 0.
    return --steps > 0 ? 1 : 0;
  }
};
