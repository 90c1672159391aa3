#pragma once
// The effect pane: a dockable tree of the image effects, one top-level item
// per effect group and the effects' display names under it, in the effect
// manager's order, filled once when the pane is made. Groups without an
// installed effect are left out. A double click on an
// effect runs it on the engine's active document (see EffectRun.h); with no
// document, or on a group item, nothing happens.
//
// GUI thread only. The engine is borrowed and outlives the pane; effects are
// created and released through it for each run.

#include <memory>
#include <string>

#include <QDockWidget>

class Canvex;
class ImgFile;
class QTreeWidget;
class QTreeWidgetItem;

class CEffectTreeWnd : public QDockWidget {
  Q_OBJECT
 public:
  CEffectTreeWnd(Canvex* engine, QWidget* parent);
  QTreeWidget* Tree() const { return m_Tree; }
  // Runs the effect of that display name on the active document.
  void RunEffect(const std::string& display_name);

 signals:
  // Before a run on the document, and after a run that took its own step
  // back (cancelled, or failed part way): the document changed nothing.
  void RunStarting(const std::shared_ptr<ImgFile>& file);
  void RunTookBackItsStep(const std::shared_ptr<ImgFile>& file);

 private:
  void OnItemDoubleClicked(QTreeWidgetItem* item);

  Canvex* m_Engine;      // borrowed
  QTreeWidget* m_Tree;   // child of the pane
};
