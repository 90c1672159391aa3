// The main window's idle step: a running command is stepped until it ends,
// and an idle program is not woken by the step timer.
#include <cstring>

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

}  // namespace
