#pragma once
// The abstract base of the engine's brushes: the parameters every brush has
// (nominal and working radius, minimum radius and opacity, dab spacing, the
// inputs that drive radius and opacity, an optional grey texture, a name), the
// turning of one input sample into the parameters of one dab, and the
// notification of every parameter change to the brush's listeners.
//
// Ratios (minimum radius, minimum opacity, interval) are held as fractions and
// exchanged as whole percent: a setter stores its argument / 100.0, a getter
// returns fraction * 100 truncated toward zero (a stored 0.29 reads as 28).
//
// Threading: brushes are used on the GUI thread only and have no lock.
// Ownership: listeners are not owned (they remove themselves before they go);
// the texture and the cached images are owned by the brush. Brushes themselves
// are held by std::shared_ptr (see CreateCXEMBrush, CreateCXImgBrush).

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "canvex/CXListenerList.h"
#include "canvex/InputData.h"

// The input that drives a brush's radius or opacity. Stored values outside
// 0..4 are kept as they are (the brush list accepts any integer) and act as off.
enum CX_BRUSH_CTRL_ID : int {
  CX_BRUSH_CTRL_OFF = 0,
  CX_BRUSH_CTRL_PRESSURE = 1,
  CX_BRUSH_CTRL_ROTATION = 2,
  CX_BRUSH_CTRL_TILT = 3,
  CX_BRUSH_CTRL_RANDOM = 4,
};

// The parameters of one dab.
struct _BRUSH_CTRL {
  double radius;  // pixels
  double alpha;   // opacity, 0 to 1
  double step;    // spacing to the previous dab, pixels
  double x;       // dab centre, copied from the input sample
  double y;
};

// Told about every parameter change of a brush. Implemented by the GUI.
// m_IsMute: set by the listener's owner around its own calls so it is not told
// of its own change; m_IsNotifying: set by the brush while it calls the listener.
class CXBrushEventListener {
 public:
  virtual ~CXBrushEventListener() = default;
  virtual void OnChangeBrushRadius(int /*old_radius*/, int /*new_radius*/) {}
  virtual void OnChangeBrushOrgRadius(int /*old_radius*/, int /*new_radius*/) {}
  virtual void OnChangeBrushHardness() {}
  virtual void OnChangeBrushParam() {}

  bool m_IsMute = false;
  bool m_IsNotifying = false;
};

class CXBrush {
 public:
  static constexpr int kNameSize = 256;  // name buffers: 255 bytes and a terminator
  static constexpr int kImgCacheLimit = 1000000;  // pixels

  CXBrush();
  virtual ~CXBrush();
  CXBrush(const CXBrush&) = delete;
  CXBrush& operator=(const CXBrush&) = delete;

  // Writes the common child elements of the brush list entry, each on its own
  // line indented by (indent + 1) * 2 blanks.
  virtual void WriteBrushToXml(FILE* fp, int indent) const;
  // Builds the brush shape from 8-bit grey data (one byte per pixel).
  virtual void CreateBrush(const uint8_t* data, int width, int height, int depth) = 0;
  // A new 8-bit three-channel image showing one dab; the caller gives it back
  // with ReleaseBrushSampleImg. Null when width or height is not positive.
  virtual cv::Mat* CreateBrushSampleImg(int width, int height) = 0;
  virtual void ReleaseBrushSampleImg(cv::Mat** img);
  // Draws a sample stroke over the whole 8-bit three-channel image.
  virtual void DrawBrushPreview(cv::Mat& img) = 0;
  virtual void SetRadius(int radius);

  int GetOrgRadius() const { return m_OrgRadius; }
  void SetOrgRadius(int radius);
  int GetRadius() const { return m_Radius; }

  int GetMinRadius() const;
  void SetMinRadius(int percent);
  int GetMinAlpha() const;
  void SetMinAlpha(int percent);
  int GetInterval() const;
  void SetInterval(int percent);

  CX_BRUSH_CTRL_ID GetRadiusCtrlID() const { return m_RadiusCtrl; }
  void SetRadiusCtrlID(CX_BRUSH_CTRL_ID id);
  CX_BRUSH_CTRL_ID GetAlphaCtrlID() const { return m_AlphaCtrl; }
  void SetAlphaCtrlID(CX_BRUSH_CTRL_ID id);

  // -1 for the bare base, 0 for CXImgBrush, 1 for CXEMBrush.
  int GetBrushType() const { return m_BrushType; }

  const char* GetName() const { return m_Name.c_str(); }
  // Copies the name into a buffer of kNameSize bytes.
  void GetName(char* buf) const;
  // Keeps at most 255 bytes, cut at a character boundary. No notification.
  void SetName(const char* name);

  // Loads a square grey texture of 256, 512 or 1024 pixels a side. The path
  // is the brush's texture from then on, even when the picture cannot be
  // used now: the brush list keeps it until DeleteTexture or another path.
  bool AddTexture(const char* path);
  // Drops the texture and the brush's claim on its path.
  void DeleteTexture();
  bool IsValidTexture() const { return !m_Texture.empty(); }
  // True from AddTexture until DeleteTexture, whether or not the picture
  // loaded: the path then goes to the brush list.
  bool HasTextureRef() const { return m_HasTextureRef; }
  void GetTexturePath(char* buf, int buf_size) const;
  const std::string& GetTexturePath() const { return m_TexturePath; }
  // The texture (8-bit single channel), empty when none is held.
  const cv::Mat& GetTexture() const { return m_Texture; }

  void AddEventListener(CXBrushEventListener* listener);
  void DeleteEventListener(CXBrushEventListener* listener);

  // The centre of the last dab drawn with this brush (image coordinates).
  void ClearPrevDrawPt();
  void GetPrevDrawPt(double* x, double* y) const;
  void SetPrevDrawPt(double x, double y);
  // True when a dab at the control values would lie nearer to the last dab
  // than their step: it is then not drawn.
  bool IsNearerThanStep(const _BRUSH_CTRL& c) const;

  static double GetCtrlValue(CX_BRUSH_CTRL_ID id, const _CX_INPUT_DATA* data);
  void GetBrushCtrl(_BRUSH_CTRL* ctrl, const _CX_INPUT_DATA* data) const;
  double GetStepSize(const _CX_INPUT_DATA* data) const;

  // Image cache: the brush owns the images put into it.
  void AddBrushToTable(int key, const cv::Mat& img);
  const cv::Mat* GetBrushFromTable(int key) const;
  void ClearBrushImgBufMap();
  void ManageBufMap();
  int GetCachedPixels() const { return m_CachedPixels; }

 protected:
  // Sets the working radius without telling anyone (sample and preview images).
  void SetRadiusQuietly(int radius) { m_Radius = radius; }

  int m_OrgRadius = 1;
  int m_Radius = 1;
  double m_MinRadius = 0.0;
  double m_MinAlpha = 1.0;
  double m_Interval = 0.2;
  std::string m_TexturePath;
  bool m_HasTextureRef = false;
  cv::Mat m_Texture;
  int m_BrushType = -1;
  double m_PrevDrawX = -1000.0;
  double m_PrevDrawY = -1000.0;
  CXListenerList<CXBrushEventListener> m_Listeners;
  CX_BRUSH_CTRL_ID m_RadiusCtrl = CX_BRUSH_CTRL_PRESSURE;
  CX_BRUSH_CTRL_ID m_AlphaCtrl = CX_BRUSH_CTRL_PRESSURE;
  int m_CachedPixels = 0;
  std::string m_Name;
  std::map<int, cv::Mat> m_ImgCache;  // owned
};

