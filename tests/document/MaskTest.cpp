// The selection mask: edits that add and subtract, its state, undo.
#include <gtest/gtest.h>

#include "DocTestUtil.h"
#include "canvex/ImgMask.h"

using namespace doctest_util;

namespace {

// Opens a 200 x 150 document for each test and works on its selection mask. A test draws into an
// edit node's m_OverImg, queues the node and pushes update records; the mask itself changes when
// Cycle runs, so pixel and state checks come after it. Push does the queueing and both records in
// one call, and At reads back single mask values. Tests destroy the nodes they create once the
// cycles that use them are over.
class Mask : public ::testing::Test {
 protected:
  void SetUp() override {
    f = NewDoc(200, 150);
    mask = f->GetSelectMask();
  }
  // The node is queued before its records, so a cycle that takes a record finds the node waiting.
  // The mask and the document each need a record of their own.
  void Push(EditNode* n, RECT r, bool sub = false) {
    if (sub) {
      mask->PushSubEditNodeQueue(n);
    } else {
      mask->PushAddEditNodeQueue(n);
    }
    mask->PushUpdateData(Rec(mask->CreateUpdateData(), r));
    f->PushUpdateData(Rec(f->CreateUpdateData(), r));
  }
  unsigned char At(int x, int y) {
    // GetMaskData writes nothing outside the mask, so the zero set here is what such positions
    // read as.
    unsigned char v = 0;
    mask->GetMaskData(x, y, &v);
    return v;
  }
  std::shared_ptr<ImgFile> f;
  std::shared_ptr<ImgMask> mask;
};

TEST_F(Mask, AddSubtractAndState) {
  EXPECT_EQ(mask->GetMaskState(), static_cast<unsigned>(MASK_STATE_EMPTY));
  const RECT r{120, 100, 140, 140};  // crosses a block edge
  EditNode* add = mask->CreateEditNode(&r);
  EXPECT_EQ(add->m_SynthFourCC, SYNTH_FOURCC_ADD);
  add->m_OverImg.RectFillMask(120, 100, 20, 40, 255);
  Push(add, r);
  Cycle(f);
  EXPECT_EQ(mask->GetMaskState(), static_cast<unsigned>(MASK_STATE_EXIST));
  EXPECT_EQ(At(130, 130), 255);
  EXPECT_EQ(At(119, 130), 0);
  add->m_IsFixed = true;
  RECT mr;
  f->GetMaskRect(&mr);
  EXPECT_EQ(mr.left, 120);
  EXPECT_EQ(mr.bottom, 140);
  unsigned char copied[4] = {0, 0, 0, 0};
  cv::Mat plain(1, 4, CV_8UC1, copied);
  // The copy starts at column 118, so copied[1] is column 119, just outside the selection, and
  // copied[2] is column 120, its first column.
  f->CopyFileMask(118, 130, 4, 1, &plain, 0, 0);
  EXPECT_EQ(copied[1], 0);
  EXPECT_EQ(copied[2], 255);

  EditNode* sub = mask->CreateEditNode(&r);
  // CreateEditNode hands out adding nodes, so a subtracting one must be switched before it is
  // queued.
  sub->m_SynthFourCC = SYNTH_FOURCC_SUB;
  sub->m_OverImg.RectFillMask(120, 100, 20, 40, 255);
  Push(sub, r);
  Cycle(f);
  EXPECT_EQ(mask->GetMaskState(), static_cast<unsigned>(MASK_STATE_EMPTY));
  EXPECT_EQ(At(130, 130), 0);
  sub->m_IsFixed = true;

  // Undo of the subtraction restores exactly what it had removed.
  Push(sub, r, true);
  Cycle(f);
  EXPECT_EQ(mask->GetMaskState(), static_cast<unsigned>(MASK_STATE_EXIST));
  EXPECT_EQ(At(130, 130), 255);
  EXPECT_EQ(At(141, 130), 0);
  mask->DestroyEditNode(add);
  mask->DestroyEditNode(sub);
}

// A cycle that starts between a node and its record leaves the node for the
// cycle its record reaches, not for one that has an older record only.
TEST_F(Mask, CycleBetweenANodeAndItsRecordLeavesNoGap) {
  const RECT whole{0, 0, 200, 150};
  EditNode* n = mask->CreateEditNode(&whole);
  const RECT a{10, 10, 20, 20}, b{150, 100, 160, 110};  // in two blocks
  n->m_OverImg.RectFillMask(a.left, a.top, 10, 10, 255);
  Push(n, a);
  n->m_OverImg.RectFillMask(b.left, b.top, 10, 10, 255);
  mask->PushAddEditNodeQueue(n);
  Cycle(f);  // starts before b's record is pushed
  mask->PushUpdateData(Rec(mask->CreateUpdateData(), b));
  f->PushUpdateData(Rec(f->CreateUpdateData(), b));
  Cycle(f);
  EXPECT_EQ(At(15, 15), 255);
  EXPECT_EQ(At(155, 105), 255);
  mask->DestroyEditNode(n);
}

TEST_F(Mask, RecordsWithoutAreaLeaveTheState) {
  // The state is set by hand while no pixel is selected: a cycle that recounted the mask would
  // turn it to empty.
  mask->SetMaskState(MASK_STATE_EXIST);
  _UPDATE_DATA* d = mask->CreateUpdateData();
  d->update_flag = UPDATE_FLAG_NONE;
  mask->PushUpdateData(d);
  Cycle(f);
  EXPECT_EQ(mask->GetMaskState(), static_cast<unsigned>(MASK_STATE_EXIST));
}

TEST_F(Mask, GetMaskDataEdges) {
  RECT r;
  mask->GetMaskRect(&r);
  // The 9 marks an untouched output: right and bottom are exclusive, so reading there must leave
  // it as it is.
  unsigned char v = 9;
  mask->GetMaskData(r.right, 0, &v);
  EXPECT_EQ(v, 9);
  mask->GetMaskData(0, r.bottom, &v);
  EXPECT_EQ(v, 9);
  mask->GetMaskData(r.left, r.top, &v);
  EXPECT_EQ(v, 0);
  mask->SetName("sel");
  char buf[8];
  mask->GetName(buf);
  EXPECT_STREQ(buf, "sel");
  EXPECT_EQ(mask->GetNameSize(), 3);
  static_assert(!std::is_copy_constructible_v<ImgMask>);
  static_assert(!std::is_copy_assignable_v<ImgMask>);
}

TEST_F(Mask, IsOnSelectImage) {
  POINT p{10, 10};
  EXPECT_FALSE(f->IsOnSelectImage(&p));
  const RECT r{0, 0, 20, 20};
  EditNode* n = mask->CreateEditNode(&r);
  // A partial value of 200 must already count as selected.
  n->m_OverImg.RectFillMask(0, 0, 20, 20, 200);
  Push(n, r);
  Cycle(f);
  EXPECT_TRUE(f->IsOnSelectImage(&p));
  POINT outside{-1, 5};
  EXPECT_FALSE(f->IsOnSelectImage(&outside));
  POINT unselected{30, 5};
  EXPECT_FALSE(f->IsOnSelectImage(&unselected));
  mask->DestroyEditNode(n);
}

}  // namespace
