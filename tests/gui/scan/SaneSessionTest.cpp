// The scanner session against the scanner library's own test backend: the
// devices and what they offer, pages as the settings ask, a feeder, a
// cancel in the middle of a page, and a device that fails or goes away.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SaneTestConfig.h"
#include "scan/SaneApi.h"
#include "scan/SaneSession.h"

namespace {

// Each call asks LoadSaneApi anew, so a load hook set just before it takes effect. A failed load
// is recorded with its reason, but the null pointer is still returned, since ASSERT_ cannot be
// used in a function that returns a value.
std::shared_ptr<const SaneApi> Api() {
  std::string error;
  std::shared_ptr<const SaneApi> api = LoadSaneApi(&error);
  EXPECT_NE(api, nullptr) << error;
  return api;
}

// Polled by Scan as its cancel question: the scan runs until the device ends it.
bool Never() { return false; }
void Ignore(int, double) {}

// Every pixel of the page has this colour (BGRA).
bool Uniform(const cv::Mat& page, cv::Vec4b colour) {
  // at<cv::Vec4b> needs four 8-bit channels, so this also relies on every scan mode delivering
  // BGRA. An empty page counts as uniform, which is why callers check the page size as well.
  for (int y = 0; y < page.rows; ++y) {
    for (int x = 0; x < page.cols; ++x) {
      if (page.at<cv::Vec4b>(y, x) != colour) return false;
    }
  }
  return true;
}

// Opens test:0 of the configuration; the caps go to *caps when given.
bool OpenTestDevice(SaneSession& session, ScanCaps* caps = nullptr) {
  ScanCaps scratch;
  std::string error;
  const bool ok = session.Open("test:0", caps ? caps : &scratch, &error);
  // The failure text is recorded here because only this function holds it; callers wrap the result
  // in ASSERT_TRUE to stop the test.
  EXPECT_TRUE(ok) << error;
  return ok;
}

TEST(SaneSession, FindsTheTestDevicesAndWhatTheyOffer) {
  // Declared before the session, here and in the other tests, so it is destroyed after it and the
  // configuration outlives the open device.
  SaneTestConfig config;
  SaneSession session(Api());
  std::vector<ScanDevice> devices;
  std::string error;
  ASSERT_TRUE(session.ListDevices(&devices, &error)) << error;
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].name, "test:0");
  EXPECT_EQ(devices[1].name, "test:1");
  EXPECT_FALSE(devices[0].model.empty());

  ScanCaps caps;
  ASSERT_TRUE(OpenTestDevice(session, &caps));
  EXPECT_EQ(caps.device, "test:0");
  EXPECT_TRUE(caps.has_resolution);
  // The device offers a continuous range, so the list of single resolutions stays empty.
  EXPECT_TRUE(caps.resolution_list.empty());
  EXPECT_EQ(caps.resolution_range.min, 1);
  EXPECT_EQ(caps.resolution_range.max, 1200);
  EXPECT_EQ(caps.resolution, 254);
  EXPECT_EQ(caps.color_mode, "Color");
  EXPECT_EQ(caps.gray_mode, "Gray");
  // Gray is what the device starts with, so a scan with default settings gives a grey page.
  EXPECT_EQ(caps.mode, ScanMode::kGray);
  EXPECT_TRUE(caps.has_area);
  EXPECT_FALSE(caps.area_in_pixels);
  EXPECT_EQ(caps.x_range.max, 200);
  EXPECT_EQ(caps.y_range.max, 200);
  EXPECT_EQ(caps.left, 0);
  EXPECT_EQ(caps.right, 10);
  // The area is in millimetres: 10 by 20 at 254 dpi (10 dots a millimetre) gives the 100 by 200
  // pixel page that the scans below expect.
  EXPECT_EQ(caps.bottom, 20);
  EXPECT_EQ(caps.sources, (std::vector<std::string>{"Flatbed", "Automatic Document Feeder"}));
  EXPECT_EQ(caps.source, "Flatbed");
}

