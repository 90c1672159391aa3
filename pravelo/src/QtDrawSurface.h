#pragma once
// The engine's drawing surface over a QPainter: the overlays of tools and
// commands (OnDraw) are drawn through it onto a view's frame image.
//
// Used by one thread at a time (the view's drawing thread); the painter is
// borrowed and must outlive the surface.

#include <QPainter>

#include "platform/DrawSurface.h"

class QtDrawSurface : public IDrawSurface {
 public:
  // `document`: the ImgFile the view shows (see ShownDocument).
  QtDrawSurface(QPainter* painter, const void* document);

  CXPen SelectPen(const CXPen& pen) override;
  CXPen GetPen() const override { return m_Pen; }
  void Line(POINT from, POINT to) override;
  void Polyline(const POINT* points, int count) override;
  void Rectangle(const RECT& rect) override;
  void Ellipse(const RECT& rect) override;
  void DrawImage(int x, int y, int w, int h, const cv::Mat& image, int sx, int sy) override;
  const void* ShownDocument() const override { return m_Document; }

 private:
  void ApplyPen();

  QPainter* m_Painter;  // borrowed
  const void* m_Document;
  CXPen m_Pen;
};
