#pragma once
// What a layer or group tells the GUI (the canvas view listens to the root
// group, each layer-pane row to its layer). Every slot has an empty default.
//
// Delivery: in registration order while the layer holds its listener lock
// (never one of its two critical sections). A listener whose m_IsMute or
// m_IsNotifying is set is skipped, m_IsNotifying is set around each call. A
// handler may remove itself or others; a removed listener receives nothing
// more. OnUpdateLayer arrives on the thread that runs the update cycle, after
// the cycle; the others on the thread that made the change. Name, opacity and
// blend-code events come only on a real change.
//
// Locks: as for the document's listeners (ImgFileEventListener.h): the only
// locks held during a call are the document's event lock and the layer's
// listener lock, taken in that order and never while another lock of the
// document or the layer is held. A listener may ask the document for its
// layers and change them; it must not wait for another thread that may notify
// this document or its layers.

struct _UPDATE_DATA;

class ImgLayerEventListener {
 public:
  ImgLayerEventListener() = default;
  virtual ~ImgLayerEventListener() = default;

  virtual void OnUpdateLayer() {}
  // The record belongs to the layer: do not keep the pointer.
  virtual void OnPushUpdateData(_UPDATE_DATA* /*data*/) {}
  virtual void OnChangeLayerName(const char* /*name*/) {}
  virtual void OnChangeLayerOpacity(int /*opacity_0_255*/) {}
  virtual void OnChangeLayerSynthFourCC(unsigned int /*fourcc*/) {}

  bool m_IsMute = false;
  bool m_IsNotifying = false;
};
