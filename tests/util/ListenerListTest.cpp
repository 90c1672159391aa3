// The engine's listener list: order, duplicates, listeners that change the
// list or notify again while they are called, and the two flags.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "canvex/CXListenerList.h"

namespace {

struct Probe {
  explicit Probe(char id) : id(id) {}
  char id;
  bool m_IsMute = false;
  bool m_IsNotifying = false;
};

using List = CXListenerList<Probe>;

// Notifies and returns the ids called, in order. A walk that does not end
// (the old fault with duplicates) is stopped by an exception.
std::string Walk(List& list, const std::function<void(Probe*)>& on_call) {
  std::string calls;
  list.Notify([&](Probe* p) {
    calls += p->id;
    if (calls.size() > 100) throw std::runtime_error("the walk does not end");
    on_call(p);
  });
  return calls;
}

struct Case {
  const char* name;
  std::string registered;  // ids in registration order (a repeated id registers twice)
  char actor;              // the listener that acts, on its first call only
  std::function<void(List&, std::map<char, Probe*>&)> action;
  std::string first_walk;  // ids called by the first notification
  std::string second_walk;
};

TEST(ListenerList, ListenersThatChangeTheListWhileCalled) {
  const std::vector<Case> cases = {
      {"duplicates are called once per entry", "ABA", '-', nullptr, "ABA", "ABA"},
      {"removing itself", "ABC", 'A', [](List& l, auto& p) { l.Remove(p['A']); }, "ABC", "BC"},
      {"removing a later one", "ABC", 'A', [](List& l, auto& p) { l.Remove(p['C']); }, "AB", "AB"},
      {"removing an earlier one", "ABC", 'B', [](List& l, auto& p) { l.Remove(p['A']); }, "ABC", "BC"},
      {"removing one of its two entries", "ABA", 'A', [](List& l, auto& p) { l.Remove(p['A']); }, "ABA", "BA"},
      {"adding another", "AB", 'A', [](List& l, auto& p) { l.Add(p['C']); }, "AB", "ABC"},
      {"adding itself again", "AB", 'B', [](List& l, auto& p) { l.Add(p['B']); }, "AB", "ABB"},
      {"leaving and coming back", "AB", 'A',
       [](List& l, auto& p) {
         l.Remove(p['A']);
         l.Add(p['A']);
       },
       "AB", "BA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<char, std::unique_ptr<Probe>> owned;
    std::map<char, Probe*> probes;
    for (char id : std::string("ABC")) {
      owned[id] = std::make_unique<Probe>(id);
      probes[id] = owned[id].get();
    }
    List list;
    for (char id : c.registered) list.Add(probes[id]);
    bool acted = false;
    auto on_call = [&](Probe* p) {
      if (p->id != c.actor || acted) return;
      acted = true;
      c.action(list, probes);
    };
    EXPECT_EQ(Walk(list, on_call), c.first_walk);
    EXPECT_EQ(Walk(list, on_call), c.second_walk);
    for (auto& [id, p] : owned) EXPECT_FALSE(p->m_IsNotifying) << id;
  }
}

TEST(ListenerList, MutedAndBusyListenersAreSkipped) {
  Probe a('A'), b('B'), c('C');
  List list;
  list.Add(&a);
  list.Add(&b);
  list.Add(&c);
  b.m_IsMute = true;
  EXPECT_EQ(Walk(list, [](Probe*) {}), "AC");
  b.m_IsMute = false;

  // A notifies twice from inside its call: both nested walks skip it (the
  // first nested walk must not clear the flag the outer walk set).
  std::string nested;
  Walk(list, [&](Probe* p) {
    if (p != &a) return;
    for (int i = 0; i < 2; ++i) {
      list.Notify([&](Probe* q) { nested += q->id; });
    }
    EXPECT_TRUE(a.m_IsNotifying);
  });
  EXPECT_EQ(nested, "BCBC");
  EXPECT_FALSE(a.m_IsNotifying);
}

TEST(ListenerList, RemovedListenerMayBeDeletedDuringItsCall) {
  // A listener that removes and deletes itself while called is not touched
  // again (AddressSanitizer reports any access to it).
  List list;
  Probe keep('K');
  auto* gone = new Probe('G');
  list.Add(gone);
  list.Add(&keep);
  EXPECT_EQ(Walk(list,
                 [&](Probe* p) {
                   if (p != gone) return;
                   list.Remove(p);
                   delete p;
                 }),
            "GK");
  EXPECT_EQ(list.Listeners(), std::vector<Probe*>{&keep});
}

TEST(ListenerList, RegistrationQueries) {
  Probe a('A'), b('B');
  List list;
  list.Add(nullptr);
  EXPECT_TRUE(list.Empty());
  list.Add(&a);
  list.Add(&b);
  list.Add(&a);
  EXPECT_EQ(list.Listeners(), (std::vector<Probe*>{&a, &b, &a}));
  EXPECT_TRUE(list.Remove(&a));
  EXPECT_EQ(list.Listeners(), (std::vector<Probe*>{&b, &a}));
  EXPECT_TRUE(list.Contains(&a));
  EXPECT_TRUE(list.Remove(&a));
  EXPECT_FALSE(list.Contains(&a));
  EXPECT_FALSE(list.Remove(&a));
  EXPECT_EQ(list.Size(), 1u);
}

}  // namespace
