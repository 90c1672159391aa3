#pragma once
// A fresh temporary folder and a running log for each native-format test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "canvex/LogCapture.h"
#include "canvex/OutputError.h"

class PvdTest : public testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> n{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("cx_pvd_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    std::filesystem::create_directories(dir_);
    OutputError::Init("test_pvd", (dir_ / "log").c_str(), LOG_LEVEL_0);
    log_ = std::make_unique<LogCapture>();
  }
  void TearDown() override {
    log_.reset();
    OutputError::End();
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
  std::unique_ptr<LogCapture> log_;
};
