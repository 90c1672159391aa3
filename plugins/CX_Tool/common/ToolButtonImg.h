#pragma once
// The tool-palette button image every tool returns from GetButtonImg: 126 x 26
// pixels, 8-bit BGR, three 42 x 26 button frames side by side (normal,
// highlighted, pressed) that the tool palette cuts apart. Each tool draws its
// own glyph into the frames; the frame is drawn here so all buttons match.
//
// Pure function: safe on any thread.

#include <functional>

#include <opencv2/core.hpp>

inline constexpr int kToolButtonWidth = 126;
inline constexpr int kToolButtonHeight = 26;
inline constexpr int kToolButtonFrameWidth = 42;

// Draws the three frames and calls `glyph` once per frame with the frame's
// region (a 42 x 26 view into the result) and the glyph colour to use.
cv::Mat MakeToolButtonImg(const std::function<void(cv::Mat& frame, const cv::Scalar& ink)>& glyph);
