// Flat indexes and the tree operations of ImgLayerGroup, on the worked tree:
// root = P, G1[A, G2[B], C], T (bottom up).
#include <gtest/gtest.h>

#include "DocTestUtil.h"

using namespace doctest_util;

namespace {

class WorkedTree : public ::testing::Test {
 protected:
  void SetUp() override {
    f = NewDoc(64, 64);
    root = f->GetRootLayerGroup();
    P = NewLayer(f, "P");
    G1 = NewGroup(f, "G1");
    A = NewLayer(f, "A");
    G2 = NewGroup(f, "G2");
    B = NewLayer(f, "B");
    C = NewLayer(f, "C");
    T = NewLayer(f, "T");
    root->AddLayer(P);
    root->AddLayer(G1);
    G1->AddLayer(A);
    G1->AddLayer(G2);
    G2->AddLayer(B);
    G1->AddLayer(C);
    root->AddLayer(T);
    Recount();
  }
  void Recount() {
    root->CountNumOfChildLayers();
    root->CountMaxLayerIndex();
  }
  std::shared_ptr<ImgFile> f;
  std::shared_ptr<ImgLayerGroup> root, G1, G2;
  std::shared_ptr<ImgLayer> P, A, B, C, T;
};

TEST_F(WorkedTree, IndexesAndCounts) {
  EXPECT_EQ(Slots(f), "P - A - B G2 C G1 T");
  EXPECT_EQ(root->GetMaxLayerIndex(), 8);
  EXPECT_EQ(G1->GetMaxLayerIndex(), 4);
  EXPECT_EQ(G2->GetMaxLayerIndex(), 0);
  EXPECT_EQ(root->GetNumOfChildLayers(), 7);
  EXPECT_EQ(G1->GetNumOfChildLayers(), 4);
  EXPECT_EQ(G2->GetNumOfChildLayers(), 1);
  const std::pair<std::shared_ptr<IImgLayer>, int> expect[] = {{P, 0}, {A, 2}, {B, 4}, {G2, 5},
                                                               {C, 6}, {G1, 7}, {T, 8}};
  for (auto& [l, i] : expect) {
    EXPECT_EQ(root->GetLayerIndex(l), i) << NameOf(l);
    EXPECT_EQ(root->GetLayerAtIndex(i), l);
  }
  EXPECT_EQ(G1->GetLayerIndex(B), 2);
  for (int i : {1, 3, 9, -1, 100}) EXPECT_EQ(root->GetLayerAtIndex(i), nullptr) << i;
  EXPECT_EQ(root->GetLayerIndex(NewLayer(f, "outside")), -1);
  EXPECT_EQ(root->GetLayerIndex(std::weak_ptr<IImgLayer>()), -1);
}

TEST_F(WorkedTree, AddAtIndex) {
  struct Case {
    int index;
    const char* slots;
  } cases[] = {
      {0, "N P - A - B G2 C G1 T"},  {1, "P N - A - B G2 C G1 T"},  {2, "P - N A - B G2 C G1 T"},
      {7, "P - A - B G2 C N G1 T"},  {9, "P - A - B G2 C G1 T N"},  {20, "P - A - B G2 C G1 T N"},
      {-3, "N P - A - B G2 C G1 T"},
  };
  for (const Case& c : cases) {
    SetUp();
    ASSERT_TRUE(root->AddLayer(NewLayer(f, "N"), c.index));
    EXPECT_EQ(Slots(f), c.slots) << c.index;
  }
  SetUp();
  G2->AddLayer(NewLayer(f, "N"));
  EXPECT_EQ(Slots(f), "P - A - B N G2 C G1 T");
}

TEST_F(WorkedTree, ChangeLayerLine) {
  struct Case {
    int from, to;
    const char* slots;
  } cases[] = {
      {8, 0, "T P - A - B G2 C G1"},   // top to bottom
      {0, 8, "- A - B G2 C G1 P T"},   // bottom below T
      {8, 2, "P - T A - B G2 C G1"},   // into G1 below A
      {2, 9, "P - - B G2 C G1 T A"},   // out of G1 to the top
      {1, 5, "P - A - B G2 C G1 T"},   // a marker slot moves nothing
      {6, 7, "P - A - B G2 C G1 T"},   // already G1's top child
      {7, 2, "P - A - B G2 C G1 T"},   // G1 into itself
      {7, 4, "P - A - B G2 C G1 T"},   // G1 into its descendant G2
      {5, 0, "- B G2 P - A C G1 T"},   // a group with its child
      {4, 4, "P - A - B G2 C G1 T"},
  };
  for (const Case& c : cases) {
    SetUp();
    root->ChangeLayerLine(c.from, c.to);
    EXPECT_EQ(Slots(f), c.slots) << c.from << " -> " << c.to;
  }
}

TEST_F(WorkedTree, RemoveAndRelink) {
  EXPECT_TRUE(root->RemoveLayer(B));
  Recount();
  EXPECT_EQ(G2->GetMaxLayerIndex(), -1);
  EXPECT_EQ(G2->GetBottomChildLayer(), nullptr);
  EXPECT_EQ(root->GetMaxLayerIndex(), 7);
  EXPECT_EQ(Slots(f), "P - A - G2 C G1 T");
  EXPECT_FALSE(root->RemoveLayer(B));
  // A removed group can come back at an index with its children.
  EXPECT_TRUE(root->RemoveLayer(G1));
  Recount();
  EXPECT_EQ(Slots(f), "P T");
  EXPECT_TRUE(root->AddLayer(G1, 0));
  EXPECT_EQ(Slots(f), "- A - G2 C G1 P T");
  // Sibling links stay consistent both ways.
  EXPECT_EQ(G1->GetOverLayer().lock(), P);
  EXPECT_EQ(P->GetUnderLayer().lock(), G1);
  EXPECT_EQ(root->GetBottomChildLayer(), G1);
  EXPECT_EQ(A->GetParentLayer().lock(), G1);
}

TEST_F(WorkedTree, GroupNeverLinkedIntoItself) {
  EXPECT_FALSE(G2->AddLayer(G1));
  EXPECT_FALSE(G1->AddLayer(G1, 0));
  EXPECT_EQ(Slots(f), "P - A - B G2 C G1 T");
}

TEST_F(WorkedTree, LongChainsFreeWithoutDeepRecursion) {
  auto g = NewGroup(f, "many");
  for (int i = 0; i < 100000; ++i) {
    g->AddLayer(CreateCXImgLayer(f), 0);
  }
  g.reset();  // must not overflow the stack
  SUCCEED();
}

}  // namespace
