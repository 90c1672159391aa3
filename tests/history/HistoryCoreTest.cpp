// The history itself: the factory, recording, the limit, undo and redo
// stepping, compound entries and the listener calls.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "HistTestUtil.h"
#include "canvex/HistoryMark.h"
#include "canvex/LogCapture.h"
#include "canvex/NullHandle.h"
#include "canvex/RedoStepsAside.h"
#include "canvex/StackHandle.h"

using namespace histtest;

namespace {

// Records what it does into a shared journal; Do returns `ok`.
class Probe : public ImgFileHandle {
 public:
  Probe(std::string id, std::vector<std::string>* journal, bool ok = true, int* alive = nullptr)
      : id_(std::move(id)), journal_(journal), ok_(ok), alive_(alive) {
    std::snprintf(m_HandleName, sizeof m_HandleName, "%s", id_.c_str());
    if (alive_) ++*alive_;
  }
  ~Probe() override {
    if (alive_) --*alive_;
  }
  bool Do(std::weak_ptr<ImgFile>) override {
    journal_->push_back("do " + id_);
    return ok_;
  }
  void Redo(std::weak_ptr<ImgFile>) override { journal_->push_back("redo " + id_); }
  void Undo(std::weak_ptr<ImgFile>) override { journal_->push_back("undo " + id_); }

