// The Gaussian-blur effect library driven as the GUI drives it, with a fake
// parameter dialog: Init, SetEditDialog, Edit per slider change, End, and on
// Cancel the undo of the entry the effect recorded.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "EngineDocFixture.h"
#include "canvex/CXPluginExports.h"
#include "canvex/IEffect.h"
#include "canvex/IEffectEditDialog.h"
#include "canvex/ImgLayer.h"
#include "canvex/NudgeplaneHandle.h"
#include "SoftHazeBlur.h"

namespace {

// Records what the effect sets up and moves the slider on request.
class FakeEffectDialog : public IEffectEditDialog {
 public:
  int CreateDialogBox(HINSTANCE, HWND, std::shared_ptr<ImgFile>, IEffect*) override { return kOK; }
  void AddTrackbar(const char* name, int min, int max, int set, int* change) override {
    label = name, lo = min, hi = max, initial = set, value = change;
  }
  void SetProgRange(int min, int max) override { range_lo = min, range_hi = max; }
  void SetProgPos(int pos) override { positions.push_back(pos); }
  bool IsStopRequested() override { return stop; }

  bool stop = false;
  std::string label;
  int lo = 0, hi = 0, initial = 0, range_lo = -1, range_hi = -1;
  int* value = nullptr;
  std::vector<int> positions;
};

class SoftHazeTest : public EngineDocFixture {
 protected:
  void SetUp() override {
    const std::string lib = std::string(CX_RUN_DIR) + "/data/effect_dll/fx_softhaze.so";
    lib_ = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << dlerror();
    create_ = reinterpret_cast<CreateCXEffectProc>(dlsym(lib_, "CreateCXEffect"));
    release_ = reinterpret_cast<ReleaseCXEffectProc>(dlsym(lib_, "ReleaseCXEffect"));
    ASSERT_NE(create_, nullptr);
    ASSERT_NE(release_, nullptr);
    ASSERT_NO_FATAL_FAILURE(StartEngine({}));
    const TskPixel32 clear{0x00000000u};
    ASSERT_NO_FATAL_FAILURE(OpenDocument(kW, kH, &clear));
  }
  void TearDown() override {
    EngineDocFixture::TearDown();
    if (lib_ != nullptr) dlclose(lib_);
  }

  // Paints the layer through an edit entry: columns x < split red, else blue.
  void PaintHalves(int split, TskPixel32 left, TskPixel32 right) {
    PaintLayer([&](EditNode* n) {
      n->m_OverImg.RectFillColor(0, 0, split, kH, &left);
      n->m_OverImg.RectFillColor(split, 0, kW - split, kH, &right);
    });
  }
  // Paints the layer with the given pixels through an edit entry.
  void PaintPixels(const cv::Mat& px) {
    PaintLayer([&](EditNode* n) { n->m_OverImg.ImgBlt(0, 0, kW, kH, &px, 0, 0, IPLEXT_RASTER_CODE_COPY); });
  }
  // One edit laying px (r's size) into r through mask (r's size).
  void LayEdit(RECT r, const cv::Mat& px, const cv::Mat& mask) {
    EditLayer(r, "lay", [&](EditNode* n) {
      n->m_OverImg.ImgBlt(r.left - n->m_NodeRect.left, r.top - n->m_NodeRect.top, r.right - r.left,
                          r.bottom - r.top, &px, 0, 0, IPLEXT_RASTER_CODE_COPY, &mask, 0, 0);
    });
  }
  // Selects the ellipse inscribed in r.
  void SelectEllipse(RECT r) {
    EditSelection(r, [&](EditNode* n) {
      IplExtFillEllipseMask(&n->m_OverImg, 255, r.left - n->m_NodeRect.left, r.top - n->m_NodeRect.top,
                            r.right - r.left, r.bottom - r.top);
    });
  }
  TskPixel32 At(const cv::Mat& m, int x, int y) const {
    const cv::Vec4b v = m.at<cv::Vec4b>(y, x);
    TskPixel32 p;
    p.b = v[0], p.g = v[1], p.r = v[2], p.a = v[3];
    return p;
  }
  // One use as the GUI runs it: the slider goes through the radii; false
  // when Init refused (no dialog then).
  bool Use(const std::vector<int>& radii, bool ok, FakeEffectDialog* dialog) {
    IEffect* fx = create_();
    const auto undo_before = doc_->GetUndoHandleSize();
    const bool started = fx->Init(doc_);
    if (started) {
      fx->SetEditDialog(dialog);
      fx->Edit(doc_);
      for (int r : radii) {
        *dialog->value = r;
        fx->Edit(doc_);
      }
      fx->End(doc_);
      if (!ok && doc_->GetUndoHandleSize() > undo_before) UndoOne();
    }
    release_(&fx);
    return started;
  }

