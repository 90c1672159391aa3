// Elliptical selection through the loaded plug-in and the facade: drag,
// handle resize and move, Enter adds the inscribed ellipse as one history
// entry. Expected masks come from an exact integer rasterisation: a pixel is
// selected when its centre lies inside the ellipse inscribed in the
// rectangle.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "ToolFixture.h"
#include "canvex/EditMaskHandle.h"
#include "canvex/IImgLayer.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/ImgFileHandle.h"
#include "platform/PopupMenu.h"
#include "platform/RecordingDrawSurface.h"

namespace {

constexpr int kW = 64, kH = 48;

// 255 where the centre of pixel (x, y) lies inside the ellipse inscribed in
// r: with A = 2x + 1 - (2 left + w) and B = 2y + 1 - (2 top + h), inside
// when A^2 h^2 + B^2 w^2 <= w^2 h^2. Added to `base`.
cv::Mat WithEllipse(const cv::Mat& base, RECT r) {
  cv::Mat m = base.clone();
  const int64_t w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return m;
  for (int y = 0; y < m.rows; ++y)
    for (int x = 0; x < m.cols; ++x) {
      const int64_t a = 2 * x + 1 - (2 * r.left + w), b = 2 * y + 1 - (2 * r.top + h);
      if (a * a * h * h + b * b * w * w <= w * w * h * h) m.at<uint8_t>(y, x) = 255;
    }
  return m;
}

struct View {
  int zoom;
  double rot;
  bool flip_h, flip_v;
};

class OvalpickTest : public ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    if (HasFatalFailure()) return;
    tool_ = SelectTool("Ovalpick");
    ASSERT_NE(tool_, nullptr);
    const TskPixel32 white = tskPixel32(255, 255, 255, 255);
    file_ = c_.CreateNewFile(kW, kH, &white);
    ASSERT_NE(file_, nullptr);
    const RECT client{0, 0, 320, 240};  // a view, so zoom and rotation take effect
    file_->OnWindowReSize(&client);
    empty_ = cv::Mat::zeros(kH, kW, CV_8UC1);
  }
  void TearDown() override {
    file_.reset();
    ToolFixture::TearDown();
  }

  void SetView(const View& v) { SetViewOf(*file_, v); }
  static void SetViewOf(ImgFile& f, const View& v) {
    f.SetViewSize(v.zoom);
    f.SetSpindial(v.rot);
    f.SetSidewend(v.flip_h);
    f.SetTopwend(v.flip_v);
  }
  void Drag(const std::vector<cv::Point2d>& pts) { FacadeStroke(*file_, pts); }
  void Enter() {
    c_.OnKeyboardDown(13, 0);
    c_.OnKeyboardUp(13, 0);
  }
  static bool Same(const cv::Mat& a, const cv::Mat& b) { return cv::countNonZero(a != b) == 0; }

  ICXTool* tool_ = nullptr;
  std::shared_ptr<ImgFile> file_;
  cv::Mat empty_;
};

TEST_F(OvalpickTest, LoadsFromTheDefaultToolList) {
  EXPECT_STREQ(tool_->GetDisplayName(), "楕円画像選択");
  EXPECT_FALSE(tool_->isRevise());
  EXPECT_EQ(tool_->GetInputDataFlag(), CX_INPUT_DATA_IMAGE_POS);
  const cv::Mat a = tool_->GetButtonImg();
  EXPECT_EQ(a.size(), cv::Size(126, 26));
  EXPECT_EQ(a.type(), CV_8UC3);
  SelectTool("Glidepan");
  EXPECT_EQ(file_->GetMaskDrawType(), MASK_DRAW_TYPE_OUTLINE);
  SelectTool("Ovalpick");
  EXPECT_EQ(file_->GetMaskDrawType(), MASK_DRAW_TYPE_TINT);
}

