/*
 * Funnels the history events of a document into one queued callback, listening from construction
 * to destruction; the shared pointer keeps the document alive throughout.
 */
#include "HistoryWatcher.h"

#include <QMetaObject>
#include <QObject>

#include "canvex/ImgFile.h"

HistoryWatcher::HistoryWatcher(std::shared_ptr<ImgFile> file, QObject* context,
                               std::function<void()> on_change)
    : m_File(std::move(file)), m_Context(context), m_OnChange(std::move(on_change)) {
  if (m_File) m_File->AddEventListener(this);
}

HistoryWatcher::~HistoryWatcher() {
  if (m_File) m_File->DeleteEventListener(this);
}

void HistoryWatcher::OnAddUndoHandle(ImgFileHandle*) { Post(); }
void HistoryWatcher::OnUndoImgFileHandle(ImgFileHandle*) { Post(); }
void HistoryWatcher::OnRedoImgFileHandle(ImgFileHandle*) { Post(); }

void HistoryWatcher::Post() {
  // The queued call holds its own copy of the callback, so it needs no watcher by then.
  QMetaObject::invokeMethod(m_Context, m_OnChange, Qt::QueuedConnection);
}
