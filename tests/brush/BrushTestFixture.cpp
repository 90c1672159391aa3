/*
 * Brackets each test with log, capture and alert hook, undone in reverse order, log last.
 */
#include "BrushTestFixture.h"

#include "canvex/OutputError.h"
#include "platform/Alert.h"

void BrushTest::SetUp() {
  OutputError::Init("test_brush", dir_.File("log").c_str(), LOG_LEVEL_0);
  log_ = std::make_unique<LogCapture>();
  platform::SetAlertHook([this](const std::string& text) { alerts_.push_back(text); });
}

void BrushTest::TearDown() {
  // The hook captures this, so it must be gone before the fixture is destroyed.
  platform::SetAlertHook({});
  log_.reset();
  OutputError::End();
}

size_t BrushTest::AlertCount(const std::string& part) const {
  size_t n = 0;
  for (const std::string& a : alerts_)
    if (a.find(part) != std::string::npos) ++n;
  return n;
}
