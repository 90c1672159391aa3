#include "panes/CLayerFrame.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>

#include "AppEngine.h"
#include "canvex/AddCopyLayerHandle.h"
#include "canvex/AddNewLayerGroupHandle.h"
#include "canvex/AddNewLayerHandle.h"
#include "canvex/Canvex.h"
#include "canvex/ChangeLayerLineHandle.h"
#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandleMG.h"
#include "canvex/ImgLayer.h"
#include "canvex/ImgLayerGroup.h"
#include "canvex/MergeLayerHandle.h"
#include "canvex/OutputError.h"
#include "canvex/RemoveLayerHandle.h"
#include "canvex/SetLayerNameHandle.h"
#include "dialogs/CLayerStyleDialog.h"
#include "panes/CLayerPanel.h"
#include "panes/LayerRowIcons.h"
#include "widgets/Utf8LengthValidator.h"

namespace {

const QColor kSelectedRow(100, 100, 200);
const QColor kHoverRow(120, 150, 200);
const QColor kRow(200, 200, 200);

bool Holds(const QRect& box, QPoint p) { return box.contains(p); }

// Pushes whole-area records into a layer (or group) and into its document,
// so the image is composed again after a flag that composition reads
// changed.
void RecomposeWhole(const std::shared_ptr<ImgFile>& file, IImgLayer& layer) {
  _UPDATE_DATA* own = layer.CreateUpdateData();
  own->whole_area = true;
  layer.PushUpdateData(own);
  _UPDATE_DATA* doc = file->CreateUpdateData();
  doc->whole_area = true;
  file->PushUpdateData(doc);
}

}  // namespace

CLayerFrame::CLayerFrame(Canvex* engine, QWidget* parent) : CScrollWnd(parent), m_Engine(engine) {
  setObjectName("CLayerFrame");
  setFrameShape(QFrame::NoFrame);
  viewport()->setMouseTracking(true);
  m_ThumbnailTimer.setSingleShot(true);
  m_ThumbnailTimer.setInterval(0);
  connect(&m_ThumbnailTimer, &QTimer::timeout, this, &CLayerFrame::RenderDueThumbnails);

  m_RenameBox = new QLineEdit(viewport());
  m_RenameBox->setObjectName("LayerNameEdit");
  // The rename operation keeps 255 bytes of a name: the box takes no more.
  constexpr int kNameBytes = sizeof SetLayerNameHandle::m_NewName - 1;
  m_RenameBox->setValidator(new Utf8LengthValidator(kNameBytes, m_RenameBox));
  m_RenameBox->hide();
  QFont bold = m_RenameBox->font();
  bold.setBold(true);
  m_RenameBox->setFont(bold);
  m_RenameBox->installEventFilter(this);
  connect(m_RenameBox, &QLineEdit::returnPressed, this, &CLayerFrame::CommitRename);

  m_Engine->AddEventListener(this);
  ShowFile(m_Engine->GetActiveFile());
}

CLayerFrame::~CLayerFrame() {
  m_Engine->DeleteEventListener(this);
  if (m_File) m_File->DeleteEventListener(this);
  ClearRows();
}

// ---- following the engine

void CLayerFrame::Post(void (CLayerFrame::*what)()) {
  QPointer<CLayerFrame> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, what] {
        if (self) (self.data()->*what)();
      },
      Qt::QueuedConnection);
}

void CLayerFrame::OnChangeActiveFile(std::shared_ptr<ImgFile>, std::shared_ptr<ImgFile>) {
  QPointer<CLayerFrame> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self) self->ShowFile(self->m_Engine->GetActiveFile());
      },
      Qt::QueuedConnection);
}

void CLayerFrame::OnAddLayer(std::shared_ptr<IImgLayer>, int) { TreeChanged(); }
void CLayerFrame::OnDeleteLayer(std::shared_ptr<IImgLayer>, int) { TreeChanged(); }
void CLayerFrame::OnChangeLayerLine(int, int) { TreeChanged(); }

