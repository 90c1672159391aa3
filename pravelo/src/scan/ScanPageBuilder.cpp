/*
 * Turns the raw bytes of one or three scanner frames into a single BGRA pixel buffer. For each
 * frame the caller runs BeginFrame, then Append for the bytes as they come, then EndFrame; once
 * the page is complete, TakePage hands it over. Append cuts the bytes into lines, and for each
 * whole line EnsureRows grows the buffer and ConvertLine fills the row. The bands of a three-pass
 * page share that buffer, each writing its own byte of the pixels.
 */
#include "scan/ScanPageBuilder.h"

#include <algorithm>
#include <cstring>

namespace {

int Channels(SANE_Frame format) { return format == SANE_FRAME_RGB ? 3 : 1; }

bool IsBand(SANE_Frame format) {
  return format == SANE_FRAME_RED || format == SANE_FRAME_GREEN || format == SANE_FRAME_BLUE;
}

// Where a band goes in a BGRA pixel.
int BandOffset(SANE_Frame format) {
  switch (format) {
    case SANE_FRAME_BLUE: return 0;
    case SANE_FRAME_GREEN: return 1;
    default: return 2;
  }
}

}  // namespace

bool ScanPageBuilder::BeginFrame(const SANE_Parameters& p, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (m_Complete) return fail("the page is already complete");
  // Backends send formats the enum does not list (JPEG, infrared...): read
  // it as the integer it is before comparing.
  int format;
  static_assert(sizeof format == sizeof p.format);
  std::memcpy(&format, &p.format, sizeof format);
  if (format != SANE_FRAME_GRAY && format != SANE_FRAME_RGB && format != SANE_FRAME_RED &&
      format != SANE_FRAME_GREEN && format != SANE_FRAME_BLUE) {
    return fail("frame format " + std::to_string(format) + " is not supported");
  }
  if (p.depth != 1 && p.depth != 8 && p.depth != 16) {
    return fail(std::to_string(p.depth) + "-bit samples are not supported");
  }
  if (p.pixels_per_line <= 0 || p.lines == 0 || p.lines < -1) return fail("the image is empty");
  // Rounded up to whole bytes, in 64 bits so the product cannot overflow: a 1-bit grey line of 10
  // pixels needs (10 + 7) / 8 = 2 bytes. The check also keeps bytes_per_line above zero, without
  // which Append's loop would not advance.
  const int64_t needed = (int64_t(p.pixels_per_line) * Channels(p.format) * p.depth + 7) / 8;
  if (p.bytes_per_line < needed) return fail("the line length does not hold the line's pixels");
  // An unknown height (-1) counts as one line here; Append applies the limit again as the rows
  // come.
  if (int64_t(p.pixels_per_line) * std::max(p.lines, 1) > kMaxPixels) return fail("the image is too large");
  if (m_FramesDone == 0) {
    m_Width = p.pixels_per_line;
    m_FramesTotal = IsBand(p.format) ? 3 : 1;
    if (p.lines > 0) m_Pixels.reserve(std::size_t(m_Width) * p.lines * 4);
  } else if (!IsBand(p.format) || p.pixels_per_line != m_Width) {
    return fail("a colour band does not match the page");
  }
  m_Params = p;
  // Rows are counted per frame, so the next band starts again at the top of the same pixels.
  m_FrameRows = 0;
  m_Line.clear();
  m_InFrame = true;
  return true;
}

// Only grows the page: a band shorter than the earlier ones leaves their rows in place.
void ScanPageBuilder::EnsureRows(int rows) {
  if (rows <= m_Rows) return;
  const std::size_t old_size = m_Pixels.size();
  m_Pixels.resize(std::size_t(m_Width) * rows * 4);
  // Bands that have not come yet stay 0; every pixel is opaque.
  for (std::size_t i = old_size; i < m_Pixels.size(); i += 4) {
    m_Pixels[i] = m_Pixels[i + 1] = m_Pixels[i + 2] = 0;
    m_Pixels[i + 3] = 255;
  }
  m_Rows = rows;
}

