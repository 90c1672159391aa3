#pragma once
// The base of tools that edit a rectangle on the canvas (the elliptical
// selection): a left drag outside the rectangle starts a new one; nine
// handles (corners, edge middles, centre) resize it, a drag inside moves it
// by whole pixels. The rectangle and its handles are drawn in red over the
// canvas. Points arrive in document coordinates.
//
// Handles are hit within 4 window pixels of their centre, the box they are
// drawn as, at any zoom, rotation and mirroring; corners before edge
// middles; the centre handle is never hit.
//
// The rectangle outlives a switch of tools (holding space to pan the view
// switches to the panning tool and back): it is shown and taken again when
// the tool is selected again on its document, until a press outside
// replaces it.
//
// Threading: input and selection calls on the GUI thread; OnDraw on a
// view's drawing thread. The handles and the document they were drawn on are
// guarded by the tool's own lock, so the drawing thread always sees a whole
// rectangle and never touches the facade.

#include <mutex>

#include <opencv2/core/types.hpp>

#include "canvex/ICXTool.h"
#include "platform/DrawSurface.h"

class ImgFile;

class IMakeRect : public ICXTool {
 public:
  IMakeRect() = default;
  IMakeRect(const IMakeRect&) = delete;
  IMakeRect& operator=(const IMakeRect&) = delete;
  ~IMakeRect() override = default;

  CX_INPUT_DATA_FLAG GetInputDataFlag() override { return CX_INPUT_DATA_IMAGE_POS; }
  void OnDraw(HDC hdc) override;
  void OnMouseLButtonDown(unsigned nFlags, _CX_INPUT_DATA* lpd) override;
  void OnMouseLButtonUp(unsigned nFlags, _CX_INPUT_DATA* lpd) override;
  void OnMouseLDrag(unsigned nFlags, _CX_INPUT_DATA* lpd) override;
  // Drops a rectangle drawn on another document than the active one.
  void OnSelect() override;

  // The bounding rectangle of the four corners, truncated to whole pixels
  // (left and top at most 32767, right and bottom at least 0).
  RECT GetMakeRect() const;

 protected:
  static constexpr int kNone = -1;
  static constexpr double kHandleHalf = 4.0;  // window pixels

  bool HasRect() const;
  void ClearRect();
  // The facade's active document, or null (GUI thread).
  std::shared_ptr<ImgFile> ActiveFile() const;
  // The document the rectangle was drawn on, or null: what OnDraw converts
  // with (the drawing thread must not read the facade's active document).
  std::shared_ptr<ImgFile> DrawFile() const;
  // DrawFile when the surface draws its view (or any view it cannot name),
  // else null: the rectangle is drawn over its own document only.
  std::shared_ptr<ImgFile> OverlayFile(HDC hdc) const;

  const CXPen m_Pen{0x0000FF, 2, PenStyle::kSolid, false};  // solid red, 2 pixels wide

 private:
  // The handle whose window box holds the window point, or false.
  bool HitHandle(const ImgFile* file, cv::Point2d point, int* row, int* col) const;
  void ResizeByHandle(double dx, double dy);
  RECT MakeRectLocked() const;

  mutable std::mutex m_Lock;  // guards everything below
  std::weak_ptr<ImgFile> m_DrawFile;  // the document of the last press
  bool m_IsRect = false;
  bool m_IsMove = false;
  unsigned m_Flags = 0;  // of the last press; kept, not read
  int m_HeldRow = kNone;
  int m_HeldCol = kNone;
  // The last pointer position, unrounded: a resize follows the pointer
  // exactly. A move goes by whole pixels; the fraction not yet moved waits
  // in m_MoveRest.
  cv::Point2d m_Last{0, 0};
  cv::Point2d m_MoveRest{0, 0};
  // Row by row: rows 0 and 2 are the two horizontal edges, 1 the middle;
  // columns 0 and 2 the vertical edges. Row and column 0 start at the press.
  cv::Point2d m_Handles[3][3];
};
