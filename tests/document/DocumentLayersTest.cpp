// The document's layer-tree entry points, selection and event delivery.
#include <gtest/gtest.h>

#include "DocTestUtil.h"
#include "canvex/LogCapture.h"

using namespace doctest_util;

namespace {

// Turns each callback into one short string, in arrival order, so a test can compare the whole
// event sequence at once: a missing, extra or misplaced event fails the comparison. Tests that
// care only about a later step clear the list first.
struct Recorder : ImgFileEventListener {
  std::vector<std::string> events;
  void OnAddLayer(std::shared_ptr<IImgLayer> l, int i) override {
    events.push_back("add " + NameOf(l) + " " + std::to_string(i));
  }
  void OnDeleteLayer(std::shared_ptr<IImgLayer> l, int i) override {
    events.push_back("del " + NameOf(l) + " " + std::to_string(i));
  }
  void OnChangeLayerLine(int from, int to) override {
    events.push_back("line " + std::to_string(from) + " " + std::to_string(to));
  }
  // The layer arrives as a weak pointer, so an empty or expired one is recorded as "sel -".
  void OnChangeSelectLayer(std::weak_ptr<IImgLayer> l) override { events.push_back("sel " + NameOf(l.lock())); }
};

class DocLayers : public ::testing::Test {
 protected:
  void SetUp() override {
    f = NewDoc(32, 32);
    f->AddEventListener(&rec);
  }
  std::shared_ptr<ImgFile> f;
  Recorder rec;
};

TEST_F(DocLayers, AddFollowsTheSelection) {
  auto a = NewLayer(f, "a"), b = NewLayer(f, "b"), c = NewLayer(f, "c");
  auto g = NewGroup(f, "g");
  f->AddLayer(a);               // nothing selected: top of the root
  f->AddLayer(b);
  f->SetSelectLayer(a);
  f->AddLayer(c);               // directly above the selected layer
  EXPECT_EQ(Slots(f), "a c b");
  EXPECT_EQ(f->GetSelectLayer().lock(), a);  // the new layer is not selected
  f->AddLayer(g);               // an empty group: marker then group
  // With a still selected, the group takes the two slots directly above it: marker at 1, g at 2,
  // which pushes c and b up.
  EXPECT_EQ(Slots(f), "a - g c b");
  f->SetSelectLayer(g);
  auto d = NewLayer(f, "d");
  f->AddLayer(d);               // on top of the selected group's children
  // A group's children lie between its marker and its own slot, so d lands at slot 2 and g moves
  // to 3.
  EXPECT_EQ(Slots(f), "a - d g c b");
  EXPECT_EQ(rec.events, (std::vector<std::string>{"add a 0", "add b 1", "sel a", "add c 1", "add - 1",
                                                  "add g 2", "sel g", "add d 2"}));
  // Six slots are in use here, five named layers and one marker, but the expected size is 5.
  EXPECT_EQ(f->GetLayerSize(), 5);
}

TEST_F(DocLayers, AddAtIndexAnnouncesWhereTheLayerLands) {
  f->AddLayer(NewLayer(f, "a"));
  rec.events.clear();
  auto n = NewLayer(f, "n");
  // Index 50 is far past the end of a one-layer tree, so the layer goes on top, and the event must
  // carry the real slot 1, not the requested 50.
  EXPECT_TRUE(f->AddLayer(n, 50));
  EXPECT_EQ(rec.events, std::vector<std::string>{"add n 1"});
  EXPECT_FALSE(f->AddLayer(n, 0));  // already in the tree
  EXPECT_EQ(Slots(f), "a n");
}

TEST_F(DocLayers, RemoveFiresPerSlotAndClearsSelection) {
  auto a = NewLayer(f, "a"), b = NewLayer(f, "b");
  auto g = NewGroup(f, "g");
  f->AddLayer(a);
  f->AddLayer(g);
  f->SetSelectLayer(g);
  f->AddLayer(b);  // inside g
  f->SetSelectLayer(b);
  rec.events.clear();
  EXPECT_TRUE(f->RemoveLayer(g));  // g held slots 1 (marker), 2 (b), 3 (g)
  // The events run from the top slot down, and each one carries g itself, even for the slots of
  // the marker and of b.
  EXPECT_EQ(rec.events, (std::vector<std::string>{"del g 3", "del g 2", "del g 1"}));
  // The test still owns b, so the selection can only be empty because removing the enclosing group
  // reset it, not because the layer died.
  EXPECT_TRUE(f->GetSelectLayer().expired() || f->GetSelectLayer().lock() == nullptr);
  rec.events.clear();
  EXPECT_TRUE(f->RemoveLayer(a));
  EXPECT_EQ(rec.events, std::vector<std::string>{"del a 0"});
  // Not in the tree: nothing happens and it says so.
  StartLog();
  LogCapture cap;
  rec.events.clear();
  EXPECT_FALSE(f->RemoveLayer(a));
  EXPECT_TRUE(rec.events.empty());
  EXPECT_TRUE(cap.Contains(LOG_LEVEL_1, "not in the tree"));
}

TEST_F(DocLayers, RemoveRootThenSetRoot) {
  f->AddLayer(NewLayer(f, "a"));
  auto root = f->GetRootLayerGroup();
  root->SetName("root");
  rec.events.clear();
  EXPECT_TRUE(f->RemoveLayer(root));  // max index 0: slots 1, 0, -1
  EXPECT_EQ(rec.events, (std::vector<std::string>{"del root 1", "del root 0", "del root -1"}));
  EXPECT_EQ(f->GetRootLayerGroup(), nullptr);
  EXPECT_EQ(f->GetLayerSize(), 0);
  EXPECT_EQ(f->GetLayerIndex(root), -1);
  EXPECT_EQ(f->GetLayerAtIndex(0), nullptr);
  rec.events.clear();
  f->SetRootLayerGroup(root);
  // One event for the root at its maximum index plus one, 0 + 1; the child a that it still holds
  // is not announced again.
  EXPECT_EQ(rec.events, std::vector<std::string>{"add root 1"});
}

TEST_F(DocLayers, ChangeLayerLineAndSelection) {
  auto a = NewLayer(f, "a"), b = NewLayer(f, "b");
  f->AddLayer(a);
  f->AddLayer(b);
  rec.events.clear();
  f->ChangeLayerLine(1, 1);
  f->ChangeLayerLine(1, 0);
  EXPECT_EQ(Slots(f), "b a");
  f->SetSelectLayer(a);
  f->SetSelectLayer(a);  // same layer: nothing
  {
    // This layer never joins the tree, yet selecting it is accepted and announced. The block holds
    // its only strong reference, so the selection expires at the closing brace.
    auto gone = NewLayer(f, "gone");
    f->SetSelectLayer(gone);
  }
  f->SetSelectLayer(std::weak_ptr<IImgLayer>());  // selection expired: fires even for empty
  EXPECT_EQ(rec.events, (std::vector<std::string>{"line 1 0", "sel a", "sel gone", "sel -"}));
}

// Counts view size events and, on the first one, changes the size again from inside the handler. f
// must be set before the listener is registered, since the handler uses it unchecked.
struct Nested : ImgFileEventListener {
  ImgFile* f = nullptr;
  int sizes = 0;
  bool remove_self = false;
  void OnChangeViewSize(int) override {
    ++sizes;
    if (remove_self) {
      f->DeleteEventListener(this);
      return;
    }
    if (sizes == 1) f->SetViewSize(f->GetViewSize() + 1);  // nested event: not delivered to us
  }
};

TEST_F(DocLayers, ListenerRules) {
  Nested n;
  n.f = f.get();
  f->AddEventListener(&n);
  f->SetViewSize(200);
  // The handler turned 200 into 201, but that inner event did not come back to n, so the count
  // stays at 1.
  EXPECT_EQ(n.sizes, 1);
  EXPECT_EQ(f->GetViewSize(), 201);
  EXPECT_FALSE(n.m_IsNotifying);
  n.m_IsMute = true;
  f->SetViewSize(300);
  EXPECT_EQ(n.sizes, 1);
  n.m_IsMute = false;
  // A handler may remove itself; a listener added twice is called twice.
  Nested twice;
  twice.f = f.get();
  f->AddEventListener(&twice);
  f->AddEventListener(&twice);
  // The handler re-enters only when the count becomes 1; starting at 5, the two calls give 6 and
  // 7.
  twice.sizes = 5;  // no nested calls
  f->SetViewSize(400);
  EXPECT_EQ(twice.sizes, 7);
  n.remove_self = true;
  f->SetViewSize(500);
  f->SetViewSize(600);
  // Size 400 raised the count to 2, and 500 raised it to 3 and removed the listener, so 600 no
  // longer reaches it.
  EXPECT_EQ(n.sizes, 3);
  // twice is a local that dies before the fixture's document, so it has to be unregistered before
  // the test ends.
  f->DeleteEventListener(&twice);
  f->DeleteEventListener(&twice);
  f->DeleteEventListener(&twice);  // not registered: nothing
}

TEST_F(DocLayers, LockValuesAndCopies) {
  f->ResourceLock(3);  // not a single bit: takes nothing
  f->ResourceUnlock(3);
  f->ResourceLock(IMGFILE_LOCK_LAYER);
  f->ResourceLock(IMGFILE_LOCK_LAYER);  // recursive
  f->ResourceUnlock(IMGFILE_LOCK_LAYER);
  f->ResourceUnlock(IMGFILE_LOCK_LAYER);
  // The destination must match the 32 x 32 document; a 10 x 10 image is refused.
  cv::Mat wrong(10, 10, CV_8UC4);
  EXPECT_FALSE(f->CopyFileImage(&wrong));
  cv::Mat right(32, 32, CV_8UC4);
  EXPECT_TRUE(f->CopyFileImage(&right));
  TskPixel32 px;
  px.value = 123;
  // Column 32 is one past the last, 31. The 123 set beforehand shows that the pixel is overwritten
  // with 0 rather than left alone.
  f->GetDrawImgPixel(32, 0, &px);
  EXPECT_EQ(px.value, 0u);
  unsigned char m = 7;
  // Unlike the pixel getter, an outside position leaves the caller's value as it was; inside, with
  // nothing selected, it becomes 0.
  f->GetMaskData(-1, 0, &m);
  EXPECT_EQ(m, 7);
  f->GetMaskData(0, 0, &m);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(f->GetPath(), "");
  f->SetPath("/tmp/x.pvd");
  EXPECT_EQ(f->GetPath(), "/tmp/x.pvd");
}

}  // namespace