 private:
  std::string id_;
  std::vector<std::string>* journal_;
  bool ok_;
  int* alive_;
};

class Events : public ImgFileEventListener {
 public:
  void OnAddUndoHandle(ImgFileHandle* h) override { log.push_back(std::string("add ") + h->m_HandleName); }
  void OnDeleteOldUndoHandle(int n) override { log.push_back("drop " + std::to_string(n)); }
  void OnUndoImgFileHandle(ImgFileHandle* h) override { log.push_back(std::string("undo ") + h->m_HandleName); }
  void OnRedoImgFileHandle(ImgFileHandle* h) override { log.push_back(std::string("redo ") + h->m_HandleName); }
  std::vector<std::string> log;
};

class History : public ::testing::Test {
 protected:
  void SetUp() override {
    f = NewDoc(64, 64);
    f->AddEventListener(&ev);
  }
  void TearDown() override { f->DeleteEventListener(&ev); }
  void Record(const std::string& id, bool ok = true) { f->DoImgFileHandle(new Probe(id, &journal, ok, &alive)); }
  std::string Names() const {
    std::string s;
    for (uint64_t i = 0; i < f->GetUndoHandleSize(); ++i) s += f->GetUndoHandleAt(static_cast<int>(i))->m_HandleName;
    s += '|';
    for (uint64_t i = 0; i < f->GetRedoHandleSize(); ++i) s += f->GetRedoHandleAt(static_cast<int>(i))->m_HandleName;
    return s;
  }
  std::shared_ptr<ImgFile> f;
  Events ev;
  std::vector<std::string> journal;
  int alive = 0;
};

TEST(HistoryFactory, KindsNamesAndUnknownKinds) {
  StartLog();
  auto d = MakeDoc();
  const char* names[17] = {"", "", "レイヤーコピー", "レイヤー新規作成", "レイヤーグループ新規作成", "マスク新規作成",
                           "キャンバスサイズ変更", "レイヤー並び替え", "", "", "画像解像度変更", "", "",
                           "レイヤー合成", "レイヤー平行移動", "レイヤー削除", "レイヤー名変更"};
  for (int kind = 0; kind <= 16; ++kind) {
    ImgFileHandle* h = d.f->CreateImgFileHandle(kind);
    ASSERT_NE(h, nullptr) << kind;
    EXPECT_STREQ(h->m_HandleName, names[kind]) << kind;
    EXPECT_TRUE(h->m_IsValid);
    d.f->ReleaseImgFileHandle(h);
  }
  LogCapture cap;
  EXPECT_EQ(d.f->CreateImgFileHandle(17), nullptr);
  EXPECT_EQ(ImgFileHandleMG::CreateImgFileHandle(d.f, -1), nullptr);
  EXPECT_TRUE(cap.Contains(LOG_LEVEL_1, "ImgFileHandleMG::CreateImgFileHandle() unknown img file handle id = 17"));
  EXPECT_TRUE(cap.Contains(LOG_LEVEL_1, "ImgFileHandleMG::CreateImgFileHandle() unknown img file handle id = -1"));
  // A group selected: the edit kind refuses to initialise and is discarded.
  d.f->SetSelectLayer(std::static_pointer_cast<IImgLayer>(d.g));
  EXPECT_EQ(d.f->CreateImgFileHandle(IFH_EDIT_LAYER), nullptr);
  EXPECT_TRUE(cap.Contains(LOG_LEVEL_2, "ImgFileHandleMG::CreateImgFileHandle() faild handle initialize, id = 11"));
  ImgFileHandleMG::ReleaseImgFileHandle(nullptr);
  d.f->ReleaseImgFileHandle(nullptr);
}

TEST_F(History, LimitDropsOldestBeforeAdding) {
  for (int i = 0; i < 100; ++i) Record("e" + std::to_string(i));
  ev.log.clear();
  Record("new");
  EXPECT_EQ(f->GetUndoHandleSize(), 100u);
  EXPECT_STREQ(f->GetUndoHandleAt(0)->m_HandleName, "e1");
  EXPECT_EQ(ev.log, (std::vector<std::string>{"drop 1", "add new"}));
  EXPECT_EQ(alive, 100);
}

TEST_F(History, LimitZeroKeepsOneEntry) {
  f->SetNumOfHistory(0);
  Record("a");
  Record("b");
  EXPECT_EQ(ev.log, (std::vector<std::string>{"add a", "drop 1", "add b"}));
  EXPECT_EQ(Names(), "b|");
  f->Undo(1);
  EXPECT_EQ(Names(), "|b");
  EXPECT_EQ(alive, 1);
}

TEST_F(History, UndoRedoSteps) {
  Record("a");
  Record("b");
  ev.log.clear();
  f->Undo(3);  // more than there are: nothing at all
  EXPECT_TRUE(ev.log.empty());
  EXPECT_EQ(Names(), "ab|");
  f->Undo(2);
  EXPECT_EQ(Names(), "|ba");
  f->Redo(5);  // as many as there are, the one undone last first
  EXPECT_EQ(Names(), "ab|");
  EXPECT_EQ(ev.log, (std::vector<std::string>{"undo b", "undo a", "redo a", "redo b"}));
  f->Undo(0);
  f->Redo(-1);
  f->Undo(1);
  EXPECT_EQ(Names(), "a|b");
  Record("c");  // a new entry clears the redo list
  EXPECT_EQ(Names(), "ac|");
  EXPECT_EQ(alive, 2);
  EXPECT_EQ(journal, (std::vector<std::string>{"do a", "do b", "undo b", "undo a", "redo a", "redo b", "undo b",
                                               "do c"}));
}

TEST_F(History, DiscardLastUndoneDropsOnlyTheStepUndoneLast) {
  Record("a");
  Record("b");
  f->Undo(2);
  ev.log.clear();
  f->DiscardLastUndone();  // "a" was undone last
  EXPECT_EQ(Names(), "|b");
  EXPECT_EQ(alive, 1);
  EXPECT_TRUE(ev.log.empty());
  f->DiscardLastUndone();
  f->DiscardLastUndone();  // an empty redo list: nothing
  EXPECT_EQ(Names(), "|");
  EXPECT_EQ(alive, 0);
}

// An operation that records its step and may be cancelled (an effect with
// its preview) keeps the redo steps aside meanwhile: they come back when
// nothing stays recorded, and go as any recorded step makes them go. So does
// the oldest step of a full history, and the limit is as before.
TEST_F(History, RedoStepsAsideComeBackOnlyWhenNothingIsKept) {
  struct Case {
    const char* name;
    unsigned limit;                // the history's limit while the operation runs
    std::function<void()> run;     // what the operation does to the history
    const char* after;             // the lists once it has ended
  };
  const HistoryMark* mark = nullptr;
  const std::vector<Case> cases = {
      {"cancelled", 100, [&] { Record("e"); TakeBackStepSince(*f, *mark); }, "ab|dc"},
      {"refused before recording", 100, [] {}, "ab|dc"},
      // At the limit the oldest entry goes only with a step that is kept.
      {"cancelled in a full history", 2, [&] { Record("e"); TakeBackStepSince(*f, *mark); }, "ab|dc"},
      {"kept in a full history", 2, [&] { Record("e"); }, "be|"},
      {"kept", 100, [&] { Record("e"); }, "abe|"},
      {"two steps, one taken back", 100, [&] { Record("e"); Record("g"); TakeBackStepSince(*f, *mark); }, "abe|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f->SetNumOfHistory(100);
    f->Undo(static_cast<int>(f->GetUndoHandleSize()));
    while (f->GetRedoHandleSize() > 0) f->DiscardLastUndone();
    Record("a");
    Record("b");
    Record("c");
    Record("d");
    f->Undo(2);
    ASSERT_EQ(Names(), "ab|dc");
    f->SetNumOfHistory(c.limit);
    journal.clear();
    {
      const HistoryMark before(*f);
      mark = &before;
      const RedoStepsAside aside(*f);
      c.run();
    }
    EXPECT_EQ(Names(), c.after);
    EXPECT_EQ(f->GetNumOfHistory(), c.limit);
    EXPECT_EQ(alive, static_cast<int>(f->GetUndoHandleSize() + f->GetRedoHandleSize()));
    // What comes back redoes in the order it was undone from.
    const bool given_back = std::string(c.after).find("dc") != std::string::npos;
    const std::vector<std::string> redone =
        given_back ? std::vector<std::string>{"redo c", "redo d"} : std::vector<std::string>{};
    journal.clear();
    f->Redo(2);
    EXPECT_EQ(journal, redone);
  }
}

// Whatever limit the history has, a step taken back costs no older step, and
// a step kept leaves the lists as recording it without the guard would: a
// limit of 0 keeps the newest entry, and a list a redo took past a lowered
// limit loses one entry, not the whole surplus.
TEST_F(History, RedoStepsAsideCostWhatRecordingWould) {
  struct Case {
    const char* name;
    std::function<void()> history;  // builds the history the operation meets
  };
  const std::vector<Case> cases = {
      {"limit 0", [&] { f->SetNumOfHistory(0); Record("a"); }},
      {"limit 0 after an undo", [&] { f->SetNumOfHistory(0); Record("a"); Record("b"); f->Undo(1); }},
      {"past a lowered limit",
       [&] {
         for (const char* id : {"a", "b", "c", "d", "e", "f"}) Record(id);
         f->Undo(3);
         f->SetNumOfHistory(2);
         f->Redo(3);
       }},
  };
  auto fresh = [&] {
    f->DeleteEventListener(&ev);
    f = NewDoc(64, 64);
    f->AddEventListener(&ev);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    c.history();
    Record("x");
    const std::string recorded = Names();
    for (const bool keep : {false, true}) {
      SCOPED_TRACE(keep ? "kept" : "taken back");
      fresh();
      c.history();
      const std::string before = Names();
      const unsigned limit = f->GetNumOfHistory();
      {
        const HistoryMark mark(*f);
        const RedoStepsAside aside(*f);
        Record("x");
        if (!keep) TakeBackStepSince(*f, mark);
      }
      EXPECT_EQ(Names(), keep ? recorded : before);
      EXPECT_EQ(f->GetNumOfHistory(), limit);
    }
  }
  fresh();
  EXPECT_EQ(alive, 0);
}

TEST_F(History, FailedDoIsRecordedButSkipped) {
  Record("bad", false);
  ASSERT_EQ(f->GetUndoHandleSize(), 1u);
  EXPECT_FALSE(f->GetUndoHandleAt(0)->m_IsValid);
  f->Undo(1);
  f->Redo(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"do bad"}));
  EXPECT_EQ(ev.log, (std::vector<std::string>{"add bad", "undo bad", "redo bad"}));
}

