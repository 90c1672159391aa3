#pragma once
// ImgFile: one open document: a canvas of a fixed size, a tree of layers under
// one root ImgLayerGroup, one selection ImgMask, the selected layer, the draw,
// draw-mask and display images, the view state (zoom, rotation, mirroring,
// position and the image-to-window matrix), the undo history and listeners.
//
// Ownership: documents live in shared pointers (Init needs shared_from_this).
// The document owns the root group, the mask, the three images, the history
// entries and the update records pushed to it; listeners are not owned; the
// selected layer is held weakly.
//
// Threading. Two threads use a document: the GUI thread (everything) and the
// drawing thread of its view, which runs update cycles (LockUpdateData, Update,
// ClearUpdateData, UnlockUpdateData) and paints the display image.
// - Cycles never overlap: a cycle lock is held from LockUpdateData to
//   UnlockUpdateData on the cycle's thread; InitCanvasSize, Close, every
//   history step (which first runs a cycle of its own) and a layer's
//   ExtendLayer, ShrinkLayer and ApplyQueued take it too, so they wait for a
//   running cycle.
// - Seven recursive locks, one per IMGFILE_LOCK_* bit (ResourceLock), each
//   its own named mutex. The order, outermost first: the cycle lock; then
//   IMGFILE_LOCK_LAYER or IMGFILE_LOCK_MASK; then a layer's or the mask's
//   own two locks (edit nodes, then update records). The image locks (draw,
//   draw mask, display) and IMGFILE_LOCK_UPDATE_DATA are taken alone, but for
//   the draw image's, which is also taken inside IMGFILE_LOCK_LAYER (the root
//   composes its layers straight onto the draw image). So a
//   thread that holds a layer's or the mask's lock never waits for the tree
//   or the mask lock, and nobody waits for the cycle lock while holding one
//   of the seven. IMGFILE_LOCK_EVENT stands outside this order: it is held
//   while the listeners of the document and of its layers are called, and is
//   never taken while any other lock of the document is held.
// - The view fields and the matrix are guarded by a view lock; the cycle works
//   on a snapshot taken under it, so it never sees a torn view.
// - The root pointer, the layers' rectangles and what composition reads of a
//   layer are read and replaced under IMGFILE_LOCK_LAYER; the selection image
//   under IMGFILE_LOCK_MASK.
// - PushUpdateData (and the layers' and mask's pushes) may come at any time
//   from any thread. The history runs on the GUI thread only.
// - Listeners are called with no lock of the document held but the event
//   lock: OnUpdateImgFile and the layers' OnUpdateLayer when the cycle has
//   ended (on the cycle's thread), every other event after the change is
//   made, on the thread that made it. See ImgFileEventListener.h.
// - GetDrawImg, GetDrawMaskImg and GetDisplayImg hand out the images without
//   a lock: read them under the matching lock, or while no cycle runs.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "canvex/CXListenerList.h"
#include "canvex/ImgFileEventListener.h"
#include "canvex/ImgFileOpenEdit.h"
#include "canvex/InputData.h"
#include "canvex/ResourceLockScope.h"
#include "canvex/UpdateData.h"
#include "platform/WinTypes.h"
#include "tesselkit/IplImageExt.h"

class IImgLayer;
class ImgLayerGroup;
class ImgMask;
class ImgFileHandle;

enum {
  IMGFILE_LOCK_DRAW_IMG = 1,
  IMGFILE_LOCK_DRAW_MASK_IMG = 2,
  IMGFILE_LOCK_DISPLAY_IMG = 4,
  IMGFILE_LOCK_UPDATE_DATA = 8,
  IMGFILE_LOCK_LAYER = 16,
  IMGFILE_LOCK_MASK = 32,
  IMGFILE_LOCK_EVENT = 64,
};

enum {
  MASK_DRAW_TYPE_TINT = 0,
  MASK_DRAW_TYPE_OUTLINE = 1,
};

