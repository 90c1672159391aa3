#include "engine/CodecImage.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "canvex/CXFileRefusal.h"
#include "canvex/FailedOperation.h"
#include "engine/ImageDataEnd.h"
#include "engine/ImageFileTags.h"
#include "platform/FileSystem.h"

namespace cx::codec {

namespace {

constexpr char kEndsEarly[] = "the file is damaged or incomplete: its image data ends early";

// Why the codecs stopped: a memory shortage in plain words, a decoder that
// gave up on a damaged file in its own.
std::string CodecFailure(const std::exception& e) {
  if (IsMemoryShortage(e)) return CXFileRefusal::kNotEnoughMemory;
  const auto* cv_error = dynamic_cast<const cv::Exception*>(&e);
  return "the image codecs failed: " + (cv_error && !cv_error->err.empty() ? cv_error->err : std::string(e.what()));
}

// The factor that maps the depth's full range onto 0..255.
double ScaleTo8Bit(int depth) {
  switch (depth) {
    case CV_16U: return 255.0 / 65535.0;
    case CV_16S: return 255.0 / 32767.0;
    case CV_32S: return 255.0 / 2147483647.0;
    case CV_32F:
    case CV_64F:
    case CV_16F: return 255.0;  // floating point images hold 0..1
    default: return 1.0;
  }
}

std::string LowerExtension(const std::string& path) {
  std::string ext = platform::SplitPath(path).ext;
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

bool KeepsAlpha(std::string_view ext) {
  return ext == ".png" || ext == ".tif" || ext == ".tiff" || ext == ".webp" || ext == ".jp2" || ext == ".exr";
}

// The pixels laid over an opaque colour, alpha weighted and rounded.
cv::Mat OverMatte(const cv::Mat& bgra, const cv::Vec3b& matte) {
  cv::Mat bgr(bgra.size(), CV_8UC3);
  for (int y = 0; y < bgra.rows; ++y) {
    const cv::Vec4b* in = bgra.ptr<cv::Vec4b>(y);
    cv::Vec3b* out = bgr.ptr<cv::Vec3b>(y);
    for (int x = 0; x < bgra.cols; ++x) {
      const int a = in[x][3];
      for (int c = 0; c < 3; ++c) {
        out[x][c] = static_cast<unsigned char>((in[x][c] * a + matte[c] * (255 - a) + 127) / 255);
      }
    }
  }
  return bgr;
}

// The image in the form the extension's writer takes.
cv::Mat ForWriter(std::string_view ext, const cv::Mat& bgra, const cv::Vec3b& matte) {
  if (ext == ".exr") {
    cv::Mat f;
    bgra.convertTo(f, CV_32F, 1.0 / 255.0);  // the writer takes floats only
    return f;
  }
  if (KeepsAlpha(ext)) return bgra;
  cv::Mat flat = OverMatte(bgra, matte);
  if (ext == ".pfm") {  // floats as the reader takes them (0..1); the writer stores them as they come
    cv::Mat f;
    flat.convertTo(f, CV_32F, 1.0 / 255.0);
    return f;
  }
  // A bitmap (thresholded by the writer) and a grey map take one grey channel.
  if (ext == ".pbm" || ext == ".pgm") {
    cv::Mat grey;
    cv::cvtColor(flat, grey, cv::COLOR_BGR2GRAY);
    return grey;
  }
  return flat;
}

// libtiff hands an 8-bit TIFF's straight alpha premultiplied into the colour
// (OpenCV reads those through its RGBA interface, deeper ones as stored), and
// a file whose alpha is premultiplied holds it so: either way the colour is
// divided by the alpha again, rounded, for the layer's straight alpha.
cv::Mat StraightAlpha(const cv::Mat& decoded, int tiff_extra_sample) {
  const bool premultiplied =
      decoded.channels() == 4 &&
      (tiff_extra_sample == 1 || (tiff_extra_sample == 2 && decoded.depth() == CV_8U));
  if (!premultiplied || (decoded.depth() != CV_8U && decoded.depth() != CV_16U)) return decoded;
  cv::Mat out = decoded.clone();
  const auto unpremultiply = [&out](auto sample, unsigned top) {
    using T = decltype(sample);
    for (int y = 0; y < out.rows; ++y) {
      T* p = out.ptr<T>(y);
      for (int x = 0; x < out.cols; ++x, p += 4) {
        const unsigned a = p[3];
        if (a == 0) continue;
        for (int c = 0; c < 3; ++c) p[c] = static_cast<T>(std::min<unsigned>(top, (p[c] * top + a / 2) / a));
      }
    }
  };
  if (out.depth() == CV_8U) {
    unpremultiply(uint8_t{}, 255);
  } else {
    unpremultiply(uint16_t{}, 65535);
  }
  return out;
}

// A grey image with the pixels of the transparent grey `key` see-through:
// grey and alpha (opaque elsewhere). Unchanged when there is no key.
cv::Mat WithGreyKeyTransparent(const cv::Mat& grey, int key) {
  if (key < 0 || grey.channels() != 1 || (grey.depth() != CV_8U && grey.depth() != CV_16U)) return grey;
  cv::Mat alpha;
  cv::compare(grey, cv::Scalar(key), alpha, cv::CMP_NE);  // 255 where opaque
  if (grey.depth() == CV_16U) alpha.convertTo(alpha, CV_16U, 257.0);
  cv::Mat out;
  cv::merge(std::vector<cv::Mat>{grey, alpha}, out);
  return out;
}

}  // namespace

cv::Mat ToBGRA8(const cv::Mat& decoded) {
  if (decoded.empty()) return cv::Mat();
  cv::Mat img8;
  if (decoded.depth() == CV_8U) {
    img8 = decoded;
  } else if (decoded.depth() == CV_8S) {
    decoded.convertTo(img8, CV_8U, 2.0);
  } else {
    decoded.convertTo(img8, CV_8U, ScaleTo8Bit(decoded.depth()));
  }
  cv::Mat out;
  switch (img8.channels()) {
    case 1:
      cv::cvtColor(img8, out, cv::COLOR_GRAY2BGRA);
      break;
    case 2: {  // grey and alpha
      cv::Mat ch[2];
      cv::split(img8, ch);
      cv::merge(std::vector<cv::Mat>{ch[0], ch[0], ch[0], ch[1]}, out);
      break;
    }
    case 3:
      cv::cvtColor(img8, out, cv::COLOR_BGR2BGRA);
      break;
    case 4:
      out = img8.clone();
      break;
    default:  // no BGRA8 form (HasBGRA8Form)
      return cv::Mat();
  }
  return out;
}

bool HasBGRA8Form(const cv::Mat& decoded) { return decoded.channels() >= 1 && decoded.channels() <= 4; }

bool ForEachBGRA8Band(const cv::Mat& decoded, int band_rows,
                      const std::function<void(const cv::Mat& band, int top)>& put) {
  if (decoded.empty() || !HasBGRA8Form(decoded) || band_rows <= 0) return false;
  if (decoded.type() == CV_8UC4) {
    put(decoded, 0);
    return true;
  }
  // Every step of ToBGRA8 works pixel by pixel, so its bands are its rows.
  for (int top = 0; top < decoded.rows; top += band_rows) {
    put(ToBGRA8(decoded.rowRange(top, std::min(decoded.rows, top + band_rows))), top);
  }
  return true;
}

cv::Mat DecodeFile(const std::string& path, std::string* why) {
  auto fail = [why](const std::string& reason) {
    if (why) *why = reason;
    return cv::Mat();
  };
  // The codecs say nothing about a file they cannot open or do not know.
  if (platform::DirectoryExists(path)) return fail("it is a folder, not a file");
  if (FILE* fp = std::fopen(path.c_str(), "rb")) {
    std::fclose(fp);
  } else {
    return fail(std::string("cannot open the file: ") + std::strerror(errno));
  }
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes)) return fail("the file could not be read");
  if (bytes.empty()) return fail("the file is empty");
  if (bytes.size() > INT_MAX) return fail("the file is too large for the image codecs");
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  // libjpeg decodes a JPEG cut short without an error, the missing part grey.
  if (JpegEndsEarly(data, bytes.size())) return fail(kEndsEarly);
  try {
    if (!cv::haveImageReader(path)) {
      // The codecs know a file by its first bytes: a picture's name with
      // bytes no codec knows is a damaged picture, not an unknown format.
      return fail(CanEncodePath(path) ? "the file is damaged: its data is not a picture of the kind its name says"
                                      : "no image codec reads this kind of file");
    }
    cv::Mat decoded = cv::imdecode(cv::Mat(1, static_cast<int>(bytes.size()), CV_8UC1, const_cast<uint8_t*>(data)),
                                   cv::IMREAD_UNCHANGED);
    if (decoded.empty()) return fail("the image data is damaged or of a kind the image codecs do not read");
    decoded = WithGreyKeyTransparent(decoded, PngGreyTransparentKey(data, bytes.size()));
    return ApplyExifOrientation(StraightAlpha(decoded, TiffExtraSample(data, bytes.size())),
                                OrientationLeftToTurn(data, bytes.size()));
  } catch (const std::exception& e) {
    return fail(CodecFailure(e));
  }
}

