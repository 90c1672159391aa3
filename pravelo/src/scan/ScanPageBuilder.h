#pragma once
// Builds one scanned page as an 8-bit BGRA image (alpha 255) from the frames
// a scanner delivers: one grey or RGB frame, or a red, a green and a blue
// frame of a three-pass scanner; 1, 8 or 16 bits per sample. Bytes may come
// in pieces of any size; each line is converted as soon as it is whole.
// A frame whose height the device does not know beforehand (a hand scanner)
// grows line by line.
//
// Samples: 16-bit ones are in the machine's byte order and scale to the
// nearest 8-bit value. A 1-bit grey sample of 1 is black; a 1-bit colour
// sample of 1 is full intensity. Padding at the end of a line is skipped.
//
// One object per page, used by one thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <sane/sane.h>

class ScanPageBuilder {
 public:
  // Pages above this many pixels are refused (four bytes each in memory).
  static constexpr int64_t kMaxPixels = int64_t(1) << 28;

  // Starts the next frame with the parameters the device gives after its
  // start call. False, with the reason, for a frame this builder cannot
  // take: a format or depth it does not know, an empty or too large size,
  // a colour band whose width differs from the page's.
  bool BeginFrame(const SANE_Parameters& params, std::string* error);
  // False when the page grows beyond kMaxPixels.
  bool Append(const unsigned char* data, std::size_t size, std::string* error);
  // Ends the frame. A device may end it before the lines it announced: the
  // page keeps the lines that came. False for a frame without a whole line.
  bool EndFrame(std::string* error);
  // The last frame of the page has ended.
  bool IsComplete() const { return m_Complete; }
  // Share of the page received so far, 0..1; negative while the height is
  // not known.
  double Progress() const;
  // The finished page (empty before it is complete).
  cv::Mat TakePage();

 private:
  void ConvertLine(const unsigned char* line, int row);
  void EnsureRows(int rows);

  SANE_Parameters m_Params{};
  int m_Width = 0;           // page width, from the first frame
  int m_Rows = 0;            // page lines so far
  int m_FrameRows = 0;       // whole lines of the current frame
  int m_FramesDone = 0;
  int m_FramesTotal = 1;     // 3 for a three-pass page
  bool m_InFrame = false;
  bool m_Complete = false;
  std::vector<unsigned char> m_Line;  // bytes of the line being received
  std::vector<unsigned char> m_Pixels;  // BGRA, m_Width * 4 bytes per line
};