class ImgFile : public std::enable_shared_from_this<ImgFile> {
 public:
  ImgFile();
  virtual ~ImgFile();
  ImgFile(const ImgFile&) = delete;
  ImgFile& operator=(const ImgFile&) = delete;

  // ---- lifetime
  bool Init(cv::Size size);
  // Replaces the draw and draw-mask images with ones of the new size; waits
  // for a running cycle. When the memory for them runs short it throws
  // (IsMemoryShortage, FailedOperation.h) with the document unchanged.
  bool InitCanvasSize(cv::Size size);
  // Releases the history, the images and the record lists; waits for a
  // running cycle. Root, mask, listeners and path stay until destruction.
  void Close();
  bool IsInit() const { return m_Inited; }
  void SetPath(const char* path);
  std::string GetPath() const;
  cv::Size GetImgSize() const { return m_ImgSize; }
  void SetBGColor(TskPixel32 color) { m_BGColor.store(color.value); }
  // The colour of the display area outside the canvas; any thread.
  TskPixel32 GetBGColor() const {
    TskPixel32 color;
    color.value = m_BGColor.load();
    return color;
  }

  // ---- listeners (IMGFILE_LOCK_EVENT)
  void AddEventListener(ImgFileEventListener* listener);
  void DeleteEventListener(ImgFileEventListener* listener);

  // ---- locks: one IMGFILE_LOCK_* bit per call; other values do nothing
  void ResourceLock(unsigned int bit) const;
  void ResourceUnlock(unsigned int bit) const;

  // ---- layer tree (flat indexes of the root group)
  // Insert above the selected layer, on top of a selected group, or on top of
  // the root; the new layer is not selected.
  bool AddLayer(std::shared_ptr<IImgLayer> layer);
  bool AddLayer(std::shared_ptr<ImgLayerGroup> group);
  bool AddLayer(std::shared_ptr<IImgLayer> layer, int index);
  // False (and a warning) for a layer that is not in the tree.
  bool RemoveLayer(std::shared_ptr<IImgLayer> layer);
  void ChangeLayerLine(int from, int to);
  void SetRootLayerGroup(std::shared_ptr<ImgLayerGroup> root);
  std::shared_ptr<ImgLayerGroup> GetRootLayerGroup() const;
  int GetLayerSize() const;
  int GetLayerIndex(std::weak_ptr<IImgLayer> layer) const;
  std::shared_ptr<IImgLayer> GetLayerAtIndex(int index) const;
  void SetSelectLayer(std::weak_ptr<IImgLayer> layer);
  std::weak_ptr<IImgLayer> GetSelectLayer() const { return m_SelectLayer; }

  // ---- selection mask
  std::shared_ptr<ImgMask> GetSelectMask() const { return m_SelectMask; }
  unsigned int GetMaskState() const;
  void GetMaskRect(RECT* out) const;
  bool IsOnSelectImage(const POINT* wnd_point) const;
  void GetMaskData(int x, int y, unsigned char* out) const;
  void SetMaskDrawType(int type) { m_MaskDrawType = type; }
  int GetMaskDrawType() const { return m_MaskDrawType; }

  // ---- images
  const cv::Mat* GetDrawImg() const { return m_DrawImg.get(); }
  const cv::Mat* GetDrawMaskImg() const { return m_DrawMaskImg.get(); }
  const cv::Mat* GetDisplayImg() const { return m_DisplayImg.get(); }
  void GetDrawImgPixel(int x, int y, TskPixel32* out) const;
  // False when dst is not a canvas-sized 8-bit 4-channel image.
  bool CopyFileImage(cv::Mat* dst) const;
  void CopyFileImageThumbnail(cv::Mat* dst) const;
  void CopyFileMask(int sx, int sy, int w, int h, cv::Mat* dst, int dx, int dy) const;
  void CopyFileMask(int sx, int sy, int w, int h, IplImageExt* dst, int dx, int dy) const;