cv::Mat DecodeToBGRA(const std::string& path, std::string* why) {
  const cv::Mat decoded = DecodeFile(path, why);
  if (decoded.empty()) return cv::Mat();
  try {
    cv::Mat bgra = ToBGRA8(decoded);
    if (bgra.empty() && why) *why = "images of " + std::to_string(decoded.channels()) + " channels are not supported";
    return bgra;
  } catch (const std::exception& e) {
    if (why) *why = CodecFailure(e);
    return cv::Mat();
  }
}

bool CanEncodePath(const std::string& path) {
  const std::string ext = LowerExtension(path);
  try {
    return !ext.empty() && cv::haveImageWriter("x" + ext);
  } catch (const cv::Exception&) {
    return false;
  }
}

bool EncodeForPath(const std::string& path, const cv::Mat& bgra, std::vector<unsigned char>& out,
                   const cv::Vec3b& matte, std::string* why) {
  auto fail = [why](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  if (bgra.empty() || bgra.type() != CV_8UC4) return fail("the picture is empty");
  if (!CanEncodePath(path)) return fail("no image codec writes this kind of file");
  const std::string ext = LowerExtension(path);
  try {
    std::vector<unsigned char> bytes;
    if (!cv::imencode(ext, ForWriter(ext, bgra, matte), bytes) || bytes.empty()) {
      return fail("the image codecs could not encode the picture");
    }
    out.swap(bytes);
    return true;
  } catch (const std::exception& e) {
    // A writer that refuses this picture (JPEG 2000 wants 32 pixels each
    // way) or a memory shortage, said as such.
    return fail(CodecFailure(e));
  }
}

}  // namespace cx::codec
