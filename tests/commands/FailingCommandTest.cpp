// A command whose Init or Run stops on an exception (the memory ran short part
// way): the user is told, the command ends instead of being run again on the
// next idle pass, what its Run recorded is taken back, and the next command
// runs as usual.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include <opencv2/core.hpp>

#include "EngineDocFixture.h"
#include "canvex/CXCommandMG.h"
#include "canvex/FailedOperation.h"
#include "canvex/ICXCommand.h"

namespace {

constexpr int kW = 64, kH = 48;

// Fills the left half of the selected layer red as one history entry, the way
// a fill command does, and then, when told to, runs short of memory.
class HalfFill : public ICXCommand {
 public:
  explicit HalfFill(const char* name) {
    std::strcpy(m_name, name);
    std::strcpy(m_display_name, name);
  }
  bool Init(Canvex*) override {
    if (short_in_init) throw std::bad_alloc();
    return true;
  }
  void End(Canvex*) override { ++ends; }
  int Run(Canvex* c, void*) override {
    ++runs;
    std::shared_ptr<ImgFile> doc = c->GetActiveFile();
    auto* entry = static_cast<EditLayerHandle*>(doc->CreateImgFileHandle(IFH_EDIT_LAYER));
    entry->SetHandleName("half fill");
    doc->DoImgFileHandle(entry);
    RECT r{0, 0, kW / 2, kH};
    EditNode* node = entry->CreateEditNode(&r);
    node->m_BltRect = r;
    const TskPixel32 red{0xFFFF0000u};
    node->m_OverImg.RectFillColor(0, 0, kW / 2, kH, &red);
    entry->PushEditNode(&r);
    if (short_in_run) CV_Error(cv::Error::StsNoMem, "the test's memory ran short");
    entry->EndEdit();
    return 0;
  }

  bool short_in_init = false, short_in_run = false;
  int runs = 0, ends = 0;
};

class FailingCommandTest : public EngineDocFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartEngine({}));
    const TskPixel32 white{0xFFFFFFFFu};
    ASSERT_NO_FATAL_FAILURE(OpenDocument(kW, kH, &white));
    ASSERT_EQ(c_.GetActiveFile(), doc_);
    for (HalfFill* cmd : {&failing_, &working_}) ASSERT_TRUE(CXCommandMG::AddExtrnCommandToTable(cmd->GetName(), cmd));
  }
  void TearDown() override {
    for (HalfFill* cmd : {&failing_, &working_}) CXCommandMG::RemoveExtrnCommandToTable(cmd->GetName());
    EngineDocFixture::TearDown();
  }

  HalfFill failing_{"Shortfill"};
  HalfFill working_{"Halffill"};
};

}  // namespace

TEST_F(FailingCommandTest, RunThatRunsShortIsTakenBackToldAndEnded) {
  PaintLayer([](EditNode* n) {
    const TskPixel32 blue{0xFF0000FFu};
    n->m_OverImg.RectFillColor(kW / 2, 0, kW / 2, kH, &blue);
  });
  Cycle();
  const cv::Mat before = Pixels();
  const uint64_t undo_before = doc_->GetUndoHandleSize();
  const ImgFileHandle* newest = doc_->GetUndoHandleAt(static_cast<int>(undo_before) - 1);

  failing_.short_in_run = true;
  ASSERT_TRUE(c_.RunCommandAsync("Shortfill", nullptr));
  for (int i = 0; i < 3; ++i) c_.OnIdle();
  EXPECT_EQ(failing_.runs, 1);  // not run again on the next idle passes
  EXPECT_EQ(failing_.ends, 1);
  EXPECT_EQ(c_.GetRunningCommand(), nullptr);
  EXPECT_EQ(alerts_, (std::vector<std::string>{kNotEnoughMemoryText}));
  // The half-made fill went with its entry; the painter's own step is the newest again and nothing can be redone.
  EXPECT_EQ(doc_->GetUndoHandleSize(), undo_before);
  EXPECT_EQ(doc_->GetUndoHandleAt(static_cast<int>(undo_before) - 1), newest);
  EXPECT_EQ(doc_->GetRedoHandleSize(), 0u);
  Cycle();
  EXPECT_EQ(cv::norm(Pixels(), before, cv::NORM_INF), 0.0);

  // The next command runs and records as usual.
  EXPECT_TRUE(c_.RunCommand("Halffill", nullptr));
  EXPECT_EQ(working_.runs, 1);
  EXPECT_EQ(working_.ends, 1);
  EXPECT_EQ(doc_->GetUndoHandleSize(), undo_before + 1);
  Cycle();
  EXPECT_EQ(Pixels().at<cv::Vec4b>(kH / 2, 0), cv::Vec4b(0, 0, 255, 255));
}

TEST_F(FailingCommandTest, InitThatRunsShortIsARefusal) {
  const uint64_t undo_before = doc_->GetUndoHandleSize();
  failing_.short_in_init = true;
  EXPECT_FALSE(c_.RunCommandAsync("Shortfill", nullptr));
  EXPECT_EQ(c_.GetRunningCommand(), nullptr);
  c_.OnIdle();
  EXPECT_EQ(failing_.runs + failing_.ends, 0);
  EXPECT_EQ(alerts_, (std::vector<std::string>{kNotEnoughMemoryText}));
  EXPECT_EQ(doc_->GetUndoHandleSize(), undo_before);
  // Commands still start and end: the failed start left no call open.
  EXPECT_TRUE(c_.RunCommand("Halffill", nullptr));
  EXPECT_EQ(working_.runs, 1);
  EXPECT_EQ(working_.ends, 1);
}
