#include "document/DisplayImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <emmintrin.h>
#include <vector>

#include "document/ViewMath.h"
#include "tesselkit/TskPixel32.h"

namespace document_detail {
namespace {

constexpr int kTint = 0;
constexpr int kOutline = 1;

// Sum of B, G, R over the n x n block at (ix, iy), rows and columns clamped
// to the image, each sum shifted right by `shift`; alpha 255.
inline uint32_t Average(const cv::Mat* img, int ix, int iy, int n, int shift) {
  unsigned b = 0, g = 0, r = 0;
  if (ix + n <= img->cols && iy + n <= img->rows) {
    const uint8_t* row = img->ptr<uint8_t>(iy) + ix * 4;
    for (int j = 0; j < n; ++j, row += img->step[0]) {
      for (int i = 0; i < n; ++i) {
        b += row[i * 4];
        g += row[i * 4 + 1];
        r += row[i * 4 + 2];
      }
    }
  } else {
    for (int j = 0; j < n; ++j) {
      const uint8_t* row = img->ptr<uint8_t>(std::min(iy + j, img->rows - 1));
      for (int i = 0; i < n; ++i) {
        const uint8_t* p = row + std::min(ix + i, img->cols - 1) * 4;
        b += p[0];
        g += p[1];
        r += p[2];
      }
    }
  }
  return (b >> shift) | ((g >> shift) << 8) | ((r >> shift) << 16) | 0xFF000000u;
}

const __m128i kOpaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));

// Average with n = 2 or 4 for a block wholly inside the image, four channels
// summed at once in 16-bit lanes (at most 16 x 255); the same bytes as Average.
inline uint32_t AverageInside(const uint8_t* row, size_t step, int n) {
  const __m128i zero = _mm_setzero_si128();
  __m128i sum = zero;
  if (n == 2) {
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + step));
    sum = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    sum = _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_si128(sum, 8)), 2);
  } else {
    for (int j = 0; j < 4; ++j, row += step) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
      sum = _mm_add_epi16(sum, _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpackhi_epi8(a, zero)));
    }
    sum = _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_si128(sum, 8)), 4);
  }
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_or_si128(_mm_packus_epi16(sum, zero), kOpaque)));
}

// Four window pixels of an upright half-size view: the 2 x 2 averages of
// eight neighbouring image pixels of rows `a` and `a + step`.
inline void AverageFourUpright(const uint8_t* a, size_t step, uint32_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16));
  const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + step));
  const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + step + 16));
  // Column sums of pixel pairs (0,1) (2,3) (4,5) (6,7), two pixels per register.
  const __m128i s01 = _mm_add_epi16(_mm_unpacklo_epi8(a0, zero), _mm_unpacklo_epi8(b0, zero));
  const __m128i s23 = _mm_add_epi16(_mm_unpackhi_epi8(a0, zero), _mm_unpackhi_epi8(b0, zero));
  const __m128i s45 = _mm_add_epi16(_mm_unpacklo_epi8(a1, zero), _mm_unpacklo_epi8(b1, zero));
  const __m128i s67 = _mm_add_epi16(_mm_unpackhi_epi8(a1, zero), _mm_unpackhi_epi8(b1, zero));
  const __m128i lo = _mm_srli_epi16(
      _mm_add_epi16(_mm_unpacklo_epi64(s01, s23), _mm_unpackhi_epi64(s01, s23)), 2);
  const __m128i hi = _mm_srli_epi16(
      _mm_add_epi16(_mm_unpacklo_epi64(s45, s67), _mm_unpackhi_epi64(s45, s67)), 2);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_packus_epi16(lo, hi), kOpaque));
}

