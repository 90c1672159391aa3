#pragma once
// One row of the layers pane's list: the layer or group it stands for, its
// boxes in list coordinates (visibility, thumbnail, mode text, name, the
// whole row) and its cached thumbnail. A row is data, not a window: the row
// list (CLayerFrame) lays the rows out, paints them and tests hits.
//
// The row listens to its layer. The layer calls it on the thread that made
// the change (OnUpdateLayer on the thread of the update cycle, usually the
// canvas view's drawing thread); the row only posts a notice to the row list
// on the GUI thread, keyed by the layer's address (the row itself may be gone
// when the notice runs), and returns.
//
// Made, read and destroyed on the GUI thread. The row holds its layer and
// unregisters from it when destroyed; the row list is borrowed and outlives
// its rows.

#include <memory>

#include <QImage>
#include <QRect>
#include <QString>

#include "canvex/ImgLayerEventListener.h"

class CLayerFrame;
class IImgLayer;

class CLayerPanel : public ImgLayerEventListener {
 public:
  static constexpr int kThumbnailSize = 40;

  CLayerPanel(CLayerFrame* frame, std::shared_ptr<IImgLayer> layer);
  ~CLayerPanel() override;
  CLayerPanel(const CLayerPanel&) = delete;
  CLayerPanel& operator=(const CLayerPanel&) = delete;

  const std::shared_ptr<IImgLayer>& Layer() const { return m_Layer; }
  bool IsGroup() const;
  // A group's open flag (false for a plain layer).
  bool IsOpen() const;

  // Places the row at the row box and derives the other boxes from it.
  void SetRowRect(const QRect& row);
  const QRect& RowBox() const { return m_Row; }
  const QRect& VisibilityBox() const { return m_Visibility; }
  const QRect& ThumbnailBox() const { return m_Thumbnail; }
  const QRect& ModeBox() const { return m_Mode; }
  const QRect& NameBox() const { return m_Name; }

  // Hidden rows (inside a closed group) are neither drawn nor hit.
  bool IsHidden() const { return m_Hidden; }
  void SetHidden(bool hidden) { m_Hidden = hidden; }
  bool IsSelected() const { return m_Selected; }
  void SetSelected(bool selected) { m_Selected = selected; }
  bool IsHover() const { return m_Hover; }
  void SetHover(bool hover) { m_Hover = hover; }
  int Depth() const { return m_Depth; }
  void SetDepth(int depth) { m_Depth = depth; }

  // "[mode] opacity%" and the layer's name, as the row shows them.
  QString ModeText() const;
  QString NameText() const;

  // The cached thumbnail: the canvas, aspect kept, inside 40 x 40, over a
  // checkerboard. Null until first rendered; dirty when the layer changed.
  const QImage& Thumbnail() const { return m_Thumb; }
  bool IsThumbnailDirty() const { return m_ThumbDirty; }
  void MarkThumbnailDirty() { m_ThumbDirty = true; }
  // Takes over the thumbnail of the row that stood for the same layer
  // before a rebuild.
  void AdoptThumbnail(CLayerPanel& old);
  // Samples the layer's pixels into the thumbnail (under the document's
  // layer-tree lock). Counts the renders (RenderCount).
  void RenderThumbnail();
  int RenderCount() const { return m_RenderCount; }

  // ImgLayerEventListener: each only posts to the row list.
  void OnUpdateLayer() override;
  void OnChangeLayerName(const char* name) override;
  void OnChangeLayerOpacity(int opacity) override;
  void OnChangeLayerSynthFourCC(unsigned int fourcc) override;

 private:
  void PostRepaint(bool pixels);

  CLayerFrame* m_Frame;  // borrowed
  std::shared_ptr<IImgLayer> m_Layer;
  QRect m_Visibility, m_Thumbnail, m_Mode, m_Name, m_Row;
  QImage m_Thumb;
  bool m_ThumbDirty = true;
  int m_RenderCount = 0;
  bool m_Hidden = false;
  bool m_Selected = false;
  bool m_Hover = false;
  int m_Depth = 0;
};

// The thumbnail of a layer for a canvas of `canvas` size: the canvas scaled
// to fit 40 x 40 with its aspect kept, each pixel sampled from the layer
// (nothing where the layer holds no pixel) and laid over a grey and white
// checkerboard of 8-pixel cells. Sizes are the pane's (logical) pixels; the
// picture holds `dpr` device pixels to each of them and carries that ratio,
// so it is sharp on a scaled desktop. The caller keeps other writers of the
// layer away (the document's layer-tree lock).
QImage RenderLayerThumbnail(const IImgLayer& layer, int canvas_width, int canvas_height, double dpr = 1.0);
