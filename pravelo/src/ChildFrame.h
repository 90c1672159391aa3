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

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  MainFrame* m_MainFrame;  // borrowed
  std::unique_ptr<CanvexUIDoc> m_Doc;
  CanvasView* m_View;  // owned through the widget tree, deleted first
  std::unique_ptr<HistoryWatcher> m_HistoryWatcher;
};