  // ---- update cycle (one thread at a time, in this order)
  _UPDATE_DATA* CreateUpdateData() const;
  void PushUpdateData(_UPDATE_DATA* data);
  void LockUpdateData();
  bool Update(const RECT* clip, RECT* unused);
  void ClearUpdateData();
  void UnlockUpdateData();
  // One whole cycle on this thread (after the one the drawing thread may be
  // running), so that what earlier steps queued is applied: before a step
  // reads or records pixels (it meets the state the steps before it left),
  // before entries are deleted (a node that dies leaves its queues
  // unapplied), and before the layers are read or saved.
  void RunUpdateCycle();
  // Milliseconds the last cycle's stages took (written by the cycle's thread).
  double GetMaskUpdateTime() const { return m_MaskUpdateTime.load(); }
  double GetLayerUpdateTime() const { return m_LayerUpdateTime.load(); }
  double GetDrawImgUpdateTime() const { return m_DrawImgUpdateTime.load(); }
  double GetDrawMaskImgUpdateTime() const { return m_DrawMaskImgUpdateTime.load(); }
  double GetDisplayImgUpdateTime() const { return m_DisplayImgUpdateTime.load(); }

  // ---- view state (GUI thread). Setters push no update record.
  void SetViewSize(int percent);  // percent <= 0 is refused
  void SetViewSize(int percent, const POINT* unused);
  void UpViewSize();
  void DownViewSize();
  int GetViewSize() const;
  void SetSpindial(double degrees);  // NaN and infinities are refused
  void SetViewRot(double degrees) { SetSpindial(degrees); }
  double GetSpindial() const;
  void SetViewPos(const cv::Point2d* pos);  // non-finite values are refused
  void GetViewPos(cv::Point2d* out) const;
  cv::Point2d GetViewCenterPos() const;
  void SetSidewend(bool flip);
  void SetTopwend(bool flip);
  void SetViewFlipH(bool flip) { SetSidewend(flip); }
  void SetViewFlipV(bool flip) { SetTopwend(flip); }
  bool IsSidewend() const;
  bool IsTopwend() const;
  // A window with no width or no height keeps the display image.
  void OnWindowReSize(const RECT* client);
  void GetDrawWndClientRect(RECT* out) const;
  cv::Size GetDisplaySize() const;

  void ConvertPosWndToImg(_CX_INPUT_DATA* io) const;
  void ConvertPosWndToImg(const POINT* in, POINT* out) const;
  void ConvertPosWndToImg(const cv::Point* in, cv::Point* out) const;
  void ConvertPosWndToImg(const cv::Point2d* in, cv::Point2d* out) const;
  void ConvertPosWndToImg(const RECT* in, RECT* out) const;
  void ConvertPosImgToWnd(_CX_INPUT_DATA* io) const;
  void ConvertPosImgToWnd(const POINT* in, POINT* out) const;
  void ConvertPosImgToWnd(const cv::Point2d* in, cv::Point2d* out) const;
  void ConvertPosImgToWnd(const cv::Point2d* in, cv::Point2d* out, int count) const;
  void ConvertPosImgToWnd(const RECT* in, RECT* out) const;

