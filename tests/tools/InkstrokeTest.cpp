// Strokes of the brush tool through the facade: window points -> smoothing ->
// tool -> edit node -> update cycle -> layer pixels, one history entry, undo
// and redo byte for byte.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ShortMemory.h"
#include "ToolFixture.h"
#include "canvex/CXEMBrush.h"
#include "canvex/CXImgBrush.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgLayer.h"
#include "canvex/IToolEditWndHandle.h"
#include "canvex/ImgFileHandle.h"
#include "platform/Alert.h"

namespace {

class InkstrokeTest : public ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    if (HasFatalFailure()) return;
    old_hook_ = platform::SetAlertHook([this](const std::string& t) { alerts_.push_back(t); });
    tool_ = SelectTool("Inkstroke");
    ASSERT_NE(tool_, nullptr);
    ASSERT_GE(c_.GetSelectBrushGroupIndex(), 0);
    brush_ = CreateCXEMBrush();
    brush_->SetOrgRadius(4);
    brush_->SetRadius(4);
    brush_->SetHardness(100);
    brush_->SetInterval(25);
    brush_->SetMinAlpha(0);
    brush_->SetMinRadius(0);
    c_.AddBrush(brush_);
    c_.SetSelectBrush(c_.GetBrushSize() - 1);
    ASSERT_EQ(c_.GetSelectBrush(), brush_);
    c_.SetSelectFGColor(tskPixel32(0, 0, 255, 255));
    const TskPixel32 clear = tskPixel32(255, 255, 255, 0);
    file_ = c_.CreateNewFile(64, 48, &clear);
    ASSERT_NE(file_, nullptr);
  }
  void TearDown() override {
    platform::SetAlertHook(old_hook_);
    file_.reset();
    ToolFixture::TearDown();
  }

  void Stroke(const std::vector<cv::Point2d>& pts, double pressure = 1.0) { FacadeStroke(*file_, pts, pressure); }

  void RunCycle() { ToolFixture::RunCycle(*file_); }

  cv::Mat LayerPixels() const {
    std::shared_ptr<IImgLayer> layer = file_->GetLayerAtIndex(0);
    const cv::Size size = file_->GetImgSize();
    cv::Mat m(size, CV_8UC4);
    for (int y = 0; y < size.height; ++y)
      for (int x = 0; x < size.width; ++x) {
        TskPixel32 p{};
        layer->GetPixel(x, y, &p);
        m.at<cv::Vec4b>(y, x) = cv::Vec4b(p.b, p.g, p.r, p.a);
      }
    return m;
  }
  static bool Same(const cv::Mat& a, const cv::Mat& b) { return cv::countNonZero(a.reshape(1) != b.reshape(1)) == 0; }

  ICXTool* tool_ = nullptr;
  std::shared_ptr<CXEMBrush> brush_;
  std::shared_ptr<ImgFile> file_;
  std::vector<std::string> alerts_;
  platform::AlertHook old_hook_;
};

TEST_F(InkstrokeTest, StrokePaintsOneEntryAndUndoRedoAreByteIdentical) {
  const TskPixel32 paper = tskPixel32(250, 240, 230, 255);
  file_ = c_.CreateNewFile(64, 48, &paper);
  ASSERT_NE(file_, nullptr);
  const cv::Mat before = LayerPixels();
  const uint64_t entries = file_->GetUndoHandleSize();
  Stroke({{10, 20}, {20, 20}, {30, 20}, {40, 20}});
  const cv::Mat after = LayerPixels();
  ASSERT_EQ(file_->GetUndoHandleSize(), entries + 1);
  EXPECT_EQ(std::string(file_->GetUndoHandleAt(static_cast<int>(entries))->m_HandleName).rfind("ブラシ", 0), 0u);
  // Along the stroke: the colour at full alpha; far away: untouched.
  for (int x : {12, 20, 25, 38}) EXPECT_EQ(after.at<cv::Vec4b>(20, x), cv::Vec4b(0, 0, 255, 255)) << x;
  EXPECT_EQ(after.at<cv::Vec4b>(5, 5), before.at<cv::Vec4b>(5, 5));
  EXPECT_EQ(after.at<cv::Vec4b>(35, 25), before.at<cv::Vec4b>(35, 25));
  EXPECT_EQ(after.at<cv::Vec4b>(20, 55), before.at<cv::Vec4b>(20, 55));

  file_->Undo(1);
  RunCycle();
  EXPECT_TRUE(Same(LayerPixels(), before));
  file_->Redo(1);
  RunCycle();
  EXPECT_TRUE(Same(LayerPixels(), after));
}