TEST(SaneSession, PagesAsTheSettingsAsk) {
  const cv::Vec4b white(255, 255, 255, 255), black(0, 0, 0, 255);
  struct Case {
    const char* name;
    std::vector<std::string> config;
    ScanSettings settings;
    int width, height;
    cv::Vec4b colour;
  };
  ScanSettings colour;
  colour.mode = ScanMode::kColor;
  ScanSettings smaller;
  // At 127 dpi, 5 dots a millimetre, the area 20 mm wide and 10 mm high becomes 100 by 50 pixels.
  smaller.resolution = 127;
  smaller.set_area = true;
  smaller.left = 10, smaller.top = 5, smaller.right = 30, smaller.bottom = 15;
  // Empty settings leave the device as it is. With ppl-loss 3 the 100-pixel lines come out 97
  // wide, so lost pixels must not appear as padding.
  const Case cases[] = {
      {"the device's own settings: grey", {}, {}, 100, 200, white},
      {"colour chosen", {}, colour, 100, 200, white},
      {"resolution and area chosen", {}, smaller, 100, 50, white},
      {"16-bit samples", {"depth 16", "test-picture \"Solid black\""}, colour, 100, 200, black},
      {"line art: a set bit is black", {"depth 1", "test-picture \"Solid black\""}, {}, 100, 200, black},
      {"pixels lost at each line's end", {"ppl-loss 3"}, {}, 97, 200, white},
      {"a hand scanner: height unknown beforehand", {"hand-scanner true"}, {}, 1100, 1700, white},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaneTestConfig config(c.config);
    SaneSession session(Api());
    ASSERT_TRUE(OpenTestDevice(session));
    std::vector<double> shares;
    const ScanOutcome out = session.Scan(c.settings, false, Never, [&](int page, double share) {
      EXPECT_EQ(page, 0);
      shares.push_back(share);
    });
    ASSERT_EQ(out.status, ScanStatus::kDone) << out.message;
    ASSERT_EQ(out.pages.size(), 1u);
    EXPECT_EQ(out.pages[0].cols, c.width);
    EXPECT_EQ(out.pages[0].rows, c.height);
    EXPECT_TRUE(Uniform(out.pages[0], c.colour));
    // back() on an empty vector is undefined, so the test stops here if no progress came.
    ASSERT_FALSE(shares.empty());
    // The last report must be exactly 1.0, even when the height was not known beforehand.
    EXPECT_EQ(shares.back(), 1.0);
  }
}

// A three-pass scanner's bands make the same page as a one-pass scan.
TEST(SaneSession, ThreePassesMakeTheOnePassPage) {
  ScanSettings colour;
  colour.mode = ScanMode::kColor;
  // Index 0 holds the one-pass page, index 1 the three-pass one; only that option differs between
  // the runs.
  cv::Mat pages[2];
  for (int three_pass = 0; three_pass < 2; ++three_pass) {
    SaneTestConfig config({"test-picture \"Color pattern\"", three_pass ? "three-pass true" : "three-pass false",
                           "three-pass-order GBR"});
    SaneSession session(Api());
    ASSERT_TRUE(OpenTestDevice(session));
    const ScanOutcome out = session.Scan(colour, false, Never, Ignore);
    ASSERT_EQ(out.status, ScanStatus::kDone) << out.message;
    pages[three_pass] = out.pages.at(0);
  }
  // cv::norm throws on matrices of different sizes, so the sizes are settled first.
  ASSERT_EQ(pages[0].size(), pages[1].size());
  // NORM_INF is the largest difference of any sample, so 0 means identical pages.
  EXPECT_EQ(cv::norm(pages[0], pages[1], cv::NORM_INF), 0);
  // The pattern has colour in it: the bands did not all land in one channel.
  cv::Mat channels[4];
  // Equality alone would also pass if both runs were wrong in the same way. Blue and green are
  // each compared with red; alpha is left out.
  cv::split(pages[1], channels);
  EXPECT_GT(cv::norm(channels[0], channels[2], cv::NORM_INF), 0);
  EXPECT_GT(cv::norm(channels[1], channels[2], cv::NORM_INF), 0);
}

TEST(SaneSession, AFeederGivesEveryPageAPreviewOnlyTheFirst) {
  SaneTestConfig config;
  ScanSettings feeder;
  feeder.source = "Automatic Document Feeder";
  for (bool first_page_only : {false, true}) {
    SaneSession session(Api());
    ASSERT_TRUE(OpenTestDevice(session));
    std::vector<int> pages_reported;
    const ScanOutcome out = session.Scan(feeder, first_page_only, Never, [&](int page, double) {
      // Progress may come several times for a page, so a number is kept only when it changes: 0,
      // 0, 1, 1 is stored as 0, 1.
      if (pages_reported.empty() || pages_reported.back() != page) pages_reported.push_back(page);
    });
    ASSERT_EQ(out.status, ScanStatus::kDone) << out.message;
    // The test backend's feeder holds ten sheets.
    EXPECT_EQ(out.pages.size(), first_page_only ? 1u : 10u);
    // A preview must not even report progress for a second page.
    EXPECT_EQ(pages_reported.size(), out.pages.size());
  }
}

