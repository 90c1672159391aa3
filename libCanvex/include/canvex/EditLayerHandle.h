#pragma once
// EditLayerHandle (kind 11): one pixel edit of a plain layer (a stroke, an
// effect, a fill). The caller records it first, then creates the node, paints
// into it, pushes it after each change and ends the edit:
//   h = file->CreateImgFileHandle(11); h->SetHandleName(tool name);
//   if (file->DoImgFileHandle(h)) { node = h->CreateEditNode(); ...paint...;
//     h->PushEditNode(&changed); ...; h->EndEdit(); }
// Do settles the layer once (the flat index, or the selected layer); undo
// and redo queue the node on that layer object, wherever it stands by then,
// and the next update cycle does the work: undo puts the backup back, redo
// the pixels the edit had produced (see EditNode.h).
//
// Ownership: the handle owns m_pEditNode (layers' queues hold it weakly);
// m_pFile and m_pEditLayer are weak.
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
};
