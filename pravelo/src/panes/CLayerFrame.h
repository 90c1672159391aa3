#pragma once
// The layers pane's row list: one row per layer and group of the active
// document, the top layer first, a group's contents indented under the
// group's row (hidden while the group is closed). Rows are 43 pixels high at
// a pitch of 45, each nesting level indents by 15.
//
// What the user does here:
// - a click on a row selects its layer (in the document); a click on the
//   eye switches the layer's visibility and a click on a group's folder opens
//   or closes it; neither makes a history entry;
// - dragging a row onto another moves the layer there (above or below a
//   layer's row by the half it is dropped on; above a group or into it by the
//   third), shown by a red marker while dragging; a drop that would put a
//   group inside itself, or leave the tree as it is, records nothing; a
//   closed group opens when a layer is dropped into it (or an undone or
//   redone step puts the selected layer into it), so that the selected
//   layer's row shows;
// - a double click on a name renames the layer in place (Enter or leaving
//   the box commits, its own edit menu is no leaving; Escape keeps the old
//   name; the buttons below the list commit it before they change the tree;
//   the box moves with its row when the list scrolls); elsewhere on a plain
//   layer's row it opens the layer style dialog;
// - the right button opens the row's menu (duplicate, delete, opacity
//   protection, clipping, merging).
// Every change of the tree or of a name is one undoable operation of the
// document; the flags (visibility, open, opacity protection, clipping) are
// written directly and recorded nowhere.
//
// Following the engine: the list listens to the facade (the active
// document) and to the document it shows (its tree and selection); its rows
// listen to their layers. The engine may call these listeners on any thread
// and while it holds its event lock: each only posts to the GUI thread,
// guarded by a QPointer, and returns. The posted work rebuilds the rows
// (a structural change), lays them out (selection) or repaints (names,
// opacity, pixels). Thumbnails are cached per row, re-rendered off the paint
// path only for layers whose pixels changed, and survive a rebuild.
//
// The vector of rows lists the document's flat layer slots in order, bottom
// first: a plain layer one entry, a group its end marker (a null entry), its
// children's entries, then its own row. So an entry's position is the flat
// index of its layer, which the reorder operation takes.
//
// GUI thread only. The engine is borrowed and outlives the list.

#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

#include <QMenu>
#include <QPointer>
#include <QTimer>

#include "canvex/CanvexEventListener.h"
#include "canvex/ImgFileEventListener.h"
#include "dialogs/CLayerStyleDialog.h"
#include "widgets/CScrollWnd.h"

class Canvex;
class IImgLayer;
class ImgFile;
class QLineEdit;
class CLayerPanel;
class KeyHookPause;

class CLayerFrame : public CScrollWnd, public CanvexEventListener, public ImgFileEventListener {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 43;
  static constexpr int kRowPitch = 45;
  static constexpr int kIndent = 15;

  // Commands of the row menu.
  enum Command : int {
    ID_LAYER_COPY = 10002,
    ID_LAYER_DELETE = 10003,
    ID_LOCK_ALPHA_ON = 10004,
    ID_LOCK_ALPHA_OFF = 10005,
    ID_CLIP_ON = 10006,
    ID_CLIP_OFF = 10007,
    ID_MERGE_DOWN = 10008,
    ID_MERGE_GROUP = 10009,
    ID_MERGE_VISIBLE = 10010,
  };

  CLayerFrame(Canvex* engine, QWidget* parent);
  ~CLayerFrame() override;

  // The document shown (null for none) and its rows, bottom first (null
  // entries are the groups' end markers).
  const std::shared_ptr<ImgFile>& File() const { return m_File; }
  const std::vector<std::unique_ptr<CLayerPanel>>& Rows() const { return m_Rows; }
  CLayerPanel* SelectedRow() const { return m_Selected; }
  CLayerPanel* HoverRow() const { return m_Hover; }
  // The row of a layer, null when it has none.
  CLayerPanel* RowOf(const IImgLayer* layer) const;
  // The row under a viewport point, or its position in the vector (-1).
  CLayerPanel* RowAt(QPoint point) const;
  int RowIndexAt(QPoint point) const;
  // A row's box in viewport coordinates (the list scrolled).
  QRect ToViewport(const QRect& list_rect) const;

  // The drag under way: the pressed row's position and where it would drop
  // (-1 when no drag runs), and the marker shown (empty before the first
  // move onto another row).
  int DragSourceIndex() const { return m_DragSource; }
  int DropIndex() const { return m_DropIndex; }
  QRect DropMarker() const { return m_MarkerShown ? m_Marker : QRect(); }

  // The rename box (hidden while no rename runs).
  QLineEdit* RenameBox() const { return m_RenameBox; }
  // The row menu while it is open.
  QMenu* ContextMenu() const { return m_Menu; }
  // The layer style dialog while it is open.
  CLayerStyleDialog* StyleDialog() const { return m_StyleDialog; }

