// An exception that an event's handler lets out is told to the painter and
// the program goes on (the test binary runs the program's own
// GuardedApplication, see GuiTestMain.cpp).

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "canvex/FailedOperation.h"
#include "platform/Alert.h"

namespace {

// Throws what it is given from its event handler.
class Thrower : public QObject {
 public:
  explicit Thrower(std::function<void()> fail) : fail_(std::move(fail)) {}
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) fail_();
    return QObject::event(e);
  }

 private:
  std::function<void()> fail_;
};

TEST(GuardedApplication, AnExceptionFromAHandlerIsToldAndTheProgramGoesOn) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    std::string told;
  };
  const Case cases[] = {
      {"memory", [] { throw std::bad_alloc(); }, kNotEnoughMemoryText},
      {"OpenCV's memory", [] { CV_Error(cv::Error::StsNoMem, "3600000000 bytes"); }, kNotEnoughMemoryText},
      {"anything else", [] { throw std::runtime_error("the codec gave up"); },
       std::string(kOperationFailedText) + "\nthe codec gave up"},
  };
  std::vector<std::string> alerts;
  platform::SetAlertHook([&](const std::string& text) { alerts.push_back(text); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    alerts.clear();
    Thrower thrower(c.fail);
    QEvent event(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&thrower, &event));
    EXPECT_EQ(alerts, std::vector<std::string>{c.told});
  }
  platform::SetAlertHook({});
}

}  // namespace
