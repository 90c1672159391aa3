#pragma once
// Tiled images for the walk tests: any block phase, blocks present or absent
// by a pattern, random pixels from a fixed seed, and a dense copy to compare.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <random>
#include <set>
#include <utility>

#include <opencv2/core.hpp>

#include "tesselkit/IplImageExt.h"

namespace tiled {

// A w x h image of `ch` channels whose pixel (0, 0) lies at in-block
// position (phase_x, phase_y).
inline IplImageExt Make(int w, int h, int ch, int phase_x, int phase_y) {
  IplImageExt img;
  const int ex = (128 - phase_x) & 127, ey = (128 - phase_y) & 127;
  img.Init(w - ex, h - ey, 8, ch);
  if (ex != 0 || ey != 0) {
    img.ExtendImage(ex, ey, IplImageExt::EXTEND_LEFT | IplImageExt::EXTEND_TOP);
  }
  return img;
}

// Fills the blocks that `keep(bx, by)` selects with random pixels (alphas
// often 0 or 255); `opaque` makes every alpha 255.
template <class Keep>
void Fill(IplImageExt& img, std::mt19937& rng, Keep keep, bool opaque = false) {
  const int ch = img.GetChannels();
  for (int y = 0; y < img.GetHeight(); ++y) {
    for (int x = 0; x < img.GetWidth();) {
      const int run = std::min(128 - ((x + img.x0) & 127), img.GetWidth() - x);
      if (keep((x + img.x0) >> 7, (y + img.y0) >> 7)) {
        cv::Mat* block = img.CreateBlockFromPos(x, y);
        uint8_t* p = block->data + ((y + img.y0) & 127) * block->step[0] + ((x + img.x0) & 127) * ch;
        for (int i = 0; i < run * ch; ++i) p[i] = static_cast<uint8_t>(rng());
        if (ch == 4) {
          for (int i = 0; i < run; ++i) {
            const uint32_t k = rng() % 4;
            if (opaque || k == 1) p[4 * i + 3] = 255;
            if (!opaque && k == 0) p[4 * i + 3] = 0;
          }
        }
      }
      x += run;
    }
  }
}

inline auto Checker(int seed) {
  return [seed](int bx, int by) { return ((bx * 7 + by * 3 + seed) % 5) != 0; };
}

inline uint32_t Pixel(const IplImageExt& img, int x, int y) {
  TskPixel32 p;
  p.value = 0;
  img.GetPixel(x, y, &p);
  return p.value;
}

inline bool Inside(const IplImageExt& img, int x, int y) {
  return x >= 0 && y >= 0 && x < img.GetWidth() && y < img.GetHeight();
}

inline bool HasBlock(const IplImageExt& img, int x, int y) {
  return img.GetBlockImgFromPos(x, y) != nullptr;
}

inline std::set<std::pair<int, int>> Blocks(const IplImageExt& img) {
  std::set<std::pair<int, int>> out;
  for (int by = img.y0 >> 7; by <= (img.y1 - 1) >> 7; ++by) {
    for (int bx = img.x0 >> 7; bx <= (img.x1 - 1) >> 7; ++bx) {
      if (img.GetBlock(bx, by) != nullptr) out.insert({bx, by});
    }
  }
  return out;
}

inline std::pair<int, int> BlockOf(const IplImageExt& img, int x, int y) {
  return {(x + img.x0) >> 7, (y + img.y0) >> 7};
}

// Every pixel as 32-bit words (1-channel images: the byte).
inline std::vector<uint32_t> Dense(const IplImageExt& img) {
  const int ch = img.GetChannels();
  std::vector<uint32_t> out(static_cast<size_t>(img.GetWidth()) * img.GetHeight());
  for (int y = 0; y < img.GetHeight(); ++y) {
    for (int x = 0; x < img.GetWidth();) {
      const int run = std::min(128 - ((x + img.x0) & 127), img.GetWidth() - x);
      if (const cv::Mat* block = img.GetBlockImgFromPos(x, y)) {
        const uint8_t* p =
            block->data + ((y + img.y0) & 127) * block->step[0] + ((x + img.x0) & 127) * ch;
        for (int i = 0; i < run; ++i) {
          uint32_t v = 0;
          std::memcpy(&v, p + i * ch, ch);
          out[size_t(y) * img.GetWidth() + x + i] = v;
        }
      }
      x += run;
    }
  }
  return out;
}

}  // namespace tiled

namespace tiled {

// Empty when equal, else where the first difference lies.
inline std::string FirstDifference(const std::vector<uint32_t>& got,
                                   const std::vector<uint32_t>& want, int width) {
  if (got.size() != want.size()) return "sizes differ";
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i]) {
      char buf[128];
      std::snprintf(buf, sizeof buf, "pixel (%d, %d): got %08X want %08X", int(i % width),
                    int(i / width), got[i], want[i]);
      return buf;
    }
  }
  return {};
}

}  // namespace tiled