void CLayerFrame::TreeChanged() {
  m_RowsStale = true;
  Post(&CLayerFrame::ScheduleRebuild);
}
void CLayerFrame::OnChangeSelectLayer(std::weak_ptr<IImgLayer>) { Post(&CLayerFrame::ScheduleLayout); }

// One rebuild for all the notices one change sent: it runs after every
// notice already queued.
void CLayerFrame::ScheduleRebuild() {
  if (m_RebuildDue) return;
  m_RebuildDue = true;
  QPointer<CLayerFrame> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (!self || !self->m_RebuildDue) return;
        self->RebuildRows();
      },
      Qt::QueuedConnection);
}

void CLayerFrame::ScheduleLayout() {
  if (m_LayoutDue || m_RebuildDue) return;
  m_LayoutDue = true;
  QPointer<CLayerFrame> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (!self || !self->m_LayoutDue) return;
        self->LayoutRows();
      },
      Qt::QueuedConnection);
}

void CLayerFrame::ScheduleThumbnails() {
  if (!m_ThumbnailTimer.isActive()) m_ThumbnailTimer.start();
}

void CLayerFrame::OnLayerChanged(const IImgLayer* layer, bool pixels) {
  CLayerPanel* row = RowOf(layer);
  if (!row) return;
  if (pixels) {
    if (row->IsGroup()) return;  // a group's row shows its folder
    row->MarkThumbnailDirty();
    ScheduleThumbnails();
  } else {
    viewport()->update(ToViewport(row->RowBox()));
  }
}

void CLayerFrame::ShowFile(std::shared_ptr<ImgFile> file) {
  if (file == m_File) return;
  CancelRename();
  if (m_File) m_File->DeleteEventListener(this);
  m_File = std::move(file);
  if (m_File) m_File->AddEventListener(this);
  RebuildRows();
}

// ---- rows

CLayerPanel* CLayerFrame::RowOf(const IImgLayer* layer) const {
  auto it = m_RowOfLayer.find(layer);
  return it == m_RowOfLayer.end() ? nullptr : it->second;
}

void CLayerFrame::ClearRows() {
  m_Selected = m_Hover = m_Pressed = nullptr;
  m_Dragging = false;
  m_DragSource = m_DropIndex = -1;
  m_MarkerShown = false;
  m_RowOfLayer.clear();
  m_Rows.clear();
}

void CLayerFrame::RebuildRows() {
  const bool tree_changed = m_RowsStale.exchange(false);
  m_RebuildDue = false;
  // A step that changed the tree (an undone move, say) may have put the
  // selected layer into a closed group: the group opens, or the list showed
  // nothing selected while strokes went to a layer out of sight.
  if (tree_changed && m_File) {
    if (std::shared_ptr<IImgLayer> selected = m_File->GetSelectLayer().lock()) OpenGroupsAround(m_File, selected);
  }
  std::vector<std::unique_ptr<CLayerPanel>> old = std::move(m_Rows);
  std::unordered_map<const IImgLayer*, CLayerPanel*> old_of_layer = std::move(m_RowOfLayer);
  ClearRows();
  if (m_File) {
    if (std::shared_ptr<ImgLayerGroup> root = m_File->GetRootLayerGroup()) AddRows(root);
  }
  // A layer that kept its row keeps its thumbnail.
  for (auto& row : m_Rows) {
    if (!row) continue;
    auto it = old_of_layer.find(row->Layer().get());
    if (it != old_of_layer.end()) row->AdoptThumbnail(*it->second);
  }
  old.clear();  // the old rows unregister from their layers
  if (m_MenuLayer && !RowOf(m_MenuLayer.get())) m_MenuLayer.reset();
  LayoutRows();
}

void CLayerFrame::AddRows(const std::shared_ptr<IImgLayer>& group) {
  for (std::shared_ptr<IImgLayer> child = group->GetBottomChildLayer(); child;
       child = child->GetOverLayer().lock()) {
    if (child->GetLayerType() == LAYER_TYPE_GROUP) {
      m_Rows.push_back(nullptr);  // the group's end marker
      AddRows(child);
    }
    auto row = std::make_unique<CLayerPanel>(this, child);
    m_RowOfLayer[child.get()] = row.get();
    m_Rows.push_back(std::move(row));
  }
}

