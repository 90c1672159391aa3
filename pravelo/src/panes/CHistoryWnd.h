#pragma once
// The history pane ("ヒストリ"): the undo history of the active document,
// one row per entry, oldest first, under the entries' display names; the
// entries that can be redone are grey. Clicking a row undoes or redoes as
// many steps as lie between the current row and the clicked one; the list
// then follows the document's history events and keeps the current row
// selected and in sight. It follows the active document.
//
// Threading: the document's history events arrive on the thread that made
// the step (the GUI thread). The listener only posts one queued call to the
// frame (folding the events that come before it runs) and returns; the call
// brings the rows in line with the document (HistoryListModel::Sync). So
// the rows are also right after a step taken back without an event (a
// cancelled effect drops its undone step).
//
// Ownership: GUI thread only; the engine is borrowed and outlives the pane;
// the frame holds the followed document until another becomes active.

#include <atomic>
#include <memory>

#include <QDockWidget>
#include <QWidget>

#include "canvex/ImgFileEventListener.h"

class Canvex;
class ImgFile;
class QListView;
class QItemSelection;
class ActiveDocumentFollower;
class HistoryListModel;

class CHistoryFrame : public QWidget, public ImgFileEventListener {
  Q_OBJECT
 public:
  CHistoryFrame(Canvex* engine, QWidget* parent);
  ~CHistoryFrame() override;

  QListView* List() const { return m_List; }
  HistoryListModel* Model() const { return m_Model; }
  std::shared_ptr<ImgFile> File() const;

  void OnAddUndoHandle(ImgFileHandle* handle) override;
  void OnDeleteOldUndoHandle(int count) override;
  void OnUndoImgFileHandle(ImgFileHandle* handle) override;
  void OnRedoImgFileHandle(ImgFileHandle* handle) override;

  QSize sizeHint() const override { return QSize(220, 260); }

 private:
  Q_INVOKABLE void SyncRows();
  void Post();
  void Rebuild();
  void SelectCurrent();
  void OnSelectionChanged();

  Canvex* m_Engine;  // borrowed
  HistoryListModel* m_Model;  // child
  QListView* m_List;          // child
  std::unique_ptr<ActiveDocumentFollower> m_Follower;
  std::atomic<int> m_Dropped{0};        // oldest entries dropped since the last sync
  std::atomic<bool> m_SyncPosted{false};
  bool m_Selecting = false;  // the frame's own selection of the current row
};

class CHistoryWnd : public QDockWidget {
  Q_OBJECT
 public:
  CHistoryWnd(Canvex* engine, QWidget* parent);
  CHistoryFrame* Frame() const { return m_Frame; }

 private:
  CHistoryFrame* m_Frame;
};
