#pragma once
// EditLayerHandle (kind 11): one pixel edit of a plain layer (a stroke, an
// effect, a fill). The caller records it first, then creates the node, paints
// into it, pushes it after each change and ends the edit:
//   h = file->CreateImgFileHandle(11); h->SetHandleName(tool name);
//   if (file->DoImgFileHandle(h)) { node = h->CreateEditNode(); ...paint...;
//     h->PushEditNode(&changed); ...; h->EndEdit(); }
// Undo and redo queue work on whatever plain layer stands at the flat index
// settled by the first Do; the next update cycle does it. Undo takes the node
// back from its backup. Applying a node is not idempotent where it is not
// opaque (each application lays the edit over the pixel again), so redo does
// not apply it anew: the first undo keeps the edited pixels under the node's
// marker in a second node, and redo takes that one back, which gives the
// edited pixels back byte for byte.
//
// Ownership: the handle owns m_pEditNode and the redo node (layers' queues
// hold them weakly); m_pFile and m_pEditLayer are weak.
#include <memory>

#include "canvex/EditNode.h"
#include "canvex/ImgFileHandle.h"
#include "canvex/ImgLayer.h"
#include "platform/WinTypes.h"

class EditLayerHandle : public ImgFileHandle {
 public:
  EditLayerHandle() = default;
  EditLayerHandle(const EditLayerHandle&) = delete;
  EditLayerHandle& operator=(const EditLayerHandle&) = delete;
  ~EditLayerHandle() override;

  // False without a selected layer; a selected group: alert, false.
  bool Init(std::weak_ptr<ImgFile> file) override;
  // Settles the layer index; fails (log or alert) for a missing, group or
  // hidden layer. Touches no pixel.
  bool Do(std::weak_ptr<ImgFile> file) override;
  void Redo(std::weak_ptr<ImgFile> file) override;
  void Undo(std::weak_ptr<ImgFile> file) override;

  // "name (layer name)", or name alone without an edit layer.
  void SetHandleName(const char* name);
  // A new node over the whole canvas, or over rect cut to the layer; the
  // previous node is deleted. Null without an edit layer.
  EditNode* CreateEditNode();
  EditNode* CreateEditNode(const RECT* rect);
  // Queues the node and pushes a layer and a document record over rect.
  void PushEditNode(const RECT* rect);
  // Runs one update cycle on the calling thread and fixes the node.
  void EndEdit();

  int m_EditLayerIndex = -1;
  std::weak_ptr<ImgFile> m_pFile;
  std::weak_ptr<ImgLayer> m_pEditLayer;
  EditNode* m_pEditNode = nullptr;  // owned
 private:
  EditNode* m_pRedoNode = nullptr;  // owned; the edited pixels, made by the first undo

 private:
  std::shared_ptr<ImgLayer> LayerAtIndex(const std::shared_ptr<ImgFile>& file) const;
  void KeepEditedPixels(const std::shared_ptr<ImgFile>& file, const std::shared_ptr<ImgLayer>& layer);
};
