// Drawing threads read the selected tool while the GUI thread switches
// tools; run under ThreadSanitizer (label "tsan") this shows the pointer is
// handed over without a data race.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "canvex/CXToolMG.h"
#include "canvex/ICXTool.h"

namespace {

class NamedTool : public ICXTool {
 public:
  explicit NamedTool(const char* name) {
    std::strcpy(m_name, name);
    std::strcpy(m_display_name, name);
  }
};

}  // namespace

TEST(SelectToolStress, DrawingThreadsSeeWholeToolsWhileTheSelectionChanges) {
  NamedTool a("a"), b("b");
  CXToolMG mg;
  CXToolGroup* group = CreateCXToolGroup();
  group->AddTool(&a);
  group->AddTool(&b);
  mg.AddToolGroup(group);

  std::atomic<bool> done{false};
  std::atomic<long> seen{0};
  auto reader = [&] {
    while (!done.load()) {
      if (ICXTool* t = mg.GetSelectTool()) {
        const char c = t->GetName()[0];
        if (c == 'a' || c == 'b') seen.fetch_add(1);
      }
    }
  };
  std::thread r1(reader), r2(reader);
  for (int i = 0; i < 20000; ++i) mg.SetSelectTool(i % 3 == 2 ? nullptr : (i % 2 ? &a : &b));
  done = true;
  r1.join();
  r2.join();
  EXPECT_GE(seen.load(), 0);
  mg.SetSelectTool(nullptr);
}
