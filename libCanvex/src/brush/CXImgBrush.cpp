/*
 * A brush that paints with a picture, held as 8-bit grey where 255 paints fully. The picture comes
 * from a file or from memory and is adopted together with a nominal radius; every stamp is the
 * original scaled by the wanted radius over that nominal one. Stamps are merged into a mask by
 * keeping the larger value. Samples and previews are drawn the same way round and inverted at the
 * end.
 */
#include "canvex/CXImgBrush.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "brush/BrushPaths.h"
#include "brush/BrushText.h"
#include "brush/CxbFormat.h"
#include "brush/GreyToImage.h"
#include "engine/CodecImage.h"
#include "canvex/OutputError.h"
#include "platform/FileSystem.h"
#include "tesselkit/TskRaster.h"

std::shared_ptr<CXImgBrush> CreateCXImgBrush() { return std::make_shared<CXImgBrush>(); }

CXImgBrush::CXImgBrush() { m_BrushType = 0; }

CXImgBrush::~CXImgBrush() = default;

namespace {

// Lays a picture's grey over white by its alpha: a transparent part reads
// white, so it does not paint (the picture's own colour there is arbitrary,
// often black).
cv::Mat GreyOnWhite(const cv::Mat& grey, const cv::Mat& alpha) {
  cv::Mat ink;
  // Works on the ink, 255 minus grey, so that alpha can fade it. Black at alpha 128 has ink 255,
  // scaled to 128, and comes out as 127; at alpha 0 it comes out as 255, plain white.
  cv::subtract(cv::Scalar(255), grey, ink);
  cv::multiply(ink, alpha, ink, 1.0 / 255.0);
  cv::Mat out;
  cv::subtract(cv::Scalar(255), ink, out);
  return out;
}

// A picture file as 8-bit grey, whatever its depth and channel count; empty
// when it cannot be read or converted.
cv::Mat ReadPictureAsGrey(const std::string& path) {
  cv::Mat img = cx::codec::DecodeFile(path);
  if (img.empty()) return img;
  cv::Mat eight;
  // Each depth is brought to 0..255: 65535 in 16 bits and 1.0 in float both become 255. Other
  // depths are refused with an empty picture.
  switch (img.depth()) {
    case CV_8U: eight = img; break;
    case CV_16U: img.convertTo(eight, CV_8U, 255.0 / 65535.0); break;
    case CV_32F: img.convertTo(eight, CV_8U, 255.0); break;
    default: return cv::Mat();
  }
  cv::Mat grey;
  switch (eight.channels()) {
    case 1: grey = eight; break;
    case 2: {  // grey and alpha
      cv::Mat ch[2];
      cv::split(eight, ch);
      grey = GreyOnWhite(ch[0], ch[1]);
      break;
    }
    case 3: cv::cvtColor(eight, grey, cv::COLOR_BGR2GRAY); break;
    case 4: {
      cv::Mat colour_grey, alpha;
      cv::cvtColor(eight, colour_grey, cv::COLOR_BGRA2GRAY);
      cv::extractChannel(eight, alpha, 3);
      grey = GreyOnWhite(colour_grey, alpha);
      break;
    }
    default: return cv::Mat();
  }
  return grey;
}

// Truncates v into lo..hi (NaN gives lo).
int TruncClamp(double v, int lo, int hi) {
  // The clamp is done in double because casting a value outside the range of int is undefined.
  if (!(v > lo)) return lo;
  if (v >= hi) return hi;
  return static_cast<int>(v);
}

// The bounding rectangle of the non-zero pixels (right and bottom exclusive);
// empty when there are none.
cv::Rect MaskRect(const cv::Mat& grey) {
  RECT rc;
  if (!tskGetMaskRect(&grey, &rc)) return cv::Rect();
  return cv::Rect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
}

// Writes src at (left, top) into dst, keeping the larger value per pixel; the
// parts outside dst are dropped.
void MaxInto(cv::Mat& dst, const cv::Mat& src, int left, int top) {
  cv::Rect area = cv::Rect(left, top, src.cols, src.rows) & cv::Rect(0, 0, dst.cols, dst.rows);
  if (area.empty()) return;
  cv::Mat d = dst(area);
  // The source is shifted by what was cut off. A 10-wide src at left -3 keeps area.x 0 and width
  // 7, so reading starts at its column 3. Since d shares its pixels with dst, the result lands in
  // dst.
  cv::Mat s = src(cv::Rect(area.x - left, area.y - top, area.width, area.height));
  cv::max(d, s, d);
}

}  // namespace

