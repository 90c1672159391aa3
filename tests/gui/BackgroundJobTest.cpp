// A job whose work throws tells the painter and still ends.

#include <mutex>
#include <new>
#include <string>
#include <vector>

#include <QTest>
#include <gtest/gtest.h>

#include "BackgroundJob.h"
#include "canvex/FailedOperation.h"
#include "platform/Alert.h"

namespace {

TEST(BackgroundJob, WorkThatThrowsIsToldAndTheJobEnds) {
  std::mutex mutex;
  std::vector<std::string> alerts;
  platform::SetAlertHook([&](const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    alerts.push_back(text);
  });
  BackgroundJob job;
  bool finished = false;
  QObject::connect(&job, &BackgroundJob::finished, [&] { finished = true; });
  ASSERT_TRUE(job.Start([](BackgroundJob&) { throw std::bad_alloc(); }));
  EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000));
  EXPECT_FALSE(job.IsRunning());
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(alerts, std::vector<std::string>{kNotEnoughMemoryText});
  }
  // The job takes the next work as usual.
  bool ran = false;
  finished = false;
  ASSERT_TRUE(job.Start([&](BackgroundJob&) { ran = true; }));
  EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000));
  EXPECT_TRUE(ran);
  platform::SetAlertHook({});
}

}  // namespace
