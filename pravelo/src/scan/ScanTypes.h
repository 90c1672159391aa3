#pragma once
// What the scanner import passes between its background jobs and the GUI:
// the devices found, what a device offers, what the user chose, and what a
// scan gave. Plain values, copied across threads.

#include <string>
#include <vector>

#include <opencv2/core.hpp>

struct ScanDevice {
  std::string name;  // the name the library opens it by ("test:0")
  std::string vendor;
  std::string model;
  std::string type;
};

enum class ScanMode { kDeviceDefault, kColor, kGray };

// A numeric setting's range; step 0 means any value.
struct ScanRange {
  double min = 0;
  double max = 0;
  double step = 0;
};

// What an open device offers. A setting the device lacks (or does not let
// software change) is simply absent.
struct ScanCaps {
  std::string device;  // the name it was opened by
  bool has_resolution = false;
  std::vector<int> resolution_list;  // the values offered; empty: resolution_range
  ScanRange resolution_range;
  int resolution = 0;  // current, dpi
  std::string color_mode;  // the device's value for colour ("" when none)
  std::string gray_mode;   // the device's value for grey ("" when none)
  ScanMode mode = ScanMode::kDeviceDefault;  // current, when colour or grey
  bool has_area = false;
  bool area_in_pixels = false;  // else millimetres
  ScanRange x_range;  // of both left and right edge
  ScanRange y_range;  // of both top and bottom edge
  double left = 0, top = 0, right = 0, bottom = 0;  // current area
  std::vector<std::string> sources;
  std::string source;  // current
};

struct ScanSettings {
  int resolution = 0;  // 0: leave as it is
  ScanMode mode = ScanMode::kDeviceDefault;
  bool set_area = false;
  double left = 0, top = 0, right = 0, bottom = 0;
  std::string source;  // empty: leave as it is
};

enum class ScanStatus { kDone, kCancelled, kFailed };

struct ScanOutcome {
  ScanStatus status = ScanStatus::kFailed;
  std::string message;        // why it failed, for the user
  std::vector<cv::Mat> pages;  // 8-bit BGRA; all of them, or none
};