void ScanPageBuilder::ConvertLine(const unsigned char* line, int row) {
  const int depth = m_Params.depth;
  auto sample = [&](int i) -> unsigned char {
    if (depth == 8) return line[i];
    if (depth == 16) {
      uint16_t v;
      std::memcpy(&v, line + 2 * i, 2);
      // Rounds to the nearest step of 257 (65535 = 255 * 257): 128 gives 0, 129 gives 1, 65535
      // gives 255.
      return static_cast<unsigned char>((v + 128) / 257);
    }
    // The leftmost pixel is in the top bit: sample 10 sits in byte 1, shifted down by 5.
    const bool set = (line[i >> 3] >> (7 - (i & 7))) & 1;
    // A set grey bit is black (line art); a set colour bit is full intensity.
    const bool bright = m_Params.format == SANE_FRAME_GRAY ? !set : set;
    return bright ? 255 : 0;
  };
  unsigned char* dst = m_Pixels.data() + std::size_t(row) * m_Width * 4;
  switch (m_Params.format) {
    case SANE_FRAME_GRAY:
      for (int x = 0; x < m_Width; ++x) dst[4 * x] = dst[4 * x + 1] = dst[4 * x + 2] = sample(x);
      break;
    case SANE_FRAME_RGB:
      for (int x = 0; x < m_Width; ++x) {
        dst[4 * x + 2] = sample(3 * x);
        dst[4 * x + 1] = sample(3 * x + 1);
        dst[4 * x] = sample(3 * x + 2);
      }
      break;
    default: {
      const int at = BandOffset(m_Params.format);
      // Writes one byte per pixel, so the bands received earlier survive.
      for (int x = 0; x < m_Width; ++x) dst[4 * x + at] = sample(x);
      break;
    }
  }
}

bool ScanPageBuilder::Append(const unsigned char* data, std::size_t size, std::string* error) {
  if (!m_InFrame) return true;
  const std::size_t bpl = static_cast<std::size_t>(m_Params.bytes_per_line);
  auto take_line = [&](const unsigned char* line) {
    if (int64_t(m_FrameRows + 1) * m_Width > kMaxPixels) {
      if (error) *error = "the image is too large";
      return false;
    }
    EnsureRows(m_FrameRows + 1);
    ConvertLine(line, m_FrameRows);
    ++m_FrameRows;
    return true;
  };
  while (size > 0) {
    // While no part line is pending, whole lines are converted straight from the caller's buffer.
    // With 300-byte lines, a piece of 450 bytes gives one line and leaves 150 bytes in m_Line; the
    // next 150 complete the second.
    if (m_Line.empty() && size >= bpl) {
      if (!take_line(data)) return false;
      data += bpl;
      size -= bpl;
      continue;
    }
    const std::size_t n = std::min(bpl - m_Line.size(), size);
    m_Line.insert(m_Line.end(), data, data + n);
    data += n;
    size -= n;
    if (m_Line.size() == bpl) {
      if (!take_line(m_Line.data())) return false;
      m_Line.clear();
    }
  }
  return true;
}

bool ScanPageBuilder::EndFrame(std::string* error) {
  m_InFrame = false;
  m_Line.clear();  // a part line at the end carries no whole pixel row
  if (m_FrameRows == 0) {
    if (error) *error = "the scanner sent no image lines";
    return false;
  }
  ++m_FramesDone;
  // A grey or RGB frame is the whole page whatever its last-frame flag says.
  if (!IsBand(m_Params.format) || m_Params.last_frame) m_Complete = true;
  return true;
}

// Frames weigh the same: halfway through the second of three bands gives (1 + 0.5) / 3 = 0.5.
double ScanPageBuilder::Progress() const {
  if (m_Complete) return 1.0;
  if (!m_InFrame) return double(m_FramesDone) / m_FramesTotal;
  if (m_Params.lines <= 0) return -1.0;
  const double frame = std::min(1.0, double(m_FrameRows) / m_Params.lines);
  return (m_FramesDone + frame) / m_FramesTotal;
}

cv::Mat ScanPageBuilder::TakePage() {
  if (!m_Complete || m_Rows == 0) return cv::Mat();
  cv::Mat page(m_Rows, m_Width, CV_8UC4);
  std::memcpy(page.data, m_Pixels.data(), m_Pixels.size());
  // The swap releases the memory, which clear() would not. With m_Rows at 0 a second call returns
  // an empty image.
  std::vector<unsigned char>().swap(m_Pixels);
  m_Rows = 0;
  return page;
}