  // ---- history (GUI thread)
  // A new operation of the kind (0..16, see ImgFileHandleMG.h) for this
  // document, its Init run; null (logged) for an unknown kind or a refused
  // Init. The caller owns it until DoImgFileHandle or ReleaseImgFileHandle.
  ImgFileHandle* CreateImgFileHandle(int kind);
  // Runs the operation and records it (also when Do returns false); when Do
  // throws, the operation is released and the exception goes on.
  bool DoImgFileHandle(ImgFileHandle* handle);
  void ReleaseImgFileHandle(ImgFileHandle* handle);
  void Undo(int steps);
  void Redo(int steps);
  // Drops the step that the last Undo moved to the redo list, so it cannot be
  // redone (a cancelled preview takes its own step back this way). No event:
  // nothing that can be redone changes what is shown.
  void DiscardLastUndone();
  // Moves the redo list out, its entries owned by the caller from then on;
  // PutBackRedoHandles returns such a list to an empty redo list (into one
  // that is not empty it deletes them). See RedoStepsAside.h. No event.
  std::deque<ImgFileHandle*> TakeRedoHandles();
  void PutBackRedoHandles(std::deque<ImgFileHandle*> handles);
  // Stores the limit; when the undo list is longer, its surplus oldest
  // entries go, with one event for all of them.
  void SetNumOfHistory(unsigned int limit) { SetNumOfHistory(limit, limit); }
  // The same, keeping up to `keep` entries however low the limit: an
  // operation run with a raised limit puts the one it found back this way
  // (see RedoStepsAside.h), as recording its steps would have left the list.
  void SetNumOfHistory(unsigned int limit, uint64_t keep);
  unsigned int GetNumOfHistory() const { return m_NumOfHistory; }
  uint64_t GetUndoHandleSize() const { return m_UndoHandles.size(); }
  uint64_t GetRedoHandleSize() const { return m_RedoHandles.size(); }
  const ImgFileHandle* GetUndoHandleAt(int i) const;
  const ImgFileHandle* GetRedoHandleAt(int i) const;
  // The edit in progress, ended before any other history step runs (see
  // ImgFileOpenEdit.h). Setting another one ends the present one first;
  // ClearOpenEdit forgets the edit when it is the one registered.
  void SetOpenEdit(ImgFileOpenEdit* edit);
  void ClearOpenEdit(const ImgFileOpenEdit* edit);

  // What the cycle reads of the view, taken in one piece.
  struct ViewState {
    int size = 0;
    double rot = 0.0;
    cv::Point2d pos;
    cv::Point2d center;
    bool flip_h = false;
    bool flip_v = false;
    bool has_matrix = false;
    cv::Matx33d matrix = cv::Matx33d::eye();
    RECT client{0, 0, 0, 0};
  };
  ViewState GetViewState() const;

 private:
  friend class IImgLayer;
  template <class Fn>
  void FireEvent(Fn&& fn);
  void LockCycle();
  // Ends this thread's hold of the cycle; the outermost end delivers the
  // update notices the cycle gathered, with no lock of the document held.
  void UnlockCycle();
  // The cycle lock held for a scope (file may be null), let go also when the
  // work under it throws: a cycle lock left held would stop the drawing
  // thread for good.
  class CycleHold {
   public:
    explicit CycleHold(ImgFile* file) : file_(file) {
      if (file_) file_->LockCycle();
    }
    ~CycleHold() {
      if (file_) file_->UnlockCycle();
    }
    CycleHold(const CycleHold&) = delete;
    CycleHold& operator=(const CycleHold&) = delete;

   private:
    ImgFile* file_;
  };
  bool InCycleOnThisThread() const { return m_CycleOwner.load() == std::this_thread::get_id(); }
  void UpdateDisplayImage(const RECT* area);
  void ReGenOffScreenBuffer(const RECT* client);
  void UpdateMaskImage(const RECT* area);
  void UpdateDrawImage(const RECT* area);
  void UpdateTransformMat();  // under m_ViewMutex
  void ClearHistory();
  // Ends the open edit, if any (before every history step).
  void EndOpenEdit();

  std::deque<ImgFileHandle*> m_UndoHandles;  // owned, oldest first
  std::deque<ImgFileHandle*> m_RedoHandles;  // owned, undone first at the front
  CXListenerList<ImgFileEventListener> m_EventListeners;  // walked and changed under IMGFILE_LOCK_EVENT
  std::string m_Path;
  bool m_HasPath = false;
  cv::Size m_ImgSize{0, 0};

  mutable std::mutex m_ViewMutex;  // guards the view fields and the matrix below
  RECT m_DrawWndClientRect{0, 0, 0, 0};
  int m_ViewSize = 0;
  double m_ViewRot = 0.0;
  cv::Point2d m_ViewPos{0, 0};
  cv::Point2d m_ViewRotCenter{0, 0};
  bool m_HasTransformMat = false;
  cv::Matx33d m_TransformMat = cv::Matx33d::eye();
  bool m_IsViewFlipH = false;
  bool m_IsViewFlipV = false;