// On a layer that is not opaque: colour bytes under alpha 0 (the new file's
// white, and a pattern) and partly transparent pixels. The soft dabs overlap;
// what they do not cover keeps every byte, and undo and redo give back every
// byte of the layer.
TEST_F(InkstrokeTest, StrokeOnATransparentLayerUndoRedoAreByteIdentical) {
  brush_->SetHardness(40);
  auto layer = std::static_pointer_cast<ImgLayer>(file_->GetLayerAtIndex(0));
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      if ((x + y) % 3 == 2) continue;  // the new file's (255, 255, 255, 0)
      const uint8_t a = (x + y) % 3 == 0 ? 0 : static_cast<uint8_t>(40 + (x * y) % 200);
      const TskPixel32 p = tskPixel32(static_cast<uint8_t>(x * 9), static_cast<uint8_t>(y * 5), 77, a);
      layer->SetPixel(x, y, &p);
    }
  const cv::Mat before = LayerPixels();
  Stroke({{8, 8}, {16, 13}, {24, 18}, {32, 24}, {40, 30}, {48, 36}});
  const cv::Mat after = LayerPixels();
  ASSERT_FALSE(Same(after, before));
  // Away from the path (more than a radius from the segment): untouched.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const double along = std::clamp(((x - 8) * 40.0 + (y - 8) * 28.0) / (40.0 * 40 + 28.0 * 28), 0.0, 1.0);
      if (std::hypot(x + 0.5 - (8 + 40 * along), y + 0.5 - (8 + 28 * along)) < 6.5) continue;
      ASSERT_EQ(after.at<cv::Vec4b>(y, x), before.at<cv::Vec4b>(y, x)) << x << "," << y;
    }
  for (int round = 0; round < 2; ++round) {
    file_->Undo(1);
    RunCycle();
    EXPECT_TRUE(Same(LayerPixels(), before)) << round;
    file_->Redo(1);
    RunCycle();
    EXPECT_TRUE(Same(LayerPixels(), after)) << round;
  }
}

// A translucent foreground colour (a palette may hold one) paints an even
// stroke of exactly that colour where the stroke covers fully: the dabs
// after the first no longer flip the pixels between opaque and the colour's
// alpha.
TEST_F(InkstrokeTest, ATranslucentColourPaintsAnEvenStrokeOfThatColour) {
  const TskPixel32 glaze = tskPixel32(40, 160, 220, 100);
  c_.SetSelectFGColor(glaze);
  for (const int spacing : {10, 25, 40}) {
    const TskPixel32 clear = tskPixel32(255, 255, 255, 0);
    file_ = c_.CreateNewFile(64, 48, &clear);
    ASSERT_NE(file_, nullptr);
    brush_->SetInterval(spacing);
    Stroke({{8, 20}, {56, 20}});
    const cv::Mat px = LayerPixels();
    // The core of the stroke, every dab of it at full coverage.
    for (int y = 19; y <= 21; ++y)
      for (int x = 14; x <= 50; ++x)
        ASSERT_EQ(px.at<cv::Vec4b>(y, x), cv::Vec4b(glaze.b, glaze.g, glaze.r, glaze.a))
            << "spacing " << spacing << "% at " << x << "," << y;
  }
}