// Sets picture and nominal radius together, as later scaling divides by the radius. A radius of 0
// is refused with nothing changed. The pixels are shared, not copied, so the caller must not write
// to them afterwards.
bool CXImgBrush::AdoptPicture(const cv::Mat& picture, int org_radius) {
  if (org_radius <= 0) return false;
  // The working picture shares the source until a radius change scales it;
  // neither is ever written in place.
  m_OrgBrushImg = picture;
  m_BrushImg = picture;
  m_OrgRadius = org_radius;
  return true;
}

bool CXImgBrush::LoadBrushImg(const char* path) {
  // The path is kept even if the read fails, so WriteBrushToXml still names the picture.
  // Exceptions from decoding or memory are logged and become false.
  m_BrushImgPath = path ? path : "";
  try {
    return LoadBrushPicture();
  } catch (const std::exception& e) {  // std::bad_alloc, cv::Exception
    OutputError::PushLog(LOG_LEVEL_2, ("brush image could not be read (" + std::string(e.what()) + ") ").c_str(),
                         m_BrushImgPath.c_str());
    return false;
  }
}

// A .cxb picture is used as it is, while any other picture is inverted so that black, 0, becomes
// 255. The nominal radius is half the longer side of the whole picture: 640 by 480 gives 320.
bool CXImgBrush::LoadBrushPicture() {
  cv::Mat picture;
  if (cxbrush::HasCxbExtension(m_BrushImgPath)) {
    picture = cxbrush::ReadCxbPicture(m_BrushImgPath);  // already 255 = paints
  } else {
    cv::Mat grey = platform::FileExists(m_BrushImgPath) ? ReadPictureAsGrey(m_BrushImgPath) : cv::Mat();
    if (!grey.empty()) cv::bitwise_not(grey, picture);  // dark strokes paint
  }
  if (picture.empty()) {
    OutputError::PushLog(LOG_LEVEL_1, "cant find brush image ", m_BrushImgPath.c_str());
    return false;
  }
  if (!AdoptPicture(picture, std::max(picture.cols, picture.rows) / 2)) {
    OutputError::PushLog(LOG_LEVEL_1, "brush image too small ", m_BrushImgPath.c_str());
    return false;
  }
  // SetRadius is enough here, because the working picture is still the original at its nominal
  // size.
  SetRadius(m_OrgRadius);
  return true;
}

// Expects rows of exactly width bytes without padding, and copies them so the brush does not
// depend on the caller's buffer. A brush that already has a picture ignores the call.
void CXImgBrush::CreateBrush(const uint8_t* data, int width, int height, int) {
  if (HasBrushImg() || !data || width <= 0 || height <= 0) return;
  cv::Mat picture(height, width, CV_8UC1);
  for (int y = 0; y < height; ++y)
    std::memcpy(picture.ptr<uint8_t>(y), data + static_cast<size_t>(y) * width, width);
  AdoptBrushPicture(picture);
}

// Here the radius comes from the painted part, not the whole picture: a 40 by 20 mark on a 100 by
// 100 picture gives 20. A blank picture gives 0 and is refused. No path is set, which is how
// CXBrushMG finds pictures it still has to store.
bool CXImgBrush::AdoptBrushPicture(const cv::Mat& picture) {
  if (HasBrushImg() || picture.empty() || picture.type() != CV_8UC1) return false;
  cv::Rect mask = MaskRect(picture);
  if (!AdoptPicture(picture, std::max(mask.width, mask.height) / 2)) {
    OutputError::PushLog(LOG_LEVEL_1, "brush picture is empty or too small");
    return false;
  }
  SetRadius(m_OrgRadius);
  return true;
}