TEST(SaneSession, CancelInTheMiddleOfAPageLeavesNothingAndTheDeviceScansAgain) {
  // Short reads make progress rise in small steps. At one byte a pixel, 200 bytes are two lines of
  // the 200-line page, so a report falls between 0.25 and 1.
  SaneTestConfig config({"read-limit true", "read-limit-size 200"});
  SaneSession session(Api());
  ASSERT_TRUE(OpenTestDevice(session));
  double last_share = 0;
  bool cancel = false;
  const ScanOutcome cancelled = session.Scan(
      {}, false, [&] { return cancel; },
      [&](int, double share) {
        last_share = share;
        // The progress callback only sets the flag; the scan sees it when it next asks the cancel
        // callback.
        cancel = share > 0.25;
      });
  EXPECT_EQ(cancelled.status, ScanStatus::kCancelled);
  EXPECT_TRUE(cancelled.pages.empty());
  EXPECT_GT(last_share, 0.25);
  EXPECT_LT(last_share, 1.0);

  // The same session scans again without a new Open, so a cancel must leave the device ready to
  // start.
  const ScanOutcome again = session.Scan({}, false, Never, Ignore);
  ASSERT_EQ(again.status, ScanStatus::kDone) << again.message;
  EXPECT_EQ(again.pages.size(), 1u);
}

TEST(SaneSession, ADeviceErrorFailsTheScanWithItsReason) {
  struct Case {
    const char* status;
    const char* reason;  // the library's text of it
  };
  const Case cases[] = {
      {"SANE_STATUS_IO_ERROR", "Error during device I/O"},
      {"SANE_STATUS_JAMMED", "Document feeder jammed"},
      {"SANE_STATUS_NO_DOCS", "Document feeder out of documents"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // The status is quoted inside the option line, as in read-status-code "SANE_STATUS_JAMMED".
    SaneTestConfig config({std::string("read-status-code \"") + c.status + "\""});
    SaneSession session(Api());
    ASSERT_TRUE(OpenTestDevice(session));
    const ScanOutcome out = session.Scan({}, false, Never, Ignore);
    EXPECT_EQ(out.status, ScanStatus::kFailed);
    EXPECT_TRUE(out.pages.empty());
    EXPECT_NE(out.message.find(c.reason), std::string::npos) << out.message;
  }
}

TEST(SaneSession, ADeviceThatGoesAwayFailsTheScanOrTheOpen) {
  SaneTestConfig config({"read-limit true", "read-limit-size 500"});
  SetSaneLoadHookForTest({"", sane_test::VanishAfterReads(5)});
  SaneSession session(Api());
  // The session already holds the API loaded under the hook, so clearing it affects later loads
  // only. Doing it before the first ASSERT_ keeps an early return from leaving the hook set for
  // other tests.
  SetSaneLoadHookForTest({});
  ASSERT_TRUE(OpenTestDevice(session));
  const ScanOutcome out = session.Scan({}, false, Never, Ignore);
  EXPECT_EQ(out.status, ScanStatus::kFailed);
  EXPECT_TRUE(out.pages.empty());
  EXPECT_NE(out.message.find("Error during device I/O"), std::string::npos) << out.message;

  // A device in the list that is gone by the time it is opened.
  ScanCaps caps;
  std::string error;
  EXPECT_FALSE(session.Open("test:7", &caps, &error));
  EXPECT_NE(error.find("test:7"), std::string::npos) << error;
  // A failed Open must not leave half-filled caps behind.
  EXPECT_TRUE(caps.device.empty());
}

TEST(SaneApi, AMissingLibraryIsReportedNotLoaded) {
  SetSaneLoadHookForTest({"libsane-not-installed.so.1", {}});
  std::string error;
  // EXPECT_ rather than ASSERT_, so the hook below is cleared even when this check fails.
  EXPECT_EQ(LoadSaneApi(&error), nullptr);
  EXPECT_NE(error.find("libsane-not-installed.so.1"), std::string::npos) << error;
  SetSaneLoadHookForTest({});
  // A failed load must not be remembered: the next one, with the usual library name, succeeds.
  EXPECT_NE(LoadSaneApi(&error), nullptr);
}

}  // namespace
