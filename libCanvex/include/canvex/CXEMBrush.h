#pragma once
// The computed round brush: a disc whose edge fades out over a width set by the
// hardness, optionally modulated by a grey texture tiled over image
// coordinates. The dab arithmetic here (GetBrushFalloffAlpha, CombineDabValue)
// is the one every round-brush stamp in the system uses.
//
// A dab of radius r, opacity byte A (alpha * 255, truncated, clamped to 0..255)
// and hardness h fades from A at the inner radius r - F to 0 at the outer
// radius r + 1.5, F = min((1 - h) * r + 1.5, r), along a smoothstep of the
// distance (taken in single precision) from the pixel centre to the dab centre.
//
// Threading and ownership as CXBrush: GUI thread only.

#include <cmath>
#include <cstdint>
#include <memory>

#include "canvex/CXBrush.h"
#include "platform/WinTypes.h"

class CXEMBrush : public CXBrush {
 public:
  CXEMBrush();
  ~CXEMBrush() override;

  int GetHardness() const;
  void SetHardness(int percent);
  double GetHardnessFraction() const { return m_Hardness; }

  void WriteBrushToXml(FILE* fp, int indent) const override;
  // Sets the nominal and working radius to width * 0.5 - 1 (no notification).
  void CreateBrush(const uint8_t* data, int width, int height, int depth) override;
  cv::Mat* CreateBrushSampleImg(int width, int height) override;
  void DrawBrushPreview(cv::Mat& img) override;

  // Draws one dab into an 8-bit single-channel image when the sample lies at
  // least one step from the previous dab; `out` receives the touched rectangle
  // (all zero when nothing was drawn).
  void DrawBrushDab(cv::Mat& img, const _CX_INPUT_DATA* data, RECT* out);

  // The coverage byte of pixel (x, y) for a dab centred at (cx, cy).
  static int GetBrushFalloffAlpha(int x, int y, double cx, double cy, double inner,
                                  double outer, int alpha);

  // The byte that combining coverage c into destination d gives: dabs build up
  // towards 255 and never lower a value.
  static uint8_t CombineDabValue(uint8_t d, int c) {
    if (d == 0) return static_cast<uint8_t>(c);
    return static_cast<uint8_t>(255 - (((255 - d) * (255 - c)) >> 8));
  }

  // The opacity byte of a dab alpha: alpha * 255 truncated, kept in 0..255.
  static int AlphaToByte(double alpha);

 private:
  double m_Hardness = 1.0;
};

std::shared_ptr<CXEMBrush> CreateCXEMBrush();

inline int CXEMBrush::GetBrushFalloffAlpha(int x, int y, double cx, double cy, double inner,
                                           double outer, int alpha) {
  double dx = x - cx + 0.5;
  double dy = y - cy + 0.5;
  double d2 = dx * dx + dy * dy;
  if (inner * inner > d2) return alpha;
  if (d2 >= outer * outer) return 0;
  double d = static_cast<double>(std::sqrt(static_cast<float>(d2)));
  double t = 1.0 - (d - inner) / (outer - inner);
  return static_cast<int>((3.0 - 2.0 * t) * t * t * alpha);
}
