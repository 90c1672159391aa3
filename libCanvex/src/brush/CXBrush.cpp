/*
 * Holds what the brush kinds share: radius, input controls, ratios, texture, the previous draw
 * point and a cache of images by integer key. Setters of radius, controls and ratios tell the
 * listeners only when the stored value changes. For one input sample GetBrushCtrl works out
 * radius, alpha and step, and IsNearerThanStep compares that step with the distance from the
 * previous draw point. WriteBrushToXml prints the settings in the whole percents and ids that the
 * setters take back on reading.
 */
#include "canvex/CXBrush.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "brush/BrushPaths.h"
#include "brush/BrushPercent.h"
#include "brush/BrushText.h"
#include "canvex/OutputError.h"
#include "engine/CodecImage.h"
#include "platform/FileSystem.h"
#include "platform/TextEncoding.h"

using cxbrush::FractionToPercent;
using cxbrush::PercentToFraction;

CXBrush::CXBrush() = default;

CXBrush::~CXBrush() {
  ClearBrushImgBufMap();
}

// Nulls the caller's pointer after deleting, so a second call does nothing. The image must have
// been made with new.
void CXBrush::ReleaseBrushSampleImg(cv::Mat** img) {
  if (!img) return;
  delete *img;
  *img = nullptr;
}

// The field is set before the listeners run, so one that reads the radius back sees the new value.
void CXBrush::SetRadius(int radius) {
  if (radius == m_Radius) return;
  int old = m_Radius;
  m_Radius = radius;
  m_Listeners.Notify([&](CXBrushEventListener* l) { l->OnChangeBrushRadius(old, radius); });
}

// Also resets the working radius, so one call can send two events: with both at 10, a new value of
// 20 sends OnChangeBrushOrgRadius(10, 20) and then OnChangeBrushRadius(10, 20). An unchanged
// original radius returns early and leaves a differing working radius alone.
void CXBrush::SetOrgRadius(int radius) {
  if (radius == m_OrgRadius) return;
  int old = m_OrgRadius;
  m_OrgRadius = radius;
  m_Listeners.Notify([&](CXBrushEventListener* l) { l->OnChangeBrushOrgRadius(old, radius); });
  SetRadius(radius);
}

namespace {

// Stores percent / 100 into `field`; true when the stored fraction changed.
bool StoreRatio(double* field, int percent) {
  double f = PercentToFraction(percent);
  // Exact comparison is enough here, because the same percent divides to the same double each
  // time.
  if (f == *field) return false;
  *field = f;
  return true;
}

}  // namespace

int CXBrush::GetMinRadius() const { return FractionToPercent(m_MinRadius); }
int CXBrush::GetMinAlpha() const { return FractionToPercent(m_MinAlpha); }
int CXBrush::GetInterval() const { return FractionToPercent(m_Interval); }

void CXBrush::SetMinRadius(int percent) {
  if (StoreRatio(&m_MinRadius, percent))
    m_Listeners.Notify([](CXBrushEventListener* l) { l->OnChangeBrushParam(); });
}

void CXBrush::SetMinAlpha(int percent) {
  if (StoreRatio(&m_MinAlpha, percent))
    m_Listeners.Notify([](CXBrushEventListener* l) { l->OnChangeBrushParam(); });
}

void CXBrush::SetInterval(int percent) {
  if (StoreRatio(&m_Interval, percent))
    m_Listeners.Notify([](CXBrushEventListener* l) { l->OnChangeBrushParam(); });
}

void CXBrush::SetRadiusCtrlID(CX_BRUSH_CTRL_ID id) {
  if (id == m_RadiusCtrl) return;
  m_RadiusCtrl = id;
  m_Listeners.Notify([](CXBrushEventListener* l) { l->OnChangeBrushParam(); });
}

void CXBrush::SetAlphaCtrlID(CX_BRUSH_CTRL_ID id) {
  if (id == m_AlphaCtrl) return;
  m_AlphaCtrl = id;
  m_Listeners.Notify([](CXBrushEventListener* l) { l->OnChangeBrushParam(); });
}

void CXBrush::GetName(char* buf) const {
  if (!buf) return;
  std::memcpy(buf, m_Name.c_str(), m_Name.size() + 1);  // at most kNameSize bytes
}

// This cut is what keeps the unchecked copy in GetName within a buffer of kNameSize bytes. Null
// gives an empty name.
void CXBrush::SetName(const char* name) { m_Name = platform::CutUtf8(name ? name : "", kNameSize - 1); }