  static constexpr int kW = 64, kH = 40;
  void* lib_ = nullptr;
  CreateCXEffectProc create_ = nullptr;
  ReleaseCXEffectProc release_ = nullptr;
};

const TskPixel32 kRed{0xFFFF0000u};
const TskPixel32 kBlue{0xFF0000FFu};

int MaxDiff(const cv::Mat& a, const cv::Mat& b) {
  cv::Mat d;
  cv::absdiff(a, b, d);
  double mx = 0;
  cv::minMaxLoc(d.reshape(1), nullptr, &mx);
  return static_cast<int>(mx);
}

}  // namespace

TEST_F(SoftHazeTest, DialogGetsTheSliderAndProgressAndRadiusOneChangesNothing) {
  PaintHalves(32, kRed, kBlue);
  const cv::Mat before = Pixels();
  const auto undo_before = doc_->GetUndoHandleSize();
  FakeEffectDialog dialog;
  ASSERT_TRUE(Use({1}, true, &dialog));
  EXPECT_EQ(dialog.label, "適用半径");
  EXPECT_EQ(dialog.lo, 1);
  EXPECT_EQ(dialog.hi, 150);
  EXPECT_EQ(dialog.initial, 3);
  EXPECT_EQ(dialog.range_lo, 0);
  EXPECT_EQ(dialog.range_hi, 100);
  // One tile: the set-up's 0, then per Edit its start, the tile and the end.
  EXPECT_EQ(dialog.positions, (std::vector<int>{0, 0, 95, 100, 0, 95, 100}));
  EXPECT_EQ(MaxDiff(Pixels(), before), 0);
  EXPECT_EQ(doc_->GetUndoHandleSize(), undo_before + 1);
  EXPECT_TRUE(alerts_.empty());
}

