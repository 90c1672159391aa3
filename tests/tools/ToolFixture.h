#pragma once
// A facade started in a fresh temporary folder whose data/tool_dll is the
// build's tool folder, so the default tool list loads the real plug-ins.
// The working folder is the temporary folder for the test's duration. A
// fixture may ask for the build's command plug-ins as well.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <vector>

#include "canvex/Canvex.h"
#include "canvex/ICXTool.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgMask.h"

class ToolFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("cx_test_tools_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "data");
    std::filesystem::create_directory_symlink(std::filesystem::path(CX_RUN_DIR) / "data" / "tool_dll",
                                              dir_ / "data" / "tool_dll");
    if (with_commands_) {
      std::filesystem::create_directory_symlink(std::filesystem::path(CX_RUN_DIR) / "data" / "command_dll",
                                                dir_ / "data" / "command_dll");
    }
    // Listed plug-in paths are relative to the working folder, as in the program.
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    c_.SetStartDirectory(dir_.string().c_str());
    ASSERT_TRUE(c_.Init(".\\config.ini", "test_tools", ".\\log"));
  }
  void TearDown() override {
    c_.End();  // frees the tools through their own libraries
    std::error_code ec;
    std::filesystem::current_path(old_cwd_, ec);
    std::filesystem::remove_all(dir_, ec);
  }

  // The loaded tool, selected as the user would select it.
  ICXTool* SelectTool(const char* name) {
    ICXTool* t = c_.GetCXToolFromName(name);
    if (t) c_.SetSelectTool(t);
    return t;
  }

  // A left-button stroke through the facade: points in image coordinates of
  // the document, sent as window points (press, moves, release at the last).
  void FacadeStroke(const ImgFile& file, const std::vector<cv::Point2d>& pts, double pressure = 1.0) {
    for (size_t i = 0; i < pts.size(); ++i) {
      cv::Point2d w;
      file.ConvertPosImgToWnd(&pts[i], &w);
      _CX_INPUT_DATA d{w.x, w.y, pressure, 0, 0, 0};
      if (i == 0)
        c_.OnMouseLButtonDown(1, &d);
      else
        c_.OnMouseMove(1, &d);
      if (i + 1 == pts.size()) c_.OnMouseLButtonUp(0, &d);
    }
  }

  // What the view's drawing thread does after an edit step or a history step.
  static void RunCycle(ImgFile& file) { file.RunUpdateCycle(); }

  // The selection mask's own bytes, one per canvas pixel.
  static cv::Mat MaskBytes(const ImgFile& file) {
    const cv::Size size = file.GetImgSize();
    cv::Mat m(size, CV_8UC1);
    const std::shared_ptr<ImgMask> mask = file.GetSelectMask();
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x) {
        unsigned char v = 0;
        if (mask) mask->GetMaskData(x, y, &v);
        m.at<uint8_t>(y, x) = v;
      }
    return m;
  }

  bool with_commands_ = false;  // set before SetUp: the build's command plug-ins load too
  std::filesystem::path dir_;
  std::filesystem::path old_cwd_;
  Canvex c_;
};
