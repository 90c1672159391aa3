#pragma once
// IImgLayer: the common base of a document's layer-tree nodes, the plain raster
// layer ImgLayer and the group ImgLayerGroup.
//
// Ownership: the children of a group form a chain from the group's bottom child
// upward through m_OverLayer; these two links own. m_UnderLayer, m_ParentLayer
// and m_ParentFile are weak. A layer lives while its chain holds it or another
// owner (an undo operation) does. m_LayerImage is owned.
//
// Threading: the tree links, the rectangle and the image are touched by the GUI
// thread only under the document's layer-tree lock (IMGFILE_LOCK_LAYER), which
// the update cycle holds while it applies edits and recomposes; attribute
// setters (opacity, name, code, visibility) run on the GUI thread and write
// what the composition reads under the document's layer-tree lock. The two
// update-record lists are guarded by m_UpdateDataCS (LAYER_LOCK_UPDATE_DATA):
// PushUpdateData may come from any thread at any time. ImgLayer's edit queues
// are guarded by LAYER_LOCK_EDIT_NODE. The listener list has its own lock, held
// while listeners are called, never together with the two above.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "canvex/CXListenerList.h"
#include "canvex/UpdateData.h"
#include "canvex/UpdateRegion.h"
#include "platform/WinTypes.h"
#include "tesselkit/IplImageExt.h"

class ImgFile;
class ImgLayerEventListener;
class EditQueueSet;

enum {
  LAYER_TYPE_NORMAL = 0,
  LAYER_TYPE_GROUP = 1,
};

enum {
  LAYER_LOCK_UPDATE_DATA = 1,
  LAYER_LOCK_EDIT_NODE = 2,
};

class IImgLayer {
 public:
  explicit IImgLayer(std::weak_ptr<ImgFile> file);
  virtual ~IImgLayer();
  IImgLayer(const IImgLayer&) = delete;
  IImgLayer& operator=(const IImgLayer&) = delete;

  virtual int GetLayerType() const = 0;
  // Creates the empty image of the rectangle's size and the update lists; a
  // second call does nothing.
  virtual void Init(const RECT* rect);
  virtual void End();
  // The four steps of the update cycle, called by the parent in this order.
  // UpdateBlocks applies what is queued and recomposes what it names; true,
  // with the area that changed (block by block), when anything was due.
  virtual bool UpdateBlocks(const RECT* clip, UpdateRegion* changed);
  // The same with the changed area as one bounding rectangle.
  bool Update(const RECT* clip, RECT* changed);
  virtual void ClearUpdateData();
  virtual void LockUpdateData();
  virtual void UnlockUpdateData();
  // Composes the layer's rectangle at document (src_x, src_y) onto dst at
  // (dst_x, dst_y) with the layer's blend mode and opacity.
  virtual void BltRectSynthPixel(IplImageExt* dst, int dst_x, int dst_y, int src_x, int src_y,
                                 int width, int height) const;
  virtual void BltRectSynthPixel(cv::Mat* dst, int dst_x, int dst_y, int src_x, int src_y,
                                 int width, int height) const;

  bool IsInit() const { return m_Inited; }
  std::weak_ptr<ImgFile> GetParentFile() const { return m_ParentFile; }
  std::weak_ptr<IImgLayer> GetParentLayer() const { return m_ParentLayer; }
  void SetParentLayer(std::shared_ptr<IImgLayer> layer) { m_ParentLayer = layer; }
  std::weak_ptr<IImgLayer> GetOverLayer() const { return m_OverLayer; }
  void SetOverLayer(std::shared_ptr<IImgLayer> layer) { m_OverLayer = std::move(layer); }
  std::weak_ptr<IImgLayer> GetUnderLayer() const { return m_UnderLayer; }
  void SetUnderLayer(std::shared_ptr<IImgLayer> layer) { m_UnderLayer = layer; }
  std::shared_ptr<IImgLayer> GetBottomChildLayer() const { return m_BottomChildLayer; }
  void SetBottomChildLayer(std::shared_ptr<IImgLayer> layer) { m_BottomChildLayer = std::move(layer); }

  void SetIndex(int index) { m_Index = index; }
  int GetIndex() const { return m_Index; }

  // Values outside 0..1 (and NaN) are ignored; a change fires OnChangeLayerOpacity.
  void SetOpacity(double opacity);
  void SetOpacity(unsigned char opacity);
  void SetOpacityPer(int percent);
  unsigned char GetOpacity() const;
  int GetOpacityPer() const;
  void SetVisible(bool visible);
  bool IsVisible() const { return m_IsVisible; }
  void SetLayerSynthFourCC(unsigned int fourcc);
  unsigned int GetLayerSynthFourCC() const { return m_LayerSynthFourCC; }
  void SetName(const char* name);
  int GetNameSize() const { return static_cast<int>(m_Name.size()); }
  // out must hold GetNameSize() + 1 bytes.
  void GetName(char* out) const;
  // Under the document's layer-tree lock: the drawing thread moves layers.
  void GetLayerRect(RECT* out) const;
  const IplImageExt* GetLayerImage() const { return m_LayerImage; }
  // The part of the rectangle a file keeps: where the image has blocks (every
  // pixel outside reads 0), so a layer moved far off and back, whose
  // rectangle keeps the growth, is not stored as that whole growth. A layer
  // without a block keeps its rectangle within `canvas` (so it reads back at
  // its place), or {0, 0, 0, 0} when none of it lies there. Under the
  // document's layer-tree lock, like GetLayerRect.
  RECT GetStoredRect(const RECT& canvas) const;