// While selected the tool shows the active document's selection tinted, also
// across document switches; deselected, it leaves every document outlined,
// so no other tool works over a tinted selection.
TEST_F(OvalpickTest, TintFollowsTheActiveDocumentWhileSelected) {
  EXPECT_EQ(file_->GetMaskDrawType(), MASK_DRAW_TYPE_TINT);
  const TskPixel32 white = tskPixel32(255, 255, 255, 255);
  std::shared_ptr<ImgFile> other = c_.CreateNewFile(16, 16, &white);  // becomes the active one
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(file_->GetMaskDrawType(), MASK_DRAW_TYPE_OUTLINE);
  EXPECT_EQ(other->GetMaskDrawType(), MASK_DRAW_TYPE_TINT);
  c_.SetActiveFile(file_);
  EXPECT_EQ(file_->GetMaskDrawType(), MASK_DRAW_TYPE_TINT);
  EXPECT_EQ(other->GetMaskDrawType(), MASK_DRAW_TYPE_OUTLINE);

  SelectTool("Inkstroke");
  EXPECT_EQ(file_->GetMaskDrawType(), MASK_DRAW_TYPE_OUTLINE);
  c_.SetActiveFile(other);
  EXPECT_EQ(other->GetMaskDrawType(), MASK_DRAW_TYPE_OUTLINE);
  EXPECT_EQ(file_->GetMaskDrawType(), MASK_DRAW_TYPE_OUTLINE);
  SelectTool("Ovalpick");
  EXPECT_EQ(other->GetMaskDrawType(), MASK_DRAW_TYPE_TINT);
}

TEST_F(OvalpickTest, DragAndEnterAddTheInscribedEllipseAsOneEntry) {
  const uint64_t entries = file_->GetUndoHandleSize();
  Drag({{10.5, 8.5}, {20.2, 15.1}, {40.5, 30.5}});
  EXPECT_EQ(file_->GetUndoHandleSize(), entries);  // nothing until Enter
  Enter();
  ASSERT_EQ(file_->GetUndoHandleSize(), entries + 1);
  EXPECT_STREQ(file_->GetUndoHandleAt(static_cast<int>(entries))->m_HandleName, "楕円画像選択");
  const cv::Mat first = WithEllipse(empty_, RECT{10, 8, 40, 30});
  EXPECT_TRUE(Same(MaskBytes(*file_), first));
  Enter();  // the rectangle went with the commit
  EXPECT_EQ(file_->GetUndoHandleSize(), entries + 1);

  // Dragged from bottom right to top left, partly off the canvas: added to
  // what is selected, clipped to the canvas.
  Drag({{70.5, 52.5}, {50.5, 40.5}});
  Enter();
  const cv::Mat both = WithEllipse(first, RECT{50, 40, 70, 52});
  EXPECT_TRUE(Same(MaskBytes(*file_), both));
  file_->Undo(1);
  RunCycle(*file_);
  EXPECT_TRUE(Same(MaskBytes(*file_), first));
  file_->Undo(1);
  RunCycle(*file_);
  EXPECT_TRUE(Same(MaskBytes(*file_), empty_));
  file_->Redo(2);
  RunCycle(*file_);
  EXPECT_TRUE(Same(MaskBytes(*file_), both));
}

TEST_F(OvalpickTest, EllipsesWithoutACanvasPixelRecordNothing) {
  const uint64_t entries = file_->GetUndoHandleSize();
  Drag({{20.5, 20.5}});  // a click: width and height 0
  Enter();
  Drag({{20.5, 20.5}, {40.5, 20.9}});  // height 0
  Enter();
  Drag({{70.5, 10.5}, {90.5, 30.5}});  // beside the canvas
  Enter();
  // Overlapping the canvas only with a corner of its rectangle, outside the ellipse.
  Drag({{-40.5, -30.5}, {2.5, 2.5}});
  Enter();
  EXPECT_EQ(file_->GetUndoHandleSize(), entries);
  EXPECT_TRUE(Same(MaskBytes(*file_), empty_));
  // A one-pixel rectangle still selects its pixel.
  Drag({{5.5, 6.5}, {6.5, 7.5}});
  Enter();
  EXPECT_EQ(file_->GetUndoHandleSize(), entries + 1);
  EXPECT_EQ(cv::countNonZero(MaskBytes(*file_)), 1);
}