void CLayerFrame::LayoutRows() {
  m_LayoutDue = false;
  const int width = viewport()->width();
  const std::shared_ptr<IImgLayer> selected = m_File ? m_File->GetSelectLayer().lock() : nullptr;
  int depth = 0, y = 1, hide_depth = -1;
  m_Selected = nullptr;
  for (auto it = m_Rows.rbegin(); it != m_Rows.rend(); ++it) {
    CLayerPanel* row = it->get();
    if (!row) {  // a group's end marker: back out of the group
      if (hide_depth == depth) hide_depth = -1;
      --depth;
      continue;
    }
    const bool hidden = hide_depth != -1;
    row->SetHidden(hidden);
    row->SetDepth(depth);
    if (!hidden) {
      const int left = 2 + depth * kIndent;
      row->SetRowRect(QRect(left, y, std::max(0, width - 2 - left), kRowHeight));
      y += kRowPitch;
    }
    if (row->IsGroup()) {
      ++depth;
      if (!hidden && !row->IsOpen()) hide_depth = depth;
    }
    row->SetSelected(selected && row->Layer() == selected);
    if (row->IsSelected()) m_Selected = row;
    if (hidden && row == m_Hover) SetHover(nullptr);
  }
  SetScrollSizes(QSize(width, y));
  PlaceRenameBox();
  viewport()->update();
  ScheduleThumbnails();
}

void CLayerFrame::RenderDueThumbnails() {
  for (auto& row : m_Rows) {
    if (!row || row->IsGroup() || row->IsHidden() || !row->IsThumbnailDirty()) continue;
    row->RenderThumbnail();
    viewport()->update(ToViewport(row->ThumbnailBox()));
  }
}

void CLayerFrame::OnSize() {
  LayoutRows();
  CScrollWnd::OnSize();
}

// The rows move under the rename box: it moves with its row, or it would
// stand over another layer's name while renaming the one it opened on.
void CLayerFrame::scrollContentsBy(int dx, int dy) {
  CScrollWnd::scrollContentsBy(dx, dy);
  PlaceRenameBox();
}

QRect CLayerFrame::ToViewport(const QRect& list_rect) const {
  return list_rect.translated(-GetScrollPosition());
}

CLayerPanel* CLayerFrame::RowAt(QPoint point) const {
  const int i = RowIndexAt(point);
  return i < 0 ? nullptr : m_Rows[static_cast<size_t>(i)].get();
}

int CLayerFrame::RowIndexAt(QPoint point) const {
  const QPoint p = point + GetScrollPosition();
  for (size_t i = 0; i < m_Rows.size(); ++i) {
    const CLayerPanel* row = m_Rows[i].get();
    if (row && !row->IsHidden() && Holds(row->RowBox(), p)) return static_cast<int>(i);
  }
  return -1;
}

// ---- drawing

void CLayerFrame::paintViewport(QPaintEvent* event) {
  // Only the rows in the area to paint are drawn (one thumbnail after a dab).
  m_PaintArea = event->rect();
  CScrollWnd::paintViewport(event);
}