// Four window pixels of a turned view at half (n = 2) or quarter (n = 4)
// size: the n x n averages of the blocks at the 16.16 points
// (px + k dx, py + k dy), k = 0..3, each wholly inside the image. The same
// bytes as AverageInside; two blocks share a register from their column
// sums on.
template <int n>
inline void AverageFourTurned(const uint8_t* base, size_t step, int64_t px, int64_t py, int64_t dx, int64_t dy,
                              uint32_t* out) {
  const __m128i zero = _mm_setzero_si128();
  auto at = [&](int k) { return base + size_t((py + k * dy) >> 16) * step + size_t((px + k * dx) >> 16) * 4; };
  // Column sums of one block in 16-bit lanes: lanes 0-3 and 4-7 hold two
  // columns' channels each (at most 16 x 255).
  auto columns = [&](const uint8_t* p) {
    if (n == 2) {
      const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
      const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + step));
      return _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    }
    __m128i sum = zero;
    for (int j = 0; j < n; ++j, p += step) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      sum = _mm_add_epi16(sum, _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpackhi_epi8(a, zero)));
    }
    return sum;
  };
  constexpr int shift = n == 2 ? 2 : 4;
  auto pair = [&](const uint8_t* a, const uint8_t* b) {
    const __m128i sa = columns(a), sb = columns(b);
    return _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(sa, sb), _mm_unpackhi_epi64(sa, sb)), shift);
  };
  const __m128i lo = pair(at(0), at(1)), hi = pair(at(2), at(3));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_packus_epi16(lo, hi), kOpaque));
}

inline int64_t Fixed(double v) { return static_cast<int64_t>(std::floor(v * 65536.0 + 0.5)); }

struct Corner {
  double wx, wy;
};

// The window x range of row y inside the canvas polygon; false when the row
// misses it. An edge counts for rows in [min y, max y) of its end points.
bool RowSpan(const Corner (&c)[4], double y, double* xa, double* xb) {
  int found = 0;
  double xs[2] = {0, 0};
  for (int k = 0; k < 4 && found < 2; ++k) {
    const Corner& a = c[k];
    const Corner& b = c[(k + 1) & 3];
    const double lo = std::min(a.wy, b.wy), hi = std::max(a.wy, b.wy);
    if (!(y >= lo && y < hi)) continue;
    xs[found++] = a.wx + (y - a.wy) * (b.wx - a.wx) / (b.wy - a.wy);
  }
  if (found < 2) return false;
  *xa = std::min(xs[0], xs[1]);
  *xb = std::max(xs[0], xs[1]);
  return true;
}

}  // namespace