// At the lowest zoom a drag well past the window spans millions of image
// pixels; only the canvas part of it is worked on, so Enter returns at once.
TEST_F(OvalpickTest, RectangleFarBeyondTheCanvasSelectsTheWholeCanvas) {
  SetView(View{1, 0, false, false});
  Drag({{-1e9, -1e9}, {1e9, 1e9}});
  Enter();
  EXPECT_EQ(cv::countNonZero(MaskBytes(*file_)), kW * kH);
  file_->Undo(1);
  RunCycle(*file_);
  EXPECT_TRUE(Same(MaskBytes(*file_), empty_));
}

// The ellipse goes to the document it was drawn on, whichever is active at
// Enter; once that document is gone, Enter records nothing anywhere.
TEST_F(OvalpickTest, EnterCommitsToTheDocumentTheEllipseWasDrawnOn) {
  const TskPixel32 white = tskPixel32(255, 255, 255, 255);
  std::shared_ptr<ImgFile> other = c_.CreateNewFile(kW, kH, &white);
  ASSERT_NE(other, nullptr);
  for (std::shared_ptr<ImgFile> active : {other, std::shared_ptr<ImgFile>()}) {
    c_.SetActiveFile(file_);
    file_->Undo(static_cast<int>(file_->GetUndoHandleSize()) - 1);  // back to the empty selection
    RunCycle(*file_);
    Drag({{10.5, 10.5}, {30.5, 20.5}});
    c_.SetActiveFile(active);
    const uint64_t entries = file_->GetUndoHandleSize(), other_entries = other->GetUndoHandleSize();
    Enter();
    EXPECT_EQ(file_->GetUndoHandleSize(), entries + 1);
    EXPECT_EQ(other->GetUndoHandleSize(), other_entries);
    EXPECT_TRUE(Same(MaskBytes(*file_), WithEllipse(empty_, RECT{10, 10, 30, 20})));
    EXPECT_TRUE(Same(MaskBytes(*other), empty_));
  }
  // The drawn document closes before Enter.
  std::shared_ptr<ImgFile> drawn = c_.CreateNewFile(kW, kH, &white);
  Drag({{10.5, 10.5}, {30.5, 20.5}});
  c_.DeleteImgFile(drawn);
  drawn.reset();
  c_.SetActiveFile(other);
  const uint64_t other_entries = other->GetUndoHandleSize();
  Enter();
  EXPECT_EQ(other->GetUndoHandleSize(), other_entries);
}

// The handle boxes are 4 window pixels around each handle at any zoom,
// rotation and mirroring: a press 3 window pixels off the bottom-right
// corner grabs it, 6 pixels off starts a new rectangle there.
TEST_F(OvalpickTest, HandlesAreHitWithinFourWindowPixelsInEveryView) {
  const View views[] = {{100, 0, false, false}, {200, 0, false, false}, {50, 0, false, false},
                        {200, 90, false, false}, {200, 90, true, false}, {400, 0, false, true},
                        {50, 270, true, true}};
  for (const View& v : views) {
    for (int off : {3, 6}) {
      SCOPED_TRACE(::testing::Message() << v.zoom << "% " << v.rot << "deg " << v.flip_h << v.flip_v << " off "
                                        << off);
      file_->Undo(1);  // drop the last case's ellipse (the first undo finds the new-document mark only)
      RunCycle(*file_);
      SetView(v);
      Drag({{10.5, 8.5}, {30.5, 20.5}});
      // Off the corner, outwards in the document, `off` window pixels along each window axis.
      const double d = off * 100.0 / v.zoom;
      const cv::Point2d press(30.5 + d, 20.5 + d);
      Drag({press, press + cv::Point2d(4, 2)});
      Enter();
      const RECT want = off == 3 ? RECT{10, 8, 34, 22}
                                 : RECT{static_cast<int32_t>(press.x), static_cast<int32_t>(press.y),
                                        static_cast<int32_t>(press.x + 4), static_cast<int32_t>(press.y + 2)};
      EXPECT_TRUE(Same(MaskBytes(*file_), WithEllipse(empty_, want)));
    }
  }
}