void CLayerFrame::OnDraw(QPainter& painter) {
  const QRect shown = m_PaintArea.translated(GetScrollPosition());
  painter.fillRect(shown.adjusted(-1, -1, 1, 1), palette().color(QPalette::Window));
  if (m_Dragging && m_MarkerShown) {
    if (m_Marker.height() > 4) {  // the frame around a group's row: dropping into it
      painter.setPen(QPen(Qt::red, 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(m_Marker.adjusted(1, 1, -1, -1));
    } else {
      painter.fillRect(m_Marker, Qt::red);
    }
  }
  for (const auto& row : m_Rows) {
    if (row && !row->IsHidden() && row->RowBox().intersects(shown)) DrawRow(painter, *row);
  }
}

void CLayerFrame::DrawRow(QPainter& painter, const CLayerPanel& row) const {
  painter.fillRect(row.RowBox(), row.IsSelected() ? kSelectedRow : row.IsHover() ? kHoverRow : kRow);
  const QColor text = row.IsSelected() ? Qt::white : Qt::black;
  DrawVisibilityIcon(painter, row.VisibilityBox(), row.Layer()->IsVisible());
  if (row.IsGroup()) {
    DrawFolderIcon(painter, row.ThumbnailBox(), row.IsOpen());
  } else {
    const QImage& thumb = row.Thumbnail();
    if (!thumb.isNull()) {
      const QRect box = row.ThumbnailBox();
      // The picture may hold more device pixels than it covers.
      const QSize shown = thumb.deviceIndependentSize().toSize();
      const QPoint at(box.left() + (box.width() - shown.width()) / 2,
                      box.top() + (box.height() - shown.height()) / 2);
      painter.drawImage(at, thumb);
      painter.setPen(QColor(90, 90, 90));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(QRect(at, shown).adjusted(-1, -1, 0, 0));
    }
  }
  QFont font = painter.font();
  font.setBold(false);
  painter.setFont(font);
  painter.setPen(text);
  painter.drawText(row.ModeBox(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, row.ModeText());
  font.setBold(true);
  painter.setFont(font);
  const QString name = painter.fontMetrics().elidedText(row.NameText(), Qt::ElideRight, row.NameBox().width());
  painter.drawText(row.NameBox(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
}

// ---- mouse

bool CLayerFrame::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      // A click that came before the rows caught up with a change of the
      // tree (a shortcut or a command run meanwhile) would act on a layer
      // that is gone or, in a drop, move whatever now stands at the row's
      // old place: the rows are built again, a drag ends, the click is lost.
      if (m_RowsStale) {
        RebuildRows();
        return true;
      }
      break;
    default:
      break;
  }
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() == Qt::LeftButton) OnPress(e->position().toPoint());
      return true;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      OnMove(e->position().toPoint(), e->buttons());
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() == Qt::LeftButton) OnRelease();
      if (e->button() == Qt::RightButton) OnRightClick(e->position().toPoint(), e->globalPosition().toPoint());
      return true;
    }
    case QEvent::MouseButtonDblClick: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() == Qt::LeftButton) OnDoubleClick(e->position().toPoint());
      return true;
    }
    case QEvent::Leave:
      SetHover(nullptr);
      break;
    default:
      break;
  }
  return CScrollWnd::viewportEvent(event);
}

void CLayerFrame::SetHover(CLayerPanel* row) {
  if (row == m_Hover) return;
  if (m_Hover) {
    m_Hover->SetHover(false);
    viewport()->update(ToViewport(m_Hover->RowBox()));
  }
  m_Hover = row;
  if (m_Hover) {
    m_Hover->SetHover(true);
    viewport()->update(ToViewport(m_Hover->RowBox()));
  }
}

void CLayerFrame::OnPress(QPoint point) {
  CommitRename();
  CLayerPanel* row = RowAt(point);
  m_Pressed = row;
  if (!row) return;
  ClickRow(row, point + GetScrollPosition());
  // The click may have laid the rows out again: the row still stands.
  m_Dragging = true;
  m_DragSource = m_DropIndex = RowIndexAt(point);
  m_MarkerShown = false;
  SelectLayer(row->Layer());
}

void CLayerFrame::ClickRow(CLayerPanel* row, QPoint p) {
  IImgLayer& layer = *row->Layer();
  if (row->IsGroup() && Holds(row->ThumbnailBox(), p)) {
    auto& group = static_cast<ImgLayerGroup&>(layer);
    group.SetOpen(!group.IsOpen());
    LayoutRows();
    return;
  }
  if (Holds(row->VisibilityBox(), p)) {
    layer.SetVisible(!layer.IsVisible());
    std::shared_ptr<ImgFile> file = layer.GetParentFile().lock();
    std::shared_ptr<IImgLayer> parent = layer.GetParentLayer().lock();
    if (file && parent) RecomposeWhole(file, *parent);
    viewport()->update(ToViewport(row->VisibilityBox()));
    if (file) emit SavedFlagChanged(file);
  }
}