void RenderDisplayArea(const DisplayJob& job, const RECT& area) {
  const cv::Mat* draw = job.draw;
  cv::Mat* disp = job.display;
  if (!draw || !disp || draw->empty() || disp->empty()) return;
  if (area.right <= area.left || area.bottom <= area.top) return;
  const int W = draw->cols, H = draw->rows;
  const int DW = disp->cols, DH = disp->rows;
  const cv::Matx33d& m = job.matrix;
  auto fwd = [&](double x, double y) {
    return Corner{m(0, 0) * x + m(0, 1) * y + m(0, 2), m(1, 0) * x + m(1, 1) * y + m(1, 2)};
  };
  const Corner canvas[4] = {fwd(0, 0), fwd(W, 0), fwd(W, H), fwd(0, H)};
  const Corner a[4] = {fwd(area.left, area.top), fwd(area.right, area.top), fwd(area.right, area.bottom),
                       fwd(area.left, area.bottom)};
  double minx = a[0].wx, maxx = a[0].wx, miny = a[0].wy, maxy = a[0].wy;
  for (const Corner& c : a) {
    minx = std::min(minx, c.wx);
    maxx = std::max(maxx, c.wx);
    miny = std::min(miny, c.wy);
    maxy = std::max(maxy, c.wy);
  }
  if (!(std::isfinite(minx) && std::isfinite(maxx) && std::isfinite(miny) && std::isfinite(maxy))) return;
  // Lower bounds round down, upper bounds up, both limited to the window.
  const cv::Mat* mask = job.draw_mask;
  const int overlay = mask && !mask->empty() ? job.overlay : -1;
  // An outline pixel depends on its neighbours one window pixel away: a
  // change of the selection redraws the ring around the area too.
  const double ring = overlay == kOutline ? 1.0 : 0.0;
  const int xmin = static_cast<int>(std::clamp(std::floor(minx) - ring, 0.0, double(DW)));
  const int xmax = static_cast<int>(std::clamp(std::ceil(maxx) + ring, 0.0, double(DW)));
  const int ymin = static_cast<int>(std::clamp(std::floor(miny) - ring, 0.0, double(DH)));
  const int ymax = static_cast<int>(std::clamp(std::ceil(maxy) + ring, 0.0, double(DH)));
  if (xmin >= xmax || ymin >= ymax) return;

  const cv::Matx23d inv = InverseAffine(m);
  // Image steps per window column and per window row, 16.16.
  const int64_t dx = Fixed(inv(0, 0)), dy = Fixed(inv(1, 0));
  const int64_t rx = Fixed(inv(0, 1)), ry = Fixed(inv(1, 1));
  const int avg = job.zoom == 50 ? 2 : job.zoom == 25 ? 4 : 0;

  auto selected = [&](int64_t qx, int64_t qy) {
    const int64_t x = qx >> 16, y = qy >> 16;
    return x >= 0 && y >= 0 && x < W && y < H && mask->ptr<uint8_t>(int(y))[x] != 0;
  };

  // Window pixels sample the image at their centres; a block average starts
  // half a block before the centre.
  const double half = avg / 2.0;
  struct Span {
    int xs, xe;
    int64_t px, py;
  };
  std::vector<Span> spans(static_cast<size_t>(ymax - ymin), Span{0, 0, 0, 0});
  for (int y = ymin; y < ymax; ++y) {
    const double cy = y + 0.5;
    double xa, xb;
    if (!RowSpan(canvas, cy, &xa, &xb)) continue;
    const int xs = std::max(xmin, static_cast<int>(std::ceil(xa - 0.5)));
    const int xe = std::min(xmax, static_cast<int>(std::ceil(xb - 0.5)));
    if (xs >= xe) continue;
    const double cx = xs + 0.5;
    spans[y - ymin] = Span{xs, xe, Fixed(inv(0, 0) * cx + inv(0, 1) * cy + inv(0, 2) - half),
                           Fixed(inv(1, 0) * cx + inv(1, 1) * cy + inv(1, 2) - half)};
  }

  auto inside = [&](int64_t qx, int64_t qy) {
    const int64_t x = qx >> 16, y = qy >> 16;
    return x >= 0 && y >= 0 && x < W && y < H;
  };
  auto run = [&](int y, int xs, int xe, int64_t px, int64_t py) {
    uint32_t* out = disp->ptr<uint32_t>(y);
    if (overlay < 0) {
      // The samples move linearly, so those inside the canvas form one run:
      // trim its ends and copy the middle without per-pixel tests.
      while (xs < xe && !inside(px, py)) {
        ++xs;
        px += dx;
        py += dy;
      }
      while (xe > xs && !inside(px + (xe - 1 - xs) * dx, py + (xe - 1 - xs) * dy)) --xe;
      const uint8_t* base = draw->data;
      const size_t step = draw->step[0];
      if (avg == 0) {
        for (int x = xs; x < xe; ++x, px += dx, py += dy) {
          out[x] = reinterpret_cast<const uint32_t*>(base + size_t(py >> 16) * step)[px >> 16];
        }
        return;
      }
      // An upright, unmirrored half-size view reads one row pair left to
      // right, four window pixels per step.
      if (avg == 2 && dx == (int64_t{2} << 16) && dy == 0 && (py >> 16) + 2 <= H) {
        const uint8_t* a = base + size_t(py >> 16) * step;
        for (; xe - xs >= 4 && (px >> 16) + 8 <= W; xs += 4, px += 4 * dx)
          AverageFourUpright(a + size_t(px >> 16) * 4, step, out + xs);
      }
      auto one = [&](int x, int64_t qx, int64_t qy) {
        const int ix = int(qx >> 16), iy = int(qy >> 16);
        out[x] = ix + avg <= W && iy + avg <= H ? AverageInside(base + size_t(iy) * step + size_t(ix) * 4, step, avg)
                                                : Average(draw, ix, iy, avg, avg);
      };
      if (dy != 0) {
        // A turned view: the blocks wholly inside the image form one
        // stretch of the run (the samples move linearly); the clamped edge
        // blocks lie before and after it.
        auto whole = [&](int64_t qx, int64_t qy) { return (qx >> 16) + avg <= W && (qy >> 16) + avg <= H; };
        for (; xs < xe && !whole(px, py); ++xs, px += dx, py += dy) one(xs, px, py);
        int we = xe;
        while (we > xs && !whole(px + (we - 1 - xs) * dx, py + (we - 1 - xs) * dy)) --we;
        for (int x = we; x < xe; ++x) one(x, px + (x - xs) * dx, py + (x - xs) * dy);
        xe = we;
        for (; xe - xs >= 4; xs += 4, px += 4 * dx, py += 4 * dy) {
          if (avg == 2) {
            AverageFourTurned<2>(base, step, px, py, dx, dy, out + xs);
          } else {
            AverageFourTurned<4>(base, step, px, py, dx, dy, out + xs);
          }
        }
      }
      for (int x = xs; x < xe; ++x, px += dx, py += dy) one(x, px, py);
      return;
    }
    for (int x = xs; x < xe; ++x, px += dx, py += dy) {
      const int64_t ix = px >> 16, iy = py >> 16;
      if (!(ix >= 0 && iy >= 0 && ix < W && iy < H)) continue;
      TskPixel32 pix;
      if (avg == 2) {
        pix.value = Average(draw, int(ix), int(iy), 2, 2);
      } else if (avg == 4) {
        pix.value = Average(draw, int(ix), int(iy), 4, 4);
      } else {
        pix.value = draw->ptr<uint32_t>(int(iy))[ix];
      }
      if (overlay >= 0) {
        const uint8_t mv = mask->ptr<uint8_t>(int(iy))[ix];
        if (mv != 0 && overlay == kTint) {
          const TskPixel32 top = tskPixel32(255, 0, 0, static_cast<uint8_t>((mv * 100) >> 8));
          AlphaBlendPixel(&pix, &top, 255, &pix);
        } else if (mv != 0 && overlay == kOutline) {
          const bool row_edge = !selected(px - dx, py - dy) || !selected(px + dx, py + dy);
          const bool col_edge = !row_edge && (!selected(px - rx, py - ry) || !selected(px + rx, py + ry));
          if (row_edge) pix.value = (iy & 4) ? 0xFFFFFFFFu : 0xFF000000u;
          if (col_edge) pix.value = (ix & 4) ? 0xFFFFFFFFu : 0xFF000000u;
        }
      }
      out[x] = pix.value;
    }
  };

  // Columns in narrow strips: under rotation a window row walks across many
  // image rows, and a strip keeps the image area it reads small.
  constexpr int kStrip = 64;
  for (int tx = xmin; tx < xmax; tx += kStrip) {
    const int tend = std::min(xmax, tx + kStrip);
    for (int y = ymin; y < ymax; ++y) {
      const Span& sp = spans[y - ymin];
      const int xs = std::max(sp.xs, tx), xe = std::min(sp.xe, tend);
      if (xs >= xe) continue;
      const int64_t k = xs - sp.xs;
      run(y, xs, xe, sp.px + k * dx, sp.py + k * dy);
    }
  }
}

}  // namespace document_detail
