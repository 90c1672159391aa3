/*
 * Turns each replayed input call into one line of text, so a test can compare a whole replay with
 * a list of strings. Pen and mouse calls go through the Describe that prints the data's six
 * values, key calls through the one that prints two numbers. Right-button calls do not reach the
 * target itself: they arrive at the frame GetInputReceiver hands out, and RightButtonReceiver
 * appends them to whichever log it is pointed at. Pointing that log at the target's calls keeps
 * both kinds in one order.
 */
#pragma once
// A replay target that writes down every call as a line of text.
#include <cstdio>
#include <string>
#include <vector>

#include "canvex/CXEventCapture.h"
#include "canvex/ICXGuiFrame.h"

inline std::string Describe(const char* what, unsigned flags, const _CX_INPUT_DATA* d) {
  char buf[200];
  // %g keeps six significant digits, so values that differ only beyond that give the same line.
  std::snprintf(buf, sizeof buf, "%s %u %g %g %g %g %g %g", what, flags, d->x, d->y, d->p, d->azimuth,
                d->altitude, d->random);
  return buf;
}

inline std::string Describe(const char* what, unsigned a, unsigned b) {
  return std::string(what) + " " + std::to_string(a) + " " + std::to_string(b);
}

// A receiver that writes down its right-button calls.
class RightButtonReceiver : public ICXGuiFrame {
 public:
  std::vector<std::string>* log = nullptr;
  void OnMouseRButtonDown(unsigned flags, POINT* pt) override {
    // The u suffix picks the overload: a plain 0 would convert equally well to unsigned and to a
    // null data pointer, and the call would be ambiguous. Flags 2 at (5, 7) give "rdown 2 0 5,7".
    log->push_back(Describe("rdown", flags, 0u) + " " + std::to_string(pt->x) + "," + std::to_string(pt->y));
  }
  void OnMouseRButtonUp(unsigned flags, POINT* pt) override {
    log->push_back(Describe("rup", flags, 0u) + " " + std::to_string(pt->x) + "," + std::to_string(pt->y));
  }
};

class RecordingTarget : public ICXEventCaptureTarget {
 public:
  std::vector<std::string> calls;
  ICXGuiFrame* receiver = nullptr;

  void OnMouseLButtonDown(unsigned f, _CX_INPUT_DATA* d) override { calls.push_back(Describe("ldown", f, d)); }
  void OnMouseMove(unsigned f, _CX_INPUT_DATA* d) override { calls.push_back(Describe("move", f, d)); }
  void OnMouseLButtonUp(unsigned f, _CX_INPUT_DATA* d) override { calls.push_back(Describe("lup", f, d)); }
  bool OnKeyboardDown(unsigned k, unsigned m) override {
    calls.push_back(Describe("kdown", k, m));
    return false;
  }
  void OnKeyboardUp(unsigned k, unsigned m) override { calls.push_back(Describe("kup", k, m)); }
  ICXGuiFrame* GetInputReceiver() override { return receiver; }
};