void CLayerFrame::SelectLayer(const std::shared_ptr<IImgLayer>& layer) {
  if (!m_File || !layer) return;
  CLayerPanel* row = RowOf(layer.get());
  if (row && row != m_Selected) {
    if (m_Selected) {
      m_Selected->SetSelected(false);
      viewport()->update(ToViewport(m_Selected->RowBox()));
    }
    m_Selected = row;
    row->SetSelected(true);
    if (row == m_Hover) SetHover(nullptr);
    viewport()->update(ToViewport(row->RowBox()));
  }
  m_File->SetSelectLayer(layer);
}

void CLayerFrame::OnMove(QPoint point, Qt::MouseButtons buttons) {
  if (!m_Dragging || !m_Pressed || !(buttons & Qt::LeftButton)) {
    m_Dragging = m_Dragging && (buttons & Qt::LeftButton);
    CLayerPanel* row = RowAt(point);
    SetHover(row == m_Selected ? nullptr : row);
    return;
  }
  const int i = RowIndexAt(point);
  if (i == -1 || i == m_DragSource) return;
  const CLayerPanel* row = m_Rows[static_cast<size_t>(i)].get();
  const QRect box = row->RowBox();
  const int l = box.left(), t = box.top(), r = box.left() + box.width(), b = box.top() + box.height();
  const int y = point.y() + GetScrollPosition().y();
  int drop;
  QRect marker;
  if (!row->IsGroup()) {
    if (y < t + (b - t) / 2) {
      drop = i + 1;
      marker = QRect(QPoint(l, t - 2), QPoint(r - 1, t - 1));
    } else {
      drop = i;
      marker = QRect(QPoint(l, b), QPoint(r - 1, b + 1));
    }
  } else {
    const int third = (b - t) / 3;
    if (y < t + third) {
      drop = i + 1;
      marker = QRect(QPoint(l, t - 2), QPoint(r - 1, t - 1));
    } else {
      drop = i;  // into the group, as its top child
      marker = QRect(QPoint(l - 2, t - 1), QPoint(r + 1, b));
    }
  }
  if (drop == m_DropIndex && m_MarkerShown) return;
  if (m_MarkerShown) viewport()->update(ToViewport(m_Marker.adjusted(-1, -1, 1, 1)));
  m_DropIndex = drop;
  m_Marker = marker;
  m_MarkerShown = true;
  viewport()->update(ToViewport(m_Marker.adjusted(-1, -1, 1, 1)));
}

void CLayerFrame::OnRelease() {
  if (!m_Dragging || !m_Pressed) {
    m_Dragging = false;
    return;
  }
  m_Dragging = false;
  const int from = m_DragSource, to = m_DropIndex;
  m_DragSource = m_DropIndex = -1;
  if (m_MarkerShown) viewport()->update(ToViewport(m_Marker.adjusted(-1, -1, 1, 1)));
  m_MarkerShown = false;
  if (!m_File || from == to || !IsUsefulDrop(from, to)) return;
  const std::shared_ptr<IImgLayer> moved = m_Pressed->Layer();
  auto* move = static_cast<ChangeLayerLineHandle*>(m_File->CreateImgFileHandle(IFH_CHANGE_LAYER_LINE));
  if (!move) return;
  move->SetChangeIndex(from, to);
  m_File->DoImgFileHandle(move);
  // Dropped into a closed group, the item (selected by the press) would
  // have no row and the list would show nothing selected: the group opens.
  OpenGroupsAround(m_File, moved);
}