namespace {

constexpr int kMaxStampSide = 1 << 16;  // far beyond any canvas a stamp can reach

// A side of the source picture scaled by `scale`: truncated, at least 1.
int ScaledSide(int side, double scale) { return std::max(1, TruncClamp(side * scale, 0, kMaxStampSide)); }

}  // namespace

cv::Mat CXImgBrush::ScaledPicture(double scale) const {
  const int w = ScaledSide(m_OrgBrushImg.cols, scale);
  const int h = ScaledSide(m_OrgBrushImg.rows, scale);
  // Two capped sides can still multiply to 2^32, too much for int, hence the 64-bit product.
  // Callers must handle the empty result.
  if (int64_t{w} * h > (int64_t{1} << 28)) return cv::Mat();  // a radius no canvas shows
  // At the original size the stored picture itself is returned, sharing its pixels, so callers may
  // only read the result.
  if (w == m_OrgBrushImg.cols && h == m_OrgBrushImg.rows) return m_OrgBrushImg;
  cv::Mat out;
  cv::resize(m_OrgBrushImg, out, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
  return out;
}

// Uses the same rounding as ScaledPicture, so the sizes agree: a 100 by 50 picture of nominal
// radius 50 asked for radius 25 gives 50 by 25.
cv::Size CXImgBrush::GetStampSize(double radius) const {
  if (!HasBrushImg() || !(radius > 0.0) || m_OrgRadius <= 0) return cv::Size(0, 0);
  const double scale = radius / m_OrgRadius;
  return cv::Size(ScaledSide(m_OrgBrushImg.cols, scale), ScaledSide(m_OrgBrushImg.rows, scale));
}

void CXImgBrush::BltBrushData(cv::Mat& target, const _CX_INPUT_DATA* data, RECT* out) {
  BltBrushData(target, POINT{0, 0}, data, out);
}

// The point where target's top-left pixel lies is given by origin, in the coordinates of the input
// data, which lets target be a tile of a larger area. The rectangle in out uses those same
// coordinates.
void CXImgBrush::BltBrushData(cv::Mat& target, POINT origin, const _CX_INPUT_DATA* data, RECT* out) {
  RECT none = {0, 0, 0, 0};
  _BRUSH_CTRL c;
  GetBrushCtrl(&c, data);
  if (!(c.radius > 0.0) || IsNearerThanStep(c) || !HasBrushImg()) {
    if (out) *out = none;
    return;
  }
  // Recorded only for a dab that passed the step test, so skipped points do not shift the spacing
  // of the next one.
  m_PrevDrawX = c.x;
  m_PrevDrawY = c.y;

  cv::Mat stamp = ScaledPicture(c.radius / m_OrgRadius);
  if (stamp.empty()) {
    if (out) *out = none;
    return;
  }
  // Limits the centre so that adding a stamp side, at most 65536, cannot overflow int.
  constexpr int kFar = 1 << 30;
  int left = TruncClamp(c.x, -kFar, kFar) - stamp.cols / 2;
  int top = TruncClamp(c.y, -kFar, kFar) - stamp.rows / 2;
  RECT rc;
  // Clamping both edges to the same range gives an empty rectangle, not an inverted one, when the
  // stamp misses target altogether.
  rc.left = std::clamp(left, origin.x, origin.x + target.cols);
  rc.top = std::clamp(top, origin.y, origin.y + target.rows);
  rc.right = std::clamp(left + stamp.cols, origin.x, origin.x + target.cols);
  rc.bottom = std::clamp(top + stamp.rows, origin.y, origin.y + target.rows);
  if (out) *out = rc;
  if (target.type() != CV_8UC1) return;
  MaxInto(target, stamp, left - origin.x, top - origin.y);
}

void CXImgBrush::SetBrushRadius(int radius) {
  // Scaled to the new radius, so the working picture always matches the
  // working radius whatever the order of SetRadius and SetBrushRadius.
  if (HasBrushImg() && m_OrgRadius > 0) {
    // Scaling starts from the original each time, so repeated radius changes do not add up their
    // blur. If the result is empty, the previous working picture stays.
    cv::Mat scaled = ScaledPicture(static_cast<double>(radius) / m_OrgRadius);
    if (!scaled.empty()) m_BrushImg = scaled;
  }
  SetRadius(radius);
}

// The centre of the painted part of the working picture, not of its full area; (0, 0) when nothing
// is painted.
void CXImgBrush::GetBrushCenter(POINT* center) const {
  if (!center) return;
  cv::Rect r = m_BrushImg.empty() ? cv::Rect() : MaskRect(m_BrushImg);
  center->x = r.x + r.width / 2;
  center->y = r.y + r.height / 2;
}

// The caller owns the returned image. A picture smaller than the cell in both directions is
// centred at its own size; otherwise it is stretched to the cell without keeping its proportions.
cv::Mat* CXImgBrush::CreateBrushSampleImg(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  cv::Mat grey(height, width, CV_8UC1, cv::Scalar(0));
  if (HasBrushImg()) {
    const cv::Mat& src = m_OrgBrushImg;
    if (src.cols < width && src.rows < height) {
      BltMaskToMask(&grey, (width - src.cols) / 2, (height - src.rows) / 2, src.cols, src.rows, &src, 0, 0);
    } else {
      cv::resize(src, grey, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    }
  }
  auto* result = new cv::Mat();
  cxbrush::InvertGreyInto(grey, *result, 3);
  return result;
}

void CXImgBrush::DrawBrushPreview(cv::Mat& img) {
  if (img.empty()) return;
  const int w = img.cols, h = img.rows;
  cv::Mat grey(h, w, CV_8UC1, cv::Scalar(0));
  if (HasBrushImg()) {
    // Limits the stroke to the preview's height: at 80 pixels the largest radius is 19.
    const double c = std::min(static_cast<double>(m_Radius), h * 0.25 - 1);
    for (int i = 5; i < w - 5; ++i) {
      double t = static_cast<double>(i) / (w - 10) * 3.14159265 * 2;
      // The half-angle sine makes the stroke swell from thin to c in the middle and thin out
      // again, with the minimum radius as its floor. Near the right end t passes a full turn and
      // the sine turns negative, so without a minimum radius those stamps are skipped.
      double r = std::max(c * m_MinRadius, std::sin(t * 0.5) * c);
      if (!(r > 0.0)) continue;
      cv::Mat stamp = ScaledPicture(r / m_OrgRadius);
      if (stamp.empty()) continue;
      int top = TruncClamp(std::sin(t) * 10 + h * 0.5 - stamp.rows / 2, -(1 << 30), 1 << 30);
      MaxInto(grey, stamp, i - stamp.cols / 2, top);
    }
  }
  cxbrush::InvertGreyInto(grey, img, img.channels());
}

void CXImgBrush::WriteBrushToXml(FILE* fp, int indent) const {
  cxbrush::WriteIndent(fp, indent);
  std::fprintf(fp, "<brush type=\"img\" name=\"%s\">\r\n", cxbrush::XmlEscape(m_Name).c_str());
  // The base class writes the shared settings between the opening tag and the closing one. The
  // picture's pixels are not written, only its path.
  CXBrush::WriteBrushToXml(fp, indent);
  cxbrush::WriteIndent(fp, indent + 1);
  std::fprintf(fp, "<brush_img val=\"%s\"/>\r\n", cxbrush::XmlEscape(cxbrush::StoredPath(m_BrushImgPath)).c_str());
  cxbrush::WriteIndent(fp, indent);
  std::fputs("</brush>\r\n", fp);
}
