// A job whose work throws tells the painter and still ends.

#include <new>
#include <string>
#include <vector>

#include <QTest>
#include <gtest/gtest.h>

#include "AlertCollector.h"
#include "BackgroundJob.h"
#include "canvex/FailedOperation.h"

namespace {

TEST(BackgroundJob, WorkThatThrowsIsToldAndTheJobEnds) {
  AlertCollector alerts;
  BackgroundJob job;
  bool finished = false;
  QObject::connect(&job, &BackgroundJob::finished, [&] { finished = true; });
  ASSERT_TRUE(job.Start([](BackgroundJob&) { throw std::bad_alloc(); }));
  EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000));
  EXPECT_FALSE(job.IsRunning());
  EXPECT_EQ(alerts.Take(), std::vector<std::string>{kNotEnoughMemoryText});
  // The job takes the next work as usual.
  bool ran = false;
  finished = false;
  ASSERT_TRUE(job.Start([&](BackgroundJob&) { ran = true; }));
  EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000));
  EXPECT_TRUE(ran);
}

}  // namespace