TEST_F(InkstrokeTest, PressureAndOpacityScaleTheDab) {
  tool_->OnSelect();  // picks up nothing stored
  static_cast<void>(tool_);
  int* alpha = nullptr;
  struct Pane : IToolEditWndHandle {
    int** slot;
    explicit Pane(int** s) : slot(s) {}
    void AddTrackbar(const char*, int, int, int, int* change) override { *slot = change; }
  } pane(&alpha);
  tool_->OnSetToolEditWnd(&pane);
  ASSERT_NE(alpha, nullptr);
  *alpha = 50;
  Stroke({{20, 20}});
  cv::Mat px = LayerPixels();
  EXPECT_EQ(px.at<cv::Vec4b>(20, 20)[3], 127);  // trunc(0.5 * 255)
  *alpha = 100;
  // Half pressure: half the radius (2 instead of 4), so (26, 30) stays clear
  // while (24, 30) and (25, 30) are covered; the opacity follows too.
  Stroke({{25.5, 30.5}}, 0.5);
  px = LayerPixels();
  EXPECT_EQ(px.at<cv::Vec4b>(30, 25)[3], 127);
  EXPECT_EQ(px.at<cv::Vec4b>(30, 29)[3], 0);
}

// Presses that cannot paint: a hidden layer and a missing brush alert and
// record nothing; a picture brush records its entry and paints nothing.
TEST_F(InkstrokeTest, RefusedStrokesChangeNoPixel) {
  struct Case {
    const char* name;
    bool hidden;
    std::shared_ptr<CXBrush> brush;
    const char* alert;  // null: none
    int entries;
  };
  const Case cases[] = {
      {"hidden layer", true, brush_, "レイヤーが表示されていません", 0},
      {"picture brush", false, CreateCXImgBrush(), nullptr, 1},
      {"no brush", false, nullptr, "選択ブラシがありません", 0},
  };
  const cv::Mat before = LayerPixels();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    file_->GetLayerAtIndex(0)->SetVisible(!k.hidden);
    c_.SetSelectBrush(k.brush);
    alerts_.clear();
    const uint64_t entries = file_->GetUndoHandleSize();
    Stroke({{10, 10}, {30, 10}});
    RunCycle();
    EXPECT_EQ(alerts_, k.alert ? std::vector<std::string>{k.alert} : std::vector<std::string>{});
    EXPECT_EQ(file_->GetUndoHandleSize(), entries + k.entries);
    EXPECT_TRUE(Same(LayerPixels(), before));
  }
}

// An undo pressed during a stroke, or a step recorded by a key during it,
// ends the stroke where it stands: the rest of the drag paints nothing and
// the entry holds what was painted until then.
TEST_F(InkstrokeTest, UndoOrAStepDuringAStrokeEndsItWhereItStands) {
  struct Case {
    const char* name;
    bool undo;  // otherwise a step is recorded
  };
  for (const Case& k : {Case{"undo", true}, Case{"step", false}}) {
    SCOPED_TRACE(k.name);
    const cv::Mat before = LayerPixels();
    const uint64_t entries = file_->GetUndoHandleSize();
    auto at = [&](double x, double y) {
      const cv::Point2d img(x, y);
      cv::Point2d w;
      file_->ConvertPosImgToWnd(&img, &w);
      return _CX_INPUT_DATA{w.x, w.y, 1.0, 0, 0, 0};
    };
    _CX_INPUT_DATA d = at(8, 8);
    c_.OnMouseLButtonDown(1, &d);
    d = at(20, 8);
    c_.OnMouseMove(1, &d);
    RunCycle();
    const cv::Mat painted = LayerPixels();
    ASSERT_FALSE(Same(painted, before));
    if (k.undo) {
      file_->Undo(1);
    } else {
      ImgFileHandle* step = file_->CreateImgFileHandle(0);
      file_->DoImgFileHandle(step);
    }
    d = at(20, 30);
    c_.OnMouseMove(1, &d);
    c_.OnMouseLButtonUp(0, &d);
    RunCycle();
    EXPECT_EQ(file_->GetUndoHandleSize(), entries + (k.undo ? 0 : 2));
    EXPECT_TRUE(Same(LayerPixels(), k.undo ? before : painted));
    if (k.undo) {
      file_->Redo(1);
    } else {
      file_->Undo(1);  // the step, then the stroke as it stood
    }
    RunCycle();
    EXPECT_TRUE(Same(LayerPixels(), painted));
    file_->Undo(1);
    RunCycle();
    EXPECT_TRUE(Same(LayerPixels(), before));
    file_->Redo(1);
    RunCycle();
  }
}

