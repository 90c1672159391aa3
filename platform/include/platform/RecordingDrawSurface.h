#pragma once
// A drawing surface that records every call, for tests of tool overlays.
// Not thread-safe; owns copies of everything it records.

#include <string>
#include <vector>

#include "platform/DrawSurface.h"

class RecordingDrawSurface : public IDrawSurface {
 public:
  enum class Op { kLine, kPolyline, kRectangle, kEllipse, kImage };
  struct Call {
    Op op;
    CXPen pen;                  // the pen current at the call
    std::vector<POINT> points;  // line: 2; polyline: all; rectangle, ellipse: 2 corners
    // Image: the destination (x, y, w, h), the source origin and the
    // source's size and channel count.
    int x = 0, y = 0, w = 0, h = 0, sx = 0, sy = 0;
    int image_cols = 0, image_rows = 0, image_channels = 0;
  };

  CXPen SelectPen(const CXPen& pen) override;
  CXPen GetPen() const override { return pen_; }
  void Line(POINT from, POINT to) override;
  void Polyline(const POINT* points, int count) override;
  void Rectangle(const RECT& rect) override;
  void Ellipse(const RECT& rect) override;
  void DrawImage(int x, int y, int w, int h, const cv::Mat& image, int sx, int sy) override;
  const void* ShownDocument() const override { return shown_; }
  void SetShownDocument(const void* document) { shown_ = document; }

  const std::vector<Call>& calls() const { return calls_; }
  void Clear() { calls_.clear(); }
  // A readable listing of the calls, one a line (for test failure output).
  std::string Describe() const;

 private:
  CXPen pen_;
  std::vector<Call> calls_;
  const void* shown_ = nullptr;
};
