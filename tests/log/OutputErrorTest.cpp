#include "canvex/OutputError.h"

#include <gtest/gtest.h>

TEST(OutputError, SilentBeforeInit) {
  testing::internal::CaptureStderr();
  OutputError::PushLog(LOG_LEVEL_1, "not yet");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(OutputError::m_IsInited);
}