  // The pixel at document (x, y); out is untouched outside the layer.
  void GetPixel(int x, int y, TskPixel32* out) const;
  void CopyLayerImage(cv::Mat* dst, int dst_x, int dst_y, int src_x, int src_y, int width,
                      int height, const cv::Mat* mask) const;
  void CopyLayerImage(IplImageExt* dst, int dst_x, int dst_y, int src_x, int src_y, int width,
                      int height, const cv::Mat* mask, int mask_x, int mask_y) const;
  // Applies what is queued on the layer now, in a cycle of its own (its
  // records are consumed: push records for what changed). Waits for a
  // running cycle of the document.
  void ApplyQueued();
  // Applies what is queued on the layer, then grows it to cover the canvas.
  void ExtendLayer();
  // Takes back a growth: the layer gets rect (which lies inside its present
  // rectangle) and keeps the pixels there; what lay outside goes. Waits for a
  // running cycle, like ExtendLayer.
  void ShrinkLayer(const RECT& rect);

  _UPDATE_DATA* CreateUpdateData() const;
  // The layer owns the record from now on. Any thread.
  void PushUpdateData(_UPDATE_DATA* data);

  void AddEventLilstener(ImgLayerEventListener* listener);
  void DeleteEventListener(ImgLayerEventListener* listener);

  // Type 1 enters or leaves LAYER_LOCK_UPDATE_DATA, type 2 LAYER_LOCK_EDIT_NODE;
  // other values do nothing. Painters hold type 2 while they write a queued
  // node's images.
  void ResourceLock(unsigned int type) const;
  void ResourceUnlock(unsigned int type) const;

  // Fields that the engine and the plug-ins read directly.
  int m_Index = 0;
  double m_Opacity = 1.0;
  bool m_IsVisible = true;
  RECT m_LayerRect{0, 0, 0, 0};
  IplImageExt* m_LayerImage = nullptr;  // owned
  unsigned int m_LayerSynthFourCC = 0;

 protected:
  friend class ImgLayerGroup;  // links and unlinks children
  // OnUpdateLayer to the listeners; within a cycle of the document the notice
  // waits for the cycle's end (ImgFile::UnlockCycle delivers it).
  void NoteUpdate();
  void NotifyUpdateLayer();
  // Whether a notice was due; clears it (the document's cycle, under its
  // cycle lock).
  bool TakeUpdateNotice() { return std::exchange(m_UpdateNoticeDue, false); }
  friend class ImgFile;
  void NotifyPushUpdateData(_UPDATE_DATA* data);
  // Deletes the records of the processing list (under m_UpdateDataCS).
  void DeleteProcessingUpdateData();
  // Scans the processing records of kind UPDATE_FLAG_LAYER: whole set when a
  // record stands for the whole layer, otherwise their rectangles join area;
  // false when no record named an area. who names the caller in the warning
  // about an unknown kind.
  bool CollectUpdateArea(const char* who, UpdateRegion* area, bool* whole);
  // Runs fn under the document's layer-tree lock (a running recomposition
  // reads what fn writes); without a document, just runs it.
  void UnderTreeLock(const std::function<void()>& fn);

  mutable std::recursive_mutex m_UpdateDataCS;
  std::vector<_UPDATE_DATA*> m_ProcessingUpdateData;  // owned records
  std::vector<_UPDATE_DATA*> m_IncomingUpdateData;    // owned records
  // The edit-node queues with their lock (LAYER_LOCK_EDIT_NODE); used by
  // ImgLayer, shared weakly with the nodes that wait in them.
  std::shared_ptr<EditQueueSet> m_EditQueues;

  // Calls fn for each listener under the document's event lock (the one
  // lock every listener walk of a document and its layers takes, so two walks
  // never wait for each other's locks) and the list's own lock.
  template <class Fn>
  void NotifyListeners(Fn&& fn);
  mutable std::recursive_mutex m_ListenerMutex;  // inside the document's event lock
  CXListenerList<ImgLayerEventListener> m_EventListeners;  // walked and changed under m_ListenerMutex

  std::weak_ptr<ImgFile> m_ParentFile;
  std::weak_ptr<IImgLayer> m_ParentLayer;
  std::shared_ptr<IImgLayer> m_OverLayer;  // owning
  std::weak_ptr<IImgLayer> m_UnderLayer;
  std::shared_ptr<IImgLayer> m_BottomChildLayer;  // owning; groups only
  std::string m_Name;
  bool m_Inited = false;
  bool m_UpdateNoticeDue = false;  // guarded by the document's cycle lock
};
