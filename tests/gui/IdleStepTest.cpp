// The main window's idle step: a running command is stepped until it ends,
// a command that keeps running does not keep the loop busy, and an idle
// program is not woken by the step timer.
#include <cstddef>
#include <cstring>
#include <vector>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "GuiFixture.h"
#include "MainFrame.h"
#include "canvex/CXCommandMG.h"
#include "canvex/Canvex.h"
#include "canvex/ICXCommand.h"

namespace {

// Asks for `steps` steps and notes whether the step timer ran during each.
class CountingCommand : public ICXCommand {
 public:
  CountingCommand(const QTimer* timer, int steps) : m_Timer(timer), m_Steps(steps) {
    std::strcpy(m_name, "Countsteps");
    std::strcpy(m_display_name, "Countsteps");
  }
  int Run(Canvex*, void*) override {
    ++runs;
    if (!m_Timer->isActive()) ++runs_without_timer;
    return runs < m_Steps ? 1 : 0;
  }
  int runs = 0;
  int runs_without_timer = 0;

 private:
  const QTimer* m_Timer;
  int m_Steps;
};

// Keeps running (as the scanner import does while its dialogs are up),
// noting when each step came; ends `loop` at the step `quit_at`.
class WaitingCommand : public ICXCommand {
 public:
  WaitingCommand(QEventLoop* loop, std::size_t quit_at) : m_Loop(loop), m_QuitAt(quit_at) {
    std::strcpy(m_name, "Waitsteps");
    std::strcpy(m_display_name, "Waitsteps");
    clock.start();
  }
  int Run(Canvex*, void*) override {
    step_ms.push_back(clock.elapsed());
    if (step_ms.size() == m_QuitAt) m_Loop->quit();
    return 1;
  }
  QElapsedTimer clock;
  std::vector<qint64> step_ms;

 private:
  QEventLoop* m_Loop;
  std::size_t m_QuitAt;
};

class IdleStepTest : public GuiFixture {
 protected:
  QTimer* StepTimer() { return frame_->findChild<QTimer*>("IdleStepTimer"); }
};

TEST_F(IdleStepTest, TheStepTimerRunsOnlyWhileACommandRuns) {
  QTimer* timer = StepTimer();
  ASSERT_NE(timer, nullptr);
  // No command: the loop has run dry and the timer is quiet.
  QTest::qWait(50);
  EXPECT_FALSE(timer->isActive());

  CountingCommand command(timer, 5);
  struct Registered {
    ~Registered() { CXCommandMG::RemoveExtrnCommandToTable("Countsteps"); }
  } registered;
  ASSERT_TRUE(CXCommandMG::AddExtrnCommandToTable(command.GetName(), &command));
  ASSERT_TRUE(engine_->RunCommandAsync("Countsteps", nullptr));
  ASSERT_EVENTUALLY(engine_->GetRunningCommand() == nullptr);
  EXPECT_EQ(command.runs, 5);
  // Every step, the first too, had the busy loop's timer behind it.
  EXPECT_EQ(command.runs_without_timer, 0);
  // The command ended: the timer stops at the next idle pass.
  EXPECT_EVENTUALLY(!timer->isActive());
}

// Stepped at every dry loop, the command made the loop run its step at
// once instead of sleeping: thousands of steps a second and a busy core for
// as long as the scanner dialogs stayed open. After the first step the
// timer brings them, about every 15 ms.
TEST_F(IdleStepTest, ACommandThatKeepsRunningIsSteppedByTheTimerNotInABusyLoop) {
  constexpr std::size_t kSteps = 12;
  // A loop that sleeps when it has nothing to do, as the program's does
  // (QTest's waits poll without sleeping in the dispatcher); it ends at the
  // twelfth step, or after 5 s.
  QEventLoop loop;
  WaitingCommand command(&loop, kSteps);
  struct Registered {
    Canvex* engine;
    ~Registered() {
      engine->RunCommandAsync("", nullptr);  // ends it; no command has the empty name
      CXCommandMG::RemoveExtrnCommandToTable("Waitsteps");
    }
  } registered{engine_.get()};
  ASSERT_TRUE(CXCommandMG::AddExtrnCommandToTable(command.GetName(), &command));
  ASSERT_TRUE(engine_->RunCommandAsync("Waitsteps", nullptr));
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  loop.exec();
  ASSERT_GE(command.step_ms.size(), kSteps);
  // Eleven intervals of a 15 ms timer (a coarse one may fire a little early).
  EXPECT_GE(command.step_ms[kSteps - 1] - command.step_ms[0], 11 * 12);
}

}  // namespace
