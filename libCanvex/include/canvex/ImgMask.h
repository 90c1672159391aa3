#pragma once
// ImgMask: the document's selection, an 8-bit block-tiled image of the canvas
// (0 not selected, 255 fully selected). Selection edits are EditNodes queued
// on the mask and applied by the document's update cycle with the mask
// combinations ("add ", "sub ", "copy").
//
// Ownership: the document owns its one mask; the mask owns its image and the
// records pushed to it; nodes belong to their operations (see EditNode.h).
// A mask is not copied: it owns its image, lists and locks.
//
// Threading: pushes from the GUI thread at any time; the cycle (under the
// document's IMGFILE_LOCK_MASK) on the drawing thread or the GUI thread.
// LAYER_LOCK_EDIT_NODE is held for the whole application of the mask's nodes,
// LAYER_LOCK_UPDATE_DATA while records are read, appended, swapped or deleted.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "canvex/EditNode.h"
#include "canvex/UpdateData.h"
#include "canvex/UpdateRegion.h"
#include "platform/WinTypes.h"
#include "tesselkit/IplImageExt.h"

class ImgFile;

enum {
  MASK_STATE_EXIST = 0,
  MASK_STATE_EMPTY = 1,
};

class ImgMask {
 public:
  explicit ImgMask(std::weak_ptr<ImgFile> file);
  ~ImgMask();
  ImgMask(const ImgMask&) = delete;
  ImgMask& operator=(const ImgMask&) = delete;

  void Init(const RECT* rect);
  void End();
  bool IsInit() const { return m_Inited; }

  // Applies what is queued over the area the records and entries name; true,
  // with that area, when anything was due.
  bool UpdateBlocks(const RECT* clip, UpdateRegion* out);
  // The same with the area as one bounding rectangle.
  bool Update(const RECT* clip, RECT* out);
  void LockUpdateData();
  void UnlockUpdateData() {}
  void ClearUpdateData();
  _UPDATE_DATA* CreateUpdateData() const;
  void PushUpdateData(_UPDATE_DATA* data);

  EditNode* CreateEditNode(const RECT* rect) const;
  static void DestroyEditNode(EditNode* node);
  void PushAddEditNodeQueue(EditNode* node);
  void PushSubEditNodeQueue(EditNode* node);
  // The same, naming the area that applying the entry changes.
  void PushAddEditNodeQueue(EditNode* node, const UpdateRegion& area);
  void PushSubEditNodeQueue(EditNode* node, const UpdateRegion& area);

  // Replaces the selection with a copy of img covering rect (document
  // coordinates; img has rect's size) and recomputes the mask state. Queued
  // nodes stay queued. For operations that resize the canvas: call it under
  // the document's IMGFILE_LOCK_MASK, then push a whole-area record.
  void SetMaskImage(const IplImageExt& img, const RECT* rect);

  // Written by the cycle, read by any thread.
  unsigned int GetMaskState() const { return m_MaskState.load(); }
  void SetMaskState(unsigned int state) { m_MaskState.store(state); }
  unsigned int GetMaskSynthFourCC() const { return m_MaskSynthFourCC; }
  void SetMaskSynthFourCC(unsigned int fourcc) { m_MaskSynthFourCC = fourcc; }
  bool isVisible() const { return m_IsVisible; }
  void SetVisible(bool visible) { m_IsVisible = visible; }
  void GetMaskRect(RECT* out) const { *out = m_MaskRect; }
  const IplImageExt* GetMaskImage() const { return m_pMaskImg; }
  std::weak_ptr<ImgFile> GetParentFile() const { return m_pFile; }
  void SetName(const char* name) { m_Name = name ? name : ""; }
  int GetNameSize() const { return static_cast<int>(m_Name.size()); }
  void GetName(char* buf) const;
  // The mask byte at document (x, y); value is untouched outside the mask.
  void GetMaskData(int x, int y, unsigned char* value) const;

  void ResourceLock(unsigned int type) const;
  void ResourceUnlock(unsigned int type) const;

 private:
  // Drops queued nodes and every update record (Init and End).
  void DropPendingWork();
  void UpdateEditNode(const UpdateRegion& area);
  void UpdateMaskState();

  std::atomic<unsigned int> m_MaskState{MASK_STATE_EMPTY};
  std::string m_Name;
  unsigned int m_MaskSynthFourCC = 0;
  std::weak_ptr<ImgFile> m_pFile;
  bool m_Inited = false;
  bool m_IsVisible = true;
  RECT m_MaskRect{0, 0, 0, 0};
  IplImageExt* m_pMaskImg = nullptr;  // owned
  std::shared_ptr<EditQueueSet> m_EditQueues;  // with LAYER_LOCK_EDIT_NODE
  mutable std::recursive_mutex m_UpdateDataCS;
  std::vector<_UPDATE_DATA*> m_ProcessingUpdateData;  // owned records
  std::vector<_UPDATE_DATA*> m_IncomingUpdateData;    // owned records
};