bool CLayerFrame::IsUsefulDrop(int from, int to) const {
  if (from < 0 || from >= static_cast<int>(m_Rows.size()) || !m_Rows[static_cast<size_t>(from)]) return false;
  const CLayerPanel& moved = *m_Rows[static_cast<size_t>(from)];
  // The slots the item takes: a group from its end marker up to its own row.
  int first = from;
  if (moved.IsGroup()) {
    int depth = 0;
    for (first = from - 1; first >= 0; --first) {
      const CLayerPanel* row = m_Rows[static_cast<size_t>(first)].get();
      if (row && row->IsGroup()) ++depth;
      if (!row && depth-- == 0) break;
    }
  }
  // Dropping at one of them, or directly above the item, leaves it where it
  // is (or would put a group inside itself).
  return to < first || to > from + 1;
}

// ---- rename and the style dialog

void CLayerFrame::OnDoubleClick(QPoint point) {
  CLayerPanel* row = RowAt(point);
  if (!row) return;
  const QPoint p = point + GetScrollPosition();
  if (Holds(row->NameBox(), p)) {
    OpenRename(row);
  } else if (!row->IsGroup() && !Holds(row->VisibilityBox(), p)) {
    OpenStyleDialog(row);
  }
}

void CLayerFrame::OpenRename(CLayerPanel* row) {
  m_RenameLayer = row->Layer();
  PlaceRenameBox();
  m_RenameBox->setText(row->NameText());
  m_RenameBox->show();
  m_RenameBox->raise();
  m_RenameBox->setFocus(Qt::MouseFocusReason);
  m_RenameBox->selectAll();
  // Typed keys are the name's, not shortcuts.
  if (!m_RenamePause) m_RenamePause = std::make_unique<KeyHookPause>();
}

void CLayerFrame::PlaceRenameBox() {
  if (!m_RenameLayer) return;
  const CLayerPanel* row = RowOf(m_RenameLayer.get());
  if (!row || row->IsHidden()) return;
  m_RenameBox->setGeometry(ToViewport(row->NameBox()).adjusted(-3, -3, 3, 3));
}

void CLayerFrame::CommitRename() {
  std::shared_ptr<IImgLayer> layer = std::move(m_RenameLayer);
  m_RenameLayer.reset();
  if (!layer) return;
  const QByteArray text = m_RenameBox->text().toUtf8();
  CancelRename();
  std::shared_ptr<ImgFile> file = layer->GetParentFile().lock();
  // A layer deleted meanwhile is not renamed: the box only closes.
  if (!file || file->GetLayerIndex(layer) == -1) return;
  std::vector<char> old(static_cast<size_t>(layer->GetNameSize()) + 1);
  layer->GetName(old.data());
  if (text == QByteArray(old.data())) return;  // unchanged: nothing recorded
  auto* rename = static_cast<SetLayerNameHandle*>(file->CreateImgFileHandle(IFH_SET_LAYER_NAME));
  if (!rename) return;
  rename->SetEditLayer(layer);
  rename->SetNewName(text.constData());
  file->DoImgFileHandle(rename);
}

void CLayerFrame::CancelRename() {
  m_RenameLayer.reset();
  if (m_RenameBox->isVisible()) m_RenameBox->hide();
  m_RenamePause.reset();
}

bool CLayerFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_RenameBox) {
    if (event->type() == QEvent::FocusOut) {
      // The box's own edit menu (a right click in it: paste, undo) takes the
      // focus while it shows: the rename goes on, the menu edits the box.
      const QWidget* popup = QApplication::activePopupWidget();
      if (!(popup && popup->parentWidget() == m_RenameBox)) CommitRename();
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      CancelRename();
      return true;
    }
  }
  return CScrollWnd::eventFilter(watched, event);
}

