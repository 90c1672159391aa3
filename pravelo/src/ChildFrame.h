#pragma once
// A document window in the main window's QMdiArea: owns the document and its
// canvas view. Closing asks whether to save a modified document (through the
// main frame); destruction stops the view's drawing before the document
// leaves the engine.
//
// GUI thread only.

#include <memory>

#include <QMdiSubWindow>

class CanvasView;
class CanvexUIDoc;
class HistoryWatcher;
class MainFrame;

class ChildFrame : public QMdiSubWindow {
  Q_OBJECT
 public:
  ChildFrame(MainFrame* frame, std::unique_ptr<CanvexUIDoc> doc);
  ~ChildFrame() override;

  CanvexUIDoc* GetDocument() const { return m_Doc.get(); }
  CanvasView* GetView() const { return m_View; }
  void UpdateTitle();
  // Every history step after a save makes the document modified again.
  void MarkModified();
  // Around a run that may record a step and take it back again (an effect
  // cancelled): the flag as the steps before the run left it is kept, and
  // put back after the run when its step was taken back, so a cancel that
  // changed nothing leaves a saved document unmodified.
  void HoldModifiedFlag();
  void PutBackHeldModifiedFlag();
  // Takes the history's notices still queued, so the modified flag counts
  // every step recorded before the call.
  void CatchUpWithHistory();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  MainFrame* m_MainFrame;  // borrowed
  std::unique_ptr<CanvexUIDoc> m_Doc;
  CanvasView* m_View;  // owned through the widget tree, deleted first
  std::unique_ptr<HistoryWatcher> m_HistoryWatcher;
  bool m_HeldModified = false;
};