TEST_F(InkstrokeTest, OptionsAreStoredAndRestored) {
  auto* ink = tool_;
  int* alpha = nullptr;
  int* blend = nullptr;
  struct Pane : IToolEditWndHandle {
    int** a;
    int** b;
    Pane(int** x, int** y) : a(x), b(y) {}
    void AddTrackbar(const char*, int, int, int, int* change) override { *a = change; }
    void AddLayerDrawModeComboBox(const char*, int, int* change) override { *b = change; }
  } pane(&alpha, &blend);
  ink->OnSetToolEditWnd(&pane);
  ASSERT_TRUE(alpha && blend);
  *alpha = 33;
  *blend = 2;
  ink->OnNeutral();
  *alpha = 100;
  *blend = 0;
  ink->OnSelect();
  EXPECT_EQ(*alpha, 33);
  EXPECT_EQ(*blend, 2);
  ASSERT_TRUE(c_.WriteToParamRegister(ink, "brush_alpha", "500"));
  ASSERT_TRUE(c_.WriteToParamRegister(ink, "blend_index", "99"));
  ink->OnSelect();
  EXPECT_EQ(*alpha, 33);
  EXPECT_EQ(*blend, 2);
}

// The opacity option limits what the whole stroke lays over the layer,
// however densely its dabs overlap; the brush's own opacity control still
// weighs each dab, so its dabs build up under the limit.
TEST_F(InkstrokeTest, OpacityOptionLimitsTheWholeStroke) {
  int* option = nullptr;
  struct Pane : IToolEditWndHandle {
    int** slot;
    explicit Pane(int** s) : slot(s) {}
    void AddTrackbar(const char*, int, int, int, int* change) override { *slot = change; }
  } pane(&option);
  tool_->OnSetToolEditWnd(&pane);
  ASSERT_NE(option, nullptr);
  struct Case {
    int option, spacing, hardness;
    double pressure;  // also the dab opacity (the brush's opacity control is pressure)
    int min_max_alpha, max_max_alpha;
  };
  const Case cases[] = {
      {50, 10, 100, 1.0, 127, 128},  // dabs at 10 % spacing: at most half
      {50, 10, 0, 1.0, 127, 128},    // soft dabs overlapping everywhere
      {25, 25, 100, 1.0, 63, 64},
      {0, 10, 100, 1.0, 0, 0},
      {100, 10, 100, 1.0, 255, 255},
      // The brush's opacity control at half pressure: dabs of 127 build up
      // well beyond one dab's 127 (to 250 and more), under the full option.
      {100, 10, 100, 0.5, 250, 255},
      // Both: the built-up stroke is then halved.
      {50, 10, 100, 0.5, 125, 127},
  };
  for (const Case& k : cases) {
    const TskPixel32 clear = tskPixel32(255, 255, 255, 0);
    file_ = c_.CreateNewFile(64, 48, &clear);
    ASSERT_NE(file_, nullptr);
    brush_->SetRadius(6);
    brush_->SetMinRadius(100);  // the pressure weighs the opacity only
    brush_->SetInterval(k.spacing);
    brush_->SetHardness(k.hardness);
    *option = k.option;
    Stroke({{10, 20}, {20, 21}, {30, 22}, {40, 24}, {50, 25}}, k.pressure);
    const cv::Mat px = LayerPixels();
    std::vector<cv::Mat> planes;
    cv::split(px, planes);
    double max_alpha = 0;
    cv::minMaxLoc(planes[3], nullptr, &max_alpha);
    EXPECT_GE(max_alpha, k.min_max_alpha) << k.option << "% at " << k.spacing << "%, pressure " << k.pressure;
    EXPECT_LE(max_alpha, k.max_max_alpha) << k.option << "% at " << k.spacing << "%, pressure " << k.pressure;
    // On the path the stroke lays the colour.
    const cv::Vec4b on_path = px.at<cv::Vec4b>(22, 30);
    if (k.option > 0) {
      EXPECT_EQ(on_path, cv::Vec4b(0, 0, 255, on_path[3])) << k.option;
      EXPECT_GT(on_path[3], 0) << k.option;
    }
  }
  // Undo takes the limited stroke back.
  file_->Undo(1);
  RunCycle();
  std::vector<cv::Mat> planes;
  cv::split(LayerPixels(), planes);
  EXPECT_EQ(cv::countNonZero(planes[3]), 0);
}

