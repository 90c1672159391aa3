#include "canvex/CXEMBrush.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "brush/BrushPercent.h"
#include "brush/BrushText.h"
#include "brush/GreyToImage.h"
#include "canvex/DabFalloff.h"

std::shared_ptr<CXEMBrush> CreateCXEMBrush() { return std::make_shared<CXEMBrush>(); }

CXEMBrush::CXEMBrush() { m_BrushType = 1; }

CXEMBrush::~CXEMBrush() = default;

int CXEMBrush::GetHardness() const { return cxbrush::FractionToPercent(m_Hardness); }

void CXEMBrush::SetHardness(int percent) {
  double f = cxbrush::PercentToFraction(percent);
  if (f == m_Hardness) return;
  m_Hardness = f;
  m_Listeners.Notify([](CXBrushEventListener* l) { l->OnChangeBrushHardness(); });
}

void CXEMBrush::CreateBrush(const uint8_t*, int width, int, int) {
  int r = static_cast<int>(width * 0.5 - 1);
  m_OrgRadius = r;
  m_Radius = r;
}

int CXEMBrush::AlphaToByte(double alpha) {
  double a = alpha * 255.0;
  if (!(a > 0.0)) return 0;  // also NaN
  if (a >= 255.0) return 255;
  return static_cast<int>(a);
}

void CXEMBrush::DrawBrushDab(cv::Mat& img, const _CX_INPUT_DATA* data, RECT* out) {
  RECT none = {0, 0, 0, 0};
  _BRUSH_CTRL c;
  GetBrushCtrl(&c, data);
  if (!(c.radius > 0.0)) {
    if (out) *out = none;
    return;
  }
  if (IsNearerThanStep(c)) {
    if (out) *out = none;
    return;
  }
  m_PrevDrawX = c.x;
  m_PrevDrawY = c.y;

  const double r = c.radius;
  const double fade = std::min((1.0 - m_Hardness) * r + 1.5, r);
  const double inner = r - fade;
  const double outer = r + 1.5;
  const int a = AlphaToByte(c.alpha);

  // The dab's rectangle, kept inside the image. Coordinates far outside the
  // image are clamped in double first so the conversion to int is defined.
  auto trunc_clamped = [](double v, int lo, int hi) {
    if (!(v > lo)) return lo;  // also NaN
    if (v >= hi) return hi;
    return static_cast<int>(v);
  };
  const int w = img.cols, h = img.rows;
  RECT rc;
  rc.left = trunc_clamped(c.x - r - 2, 0, w);
  rc.top = trunc_clamped(c.y - r - 2, 0, h);
  rc.right = trunc_clamped(c.x + r + 2, 0, w);
  rc.bottom = trunc_clamped(c.y + r + 2, 0, h);
  if (rc.right <= rc.left || rc.bottom <= rc.top || img.type() != CV_8UC1) {
    if (out) *out = none;
    return;
  }
  if (out) *out = rc;

  const cv::Mat& tex = m_Texture;
  const int tmask = tex.empty() ? 0 : tex.cols - 1;
  const cxbrush::DabFalloff falloff(cxbrush::DabShape{c.x, c.y, inner, outer, a});
  std::vector<int> cov(static_cast<size_t>(rc.right - rc.left));
  for (int y = rc.top; y < rc.bottom; ++y) {
    // Only the run of columns the dab can reach is computed and visited.
    int x0, x1;
    falloff.Run(y, rc.left, rc.right, cov.data(), &x0, &x1);
    uint8_t* row = img.ptr<uint8_t>(y);
    const uint8_t* trow = tex.empty() ? nullptr : tex.ptr<uint8_t>(y & tmask);
    for (int x = x0; x < x1; ++x) {
      int v = cov[static_cast<size_t>(x - rc.left)];
      // Pixels outside the outer radius stay untouched, with or without a
      // texture: a texture only thins the dab, it never widens it.
      if (v == 0) continue;
      if (trow) v = (v * trow[x & tmask]) / 256 + 1;
      row[x] = CombineDabValue(row[x], v);
    }
  }
}

cv::Mat* CXEMBrush::CreateBrushSampleImg(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  _CX_INPUT_DATA d = {width * 0.5, height * 0.5, 1.0, 1.0, 1.0, 1.0};
  cv::Mat grey(height, width, CV_8UC1, cv::Scalar(0));
  // The working radius decides, as it is the one the dab is drawn at: a
  // brush the brush-size popup made small beside a large nominal radius was
  // shown at the cell's whole size.
  if (width / 2 > m_Radius - 1 && height / 2 > m_Radius - 1) {
    ClearPrevDrawPt();
    DrawBrushDab(grey, &d, nullptr);
  } else {
    int keep = m_Radius;
    SetRadiusQuietly(static_cast<int>(std::min(width, height) * 0.5 - 1));
    ClearPrevDrawPt();
    DrawBrushDab(grey, &d, nullptr);
    SetRadiusQuietly(keep);
  }
  auto* result = new cv::Mat();
  cxbrush::InvertGreyInto(grey, *result, 3);
  return result;
}

void CXEMBrush::DrawBrushPreview(cv::Mat& img) {
  if (img.empty()) return;
  const int w = img.cols, h = img.rows;
  cv::Mat grey(h, w, CV_8UC1, cv::Scalar(0));
  int keep = m_Radius;
  SetRadiusQuietly(static_cast<int>(std::min(static_cast<double>(keep), h * 0.25 - 1)));
  std::mt19937 rng(5489u);
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  for (int i = 10; i < w - 10; ++i) {
    double t = static_cast<double>(i) / (w - 20) * kTwoPi;
    _CX_INPUT_DATA d;
    d.x = i;
    d.y = std::sin(t) * 10 + h * 0.5;
    d.p = std::sin(t * 0.5);
    d.azimuth = t;
    d.altitude = t - std::numbers::pi;
    d.random = rng() / 4294967296.0;
    DrawBrushDab(grey, &d, nullptr);
  }
  SetRadiusQuietly(keep);
  cxbrush::InvertGreyInto(grey, img, img.channels());
}

void CXEMBrush::WriteBrushToXml(FILE* fp, int indent) const {
  cxbrush::WriteIndent(fp, indent);
  std::fprintf(fp, "<brush type=\"em\" name=\"%s\" radius=\"%d\">\r\n",
               cxbrush::XmlEscape(m_Name).c_str(), m_OrgRadius);
  CXBrush::WriteBrushToXml(fp, indent);
  cxbrush::WriteIndent(fp, indent + 1);
  std::fprintf(fp, "<hardness val=\"%d\"/>\r\n", GetHardness());
  cxbrush::WriteIndent(fp, indent);
  std::fputs("</brush>\r\n", fp);
}