TEST_F(OvalpickTest, EdgeHandlesResizeOneSideAndTheInsideMovesByWholePixels) {
  SetView({200, 90, false, true});
  Drag({{10.5, 8.5}, {30.5, 20.5}});
  // The middle of the right edge: only the right side follows.
  Drag({{30.5, 14.5}, {33.0, 30.0}, {36.5, 40.5}});
  // The middle of the bottom edge.
  Drag({{23.5, 20.5}, {23.5, 26.5}});
  // Inside: the whole rectangle moves by whole pixels, in half-pixel steps too.
  Drag({{15.5, 12.5}, {15.0, 12.0}, {14.5, 11.5}, {14.0, 11.0}, {13.5, 10.5}});
  Enter();
  EXPECT_TRUE(Same(MaskBytes(*file_), WithEllipse(empty_, RECT{8, 6, 34, 24})));

  // Handles closer than their boxes: the first corner in the hit order,
  // (0, 0), wins, so the drag moves the top-left corner.
  SetView({100, 0, false, false});
  Drag({{40.5, 30.5}, {42.5, 32.5}});
  Drag({{41.5, 31.5}, {36.5, 26.5}});
  Enter();
  EXPECT_TRUE(Same(MaskBytes(*file_),
                   WithEllipse(WithEllipse(empty_, RECT{8, 6, 34, 24}), RECT{35, 25, 42, 32})));
}

TEST_F(OvalpickTest, OverlayIsDrawnInWindowPixels) {
  SetView({200, 0, false, false});
  RecordingDrawSurface s;
  c_.OnDraw(&s);
  EXPECT_TRUE(s.calls().empty());  // no rectangle yet
  Drag({{10, 8}, {30, 20}});
  c_.OnDraw(&s);
  cv::Point2d org(0, 0), org_w;
  file_->ConvertPosImgToWnd(&org, &org_w);
  auto at = [&](double x, double y) {
    return POINT{static_cast<int32_t>(std::lround(org_w.x + 2 * x)), static_cast<int32_t>(std::lround(org_w.y + 2 * y))};
  };
  ASSERT_EQ(s.calls().size(), 11u) << s.Describe();  // outline, nine handles, ellipse
  const CXPen red{0x0000FF, 2, PenStyle::kSolid, false};
  for (const auto& call : s.calls()) EXPECT_EQ(call.pen, red);
  const auto& outline = s.calls()[0];
  EXPECT_EQ(outline.op, RecordingDrawSurface::Op::kPolyline);
  ASSERT_EQ(outline.points.size(), 9u);
  const POINT corners[9] = {at(10, 8), at(10, 14), at(10, 20), at(20, 20), at(30, 20),
                            at(30, 14), at(30, 8), at(20, 8), at(10, 8)};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(outline.points[i].x, corners[i].x) << i;
    EXPECT_EQ(outline.points[i].y, corners[i].y) << i;
  }
  const auto& box = s.calls()[1];  // handle (0, 0)
  EXPECT_EQ(box.op, RecordingDrawSurface::Op::kRectangle);
  EXPECT_EQ(box.points[0].x, corners[0].x - 4);
  EXPECT_EQ(box.points[1].y, corners[0].y + 4);
  const auto& oval = s.calls()[10];
  EXPECT_EQ(oval.op, RecordingDrawSurface::Op::kEllipse);
  EXPECT_EQ(oval.points[0].x, corners[0].x);
  EXPECT_EQ(oval.points[1].y, corners[4].y);
  // Another tool draws nothing of it; the rectangle comes back with the tool.
  SelectTool("Inkstroke");
  s.Clear();
  c_.OnDraw(&s);
  EXPECT_TRUE(s.calls().empty());
  SelectTool("Ovalpick");
  c_.OnDraw(&s);
  EXPECT_EQ(s.calls().size(), 11u) << s.Describe();
}

