#pragma once
// What a document tells the GUI. Derive and override what you need; every slot
// has an empty default.
//
// Delivery: the document walks its listeners in registration order while it
// holds its event lock (IMGFILE_LOCK_EVENT). A listener whose m_IsMute or
// m_IsNotifying is set is skipped; m_IsNotifying is set around each call, so
// the first event that a handler causes on its own thread does not come back to
// it. A handler may call into the document, and may remove itself (or other
// listeners) from the document; a removed listener receives nothing more.
// OnUpdateImgFile arrives on the thread that runs the update cycle (usually the
// view's drawing thread), after the cycle; every other event on the thread
// that made the change, after the change.
//
// Locks: a listener is called with no lock of the engine held but the
// document's event lock, which no thread takes while it holds another of the
// document's locks. So a listener may ask the document for its layers, read
// them and change them. What it must not do is wait for another thread that
// may notify this document or its layers (the drawing thread does, at the end
// of each cycle): that thread would wait for the event lock. Once
// DeleteEventListener has returned, no thread is calling the listener.

#include <memory>

#include <opencv2/core/types.hpp>

class IImgLayer;
class ImgFileHandle;
struct _UPDATE_DATA;

class ImgFileEventListener {
 public:
  ImgFileEventListener() = default;
  virtual ~ImgFileEventListener() = default;

  // layer is empty for the bottom marker slot of a new group
  virtual void OnAddLayer(std::shared_ptr<IImgLayer> /*layer*/, int /*index*/) {}
  virtual void OnDeleteLayer(std::shared_ptr<IImgLayer> /*layer*/, int /*index*/) {}
  virtual void OnChangeLayerLine(int /*from*/, int /*to*/) {}
  virtual void OnChangeSelectLayer(std::weak_ptr<IImgLayer> /*layer*/) {}
  virtual void OnReservedEvent5() {}
  virtual void OnReservedEvent6() {}
  virtual void OnReservedEvent7() {}
  virtual void OnChangeViewPos(const cv::Point2d* /*pos*/) {}
  virtual void OnChangeViewSize(int /*percent*/) {}
  virtual void OnChangeViewRot(int /*degrees*/) {}
  virtual void OnChangeViewFlipH(double /*flipped*/) {}
  virtual void OnChangeViewFlipV(double /*flipped*/) {}
  virtual void OnUpdateImgFile() {}
  virtual void OnAddUndoHandle(ImgFileHandle* /*handle*/) {}
  virtual void OnDeleteOldUndoHandle(int /*count*/) {}
  virtual void OnUndoImgFileHandle(ImgFileHandle* /*handle*/) {}
  virtual void OnRedoImgFileHandle(ImgFileHandle* /*handle*/) {}
  // The record belongs to the document: do not keep the pointer.
  virtual void OnPushUpdateData(_UPDATE_DATA* /*data*/) {}

  bool m_IsMute = false;
  bool m_IsNotifying = false;
};
