#pragma once
// Tells the GUI that a document's content changed: every recorded, undone or
// redone history step. The document window uses it to mark itself modified
// after a save, so closing it asks again before work is lost.
//
// The document calls the listener on the thread that made the change (a
// tool's edit may come from the engine's input thread); the watcher only
// posts the callback to the context object's thread, so the callback runs on
// the GUI thread and never while the document holds its event lock. A post
// still queued when the context object goes away is dropped by Qt.
//
// Construct and destroy on the GUI thread; the watcher removes itself from
// the document when destroyed.

#include <functional>
#include <memory>

#include "canvex/ImgFileEventListener.h"

class ImgFile;
class QObject;

class HistoryWatcher : public ImgFileEventListener {
 public:
  HistoryWatcher(std::shared_ptr<ImgFile> file, QObject* context, std::function<void()> on_change);
  ~HistoryWatcher() override;
  HistoryWatcher(const HistoryWatcher&) = delete;
  HistoryWatcher& operator=(const HistoryWatcher&) = delete;

  void OnAddUndoHandle(ImgFileHandle* handle) override;
  void OnUndoImgFileHandle(ImgFileHandle* handle) override;
  void OnRedoImgFileHandle(ImgFileHandle* handle) override;

 private:
  void Post();

  std::shared_ptr<ImgFile> m_File;
  QObject* m_Context;  // borrowed; the callback runs on its thread
  std::function<void()> m_OnChange;
};
