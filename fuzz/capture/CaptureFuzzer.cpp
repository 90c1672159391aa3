// Feeds arbitrary bytes to the capture replay as its file. The replay must
// end (with or without an ERROR record) and never read past what it checked.
// Run: build-fuzz/fuzz/fuzz_capture fuzz/corpus/capture
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzScratch.h"
#include "canvex/CXEventCapture.h"

namespace {

class NullTarget : public ICXEventCaptureTarget {
 public:
  void OnMouseLButtonDown(unsigned, _CX_INPUT_DATA*) override {}
  void OnMouseMove(unsigned, _CX_INPUT_DATA*) override {}
  void OnMouseLButtonUp(unsigned, _CX_INPUT_DATA*) override {}
  bool OnKeyboardDown(unsigned, unsigned) override { return false; }
  void OnKeyboardUp(unsigned, unsigned) override {}
  ICXGuiFrame* GetInputReceiver() override { return nullptr; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzScratchDir() + "/capture.pvec";
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (fp == nullptr) return 0;
  std::fwrite(data, 1, size, fp);
  std::fclose(fp);
  CXEventCapture capture;
  NullTarget target;
  capture.PlayCapture(path.c_str(), &target);
  return 0;
}