  std::atomic<int> m_MaskDrawType{MASK_DRAW_TYPE_OUTLINE};  // read by the cycle
  std::unique_ptr<cv::Mat> m_DrawImg;      // lock 1
  std::unique_ptr<cv::Mat> m_DrawMaskImg;  // lock 2
  std::unique_ptr<cv::Mat> m_DisplayImg;   // lock 4
  std::vector<_UPDATE_DATA*> m_ProcessingUpdateData;  // owned records; lock 8
  std::vector<_UPDATE_DATA*> m_IncomingUpdateData;    // owned records; lock 8
  bool m_AcceptUpdateData = true;                     // false after Close; lock 8
  std::shared_ptr<ImgLayerGroup> m_RootLayerGroup;    // lock 16
  std::shared_ptr<ImgMask> m_SelectMask;              // lock 32
  std::weak_ptr<IImgLayer> m_SelectLayer;
  std::atomic<uint32_t> m_BGColor{0xFF000000u};  // read by the cycle
  unsigned int m_NumOfHistory = 100;
  ImgFileOpenEdit* m_OpenEdit = nullptr;  // not owned; GUI thread
  bool m_Inited = false;

  // The seven locks, one per IMGFILE_LOCK_* bit; see the order above.
  using Guard = std::lock_guard<std::recursive_mutex>;
  std::recursive_mutex* LockOfBit(unsigned int bit) const;
  mutable std::recursive_mutex m_DrawImgMutex;      // IMGFILE_LOCK_DRAW_IMG
  mutable std::recursive_mutex m_DrawMaskImgMutex;  // IMGFILE_LOCK_DRAW_MASK_IMG
  mutable std::recursive_mutex m_DisplayImgMutex;   // IMGFILE_LOCK_DISPLAY_IMG
  mutable std::recursive_mutex m_UpdateDataMutex;   // IMGFILE_LOCK_UPDATE_DATA
  mutable std::recursive_mutex m_LayerMutex;        // IMGFILE_LOCK_LAYER
  mutable std::recursive_mutex m_MaskMutex;         // IMGFILE_LOCK_MASK
  mutable std::recursive_mutex m_EventMutex;        // IMGFILE_LOCK_EVENT
  // Held from LockUpdateData to UnlockUpdateData on the cycle's thread.
  std::recursive_mutex m_CycleMutex;
  std::atomic<std::thread::id> m_CycleOwner{};
  int m_CycleDepth = 0;  // guarded by m_CycleMutex
  bool m_UpdateNoticeDue = false;  // OnUpdateImgFile after the cycle; guarded by m_CycleMutex

  std::atomic<double> m_MaskUpdateTime{0.0};
  std::atomic<double> m_LayerUpdateTime{0.0};
  std::atomic<double> m_DrawImgUpdateTime{0.0};
  std::atomic<double> m_DrawMaskImgUpdateTime{0.0};
  std::atomic<double> m_DisplayImgUpdateTime{0.0};
};

std::shared_ptr<ImgFile> CreateCXImgFile();

// One update cycle held for a scope: LockUpdateData on entry, ClearUpdateData
// and UnlockUpdateData on exit, also when the work in it throws (memory that
// ran short while a node was applied), so no other thread waits on the cycle
// for good. Update runs inside it.
class ImgFileUpdateCycle {
 public:
  explicit ImgFileUpdateCycle(ImgFile& file) : file_(file) { file_.LockUpdateData(); }
  ~ImgFileUpdateCycle() {
    file_.ClearUpdateData();
    file_.UnlockUpdateData();
  }
  ImgFileUpdateCycle(const ImgFileUpdateCycle&) = delete;
  ImgFileUpdateCycle& operator=(const ImgFileUpdateCycle&) = delete;

 private:
  ImgFile& file_;
};

// One of a document's resource locks (IMGFILE_LOCK_*) held for a scope.
using ImgFileResourceLock = ResourceLockScope<ImgFile>;