  // A command of the row menu on the row of the last right click.
  void OnCommand(int id);
  // The buttons below the list: a new layer or group above the selected
  // layer, or on top of the selected group's contents (selected afterwards,
  // its groups opened so that its row shows), and deleting the selected
  // layer.
  void NewLayer();
  void NewLayerGroup();
  void DeleteSelectedLayer();
  // Records the name typed in an open rename box (as Enter would) and closes
  // the box; nothing when no rename runs. The buttons, a save, closing and
  // quitting call it first, so a typed name is not dropped.
  void CommitRename();

  // Rebuilds the rows from the document (also what a posted structural
  // change runs), then lays them out.
  void RebuildRows();
  // Places the rows, marks the document's selected layer's row and sets
  // the scrollable extent.
  void LayoutRows();
  // Renders the thumbnails that are due (a posted pixel change runs it).
  void RenderDueThumbnails();

  // CanvexEventListener
  void OnChangeActiveFile(std::shared_ptr<ImgFile> file, std::shared_ptr<ImgFile> old) override;
  // ImgFileEventListener
  void OnAddLayer(std::shared_ptr<IImgLayer> layer, int index) override;
  void OnDeleteLayer(std::shared_ptr<IImgLayer> layer, int index) override;
  void OnChangeLayerLine(int from, int to) override;
  void OnChangeSelectLayer(std::weak_ptr<IImgLayer> layer) override;

  // From the rows' listeners, already on the GUI thread.
  void OnLayerChanged(const IImgLayer* layer, bool pixels);
  // The same, posted by name from the thread that notified: the layer's
  // address travels as a number and is only compared.
  Q_INVOKABLE void OnLayerChangedPosted(qulonglong layer, bool pixels) {
    OnLayerChanged(reinterpret_cast<const IImgLayer*>(layer), pixels);
  }

 signals:
  // A flag of a layer the strips above the list show changed from the menu.
  void LayerFlagsChanged();
  // A button is about to change the tree: what the user typed in the
  // strips above the list and not yet entered goes to its layer first.
  void TreeChangeStarting();
  // A flag of a layer that a save keeps (visibility, clipping, opacity
  // protection) changed. No history entry records it, yet the document is
  // changed.
  void SavedFlagChanged(const std::shared_ptr<ImgFile>& file);

 protected:
  void OnDraw(QPainter& painter) override;
  void paintViewport(QPaintEvent* event) override;
  void OnSize() override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowFile(std::shared_ptr<ImgFile> file);
  // Records a typed opacity and an open rename before a button acts.
  void CommitPendingEdits();
  void ClearRows();
  void AddRows(const std::shared_ptr<IImgLayer>& group);
  void DrawRow(QPainter& painter, const CLayerPanel& row) const;
  void Post(void (CLayerFrame::*what)());
  void TreeChanged();
  void ScheduleRebuild();
  void ScheduleLayout();
  void ScheduleThumbnails();

  void OnPress(QPoint point);
  void OnMove(QPoint point, Qt::MouseButtons buttons);
  void OnRelease();
  void OnDoubleClick(QPoint point);
  void OnRightClick(QPoint point, QPoint global);
  void SetHover(CLayerPanel* row);
  void ClickRow(CLayerPanel* row, QPoint list_point);
  void SelectLayer(const std::shared_ptr<IImgLayer>& layer);
  // Opens the groups that hold an item, so that its row shows.
  static void OpenGroupsAround(const std::shared_ptr<ImgFile>& file, const std::shared_ptr<IImgLayer>& item);
  // Whether dropping the entry at `from` at `to` changes the tree and keeps
  // it sound (a group never goes inside itself).
  bool IsUsefulDrop(int from, int to) const;

  void OpenRename(CLayerPanel* row);
  // Puts the open rename box over its layer's name where the row now stands.
  void PlaceRenameBox();
  void CancelRename();
  void OpenStyleDialog(CLayerPanel* row);

  Canvex* m_Engine;  // borrowed
  std::shared_ptr<ImgFile> m_File;
  std::vector<std::unique_ptr<CLayerPanel>> m_Rows;
  std::unordered_map<const IImgLayer*, CLayerPanel*> m_RowOfLayer;
  CLayerPanel* m_Selected = nullptr;
  CLayerPanel* m_Hover = nullptr;
  CLayerPanel* m_Pressed = nullptr;
  std::shared_ptr<IImgLayer> m_MenuLayer;  // the row of the last right click
  bool m_Dragging = false;
  int m_DragSource = -1;
  int m_DropIndex = -1;
  QRect m_Marker;
  QRect m_PaintArea;  // of the paint under way, viewport coordinates
  bool m_MarkerShown = false;
  bool m_RebuildDue = false;
  bool m_LayoutDue = false;
  // Set the moment the tree changes, cleared when the rows are built again:
  // until then a row's position is no flat index and its layer may be gone.
  std::atomic<bool> m_RowsStale{false};
  QTimer m_ThumbnailTimer;
  QLineEdit* m_RenameBox;
  std::shared_ptr<IImgLayer> m_RenameLayer;
  std::unique_ptr<KeyHookPause> m_RenamePause;
  QPointer<QMenu> m_Menu;
  QPointer<CLayerStyleDialog> m_StyleDialog;
};