// True only when a new texture was decoded, has an accepted size and was turned to grey. After a
// failure the old texture is gone, but the new path stays with the brush.
bool CXBrush::AddTexture(const char* path) {
  std::string p = path ? path : "";
  // The same texture again changes nothing; a path that failed before may be
  // tried again (the file may have been fixed meanwhile).
  if (p == m_TexturePath && IsValidTexture()) return false;
  // Has to come before the flag is set below, because DeleteTexture clears it.
  DeleteTexture();
  m_TexturePath = p;
  m_HasTextureRef = !p.empty();

  cv::Mat color;
  try {
    if (platform::FileExists(p)) {
      const cv::Mat bgra = cx::codec::DecodeToBGRA(p);  // upright, 8 bits
      if (!bgra.empty()) cv::cvtColor(bgra, color, cv::COLOR_BGRA2BGR);
    }
  } catch (const cv::Exception&) {
    color.release();  // memory that ran out
  }
  if (color.empty()) {
    OutputError::PushLog(LOG_LEVEL_2, "can't load brush texture ", p.c_str());
    // Named, as brushes list theirs at start, where several may fail at once.
    OutputError::Alert("ブラシテクスチャが読み込めませんでした ", p.c_str());
    return false;
  }
  int side = color.cols;
  // 256x512 fails the first test, 300x300 the second.
  if (color.rows != side || (side != 256 && side != 512 && side != 1024)) {
    OutputError::Alert(
        "不正なブラシテクスチャです。ブラシテクスチャは256x256、512x512、1024x1024のいずれかのサイズを"
        "使用してください ",
        p.c_str());
    return false;
  }
  cv::Mat grey;
  try {
    cv::cvtColor(color, grey, cv::COLOR_BGR2GRAY);
  } catch (const cv::Exception&) {
    grey.release();
  }
  if (grey.empty()) {
    OutputError::PushLog(LOG_LEVEL_2, "can't create gray scale brush texture ", p.c_str());
    return false;
  }
  m_Texture = grey;
  // Replacing a loaded texture notifies twice: from DeleteTexture when the old one goes, and here.
  m_Listeners.Notify([](CXBrushEventListener* l) { l->OnChangeBrushParam(); });
  return true;
}

// The path itself is kept; the cleared flag alone stops WriteBrushToXml from storing it. Listeners
// hear of it only if a texture was loaded.
void CXBrush::DeleteTexture() {
  m_HasTextureRef = false;
  if (m_Texture.empty()) return;
  m_Texture.release();
  m_Listeners.Notify([](CXBrushEventListener* l) { l->OnChangeBrushParam(); });
}

void CXBrush::GetTexturePath(char* buf, int buf_size) const {
  if (!buf || buf_size <= 0) return;
  std::string cut = platform::CutUtf8(m_TexturePath, static_cast<size_t>(buf_size - 1));
  std::memcpy(buf, cut.c_str(), cut.size() + 1);
}

void CXBrush::AddEventListener(CXBrushEventListener* listener) {
  m_Listeners.Add(listener);
}

void CXBrush::DeleteEventListener(CXBrushEventListener* listener) {
  m_Listeners.Remove(listener);
}

// A far-off point stands for "nothing drawn yet". A first dab at 0, 0 is about 1414 pixels away,
// so IsNearerThanStep is false for any smaller step.
void CXBrush::ClearPrevDrawPt() {
  m_PrevDrawX = -1000.0;
  m_PrevDrawY = -1000.0;
}

void CXBrush::GetPrevDrawPt(double* x, double* y) const {
  if (x) *x = m_PrevDrawX;
  if (y) *y = m_PrevDrawY;
}

void CXBrush::SetPrevDrawPt(double x, double y) {
  m_PrevDrawX = x;
  m_PrevDrawY = y;
}

bool CXBrush::IsNearerThanStep(const _BRUSH_CTRL& c) const {
  // The smoothing hands over points exactly one step apart, which measure a
  // rounding error short of it as often as not; without the allowance about
  // a third of the dabs of a fast stroke were dropped, leaving gaps of two
  // steps along a straight line.
  constexpr double kRounding = 1e-6;  // pixels
  // With a step of 5, a distance of 4.9999999 is short by only 1e-7 and counts as a full step,
  // while 4.9 counts as nearer.
  return c.step - std::hypot(c.x - m_PrevDrawX, c.y - m_PrevDrawY) > kRounding;
}

