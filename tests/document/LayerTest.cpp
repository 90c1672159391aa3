// Attributes, listeners, pixels and growth of a single layer.
#include <gtest/gtest.h>

#include "DocTestUtil.h"
#include "canvex/ImgLayerEventListener.h"

using namespace doctest_util;

namespace {

// Exercises a single layer through its setters, pixel access, growth and teardown, mostly without
// a full document cycle. A recording listener turns each callback it overrides into a string, so a
// test can check what was reported, in which order, and that a rejected or unchanged value
// reported nothing. Update callbacks arrive only when a cycle runs, so those tests queue update
// records first and then call Cycle.
struct LayerRec : ImgLayerEventListener {
  std::vector<std::string> events;
  IImgLayer* layer = nullptr;
  bool remove_self = false;
  void OnChangeLayerOpacity(int v) override { events.push_back("op " + std::to_string(v)); }
  void OnChangeLayerName(const char* n) override { events.push_back(std::string("name ") + n); }
  void OnChangeLayerSynthFourCC(unsigned c) override { events.push_back("code " + std::to_string(c)); }
  void OnUpdateLayer() override {
    events.push_back("update");
    // Runs inside the layer's own notification, so the listener set changes while the layer is
    // still reporting to it.
    if (remove_self) layer->DeleteEventListener(this);
  }
};

TEST(Layer, OpacityForms) {
  auto f = NewDoc(8, 8);
  auto l = NewLayer(f, "l");
  LayerRec rec;
  l->AddEventLilstener(&rec);
  // Out-of-range values and NaN are dropped, not clamped: opacity stays 1.0 and no event is
  // recorded.
  for (double bad : {1.5, -0.1, std::nan("")}) l->SetOpacity(bad);
  l->SetOpacityPer(101);
  l->SetOpacityPer(-1);
  EXPECT_EQ(l->m_Opacity, 1.0);
  l->SetOpacity(0.5);
  l->SetOpacity(0.5);
  // One event for two equal calls, carrying the byte form: 0.5 * 255 = 127.5, reported as 128.
  EXPECT_EQ(rec.events, std::vector<std::string>{"op 128"});
  struct {
    unsigned char byte;
    int percent;
  } bytes[] = {{128, 50}, {1, 0}, {255, 100}, {0, 0}};
  for (auto c : bytes) {
    // The field's unsigned char type selects the byte form; 128 taken as a fraction would be
    // rejected like 1.5 above.
    l->SetOpacity(c.byte);
    EXPECT_EQ(l->GetOpacity(), c.byte);
    EXPECT_EQ(l->GetOpacityPer(), c.percent);
  }
  struct {
    int percent;
    unsigned char byte;
  } percents[] = {{1, 3}, {50, 128}, {100, 255}};
  // Percent must survive the trip through the byte: 1 % is 2.55, stored as 3, and 3 / 255 reads
  // back as 1 %.
  for (auto c : percents) {
    l->SetOpacityPer(c.percent);
    EXPECT_EQ(l->GetOpacityPer(), c.percent);
    EXPECT_EQ(l->GetOpacity(), c.byte);
  }
}

TEST(Layer, NameCodeAndListenerRules) {
  auto f = NewDoc(8, 8);
  auto l = NewLayer(f, "l");
  LayerRec rec, twice;
  l->AddEventLilstener(&rec);
  l->AddEventLilstener(&twice);
  l->AddEventLilstener(&twice);
  // The name is already "l", so this reports nothing; the same goes for setting NORM below.
  l->SetName("l");
  const char* name = "new";
  l->SetName(name);
  l->SetLayerSynthFourCC(SYNTH_FOURCC_NORM);
  l->SetLayerSynthFourCC(SYNTH_FOURCC_MUL);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"name new", "code " + std::to_string(SYNTH_FOURCC_MUL)}));
  // Two changes, each delivered once per registration: adding a listener twice makes it hear
  // everything twice.
  EXPECT_EQ(twice.events.size(), 4u);
  rec.m_IsMute = true;
  l->SetName("again");
  EXPECT_EQ(rec.events.size(), 2u);
  EXPECT_FALSE(rec.m_IsNotifying);
  char buf[16];
  // The size leaves out the terminating zero that GetName writes, so a buffer needs one byte more.
  ASSERT_EQ(l->GetNameSize(), 5);
  l->GetName(buf);
  EXPECT_STREQ(buf, "again");
}