uint32_t g_tick = 0;
uint32_t TestTick() { return g_tick; }

// Holding space pans the view with the panning tool and gives the elliptical
// selection back on release: the rectangle being shaped is still there, and
// Enter adds its ellipse.
TEST_F(OvalpickTest, RectangleOutlivesHoldingSpaceToPan) {
  c_.SetTickSource(&TestTick);
  const uint64_t entries = file_->GetUndoHandleSize();
  Drag({{10, 8}, {30, 20}});
  g_tick = 1000;
  c_.OnKeyboardDown(' ', 0);
  ASSERT_EQ(c_.GetSelectTool(), c_.GetCXToolFromName("Glidepan"));
  Drag({{40, 30}, {30, 25}});  // pans
  g_tick = 3000;  // held past the shift time: the tool comes back
  c_.OnKeyboardUp(' ', 0);
  ASSERT_EQ(c_.GetSelectTool(), tool_);
  RecordingDrawSurface s;
  c_.OnDraw(&s);
  EXPECT_EQ(s.calls().size(), 11u) << s.Describe();
  Enter();
  EXPECT_TRUE(Same(MaskBytes(*file_), WithEllipse(empty_, RECT{10, 8, 30, 20})));
  EXPECT_EQ(file_->GetUndoHandleSize(), entries + 1);
  c_.SetTickSource(nullptr);

  // Back on another document the rectangle, which would not show there, is gone.
  Drag({{2, 2}, {12, 12}});
  SelectTool("Inkstroke");
  const TskPixel32 white = tskPixel32(255, 255, 255, 255);
  std::shared_ptr<ImgFile> other = c_.CreateNewFile(16, 16, &white);
  ASSERT_NE(other, nullptr);
  SelectTool("Ovalpick");
  Enter();
  EXPECT_EQ(file_->GetUndoHandleSize(), entries + 1);
  c_.SetActiveFile(file_);
  Enter();
  EXPECT_EQ(file_->GetUndoHandleSize(), entries + 1);
}

// Over a view turned by other than a quarter the drawn ellipse is the one
// Enter adds, turned with the canvas: every drawn point lies on it. A
// quarter turn (mirrored too) keeps the window's own ellipse.
TEST_F(OvalpickTest, OverlayEllipseTurnsWithTheView) {
  const RECT r{10, 8, 30, 20};
  const double cx = 20, cy = 14, ax = 10, ay = 6;
  for (const View& v : {View{400, 30, false, false}, View{400, 315, true, false}, View{400, 90, false, true}}) {
    SetView(v);
    Drag({{10.5, 8.5}, {30.5, 20.5}});
    RecordingDrawSurface s;
    c_.OnDraw(&s);
    ASSERT_EQ(s.calls().size(), 11u) << s.Describe();
    const auto& oval = s.calls()[10];
    if (v.rot == 90) {
      EXPECT_EQ(oval.op, RecordingDrawSurface::Op::kEllipse) << v.rot;
      continue;
    }
    ASSERT_EQ(oval.op, RecordingDrawSurface::Op::kPolyline) << v.rot;
    ASSERT_GT(oval.points.size(), 16u);
    for (const POINT& p : oval.points) {
      cv::Point2d w(p.x, p.y), img;
      file_->ConvertPosWndToImg(&w, &img);
      const double e = (img.x - cx) * (img.x - cx) / (ax * ax) + (img.y - cy) * (img.y - cy) / (ay * ay);
      EXPECT_NEAR(e, 1.0, 0.1) << v.rot << ": " << p.x << ", " << p.y;
    }
    Enter();  // the ellipse drawn is the one added
    EXPECT_TRUE(Same(MaskBytes(*file_), WithEllipse(empty_, r)));
    file_->Undo(1);
    RunCycle(*file_);
  }
}

