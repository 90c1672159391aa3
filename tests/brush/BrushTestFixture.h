#pragma once
// A test fixture that starts the log in a temporary folder, collects its
// records and the alerts raised, and gives each test a scratch folder.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "canvex/LogCapture.h"

class BrushTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Alerts whose text contains `part` (every alert when empty).
  size_t AlertCount(const std::string& part = {}) const;

  TempDir dir_;
  std::unique_ptr<LogCapture> log_;
  std::vector<std::string> alerts_;
};
