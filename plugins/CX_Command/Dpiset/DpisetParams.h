#pragma once
// What the image-size dialog gathers. The GUI passes a pointer to it as the
// command's data; without data the command fills one with the document's
// size and asks for the values through AskCommandParams (canvex/CXCommandDialog.h).
struct DpisetParams {
  int width = 0;
  int height = 0;
  int interpolation = 3;  // OpenCV's codes: 0 nearest, 1 linear, 2 cubic, 3 area, 4 Lanczos
};

// The largest width or height the command accepts.
constexpr int kDpisetMaxSide = 30000;

// The interpolation the dialog offers first: bicubic.
constexpr int kDpisetDialogInterpolation = 2;