void CLayerFrame::OpenStyleDialog(CLayerPanel* row) {
  auto layer = std::dynamic_pointer_cast<ImgLayer>(row->Layer());
  if (!layer || m_StyleDialog) return;
  auto* dialog = new CLayerStyleDialog(layer, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  m_StyleDialog = dialog;
  dialog->open();
}

// ---- the row menu and the buttons

void CLayerFrame::OnRightClick(QPoint point, QPoint global) {
  CLayerPanel* row = RowAt(point);
  m_MenuLayer = row ? row->Layer() : nullptr;
  if (!row) return;
  auto* menu = new QMenu(this);
  menu->setObjectName("LayerContextMenu");
  menu->setAttribute(Qt::WA_DeleteOnClose);
  auto add = [this, menu](const QString& text, int id, bool enabled = true) {
    QAction* action = menu->addAction(text);
    action->setData(id);
    action->setEnabled(enabled);
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
  };
  const IImgLayer& layer = *row->Layer();
  if (row->IsGroup()) {
    // A group cannot be copied by the engine's copy operation.
    add(QStringLiteral("レイヤーを複製する"), ID_LAYER_COPY, false);
    add(QStringLiteral("レイヤーを削除する"), ID_LAYER_DELETE);
    add(QStringLiteral("レイヤーグループを結合"), ID_MERGE_GROUP);
  } else {
    const auto& plain = static_cast<const ImgLayer&>(layer);
    add(QStringLiteral("レイヤーを複製する"), ID_LAYER_COPY);
    add(QStringLiteral("レイヤーを削除する"), ID_LAYER_DELETE);
    if (plain.IsLockPixelAlpha())
      add(QStringLiteral("不透明度を保護しない"), ID_LOCK_ALPHA_OFF);
    else
      add(QStringLiteral("不透明度を保護する"), ID_LOCK_ALPHA_ON);
    if (plain.IsClipWithUnderLayer())
      add(QStringLiteral("下のレイヤーでクリッピングしない"), ID_CLIP_OFF);
    else
      add(QStringLiteral("下のレイヤーでクリッピングする"), ID_CLIP_ON);
    std::shared_ptr<IImgLayer> under = layer.GetUnderLayer().lock();
    add(QStringLiteral("下のレイヤーと結合"), ID_MERGE_DOWN, under && under->GetLayerType() == LAYER_TYPE_NORMAL);
  }
  add(QStringLiteral("表示レイヤーを結合"), ID_MERGE_VISIBLE);
  m_Menu = menu;
  menu->popup(global);
}

void CLayerFrame::OnCommand(int id) {
  if (!m_File) return;
  const std::shared_ptr<ImgFile> file = m_File;
  const std::shared_ptr<IImgLayer> target = m_MenuLayer;
  auto plain = std::dynamic_pointer_cast<ImgLayer>(target);
  auto merge_of = [&file]() { return static_cast<MergeLayerHandle*>(file->CreateImgFileHandle(IFH_MERGE_LAYER)); };
  auto run_merge = [this, &file](MergeLayerHandle* merge) {
    file->DoImgFileHandle(merge);
    SelectLayer(merge->GetMergedLayer().lock());
  };
  switch (id) {
    case ID_LAYER_COPY: {
      if (!plain) return;
      // The copy is of the row the menu opened on, placed above it.
      SelectLayer(plain);
      auto* copy = static_cast<AddCopyLayerHandle*>(file->CreateImgFileHandle(IFH_ADD_COPY_LAYER));
      if (!copy) return;
      file->DoImgFileHandle(copy);
      SelectLayer(copy->GetAddLayer().lock());
      return;
    }
    case ID_LAYER_DELETE: {
      if (!target) return;
      auto* remove = static_cast<RemoveLayerHandle*>(file->CreateImgFileHandle(IFH_REMOVE_LAYER));
      if (!remove) return;
      remove->SetRemoveLayer(target);
      file->DoImgFileHandle(remove);
      m_MenuLayer.reset();
      return;
    }
    case ID_LOCK_ALPHA_ON:
    case ID_LOCK_ALPHA_OFF:
      if (!plain) return;
      plain->SetLockPixelAlpha(id == ID_LOCK_ALPHA_ON);
      emit LayerFlagsChanged();
      emit SavedFlagChanged(file);
      return;
    case ID_CLIP_ON:
    case ID_CLIP_OFF:
      if (!plain) return;
      plain->SetClipWithUnderLayer(id == ID_CLIP_ON);
      RecomposeWhole(file, *plain);
      emit SavedFlagChanged(file);
      return;
    case ID_MERGE_DOWN: {
      if (!plain) return;
      std::shared_ptr<IImgLayer> under = plain->GetUnderLayer().lock();
      if (!under || under->GetLayerType() != LAYER_TYPE_NORMAL) return;  // never onto a group
      MergeLayerHandle* merge = merge_of();
      if (!merge) return;
      merge->AddMergingLayer(plain);
      merge->AddMergingLayer(under);
      run_merge(merge);
      return;
    }
    case ID_MERGE_GROUP: {
      if (!target || target->GetLayerType() != LAYER_TYPE_GROUP) return;
      MergeLayerHandle* merge = merge_of();
      if (!merge) return;
      merge->AddMergingLayer(target);
      run_merge(merge);
      return;
    }
    case ID_MERGE_VISIBLE: {
      MergeLayerHandle* merge = merge_of();
      if (!merge) return;
      bool any = false;
      for (std::shared_ptr<IImgLayer> child = file->GetRootLayerGroup()->GetBottomChildLayer(); child;
           child = child->GetOverLayer().lock()) {
        if (!child->IsVisible()) continue;
        merge->AddMergingLayer(child);
        any = true;
      }
      // Nothing shown, nothing to merge: an entry that changes nothing would
      // mark the document modified and drop the redo steps.
      if (!any) {
        file->ReleaseImgFileHandle(merge);
        return;
      }
      run_merge(merge);
      return;
    }
    default:
      return;
  }
}

void CLayerFrame::CommitPendingEdits() {
  emit TreeChangeStarting();
  CommitRename();
}

void CLayerFrame::NewLayer() {
  // The buttons take no focus: a typed opacity or a rename still open goes
  // to its layer first, before the step that changes the tree.
  CommitPendingEdits();
  std::shared_ptr<ImgFile> file = m_Engine->GetActiveFile();
  if (!file) return;
  auto* add = static_cast<AddNewLayerHandle*>(file->CreateImgFileHandle(IFH_ADD_NEW_LAYER));
  if (!add) return;
  file->DoImgFileHandle(add);
  if (auto layer = add->GetNewLayer().lock()) {
    file->SetSelectLayer(layer);
    OpenGroupsAround(file, layer);
  }
}

void CLayerFrame::NewLayerGroup() {
  CommitPendingEdits();
  std::shared_ptr<ImgFile> file = m_Engine->GetActiveFile();
  if (!file) return;
  auto* add = static_cast<AddNewLayerGroupHandle*>(file->CreateImgFileHandle(IFH_ADD_NEW_LAYER_GROUP));
  if (!add) return;
  file->DoImgFileHandle(add);
  if (auto group = add->GetNewLayerGroup().lock()) {
    file->SetSelectLayer(group);
    OpenGroupsAround(file, group);
  }
}

// A selected closed group takes the new item inside: the group opens, else
// the new item had no row and the list showed nothing selected (the next
// stroke went to a layer the painter could not see).
void CLayerFrame::OpenGroupsAround(const std::shared_ptr<ImgFile>& file, const std::shared_ptr<IImgLayer>& item) {
  const std::shared_ptr<IImgLayer> root = file->GetRootLayerGroup();
  for (std::shared_ptr<IImgLayer> up = item->GetParentLayer().lock(); up && up != root;
       up = up->GetParentLayer().lock()) {
    static_cast<ImgLayerGroup&>(*up).SetOpen(true);
  }
}

void CLayerFrame::DeleteSelectedLayer() {
  CommitPendingEdits();
  std::shared_ptr<ImgFile> file = m_Engine->GetActiveFile();
  if (!file) return;
  std::shared_ptr<IImgLayer> selected = file->GetSelectLayer().lock();
  if (!selected) return;
  auto* remove = static_cast<RemoveLayerHandle*>(file->CreateImgFileHandle(IFH_REMOVE_LAYER));
  if (!remove) return;
  remove->SetRemoveLayer(selected);
  file->DoImgFileHandle(remove);
}