TEST_F(History, LoweringTheLimitDropsTheSurplusAtOnce) {
  for (int i = 0; i < 15; ++i) Record("e" + std::to_string(i));
  f->Undo(2);
  ev.log.clear();
  f->SetNumOfHistory(10);
  EXPECT_EQ(ev.log, (std::vector<std::string>{"drop 3"}));
  EXPECT_EQ(f->GetUndoHandleSize(), 10u);
  EXPECT_EQ(f->GetRedoHandleSize(), 2u);  // untouched
  f->Redo(2);                             // redo does not apply the limit
  EXPECT_EQ(f->GetUndoHandleSize(), 12u);
  ev.log.clear();
  Record("x");  // one entry dropped per call, even above the limit
  EXPECT_EQ(f->GetUndoHandleSize(), 12u);
  EXPECT_EQ(ev.log, (std::vector<std::string>{"drop 1", "add x"}));
  ev.log.clear();
  f->SetNumOfHistory(50);
  EXPECT_TRUE(ev.log.empty());
  EXPECT_EQ(f->GetUndoHandleAt(12), nullptr);
  EXPECT_EQ(f->GetUndoHandleAt(-1), nullptr);
  EXPECT_EQ(f->GetRedoHandleAt(0), nullptr);
}

TEST_F(History, StackRunsChildrenInOrderAndReportsFailure) {
  auto* st = static_cast<StackHandle*>(f->CreateImgFileHandle(IFH_STACK));
  st->Push(new Probe("A", &journal, true, &alive));
  st->Push(new Probe("B", &journal, false, &alive));
  st->Push(new Probe("C", &journal, true, &alive));
  st->Push(nullptr);
  st->SetHandleName("選択領域をコピーしてレイヤー複製");
  EXPECT_FALSE(f->DoImgFileHandle(st));
  EXPECT_STREQ(f->GetUndoHandleAt(0)->m_HandleName, "選択領域をコピーしてレイヤー複製");
  // The compound failed, so the history skips its undo and redo.
  f->Undo(1);
  f->Redo(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"do A", "do B", "do C"}));
  // Called directly, the children run in push order and back.
  st->Undo(f);
  st->Redo(f);
  EXPECT_EQ(journal, (std::vector<std::string>{"do A", "do B", "do C", "undo C", "undo B", "undo A", "redo A",
                                               "redo B", "redo C"}));
  f->SetNumOfHistory(0);
  auto* n = f->CreateImgFileHandle(IFH_NULL);
  std::snprintf(n->m_HandleName, sizeof n->m_HandleName, "新規作成");
  EXPECT_TRUE(f->DoImgFileHandle(n));
  EXPECT_EQ(alive, 0);  // the compound deleted its children
}

TEST(HistoryNames, CutOnCharacterBoundaries) {
  auto d = MakeDoc();
  std::string long_name;
  for (int i = 0; i < 100; ++i) long_name += "あ";  // 300 bytes
  auto* st = Create<StackHandle>(d.f, IFH_STACK);
  st->SetHandleName(long_name.c_str());
  EXPECT_EQ(std::strlen(st->m_HandleName), 255u);  // 85 whole characters
  d.f->ReleaseImgFileHandle(st);
  st = Create<StackHandle>(d.f, IFH_STACK);
  st->SetHandleName(("x" + long_name).c_str());
  EXPECT_EQ(std::strlen(st->m_HandleName), 253u);  // 'x' and 84 characters, not a split one
  d.f->ReleaseImgFileHandle(st);
}

}  // namespace