// A run the dialog no longer wants stops before its tiles and leaves the
// layer as it was; the next run with the stop lifted blurs.
TEST_F(SoftHazeTest, AStoppedEditChangesNothing) {
  PaintHalves(32, kRed, kBlue);
  const cv::Mat before = Pixels();
  FakeEffectDialog dialog;
  dialog.stop = true;
  ASSERT_TRUE(Use({5}, true, &dialog));
  EXPECT_EQ(dialog.positions, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(MaxDiff(Pixels(), before), 0);
  dialog.stop = false;
  dialog.positions.clear();
  ASSERT_TRUE(Use({5}, true, &dialog));
  EXPECT_EQ(dialog.positions.back(), 100);
  EXPECT_GT(MaxDiff(Pixels(), before), 0);
}

// Tiles end on several threads; the bar they drive only moves forward. The
// dialog here takes its time over each report, as a busy GUI does, so a
// report that overtakes another would be recorded first.
TEST_F(SoftHazeTest, ProgressOnlyMovesForwardWhileTilesEndOnSeveralThreads) {
  class SlowDialog : public FakeEffectDialog {
   public:
    void SetProgPos(int pos) override {
      std::this_thread::sleep_for(std::chrono::microseconds(300 * (pos % 5)));
      const std::lock_guard<std::mutex> g(lock);
      positions.push_back(pos);
    }
    std::mutex lock;
  };
  const TskPixel32 grey{0xFF808080u};
  ASSERT_NO_FATAL_FAILURE(OpenDocument(1024, 2048, &grey));
  for (int run = 0; run < 3; ++run) {
    SlowDialog dialog;
    ASSERT_TRUE(Use({}, true, &dialog));
    // The set-up's 0, then one Edit from 0 to 100 over many tiles.
    ASSERT_GT(dialog.positions.size(), 20u);
    EXPECT_TRUE(std::is_sorted(dialog.positions.begin(), dialog.positions.end()))
        << ::testing::PrintToString(dialog.positions);
    EXPECT_EQ(dialog.positions.back(), 100);
  }
}

TEST_F(SoftHazeTest, SelectionEdgeBlursOnlyInsideAndUndoRestores) {
  PaintHalves(32, kRed, kBlue);
  SelectRect(RECT{20, 10, 44, 30});
  const cv::Mat before = Pixels();
  for (int radius : {2, 150}) {
    SCOPED_TRACE(radius);
    FakeEffectDialog dialog;
    ASSERT_TRUE(Use({radius}, true, &dialog));
    const cv::Mat after = Pixels();
    // Outside the selection nothing moves.
    cv::Mat outside_diff;
    cv::absdiff(after, before, outside_diff);
    outside_diff(cv::Rect(20, 10, 24, 20)).setTo(cv::Scalar::all(0));
    EXPECT_EQ(cv::countNonZero(outside_diff.reshape(1)), 0);
    // Across the colour edge inside it the colours mix, alpha stays opaque.
    const TskPixel32 l = At(after, 31, 20), r = At(after, 32, 20);
    EXPECT_GT(l.b, 0);
    EXPECT_GT(r.r, 0);
    EXPECT_EQ(l.a, 255);
    // The selection's corner pixel sees only pixels of the working rectangle
    // (repeated beyond it): with the whole rectangle blurred, the far left is
    // still mostly red.
    EXPECT_GT(At(after, 20, 10).r, At(after, 20, 10).b);
    UndoOne();
    EXPECT_EQ(MaxDiff(Pixels(), before), 0);
  }
}

// Selections smaller than the layer, at its corners and inside it, square
// and elliptical: the effect lays, through the selection, the blur of the
// selection's bounding rectangle alone (its edges repeated, even where the
// layer goes on), exactly as an edit carrying the reference blur does.
TEST_F(SoftHazeTest, SelectionsBlurTheirRectangleAloneWithItsEdgesRepeated) {
  cv::Mat px(kH, kW, CV_8UC4);
  cv::RNG(5).fill(px, cv::RNG::UNIFORM, 0, 256);
  // Opaque: a masked edit over translucent pixels is not what is tested here.
  px.reshape(1, kH * kW).col(3).setTo(255);
  PaintPixels(px);
  const cv::Mat before = Pixels();
  struct Case {
    RECT r;
    bool ellipse;
    int radius;
  };
  const Case cases[] = {
      {{0, 0, 30, 17}, false, 6},  {{40, 25, kW, kH}, false, 20}, {{9, 5, 50, 31}, true, 4},
      {{0, 3, kW, 38}, true, 150}, {{31, 0, 33, kH}, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r.left << "," << c.r.top << " " << c.r.right << "," << c.r.bottom
                                    << (c.ellipse ? " ellipse" : "") << " radius " << c.radius);
    if (c.ellipse) {
      SelectEllipse(c.r);
    } else {
      SelectRect(c.r);
    }
    cv::Mat selected = cv::Mat::zeros(kH, kW, CV_8UC1);
    doc_->CopyFileMask(0, 0, kW, kH, &selected, 0, 0);
    const cv::Rect rect(c.r.left, c.r.top, c.r.right - c.r.left, c.r.bottom - c.r.top);
    cv::Mat blurred;
    softhaze::BlurPremultipliedReference(before(rect), blurred, c.radius);
    const cv::Mat mask = selected(rect).clone();
    LayEdit(c.r, blurred, mask);
    const cv::Mat expected = Pixels();
    UndoOne();

    FakeEffectDialog dialog;
    ASSERT_TRUE(Use({c.radius}, true, &dialog));
    const cv::Mat after = Pixels();
    EXPECT_EQ(MaxDiff(after, expected), 0);
    cv::Mat outside;
    cv::absdiff(after, before, outside);
    outside.setTo(cv::Scalar::all(0), selected);
    EXPECT_EQ(cv::countNonZero(outside.reshape(1)), 0);
    UndoOne();  // the blur
    EXPECT_EQ(MaxDiff(Pixels(), before), 0);
    UndoOne();  // the selection
  }
}

// A layer moved off the canvas edge and back keeps the transparent strip it
// uncovered beyond the edge; its blur is still that of a layer never moved:
// an opaque picture stays opaque up to the canvas edge.
TEST_F(SoftHazeTest, ALayerMovedAndMovedBackBlursAsOneNeverMoved) {
  PaintHalves(32, kRed, kBlue);
  FakeEffectDialog dialog;
  ASSERT_TRUE(Use({12}, true, &dialog));
  const cv::Mat never_moved = Pixels();
  UndoOne();
  const cv::Mat before = Pixels();
  // As the layer-moving tool: a drag to the right, then one back.
  for (int dx : {10, -10}) {
    auto* move = static_cast<NudgeplaneHandle*>(doc_->CreateImgFileHandle(IFH_NUDGEPLANE));
    ASSERT_TRUE(doc_->DoImgFileHandle(move));
    move->SetMove(dx, 0);
    move->EndMove();
    move->PushWholeUpdate();
    Cycle();
  }
  RECT r;
  layer_->GetLayerRect(&r);
  ASSERT_EQ(r.left, -10);  // the strip beyond the left edge
  ASSERT_EQ(MaxDiff(Pixels(), before), 0);
  ASSERT_TRUE(Use({12}, true, &dialog));
  EXPECT_EQ(MaxDiff(Pixels(), never_moved), 0);
}

TEST_F(SoftHazeTest, CancelLeavesPixelsAndHistory) {
  PaintHalves(32, kRed, kBlue);
  const cv::Mat before = Pixels();
  const auto undo_before = doc_->GetUndoHandleSize();
  FakeEffectDialog dialog;
  ASSERT_TRUE(Use({5, 20}, false, &dialog));
  EXPECT_EQ(MaxDiff(Pixels(), before), 0);
  EXPECT_EQ(doc_->GetUndoHandleSize(), undo_before);
}

TEST_F(SoftHazeTest, TransparentNeighboursLendNoDarkFringe) {
  const TskPixel32 clear{0x00000000u};
  PaintHalves(32, kRed, clear);
  FakeEffectDialog dialog;
  ASSERT_TRUE(Use({4}, true, &dialog));
  const cv::Mat after = Pixels();
  // Just right of the edge the alpha rises from 0, and the colour is pure red.
  const TskPixel32 p = At(after, 33, 20);
  EXPECT_GT(p.a, 0);
  EXPECT_LT(p.a, 255);
  EXPECT_GE(p.r, 254);
  EXPECT_EQ(p.g, 0);
  EXPECT_EQ(p.b, 0);
}

TEST_F(SoftHazeTest, RefusedStartsRecordNothing) {
  PaintHalves(32, kRed, kBlue);
  const cv::Mat before = Pixels();
  const auto undo_before = doc_->GetUndoHandleSize();
  FakeEffectDialog dialog;
  // A selection that does not overlap the layer leaves an empty working rectangle.
  {
    // A layer smaller than the canvas, as a loaded file may hold, with a
    // selection beside it.
    auto corner_layer = CreateCXImgLayer(doc_);
    const RECT corner{0, 0, 16, 16};
    corner_layer->Init(&corner);
    ASSERT_TRUE(doc_->AddLayer(std::static_pointer_cast<IImgLayer>(corner_layer)));
    doc_->SetSelectLayer(std::static_pointer_cast<IImgLayer>(corner_layer));
    SelectRect(RECT{30, 10, 60, 30});
    ASSERT_NE(doc_->GetMaskState(), 1);
    const auto with_selection = doc_->GetUndoHandleSize();
    alerts_.clear();
    EXPECT_FALSE(Use({5}, true, &dialog));
    EXPECT_EQ(doc_->GetUndoHandleSize(), with_selection);
    EXPECT_TRUE(alerts_.empty());
    doc_->Undo(static_cast<int>(with_selection - undo_before));
    doc_->RemoveLayer(std::static_pointer_cast<IImgLayer>(corner_layer));
    doc_->SetSelectLayer(layer_);
  }

  // A hidden layer takes no edit.
  layer_->SetVisible(false);
  alerts_.clear();
  EXPECT_FALSE(Use({5}, true, &dialog));
  EXPECT_EQ(alerts_, (std::vector<std::string>{"レイヤーが表示されていません"}));
  EXPECT_EQ(doc_->GetUndoHandleSize(), undo_before);
  EXPECT_EQ(MaxDiff(Pixels(), before), 0);

  // No selected layer.
  doc_->SetSelectLayer(std::weak_ptr<IImgLayer>());
  alerts_.clear();
  EXPECT_FALSE(Use({5}, true, &dialog));
  EXPECT_EQ(alerts_, (std::vector<std::string>{"選択レイヤーがありません"}));
}

// The blurred pixels take the place of the originals: at the inside of a
// transparent edge the alpha falls below 255 (laid over the original, it
// would stay 255), every changed pixel is the reference blur of the working
// rectangle, a layer that keeps its alpha keeps every alpha byte, and undo
// and redo give back each state byte for byte.
TEST_F(SoftHazeTest, BlurredPixelsReplaceTheOriginals) {
  const TskPixel32 clear{0x00000000u};
  struct Case {
    const char* name;
    bool select;
    bool keep_alpha;
  };
  const Case cases[] = {{"whole layer", false, false}, {"rectangle", true, false}, {"alpha kept", false, true}};
  const RECT sel{20, 8, 50, 34};
  const int radius = 6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaintHalves(32, kRed, clear);
    auto* plain = static_cast<ImgLayer*>(layer_.get());
    plain->SetLockPixelAlpha(c.keep_alpha);
    if (c.select) SelectRect(sel);
    const RECT r = c.select ? sel : RECT{0, 0, kW, kH};
    const cv::Rect rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    const cv::Mat before = Pixels();
    cv::Mat reference;
    softhaze::BlurPremultipliedReference(before(rect), reference, radius);

    FakeEffectDialog dialog;
    ASSERT_TRUE(Use({radius}, true, &dialog));
    const cv::Mat after = Pixels();
    cv::Mat expected = before.clone();
    if (c.keep_alpha) {
      // The colour is blurred, the alpha stays (where the blur left no
      // alpha the colour stays too: both are 0 here).
      cv::Mat mixed = reference.clone();
      std::vector<cv::Mat> planes;
      cv::split(mixed, planes);
      std::vector<cv::Mat> old;
      cv::split(before(rect), old);
      planes[3] = old[3];
      cv::merge(planes, mixed);
      mixed.copyTo(expected(rect));
    } else {
      reference.copyTo(expected(rect));
    }
    EXPECT_EQ(MaxDiff(after, expected), 0);
    // The red column at the edge is no longer opaque.
    if (!c.keep_alpha) {
      EXPECT_LT(At(after, 31, 20).a, 255);
    }
    UndoOne();
    EXPECT_EQ(MaxDiff(Pixels(), before), 0);
    doc_->Redo(1);
    Cycle();
    EXPECT_EQ(MaxDiff(Pixels(), after), 0);
    UndoOne();
    if (c.select) UndoOne();
    plain->SetLockPixelAlpha(false);
    UndoOne();  // the paint
  }
}
