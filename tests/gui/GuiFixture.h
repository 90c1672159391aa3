#pragma once
// A started engine in a fresh start directory (with the build's plug-ins
// copied in) and a main window, as the program sets them up.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "canvex/ICXTool.h"

// A tool that records what the engine hands it (window coordinates).
class RecordingTool : public ICXTool {
 public:
  struct Call {
    char kind;  // 'd' down, 'm' drag, 'u' up
    _CX_INPUT_DATA data;
  };
  bool isRevise() override { return false; }
  CX_INPUT_DATA_FLAG GetInputDataFlag() override { return CX_INPUT_DATA_WINDOW_POS; }
  void OnMouseLButtonDown(unsigned, _CX_INPUT_DATA* d) override { calls.push_back({'d', *d}); }
  void OnMouseLDrag(unsigned, _CX_INPUT_DATA* d) override { calls.push_back({'m', *d}); }
  void OnMouseLButtonUp(unsigned, _CX_INPUT_DATA* d) override { calls.push_back({'u', *d}); }
  std::vector<Call> calls;
};

class Canvex;
class MainFrame;
class ChildFrame;
class CanvasView;

// One record of an input-event capture file.
struct CapturedEvent {
  int id = -1;
  unsigned flags = 0;
  unsigned key = 0, modifiers = 0;  // key records
  double x = 0, y = 0, p = 0, azimuth = 0, altitude = 0, random = 0;
};
std::vector<CapturedEvent> ReadCapture(const std::string& path);

class GuiFixture : public ::testing::Test {
 protected:
  GuiFixture();
  ~GuiFixture() override;
  void SetUp() override;
  void TearDown() override;

  // A new white document of the size through the new-document dialog.
  ChildFrame* NewWhiteDocument(int width, int height);
  // Waits until the view has delivered a frame newer than the current one.
  bool WaitForFrame(CanvasView* view);

  TempDir dir_;
  std::filesystem::path old_cwd_;
  std::unique_ptr<Canvex> engine_;
  std::unique_ptr<MainFrame> frame_;
  RecordingTool tool_;
};
