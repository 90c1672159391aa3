/*
 * Joins a document to its view and keeps the title's "*" in step with the modified flag. History
 * steps arrive through the watcher's callback to MarkModified, and the hold and put-back pair
 * relies on the order of the same event queue. Closing asks the main frame first, then detaches
 * the view.
 */
#include "ChildFrame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMetaObject>

#include "AppEngine.h"
#include "CanvasView.h"
#include "CanvexUIDoc.h"
#include "HistoryWatcher.h"
#include "MainFrame.h"

ChildFrame::ChildFrame(MainFrame* frame, std::unique_ptr<CanvexUIDoc> doc)
    : m_MainFrame(frame), m_Doc(std::move(doc)) {
  setAttribute(Qt::WA_DeleteOnClose);
  m_View = new CanvasView(&CxEngine(), m_Doc->GetImgFile(), this);
  setWidget(m_View);
  m_HistoryWatcher =
      std::make_unique<HistoryWatcher>(m_Doc->GetImgFile(), this, [this] { MarkModified(); });
  UpdateTitle();
}

ChildFrame::~ChildFrame() {
  // The view's drawing thread and listeners go before the document closes.
  m_HistoryWatcher.reset();
  // Deleted by hand because the base class would delete its child widgets only after the members,
  // m_Doc among them, are gone.
  delete m_View;
  m_View = nullptr;
  m_Doc.reset();
}

void ChildFrame::UpdateTitle() {
  setWindowTitle(QString::fromStdString(m_Doc->GetTitle()) + (m_Doc->IsModified() ? "*" : ""));
}

void ChildFrame::MarkModified() {
  if (m_Doc->IsModified()) return;
  m_Doc->SetModifiedFlag(true);
  UpdateTitle();
}

void ChildFrame::CatchUpWithHistory() { QCoreApplication::sendPostedEvents(this, QEvent::MetaCall); }

void ChildFrame::HoldModifiedFlag() {
  // The watcher's posts of the steps before the run count.
  CatchUpWithHistory();
  m_HeldModified = m_Doc->IsModified();
}

void ChildFrame::PutBackHeldModifiedFlag() {
  // Queued behind the watcher's posts of the step taken back.
  QMetaObject::invokeMethod(
      this,
      [this, modified = m_HeldModified] {
        // With false held, a queued MarkModified sets true first, then this restores false and
        // drops the "*".
        m_Doc->SetModifiedFlag(modified);
        UpdateTitle();
      },
      Qt::QueuedConnection);
}

void ChildFrame::closeEvent(QCloseEvent* event) {
  if (!m_MainFrame->SaveModified(this)) {
    event->ignore();
    return;
  }
  m_View->Detach();
  QMdiSubWindow::closeEvent(event);
}
