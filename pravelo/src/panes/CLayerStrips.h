#pragma once
// The strips of the layers pane around its row list:
// - CLayerAlphaEdit, above: the selected layer's opacity ("不透明度", 0 to
//   100 %). Dragging the slider or typing a number shows the new opacity at
//   once without recording it and records one undoable change when the
//   thumb is let go or the number is entered (Enter or leaving the box); a
//   step button or a click in the groove records one change each. A change
//   that ends where it began records nothing. A command run meanwhile (an
//   undo from the menu or its shortcut) records the pending value first; the
//   number box leaves the undo and redo keys to the document's history.
//   It also follows opacity changes made elsewhere (the layer style
//   dialog's preview) as they happen.
// - CLayerLockState, below it: "ロック:" and the opacity-protection toggle
//   of the selected plain layer (a flag, recorded nowhere).
// - CLayerCtrl, at the bottom: new layer, new layer group, delete the
//   selected layer (each one undoable operation of the document).
//
// The opacity control and the toggle follow the active document and its
// selected layer. Engine listeners only post to the GUI thread (guarded by
// a QPointer) and return.
//
// GUI thread only. The engine is borrowed and outlives the strips; the row
// list is a sibling in the same pane.

#include <memory>

#include <QWidget>

#include "canvex/CanvexEventListener.h"
#include "canvex/ImgFileEventListener.h"
#include "canvex/ImgLayerEventListener.h"

class Canvex;
class CEditSliderCtrl;
class CHoverBitmapButton;
class CLayerFrame;
class ChangeLayerOpacityHandle;
class IImgLayer;
class ImgFile;
class QLabel;

// Follows the active document for a strip: registers with it and posts
// Refresh on every change of the active document, the selected layer or
// the history.
class CLayerFollower : public QWidget, public CanvexEventListener, public ImgFileEventListener {
  Q_OBJECT
 public:
  CLayerFollower(Canvex* engine, QWidget* parent);
  ~CLayerFollower() override;

  const std::shared_ptr<ImgFile>& File() const { return m_File; }
  std::shared_ptr<IImgLayer> SelectedLayer() const;

  void OnChangeActiveFile(std::shared_ptr<ImgFile> file, std::shared_ptr<ImgFile> old) override;
  void OnChangeSelectLayer(std::weak_ptr<IImgLayer> layer) override;
  void OnAddUndoHandle(ImgFileHandle* handle) override;
  void OnUndoImgFileHandle(ImgFileHandle* handle) override;
  void OnRedoImgFileHandle(ImgFileHandle* handle) override;

  // Shows the selected layer's state again.
  virtual void Refresh() = 0;

 protected:
  // Called before the followed document changes (the old one still held).
  virtual void LeaveFile() {}
  void Follow();
  void PostFollow();
  void PostRefresh();

  Canvex* m_Engine;  // borrowed

 private:
  std::shared_ptr<ImgFile> m_File;
};

class CLayerAlphaEdit : public CLayerFollower {
  Q_OBJECT
 public:
  CLayerAlphaEdit(Canvex* engine, QWidget* parent);
  ~CLayerAlphaEdit() override;
  CEditSliderCtrl* Slider() const { return m_Slider; }
  void Refresh() override;
  // Records a value typed or dragged and not yet entered for the layer it
  // was made for (nothing when none is pending).
  void Commit();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void LeaveFile() override;

 private:
  void OnScrolled(int code, int value);
  // Listens to the selected layer (and no other) for its opacity.
  void WatchLayer(const std::shared_ptr<IImgLayer>& layer);

  // Posts Refresh when the watched layer's opacity changes.
  struct OpacityWatch : ImgLayerEventListener {
    CLayerAlphaEdit* edit = nullptr;
    void OnChangeLayerOpacity(int opacity) override;
  };

  CEditSliderCtrl* m_Slider;
  OpacityWatch m_OpacityWatch;
  std::weak_ptr<IImgLayer> m_Watched;  // registered with while it lives
  bool m_Showing = false;  // the control shows the layer's value: no edit
  ChangeLayerOpacityHandle* m_Pending = nullptr;  // owned until recorded or released
  std::shared_ptr<ImgFile> m_PendingFile;
};

class CLayerLockState : public CLayerFollower {
  Q_OBJECT
 public:
  CLayerLockState(Canvex* engine, QWidget* parent);
  CHoverBitmapButton* Toggle() const { return m_Toggle; }
  void Refresh() override;

 signals:
  // The selected layer's opacity protection was switched: a save keeps it.
  void SavedFlagChanged(const std::shared_ptr<ImgFile>& file);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnToggle();

  QLabel* m_Label;
  CHoverBitmapButton* m_Toggle;
};

class CLayerCtrl : public QWidget {
  Q_OBJECT
 public:
  CLayerCtrl(CLayerFrame* frame, QWidget* parent);
  CHoverBitmapButton* NewLayerButton() const { return m_New; }
  CHoverBitmapButton* NewGroupButton() const { return m_NewGroup; }
  CHoverBitmapButton* DeleteButton() const { return m_Delete; }

 private:
  CHoverBitmapButton* m_New;
  CHoverBitmapButton* m_NewGroup;
  CHoverBitmapButton* m_Delete;
};