// A fast straight stroke (one long move) gets a dab at every step along it,
// round or picture brush alike: the points the smoothing hands over lie one
// step apart, and none may be taken as lying nearer than that.
TEST_F(InkstrokeTest, FastStrokeHasADabAtEveryStep) {
  c_.SelectInputRevise("補正無し");
  auto picture = CreateCXImgBrush();
  const std::vector<uint8_t> square(4 * 4, 255);
  picture->CreateBrush(square.data(), 4, 4, 2);
  c_.AddBrush(picture);
  struct Line {
    cv::Point2d from, to;
  };
  // Dots 2 pixels in radius, 12 apart: each one shows on its own.
  const Line lines[] = {{{10.3, 20.7}, {388.9, 20.7}},
                        {{12.25, 10.5}, {380.75, 71.125}},
                        {{390.1, 75.3}, {15.7, 11.9}},
                        {{200.5, 5.5}, {201.25, 77.75}}};
  const std::shared_ptr<CXBrush> brushes[] = {brush_, picture};
  for (const std::shared_ptr<CXBrush>& brush : brushes) {
    brush->SetRadius(2);
    brush->SetInterval(600);
    c_.SetSelectBrush(brush);
    ASSERT_EQ(c_.GetSelectBrush(), brush);
    for (const Line& line : lines) {
      const TskPixel32 clear = tskPixel32(255, 255, 255, 0);
      file_ = c_.CreateNewFile(400, 80, &clear);
      ASSERT_NE(file_, nullptr);
      Stroke({line.from, line.to});
      const cv::Mat px = LayerPixels();
      const cv::Point2d way = line.to - line.from;
      const double length = std::hypot(way.x, way.y);
      int missing = 0, dabs = 0;
      for (double along = 0; along < length; along += 12, ++dabs) {
        const cv::Point2d at = line.from + way * (along / length);
        // The dab's centre lies on a pixel corner: one of the four pixels
        // around it is covered.
        int covered = 0;
        for (int dy : {-1, 0})
          for (int dx : {-1, 0}) covered += px.at<cv::Vec4b>(int(std::lround(at.y)) + dy, int(std::lround(at.x)) + dx)[3] > 0;
        if (covered == 0) ++missing;
      }
      EXPECT_EQ(missing, 0) << "of " << dabs << " dabs, brush type " << brush->GetBrushType() << ", from "
                            << line.from << " to " << line.to;
    }
  }
}

// An imported Photoshop brush paints: a single dab is the brush's picture,
// each value the dab's alpha over the empty layer; a stroke of it is one
// history entry that follows the path.
TEST_F(InkstrokeTest, ImportedPictureBrushPaintsItsPicture) {
  const int before = c_.GetBrushSize();
  c_.LoadBrush((std::string(CX_TESTDATA_DIR) + "/abr/sample-and-pattern/src.abr").c_str());
  ASSERT_EQ(c_.GetBrushSize(), before + 1);
  auto pic = std::dynamic_pointer_cast<CXImgBrush>(c_.GetBrushAtIndex(before));
  ASSERT_NE(pic, nullptr);
  c_.SetSelectBrush(pic);
  const TskPixel32 clear = tskPixel32(255, 255, 255, 0);
  file_ = c_.CreateNewFile(200, 160, &clear);
  ASSERT_NE(file_, nullptr);
  Stroke({{100, 80}});
  const cv::Mat px = LayerPixels();
  // The reference: the picture as the brush stamps it at full pressure.
  cv::Mat stamp(160, 200, CV_8UC1, cv::Scalar(0));
  const _CX_INPUT_DATA at{100, 80, 1.0, 0, 0, 0};
  RECT rc;
  pic->ClearPrevDrawPt();
  pic->BltBrushData(stamp, &at, &rc);
  ASSERT_GT(cv::countNonZero(stamp), 1000);
  int differing = 0;
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 200; ++x) {
      const cv::Vec4b p = px.at<cv::Vec4b>(y, x);
      const uint8_t want = stamp.at<uint8_t>(y, x);
      if (p[3] != want || (want != 0 && p != cv::Vec4b(0, 0, 255, want))) ++differing;
    }
  EXPECT_EQ(differing, 0);

  // A stroke across: painted along the path, nothing far from it.
  file_ = c_.CreateNewFile(400, 160, &clear);
  ASSERT_NE(file_, nullptr);
  const uint64_t entries = file_->GetUndoHandleSize();
  Stroke({{80, 80}, {160, 80}, {240, 80}, {320, 80}});
  EXPECT_EQ(file_->GetUndoHandleSize(), entries + 1);
  const cv::Mat stroke = LayerPixels();
  for (int x : {80, 140, 200, 260, 320}) EXPECT_GT(stroke.at<cv::Vec4b>(80, x)[3], 0) << x;
  EXPECT_EQ(stroke.at<cv::Vec4b>(80, 10)[3], 0);
  EXPECT_EQ(stroke.at<cv::Vec4b>(80, 390)[3], 0);
}


