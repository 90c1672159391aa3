#pragma once
// ImgLayer: a plain raster layer. Adds the two edit-node queues that its
// Update applies (see EditNode.h), the alpha-lock and clip-to-below flags and
// pixel access in document coordinates.
//
// Threading: as IImgLayer. Pushes of nodes (PushAddEditNodeQueue,
// PushSubEditNodeQueue, Nudgeplane) come from the GUI thread at any time; the
// update cycle applies them on whichever thread runs it, holding
// LAYER_LOCK_EDIT_NODE for the whole application. The pixel operations below
// take no lock: callers use them on layers outside the tree or under the
// document's layer-tree lock, and push update records themselves.

#include <memory>

#include "canvex/EditNode.h"
#include "canvex/IImgLayer.h"

class ImgLayer : public IImgLayer {
 public:
  explicit ImgLayer(std::shared_ptr<ImgFile> file);
  ~ImgLayer() override;

  int GetLayerType() const override { return LAYER_TYPE_NORMAL; }
  void Init(const RECT* rect) override;
  // Frees queued MoveNodes; EditNodes belong to their operations.
  void End() override;
  bool UpdateBlocks(const RECT* clip, UpdateRegion* changed) override;
  void ClearUpdateData() override;
  void LockUpdateData() override;
  void UnlockUpdateData() override {}
  using IImgLayer::BltRectSynthPixel;
  void BltRectSynthPixel(IplImageExt* dst, int dst_x, int dst_y, int src_x, int src_y, int width,
                         int height) const override;

  void SetLockPixelAlpha(bool lock);
  bool IsLockPixelAlpha() const { return m_IsLockPixelAlpha; }
  void SetClipWithUnderLayer(bool clip);
  bool IsClipWithUnderLayer() const { return m_IsClipWithUnderLayer; }
  bool isAlphaMask() const;

  void SetPixel(int x, int y, const TskPixel32* px);
  void RectFillColor(int x, int y, int width, int height, const TskPixel32* colour);
  void RectFillAlpha(int x, int y, int width, int height, unsigned char alpha);
  void ImgBltToLayer(int x, int y, int width, int height, const cv::Mat* src, int src_x, int src_y);
  void Split(cv::Mat* blue, cv::Mat* green, cv::Mat* red, cv::Mat* alpha) const;
  void Merge(int x, int y, int width, int height, const cv::Mat* blue, const cv::Mat* green,
             const cv::Mat* red, const cv::Mat* alpha);
  bool CopyImgLayer(std::shared_ptr<ImgLayer> dst) const;

  // A node shaped like the layer image, over rect cut to the layer. The caller owns it.
  EditNode* CreateEditNode(const RECT* rect) const;
  static void DestroyEditNode(EditNode* node);
  // Queues a shift of the layer by (dx, dy); the cycle that takes it applies
  // it and recomposes where the layer was and is. Moves are never dropped.
  void Nudgeplane(int dx, int dy);
  // A newer push of a node replaces its entries still waiting in the queue.
  void PushAddEditNodeQueue(IEditNode* node);
  void PushSubEditNodeQueue(IEditNode* node);
  // The same, naming the area that applying the entry changes: the entry and
  // its area reach one cycle together, with or without a record.
  void PushAddEditNodeQueue(IEditNode* node, const UpdateRegion& area);
  void PushSubEditNodeQueue(IEditNode* node, const UpdateRegion& area);

 private:
  void UpdateEditNode(const UpdateRegion& area);
  void AddEditNode(EditNode* node, const RECT& area);
  void SubEditNode(EditNode* node, const RECT& area);

  bool m_IsLockPixelAlpha = false;
  bool m_IsClipWithUnderLayer = false;
};

std::shared_ptr<ImgLayer> CreateCXImgLayer(std::shared_ptr<ImgFile> file);
