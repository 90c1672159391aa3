/*
 * Holds the base behaviour of a layer: its image and rectangle, its attributes, its update records
 * and its listeners. Pushed records gather in an incoming list; LockUpdateData swaps them into the
 * processing list, CollectUpdateArea turns that list into a region, and ClearUpdateData empties it
 * before the next swap. Attribute setters change the value first and tell the listeners
 * afterwards, with the tree lock taken by the setter already released. Update notices raised
 * inside a document cycle are kept as a flag, which ImgFile::UnlockCycle collects when the
 * outermost hold ends.
 */
#include "canvex/IImgLayer.h"

#include <cmath>
#include <cstring>

#include "canvex/ImgFile.h"
#include "canvex/ImgLayerEventListener.h"
#include "canvex/OutputError.h"
#include "document/EditQueueSet.h"
#include "document/RectOps.h"
#include "document/UpdateRecords.h"

IImgLayer::IImgLayer(std::weak_ptr<ImgFile> file)
    : m_EditQueues(std::make_shared<EditQueueSet>()), m_ParentFile(std::move(file)) {}

IImgLayer::~IImgLayer() {
  IImgLayer::End();
  // Release the chain above iteratively: a long chain of siblings would
  // otherwise be freed by one nested destructor call per layer.
  std::shared_ptr<IImgLayer> next = std::move(m_OverLayer);
  // A use count of 1 means this loop is the sole owner. A layer also held elsewhere ends the walk
  // and keeps the rest of its chain.
  while (next && next.use_count() == 1) {
    // The link is moved out before the layer is released, so its own destructor finds no chain
    // left to free.
    std::shared_ptr<IImgLayer> after = std::move(next->m_OverLayer);
    next = std::move(after);
  }
}

void IImgLayer::Init(const RECT* rect) {
  // A second Init changes nothing until End has run, so the rectangle and the pixels survive it.
  if (m_Inited) return;
  document_detail::DeleteAllRecords(m_UpdateDataCS, m_ProcessingUpdateData, m_IncomingUpdateData);
  m_LayerRect = *rect;
  delete m_LayerImage;
  m_LayerImage = new IplImageExt();
  m_LayerImage->Init(m_LayerRect.right - m_LayerRect.left, m_LayerRect.bottom - m_LayerRect.top, 8, 4);
  m_Inited = true;
}

void IImgLayer::End() {
  if (!m_Inited) return;
  document_detail::DeleteAllRecords(m_UpdateDataCS, m_ProcessingUpdateData, m_IncomingUpdateData);
  delete m_LayerImage;
  m_LayerImage = nullptr;
  m_Inited = false;
}

// Does no pixel work and leaves the region untouched, so Update over this version reports the
// bounds of an empty region.
bool IImgLayer::UpdateBlocks(const RECT* /*clip*/, UpdateRegion* /*changed*/) {
  NoteUpdate();
  return true;
}

bool IImgLayer::Update(const RECT* clip, RECT* changed) {
  UpdateRegion region;
  if (!UpdateBlocks(clip, &region)) return false;
  if (changed) *changed = region.Bounds();
  return true;
}

void IImgLayer::ClearUpdateData() { DeleteProcessingUpdateData(); }

void IImgLayer::LockUpdateData() {
  std::lock_guard<std::recursive_mutex> g(m_UpdateDataCS);
  // The processing list must be empty here, or its old records would go back into the incoming
  // list. The mutex covers only the swap.
  m_ProcessingUpdateData.swap(m_IncomingUpdateData);
}

void IImgLayer::UnlockUpdateData() {}

void IImgLayer::DeleteProcessingUpdateData() {
  std::lock_guard<std::recursive_mutex> g(m_UpdateDataCS);
  document_detail::DeleteRecords(m_ProcessingUpdateData);
}

bool IImgLayer::CollectUpdateArea(const char* who, UpdateRegion* area, bool* whole) {
  std::lock_guard<std::recursive_mutex> g(m_UpdateDataCS);
  bool found = false;
  *whole = false;
  for (const _UPDATE_DATA* d : m_ProcessingUpdateData) {
    if (d->update_flag == UPDATE_FLAG_NONE) continue;
    if (d->update_flag != UPDATE_FLAG_LAYER) {
      OutputError::PushLog(LOG_LEVEL_1, who);
      continue;
    }
    if (d->whole_area) {
      *whole = true;
      // Rectangles of earlier records may already be in the area, so the caller has to look at
      // *whole first.
      return true;
    }
    area->Add(d->rect);
    found = true;
  }
  return found;
}

// ---- attributes

void IImgLayer::UnderTreeLock(const std::function<void()>& fn) {
  std::shared_ptr<ImgFile> file = m_ParentFile.lock();
  if (!file) {
    // Without a document there is no tree lock to take, and the change is made directly.
    fn();
    return;
  }
  file->ResourceLock(IMGFILE_LOCK_LAYER);
  fn();
  file->ResourceUnlock(IMGFILE_LOCK_LAYER);
}

template <class Fn>
void IImgLayer::NotifyListeners(Fn&& fn) {
  std::shared_ptr<ImgFile> file = m_ParentFile.lock();
  // The document's event lock comes first, then the layer's listener mutex.
  if (file) file->ResourceLock(IMGFILE_LOCK_EVENT);
  {
    // Removal takes the same lock: once DeleteEventListener returns, no
    // other thread is calling that listener.
    std::lock_guard<std::recursive_mutex> g(m_ListenerMutex);
    m_EventListeners.Notify(fn);
  }
  if (file) file->ResourceUnlock(IMGFILE_LOCK_EVENT);
}

