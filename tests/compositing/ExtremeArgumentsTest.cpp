// Starts and sizes at the ends of the int range clip without overflow and
// never reach outside the images.
#include <gtest/gtest.h>

#include <climits>

#include "TiledFixture.h"
#include "canvex/LayerSynthesizerMG.h"
#include "canvex/MaskSynthesizerMG.h"

// Drives the layer and mask synthesizers through 245 combinations of two starts and a size, five
// calls each, on tiled images, plain matrices and a mask. The loops compare no pixels, so a bad
// access or an overflow shows only as a crash or a sanitizer report. One last draw from the origin
// follows, and its far corner is compared with the source colour.
TEST(ExtremeArguments, ClipWithoutOverflow) {
  IplImageExt dst = tiled::Make(200, 200, 4, 3, 5), src = tiled::Make(200, 200, 4, 3, 5);
  IplImageExt mask, under = src;
  mask.Init(200, 200, 8, 1);
  src.RectFillColor(0, 0, 200, 200, tskPixel32(10, 20, 30, 255));
  mask.RectFillMask(0, 0, 200, 200, 255);
  cv::Mat plain_dst(200, 200, CV_8UC4, cv::Scalar::all(0)), plain_mask(200, 200, CV_8UC1, cv::Scalar(255));
  // INT_MIN cannot be negated in an int, and 199 + INT_MAX does not fit in one.
  const int starts[] = {INT_MIN, INT_MIN + 1, -1, 0, 199, 200, INT_MAX};
  const int sizes[] = {INT_MIN, -1, 0, 1, INT_MAX};
  for (int a : starts) {
    for (int b : starts) {
      for (int w : sizes) {
        LayerSynthesizerMG::BltSynth(SYNTH_FOURCC_NORM, 1.0, &dst, a, 0, w, w, &src, b, 0, &src, 0, b);
        LayerSynthesizerMG::BltSynth(SYNTH_FOURCC_NORM, 1.0, &plain_dst, a, b, w, 7, &src, b, a);
        LayerSynthesizerMG::BlendSynth(SYNTH_FOURCC_NORM, 1.0, &dst, a, b, w, w, &under, b, a, &src,
                                       b, a, &mask, a, b);
        LayerSynthesizerMG::BlendSynth(SYNTH_FOURCC_NORM, 1.0, &dst, b, 0, w, 3, &under, 0, a, &src,
                                       0, a, &plain_mask, a, b);
        // One image is destination, both inputs and gate; 255 + 255 saturates, so it stays full.
        MaskSynthesizerMG::BlendSynth(SYNTH_FOURCC_ADD, 1.0, &mask, a, b, w, w, &mask, b, a, &mask,
                                      b, a, &mask, a, a);
      }
    }
  }
  // A full-size call still draws everything.
  LayerSynthesizerMG::BltSynth(SYNTH_FOURCC_NORM, 1.0, &plain_dst, 0, 0, INT_MAX, INT_MAX, &src, 0, 0);
  EXPECT_EQ(plain_dst.at<cv::Vec4b>(199, 199), cv::Vec4b(10, 20, 30, 255));
}