// A click paints, also with a brush whose step is longer than the way from
// the brush's cleared position (-1000, -1000) to the click (radius 200 at
// 800 % spacing: 1600 pixels), round or picture alike; a second click on the
// same spot (a new stroke) paints again.
TEST_F(InkstrokeTest, EveryStrokeStartsWithADabWhateverTheSpacing) {
  auto picture = CreateCXImgBrush();
  const std::vector<uint8_t> square(20 * 20, 255);
  picture->CreateBrush(square.data(), 20, 20, 8);
  c_.AddBrush(picture);
  const std::shared_ptr<CXBrush> brushes[] = {brush_, picture};
  for (const std::shared_ptr<CXBrush>& brush : brushes) {
    brush->SetRadius(200);
    brush->SetInterval(800);
    c_.SetSelectBrush(brush);
    ASSERT_EQ(c_.GetSelectBrush(), brush);
    const TskPixel32 clear = tskPixel32(255, 255, 255, 0);
    file_ = c_.CreateNewFile(64, 48, &clear);
    ASSERT_NE(file_, nullptr);
    const uint64_t entries = file_->GetUndoHandleSize();
    Stroke({{10, 10}});
    ASSERT_EQ(file_->GetUndoHandleSize(), entries + 1) << brush->GetBrushType();
    EXPECT_EQ(LayerPixels().at<cv::Vec4b>(10, 10), cv::Vec4b(0, 0, 255, 255)) << brush->GetBrushType();
    file_->Undo(1);
    RunCycle();
    ASSERT_EQ(LayerPixels().at<cv::Vec4b>(10, 10)[3], 0);
    Stroke({{10, 10}});
    EXPECT_EQ(LayerPixels().at<cv::Vec4b>(10, 10), cv::Vec4b(0, 0, 255, 255)) << brush->GetBrushType();
  }
}

// A dab that runs short of memory part way (the picture brush's scaled
// picture does not fit) leaves no lock of the layer held: the drawing
// thread's next cycle goes through instead of waiting for good, and the
// stroke's entry takes back what it had painted.
TEST_F(InkstrokeTest, DabThatRunsShortOfMemoryLeavesNoLockHeld) {
  const int before = c_.GetBrushSize();
  c_.LoadBrush((std::string(CX_TESTDATA_DIR) + "/abr/sample-and-pattern/src.abr").c_str());
  ASSERT_EQ(c_.GetBrushSize(), before + 1);
  c_.SetSelectBrush(c_.GetBrushAtIndex(before));
  const TskPixel32 clear = tskPixel32(255, 255, 255, 0);
  file_ = c_.CreateNewFile(200, 160, &clear);
  ASSERT_NE(file_, nullptr);
  const cv::Mat blank = LayerPixels();
  const uint64_t entries = file_->GetUndoHandleSize();
  {
    const ShortMemory short_memory(64);
    EXPECT_THROW(Stroke({{100, 80}, {120, 80}}), cv::Exception);
  }
  // The drawing thread's cycle, on a thread of its own.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> cycled = done->get_future();
  std::thread([file = file_, done] {
    ToolFixture::RunCycle(*file);
    done->set_value();
  }).detach();  // on failure it waits for good; the test does not wait with it
  ASSERT_EQ(cycled.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  ASSERT_EQ(file_->GetUndoHandleSize(), entries + 1);
  file_->Undo(1);
  RunCycle();
  EXPECT_TRUE(Same(LayerPixels(), blank));
}

}  // namespace