void IImgLayer::SetVisible(bool visible) {
  UnderTreeLock([&] { m_IsVisible = visible; });
}

void IImgLayer::SetOpacity(double opacity) {
  if (!(opacity >= 0.0 && opacity <= 1.0)) return;  // also refuses NaN
  if (opacity == m_Opacity) return;
  UnderTreeLock([&] { m_Opacity = opacity; });
  // Rounds to the nearest byte: 0.5 gives 127.5 + 0.5, so listeners receive 128.
  const int byte = static_cast<int>(opacity * 255 + 0.5);
  NotifyListeners([&](ImgLayerEventListener* l) { l->OnChangeLayerOpacity(byte); });
}

// A byte survives the round trip: 128 is stored as about 0.50196, and GetOpacity returns 128
// again, while GetOpacityPer gives 50.
void IImgLayer::SetOpacity(unsigned char opacity) { SetOpacity(opacity / 255.0); }

void IImgLayer::SetOpacityPer(int percent) {
  if (percent < 0 || percent > 100) return;
  SetOpacity(percent / 100.0);
}

unsigned char IImgLayer::GetOpacity() const { return static_cast<unsigned char>(m_Opacity * 255 + 0.5); }

int IImgLayer::GetOpacityPer() const { return static_cast<int>(m_Opacity * 100 + 0.5); }

void IImgLayer::SetLayerSynthFourCC(unsigned int fourcc) {
  if (fourcc == m_LayerSynthFourCC) return;
  UnderTreeLock([&] { m_LayerSynthFourCC = fourcc; });
  NotifyListeners([&](ImgLayerEventListener* l) { l->OnChangeLayerSynthFourCC(fourcc); });
}

void IImgLayer::SetName(const char* name) {
  if (!name) name = "";
  if (m_Name == name) return;
  m_Name = name;
  NotifyListeners([&](ImgLayerEventListener* l) { l->OnChangeLayerName(name); });
}

void IImgLayer::GetLayerRect(RECT* out) const {
  std::shared_ptr<ImgFile> file = m_ParentFile.lock();
  if (file) file->ResourceLock(IMGFILE_LOCK_LAYER);
  *out = m_LayerRect;
  if (file) file->ResourceUnlock(IMGFILE_LOCK_LAYER);
}

// The caller's buffer must hold the name's bytes plus the terminating zero; no length is checked.
void IImgLayer::GetName(char* out) const { std::memcpy(out, m_Name.c_str(), m_Name.size() + 1); }

// ---- update records and listeners

_UPDATE_DATA* IImgLayer::CreateUpdateData() const { return document_detail::NewRecord(UPDATE_FLAG_LAYER); }

void IImgLayer::PushUpdateData(_UPDATE_DATA* data) {
  if (!data) return;
  {
    // In one hold with the edit queue's note: a swap takes the record
    // together with the entry it follows.
    std::lock_guard<std::recursive_mutex> q(m_EditQueues->cs);
    // The record list's mutex is taken inside the queue's lock; code needing both must keep this
    // order.
    document_detail::AppendRecord(m_UpdateDataCS, m_IncomingUpdateData, data);
    m_EditQueues->NoteRecord();
  }
  NotifyPushUpdateData(data);
}

void IImgLayer::NoteUpdate() {
  std::shared_ptr<ImgFile> file = m_ParentFile.lock();
  if (file && file->InCycleOnThisThread()) {
    // Several updates within one cycle collapse into a single notice.
    m_UpdateNoticeDue = true;
  } else {
    NotifyUpdateLayer();
  }
}

void IImgLayer::NotifyUpdateLayer() {
  NotifyListeners([](ImgLayerEventListener* l) { l->OnUpdateLayer(); });
}

void IImgLayer::NotifyPushUpdateData(_UPDATE_DATA* data) {
  NotifyListeners([&](ImgLayerEventListener* l) { l->OnPushUpdateData(data); });
}

void IImgLayer::AddEventLilstener(ImgLayerEventListener* listener) {
  std::lock_guard<std::recursive_mutex> g(m_ListenerMutex);
  m_EventListeners.Add(listener);
}

void IImgLayer::DeleteEventListener(ImgLayerEventListener* listener) {
  std::lock_guard<std::recursive_mutex> g(m_ListenerMutex);
  m_EventListeners.Remove(listener);
}

// Each call needs a ResourceUnlock of the same type on the same thread. Other types lock nothing.
void IImgLayer::ResourceLock(unsigned int type) const {
  if (type == LAYER_LOCK_UPDATE_DATA) {
    m_UpdateDataCS.lock();
  } else if (type == LAYER_LOCK_EDIT_NODE) {
    m_EditQueues->cs.lock();
  }
}

void IImgLayer::ResourceUnlock(unsigned int type) const {
  if (type == LAYER_LOCK_UPDATE_DATA) {
    m_UpdateDataCS.unlock();
  } else if (type == LAYER_LOCK_EDIT_NODE) {
    m_EditQueues->cs.unlock();
  }
}
