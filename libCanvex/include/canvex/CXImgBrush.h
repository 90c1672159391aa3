#pragma once
// A brush whose shape is an 8-bit grey picture (255 where it paints fully):
// read from a picture file, from the system's own brush file (".cxb") or from a
// Photoshop brush file. The picture is kept at its own size (the source
// picture) and scaled to the dab radius when stamped; the nominal radius is
// half the larger side of the picture (of its painted part for CreateBrush),
// so the dab radius / nominal radius is the stamp's scale.
//
// A picture whose nominal radius would be 0 (1 x 1, or nothing painted) is
// refused: the brush then has no picture, which its readers report as failure.
//
// Threading and ownership as CXBrush: GUI thread only; the brush owns both
// pictures.

#include <memory>
#include <string>

#include "canvex/CXBrush.h"
#include "platform/WinTypes.h"

class CXImgBrush : public CXBrush {
 public:
  CXImgBrush();
  ~CXImgBrush() override;

  // Makes the brush from a picture file: dark strokes paint. A ".cxb" file is
  // taken as it stands (its bytes already say where the brush paints).
  bool LoadBrushImg(const char* path);
  // Makes the brush from 8-bit grey data, rows of `width` bytes; only once.
  void CreateBrush(const uint8_t* data, int width, int height, int depth) override;
  // The same with a picture (8-bit grey) that the brush takes as it is,
  // without copying it; false when the brush already has one or it paints
  // nothing.
  bool AdoptBrushPicture(const cv::Mat& picture);
  // Stamps one dab into an 8-bit single-channel image when the spacing allows,
  // keeping the larger value at each pixel; `out` receives the touched area.
  // Neither the dab opacity nor the texture is applied: callers that paint
  // weigh the stamped values themselves.
  void BltBrushData(cv::Mat& target, const _CX_INPUT_DATA* data, RECT* out);
  // The same for a target that holds only the part of the image whose top
  // left pixel is `origin` (image coordinates): the stamp lands where it
  // would in the whole image, clipped to the target, and `out` is in image
  // coordinates. Brush tools stamp into such a piece around each dab.
  void BltBrushData(cv::Mat& target, POINT origin, const _CX_INPUT_DATA* data, RECT* out);
  // The width and height of a stamp at the dab radius (the source picture
  // scaled by radius / nominal radius, each side truncated and at least 1);
  // 0 x 0 without a picture or for a radius of 0 or less.
  cv::Size GetStampSize(double radius) const;
  // Rebuilds the working picture at the new radius, then SetRadius.
  void SetBrushRadius(int radius);

  const cv::Mat& GetOrgBrushData() const { return m_OrgBrushImg; }
  const cv::Mat& GetBrushData() const { return m_BrushImg; }
  bool HasBrushImg() const { return !m_OrgBrushImg.empty(); }
  void GetBrushCenter(POINT* center) const;
  cv::Size GetBrushSize() const { return m_BrushImg.size(); }
  int GetBrushDepth() const { return 8; }

  // The picture file the brush was loaded from; empty for brushes read from
  // Photoshop or ".cxb" files until the brush list stores their picture.
  const std::string& GetBrushImgPath() const { return m_BrushImgPath; }
  void SetBrushImgPath(const char* path) { m_BrushImgPath = path ? path : ""; }

  cv::Mat* CreateBrushSampleImg(int width, int height) override;
  void DrawBrushPreview(cv::Mat& img) override;
  void WriteBrushToXml(FILE* fp, int indent) const override;

 private:
  // Takes `picture` (8-bit grey, 255 = paints) as the source and working
  // picture with the nominal radius `org_radius`; false when that is 0.
  bool AdoptPicture(const cv::Mat& picture, int org_radius);
  // LoadBrushImg's reading, which may throw when memory runs out.
  bool LoadBrushPicture();
  // The source picture scaled by `scale`, each side truncated and at least 1.
  cv::Mat ScaledPicture(double scale) const;

  std::string m_BrushImgPath;
  cv::Mat m_OrgBrushImg;  // source picture
  cv::Mat m_BrushImg;     // working picture
};

std::shared_ptr<CXImgBrush> CreateCXImgBrush();
