// Operations that run out of memory part way: the document is put back as
// it was, the painter is told, and the document goes on working.
#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "HistTestUtil.h"
#include "ShortMemory.h"
#include "canvex/DpisetHandle.h"
#include "canvex/FailedOperation.h"
#include "canvex/ImgFileOpenEdit.h"
#include "canvex/MergeLayerHandle.h"
#include "platform/Alert.h"

using namespace histtest;

namespace {

class MemoryShortageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartLog();
    platform::SetAlertHook([this](const std::string& text) { alerts_.push_back(text); });
  }
  void TearDown() override { platform::SetAlertHook({}); }
  std::vector<std::string> alerts_;
};

TEST_F(MemoryShortageTest, CanvasImagesThatCannotBeMadeLeaveTheOldOnes) {
  auto f = NewDoc(64, 48);
  try {
    f->InitCanvasSize(cv::Size(1 << 30, 1 << 20));
    ADD_FAILURE() << "a canvas of 2^50 pixels was made";
  } catch (const std::exception& e) {
    EXPECT_TRUE(IsMemoryShortage(e)) << e.what();
  }
  EXPECT_EQ(f->GetImgSize(), cv::Size(64, 48));
  EXPECT_EQ(f->GetDrawImg()->size(), cv::Size(64, 48));
  EXPECT_EQ(f->GetDrawMaskImg()->size(), cv::Size(64, 48));
}

// The new size's canvas images cannot be made at all; or they can, but a
// layer's pixels at the new size cannot, after the new tree went in.
TEST_F(MemoryShortageTest, AResolutionChangeThatRunsShortPutsTheDocumentBack) {
  struct Case {
    const char* name;
    cv::Size size;
    size_t limit;  // of OpenCV's buffers; 0 for none
  };
  for (const Case& c : {Case{"canvas", cv::Size(1 << 30, 1 << 20), 0},
                        Case{"layer pixels", cv::Size(400, 400), 100 * 100 * 4 * 2}}) {
    SCOPED_TRACE(c.name);
    alerts_.clear();
    Doc d = MakeDoc(100, 100);
    Cycle(d.f);
    const std::string tree = Dump(d.f);
    const std::shared_ptr<IImgLayer> selected = d.f->GetSelectLayer().lock();
    const uint64_t picture = HashMat(*d.f->GetDrawImg());
    auto* h = Create<DpisetHandle>(d.f, IFH_DPISET);
    h->SetNewResolution(c.size);
    {
      std::optional<ShortMemory> short_memory;
      if (c.limit != 0) short_memory.emplace(c.limit);
      EXPECT_FALSE(d.f->DoImgFileHandle(h));
    }
    EXPECT_EQ(alerts_, std::vector<std::string>{kNotEnoughMemoryText});
    EXPECT_EQ(d.f->GetImgSize(), cv::Size(100, 100));
    EXPECT_EQ(d.f->GetSelectLayer().lock(), selected);
    EXPECT_EQ(Dump(d.f), tree);
    Cycle(d.f);
    EXPECT_EQ(HashMat(*d.f->GetDrawImg()), picture);
    // The failed entry undoes and redoes to nothing; the document still
    // changes size once the memory is there, and back.
    d.f->Undo(1);
    d.f->Redo(1);
    EXPECT_EQ(Dump(d.f), tree);
    auto* again = Create<DpisetHandle>(d.f, IFH_DPISET);
    again->SetNewResolution(cv::Size(400, 400));
    ASSERT_TRUE(d.f->DoImgFileHandle(again));
    EXPECT_EQ(d.f->GetImgSize(), cv::Size(400, 400));
    d.f->Undo(1);
    EXPECT_EQ(Dump(d.f), tree);
  }
}

TEST_F(MemoryShortageTest, AMergeThatRunsShortPutsTheLayersBack) {
  Doc d = MakeDoc(100, 100);
  const std::string tree = Dump(d.f);
  const std::shared_ptr<IImgLayer> selected = d.f->GetSelectLayer().lock();
  const uint64_t picture = HashMat(*d.f->GetDrawImg());
  auto merge = [&] {
    auto* h = Create<MergeLayerHandle>(d.f, IFH_MERGE_LAYER);
    h->AddMergingLayer(d.top);
    h->AddMergingLayer(d.g);
    return d.f->DoImgFileHandle(h);
  };
  {
    const ShortMemory short_memory(100 * 100 * 4 - 1);  // the composed canvas does not fit
    EXPECT_FALSE(merge());
  }
  EXPECT_EQ(alerts_, std::vector<std::string>{kNotEnoughMemoryText});
  EXPECT_EQ(Dump(d.f), tree);
  EXPECT_EQ(d.f->GetSelectLayer().lock(), selected);
  Cycle(d.f);
  EXPECT_EQ(HashMat(*d.f->GetDrawImg()), picture);
  ASSERT_TRUE(merge());
  EXPECT_EQ(Slots(d.f), "bg レイヤー1");
  d.f->Undo(1);
  EXPECT_EQ(Dump(d.f), tree);
}

// An operation that throws, or meets an open edit whose end throws (a stroke
// whose last update cycle runs short), is not recorded and is released; the
// exception reaches the caller (the program's event loop tells the painter).
TEST_F(MemoryShortageTest, AnOperationThatThrowsIsReleasedUnrecorded) {
  struct Operation : ImgFileHandle {
    Operation(bool throws, bool* gone) : throws(throws), gone(gone) {}
    ~Operation() override { *gone = true; }
    bool Do(std::weak_ptr<ImgFile>) override {
      if (throws) throw std::bad_alloc();
      return true;
    }
    void Redo(std::weak_ptr<ImgFile>) override {}
    void Undo(std::weak_ptr<ImgFile>) override {}
    bool throws;
    bool* gone;
  };
  struct ShortEdit : ImgFileOpenEdit {
    void EndOpenEdit() override { throw std::bad_alloc(); }
  };
  for (const bool edit_throws : {false, true}) {
    SCOPED_TRACE(edit_throws ? "the open edit's end throws" : "Do throws");
    Doc d = MakeDoc(100, 100);
    ShortEdit edit;
    if (edit_throws) d.f->SetOpenEdit(&edit);
    const uint64_t entries = d.f->GetUndoHandleSize();
    bool gone = false;
    EXPECT_THROW(d.f->DoImgFileHandle(new Operation(!edit_throws, &gone)), std::bad_alloc);
    EXPECT_TRUE(gone);
    EXPECT_EQ(d.f->GetUndoHandleSize(), entries);
  }
}

}  // namespace