TEST(Layer, ListenerMayRemoveItselfDuringUpdate) {
  auto f = NewDoc(8, 8);
  auto l = NewLayer(f, "l");
  f->AddLayer(l);
  // Heap-allocated so that it can be destroyed before the second cycle, while the layer lives on.
  auto* rec = new LayerRec;
  rec->layer = l.get();
  rec->remove_self = true;
  l->AddEventLilstener(rec);
  l->PushUpdateData(Rec(l->CreateUpdateData(), RECT{0, 0, 2, 2}));
  f->PushUpdateData(Rec(f->CreateUpdateData(), RECT{0, 0, 2, 2}));
  Cycle(f);
  EXPECT_EQ(rec->events, std::vector<std::string>{"update"});
  delete rec;
  l->PushUpdateData(Rec(l->CreateUpdateData(), RECT{0, 0, 2, 2}));
  Cycle(f);  // must not touch the deleted listener
}

TEST(Layer, PixelsInDocumentCoordinates) {
  auto f = NewDoc(100, 80);
  auto l = NewLayer(f, "l", RECT{10, 20, 50, 60});
  const TskPixel32 red = tskPixel32(0, 0, 255, 255);
  l->SetPixel(10, 20, &red);
  // The last pixel inside: right and bottom are exclusive.
  l->SetPixel(49, 59, &red);
  TskPixel32 out;
  out.value = 1;
  l->GetPixel(50, 30, &out);  // x = right: untouched
  EXPECT_EQ(out.value, 1u);
  l->GetPixel(20, 60, &out);  // y = bottom: untouched
  EXPECT_EQ(out.value, 1u);
  l->GetPixel(10, 20, &out);
  EXPECT_EQ(out.value, red.value);

  // The image grows from 40 x 40 to 100 x 80, so the pixel at image offset (0, 0) has to move to
  // (10, 20).
  l->ExtendLayer();
  EXPECT_EQ(LayerRectOf(*l), (RectSides{0, 0, 100, 80}));
  EXPECT_EQ(l->GetLayerImage()->GetWidth(), 100);
  EXPECT_EQ(l->GetLayerImage()->GetHeight(), 80);
  out.value = 0;
  l->GetPixel(49, 59, &out);
  EXPECT_EQ(out.value, red.value);  // pixels keep their document place
  out.value = 0;
  l->GetPixel(10, 20, &out);
  EXPECT_EQ(out.value, red.value);
  l->ExtendLayer();  // already covers the canvas
  EXPECT_EQ(LayerRectOf(*l), (RectSides{0, 0, 100, 80}));
}

TEST(Layer, ExtendAppliesQueuedMovesFirst) {
  auto f = NewDoc(100, 80);
  auto l = NewLayer(f, "l", RECT{10, 10, 20, 20});
  l->Nudgeplane(5, -3);
  l->PushUpdateData(Rec(l->CreateUpdateData(), RECT{}, true));
  // A move applied after growing would leave the rectangle at {5, -3, 105, 77} instead of on the
  // canvas.
  l->ExtendLayer();
  EXPECT_EQ(LayerRectOf(*l), (RectSides{0, 0, 100, 80}));
  EXPECT_EQ(l->GetLayerImage()->GetWidth(), 100);
}

TEST(Layer, EndFreesQueuedMoves) {
  auto f = NewDoc(16, 16);
  auto l = NewLayer(f, "l");
  l->Nudgeplane(1, 1);
  l->Nudgeplane(2, 2);
  l->End();  // the leak checker verifies the moves are gone
  EXPECT_EQ(l->GetLayerImage(), nullptr);
}

TEST(Layer, ZeroOpacityComposesNothing) {
  auto f = NewDoc(8, 8);
  auto l = NewLayer(f, "l");
  const TskPixel32 red = tskPixel32(0, 0, 255, 255);
  l->RectFillColor(0, 0, 8, 8, &red);
  l->SetLayerSynthFourCC(SYNTH_FOURCC_AMSK);
  EXPECT_TRUE(l->isAlphaMask());
  l->SetOpacity(0.0);
  // Four different channel values, so a write to any one channel shows up.
  cv::Mat dst(8, 8, CV_8UC4, cv::Scalar(1, 2, 3, 4));
  l->BltRectSynthPixel(&dst, 0, 0, 0, 0, 8, 8);
  EXPECT_EQ(dst.at<cv::Vec4b>(3, 3), cv::Vec4b(1, 2, 3, 4));
}

}  // namespace