// Every open view draws the selected tool's overlay: the rectangle shows on
// the view of the document it was drawn on only, and a press on another
// document starts a rectangle there instead of grabbing the other's handles.
TEST_F(OvalpickTest, RectangleBelongsToTheViewOfItsOwnDocument) {
  const TskPixel32 white = tskPixel32(255, 255, 255, 255);
  std::shared_ptr<ImgFile> other = c_.CreateNewFile(kW, kH, &white);
  ASSERT_NE(other, nullptr);
  const RECT client{0, 0, 320, 240};
  other->OnWindowReSize(&client);
  c_.SetActiveFile(file_);
  Drag({{10.5, 8.5}, {30.5, 20.5}});

  RecordingDrawSurface own, beside, unnamed;
  own.SetShownDocument(file_.get());
  beside.SetShownDocument(other.get());
  for (RecordingDrawSurface* s : {&own, &beside, &unnamed}) c_.OnDraw(s);
  EXPECT_EQ(own.calls().size(), 11u) << own.Describe();
  EXPECT_EQ(unnamed.calls().size(), 11u) << unnamed.Describe();
  EXPECT_TRUE(beside.calls().empty()) << beside.Describe();

  // On the other document, a press where the first rectangle's far corner
  // lies (same view, same window point) starts a new rectangle.
  c_.SetActiveFile(other);
  FacadeStroke(*other, {{30.5, 20.5}, {40.5, 30.5}});
  Enter();
  EXPECT_TRUE(Same(MaskBytes(*other), WithEllipse(empty_, RECT{30, 20, 40, 30})));
  EXPECT_TRUE(Same(MaskBytes(*file_), empty_));
}

}  // namespace

