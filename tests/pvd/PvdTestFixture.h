#pragma once
// A fresh temporary folder and a running log for each native-format test.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TempDir.h"
#include "canvex/LogCapture.h"
#include "canvex/OutputError.h"

class PvdTest : public testing::Test {
 protected:
  void SetUp() override {
    OutputError::Init("test_pvd", (dir_.path() / "log").c_str(), LOG_LEVEL_0);
    log_ = std::make_unique<LogCapture>();
  }
  void TearDown() override {
    log_.reset();
    OutputError::End();
  }
  std::string Path(const std::string& name) const { return dir_.File(name); }

  TempDir dir_;
  std::unique_ptr<LogCapture> log_;
};