// Rotation and tilt are scaled by a full turn: an azimuth of pi gives 0.5, and an altitude of pi /
// 2 gives 0.75.
double CXBrush::GetCtrlValue(CX_BRUSH_CTRL_ID id, const _CX_INPUT_DATA* d) {
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  switch (id) {
    case CX_BRUSH_CTRL_PRESSURE: return d->p;
    case CX_BRUSH_CTRL_ROTATION: return d->azimuth / kTwoPi;
    case CX_BRUSH_CTRL_TILT: return (d->altitude + std::numbers::pi) / kTwoPi;
    case CX_BRUSH_CTRL_RANDOM: return d->random;
    case CX_BRUSH_CTRL_OFF:
    default: return 1.0;  // unknown ids (from a hand-edited brush list) act as off
  }
}

// The minimums act as floors, not as offsets. Radius 20 with a minimum of 0.3 and a pressure of
// 0.1 gives max(6, 2) = 6, and an interval of 0.25 then makes the step 1.5.
void CXBrush::GetBrushCtrl(_BRUSH_CTRL* ctrl, const _CX_INPUT_DATA* d) const {
  double r = m_Radius;
  double vr = GetCtrlValue(m_RadiusCtrl, d);
  ctrl->radius = std::max(r * m_MinRadius, r * vr);
  double va = GetCtrlValue(m_AlphaCtrl, d);
  ctrl->alpha = std::max(m_MinAlpha, va);
  ctrl->step = ctrl->radius * m_Interval;
  ctrl->x = d->x;
  ctrl->y = d->y;
}

double CXBrush::GetStepSize(const _CX_INPUT_DATA* d) const {
  _BRUSH_CTRL c;
  GetBrushCtrl(&c, d);
  // At least one pixel, so a zero radius or interval still moves the stroke on. The step that
  // GetBrushCtrl fills in is not raised this way.
  return c.step <= 1.0 ? 1.0 : c.step;
}

// The limit is checked before the new image is added, so the newest one stays and the total may
// exceed the limit until the next call. Pointers obtained from GetBrushFromTable may dangle
// afterwards.
void CXBrush::AddBrushToTable(int key, const cv::Mat& img) {
  ManageBufMap();
  auto it = m_ImgCache.find(key);
  if (it != m_ImgCache.end()) {
    // Keeps m_CachedPixels equal to the sum over the cached images when a key is replaced.
    m_CachedPixels -= it->second.cols * it->second.rows;
    m_ImgCache.erase(it);
  }
  // Copying a cv::Mat shares its pixels, so drawing into the caller's image later would change the
  // cached one.
  m_ImgCache[key] = img;
  m_CachedPixels += img.cols * img.rows;
}

const cv::Mat* CXBrush::GetBrushFromTable(int key) const {
  auto it = m_ImgCache.find(key);
  return it == m_ImgCache.end() ? nullptr : &it->second;
}

void CXBrush::ClearBrushImgBufMap() {
  m_ImgCache.clear();
  m_CachedPixels = 0;
}

void CXBrush::ManageBufMap() {
  // Empties the whole table instead of picking single entries to drop.
  if (m_CachedPixels > kImgCacheLimit) ClearBrushImgBufMap();
}

// Prints only the settings shared by the brush kinds, one level below `indent`; the enclosing
// brush element is not written here.
void CXBrush::WriteBrushToXml(FILE* fp, int indent) const {
  auto line = [&](const char* tag, int v) {
    cxbrush::WriteIndent(fp, indent + 1);
    std::fprintf(fp, "<%s val=\"%d\"/>\r\n", tag, v);
  };
  line("radius_ctrl", static_cast<int>(m_RadiusCtrl));
  line("alpha_ctrl", static_cast<int>(m_AlphaCtrl));
  line("min_radius", GetMinRadius());
  line("min_alpha", GetMinAlpha());
  line("interval", GetInterval());
  // A texture that is missing now (moved, on a drive not mounted) is still
  // the brush's: dropping it here would lose it for good.
  if (m_HasTextureRef) {
    cxbrush::WriteIndent(fp, indent + 1);
    // The path is made relative before it is escaped, since a folder name containing & would no
    // longer match once that had become an entity.
    std::fprintf(fp, "<texture path=\"%s\"/>\r\n", cxbrush::XmlEscape(cxbrush::StoredPath(m_TexturePath)).c_str());
  }
}