namespace {

// With the build's command plug-ins installed: the selection menu of the
// tool lists the real commands and runs the chosen one on the selection.
class OvalpickMenuTest : public OvalpickTest {
 protected:
  OvalpickMenuTest() { with_commands_ = true; }
};

TEST_F(OvalpickMenuTest, MenuRunsTheCopyCommandOnTheNewSelection) {
  Drag({{10.5, 8.5}, {40.5, 30.5}});
  Enter();
  std::vector<std::string> items;
  platform::PopupMenuHook old = platform::SetPopupMenuHook([&](const CXMenu& m, uint32_t, int, int, HWND) {
    uint32_t pick = 0;
    for (const CXMenuItem& it : m.items) {
      items.push_back(it.separator ? "-" : it.text);
      if (it.text == "選択領域をコピーしたレイヤ") pick = it.id;
    }
    return pick;
  });
  const int layers = file_->GetLayerSize();
  POINT p{20, 20};
  c_.OnMouseRButtonDown(0, &p);
  c_.OnMouseRButtonUp(0, &p);
  platform::SetPopupMenuHook(old);
  EXPECT_EQ(items, (std::vector<std::string>{"選択領域をコピーしたレイヤ", "-", "塗りつぶし"}));
  while (c_.GetRunningCommand()) c_.OnIdle();
  RunCycle(*file_);
  ASSERT_EQ(file_->GetLayerSize(), layers + 1);
  // The copy holds pixels exactly where the ellipse is.
  std::shared_ptr<IImgLayer> copy = file_->GetLayerAtIndex(1);
  const cv::Mat want = WithEllipse(empty_, RECT{10, 8, 40, 30});
  int wrong = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      TskPixel32 px{};
      copy->GetPixel(x, y, &px);
      if ((px.a != 0) != (want.at<uint8_t>(y, x) != 0)) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace

namespace {

// The overlay is drawn on a view's drawing thread while the GUI thread
// drags, resizes, commits and switches documents (run under
// ThreadSanitizer by `make tsan`).
TEST_F(OvalpickTest, OverlayDrawsWhileTheGuiThreadEditsTheRectangle) {
  const TskPixel32 white = tskPixel32(255, 255, 255, 255);
  std::shared_ptr<ImgFile> other = c_.CreateNewFile(kW, kH, &white);
  ASSERT_NE(other, nullptr);
  std::atomic<bool> stop{false};
  std::atomic<int> frames{0};
  std::thread drawer([&] {
    RecordingDrawSurface s;
    while (!stop.load()) {
      c_.OnDraw(&s);
      s.Clear();
      frames.fetch_add(1);
    }
  });
  for (int i = 0; i < 200; ++i) {
    c_.SetActiveFile(i % 2 ? other : file_);
    Drag({{10.5, 8.5}, {20.5 + i % 7, 15.5}, {30.5, 20.5 + i % 5}});
    Drag({{30.5, 20.5}, {33.5, 22.5}});
    if (i % 3 == 0) Enter();
  }
  while (frames.load() < 10) std::this_thread::yield();
  stop = true;
  drawer.join();
  EXPECT_GT(file_->GetUndoHandleSize(), 1u);
}

// On a canvas of several blocks holding a soft selection, ellipses reaching
// past each side of the canvas, drawn at turned and mirrored views, add 255
// exactly inside themselves (saturating what was selected there) and leave
// every other value alone; undo gives the soft selection back to the byte.
TEST_F(OvalpickTest, EllipsesAcrossBlocksAndCanvasEdgesAddToASoftSelection) {
  constexpr int w = 300, h = 200;
  const TskPixel32 white = tskPixel32(255, 255, 255, 255);
  std::shared_ptr<ImgFile> big = c_.CreateNewFile(w, h, &white);
  ASSERT_NE(big, nullptr);
  const RECT client{0, 0, 320, 240};
  big->OnWindowReSize(&client);
  cv::Mat soft(h, w, CV_8UC1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) soft.at<uint8_t>(y, x) = static_cast<uint8_t>((x * 13 + y * 7) % 256);
  auto* select = static_cast<EditMaskHandle*>(big->CreateImgFileHandle(IFH_EDIT_MASK));
  ASSERT_TRUE(big->DoImgFileHandle(select));
  const RECT whole{0, 0, w, h};
  EditNode* n = select->CreateEditNode(&whole);
  n->m_OverImg.ImgBlt(0, 0, w, h, &soft, 0, 0, IPLEXT_RASTER_CODE_COPY);
  select->PushEditNode(&whole);
  select->EndEdit();
  ASSERT_TRUE(Same(MaskBytes(*big), soft));

  struct Case {
    cv::Point2d from, to;
    View view;
  };
  const Case cases[] = {
      {{-37.5, -25.5}, {140.5, 90.5}, {100, 0, false, false}},    // off the top left, across a block edge
      {{340.5, 260.5}, {250.5, 150.5}, {200, 90, true, false}},   // off the bottom right, dragged backwards
      {{100.5, -60.5}, {230.5, 30.5}, {50, 45, false, true}},     // off the top
      {{-20.5, 120.5}, {60.5, 230.5}, {300, 180, true, true}},    // off the left and bottom
      {{-50.5, -50.5}, {350.5, 250.5}, {25, 315, false, false}},  // past every side
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.from << " " << k.to << " " << k.view.rot << "deg");
    SetViewOf(*big, k.view);
    FacadeStroke(*big, {k.from, k.to});
    c_.OnKeyboardDown(13, 0);
    c_.OnKeyboardUp(13, 0);
    const RECT r{static_cast<int32_t>(std::min(k.from.x, k.to.x)), static_cast<int32_t>(std::min(k.from.y, k.to.y)),
                 static_cast<int32_t>(std::max(k.from.x, k.to.x)), static_cast<int32_t>(std::max(k.from.y, k.to.y))};
    const cv::Mat inside = WithEllipse(cv::Mat::zeros(h, w, CV_8UC1), r);
    cv::Mat want = soft.clone();
    want.setTo(255, inside);
    EXPECT_TRUE(Same(MaskBytes(*big), want));
    big->Undo(1);
    RunCycle(*big);
    EXPECT_TRUE(Same(MaskBytes(*big), soft));
    big->Redo(1);
    RunCycle(*big);
    EXPECT_TRUE(Same(MaskBytes(*big), want));
    big->Undo(1);
    RunCycle(*big);
  }
}

}  // namespace
