#include "panes/CHistoryWnd.h"

#include <QItemSelectionModel>
#include <QListView>
#include <QMetaObject>
#include <QPointer>
#include <QVBoxLayout>

#include "canvex/Canvex.h"
#include "canvex/ImgFile.h"
#include "panes/ActiveDocumentFollower.h"
#include "panes/HistoryListModel.h"

CHistoryFrame::CHistoryFrame(Canvex* engine, QWidget* parent) : QWidget(parent), m_Engine(engine) {
  m_Model = new HistoryListModel(this);
  m_List = new QListView(this);
  m_List->setObjectName("HistoryList");
  m_List->setModel(m_Model);
  m_List->setSelectionMode(QAbstractItemView::SingleSelection);
  m_List->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_List->setUniformItemSizes(true);
  m_List->setTextElideMode(Qt::ElideRight);
  m_List->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_List);
  connect(m_List->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { OnSelectionChanged(); });
  m_Follower = std::make_unique<ActiveDocumentFollower>(
      engine, this, [this](const std::shared_ptr<ImgFile>&) { Rebuild(); });
  Rebuild();
}

CHistoryFrame::~CHistoryFrame() { m_Follower.reset(); }

std::shared_ptr<ImgFile> CHistoryFrame::File() const { return m_Follower->File(); }

void CHistoryFrame::OnAddUndoHandle(ImgFileHandle*) { Post(); }

void CHistoryFrame::OnDeleteOldUndoHandle(int count) {
  m_Dropped += count;
  Post();
}

void CHistoryFrame::OnUndoImgFileHandle(ImgFileHandle*) { Post(); }

void CHistoryFrame::OnRedoImgFileHandle(ImgFileHandle*) { Post(); }

void CHistoryFrame::Post() {
  if (m_SyncPosted.exchange(true)) return;
  QMetaObject::invokeMethod(QPointer<CHistoryFrame>(this), "SyncRows", Qt::QueuedConnection);
}

// While the rows change, the view moves its selection off removed rows by
// itself: no such move is a click.
void CHistoryFrame::SyncRows() {
  m_SyncPosted = false;
  m_Selecting = true;
  m_Model->Sync(File().get(), m_Dropped.exchange(0));
  SelectCurrent();
}

void CHistoryFrame::Rebuild() {
  m_Dropped = 0;
  m_Selecting = true;
  m_Model->Reset(File().get());
  SelectCurrent();
}

void CHistoryFrame::SelectCurrent() {
  const int row = m_Model->CurrentPosition();
  m_Selecting = true;
  if (row < 0) {
    m_List->selectionModel()->clear();
  } else {
    const QModelIndex at = m_Model->index(row);
    m_List->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    m_List->scrollTo(at);
  }
  m_Selecting = false;
}

void CHistoryFrame::OnSelectionChanged() {
  if (m_Selecting) return;
  const QModelIndexList rows = m_List->selectionModel()->selectedRows();
  if (rows.isEmpty()) {
    // A click below the rows (or a Ctrl+click on the current one) clears
    // the view's selection; the highlight marks where the document stands,
    // so it goes back on the current row.
    SelectCurrent();
    return;
  }
  const std::shared_ptr<ImgFile> file = File();
  if (!file) return;
  // Clicks that came in while a long step ran find rows that have not caught
  // up with the document yet: the steps are counted from where the document
  // stands, and the clicked row is placed after the oldest entries dropped
  // meanwhile. The document's events move the current row afterwards.
  const int row = rows.first().row() - m_Dropped.load();
  const int current = static_cast<int>(file->GetUndoHandleSize()) - 1;
  if (row < 0 || row > current + static_cast<int>(file->GetRedoHandleSize())) return;
  const int d = current - row;
  if (d > 0) {
    file->Undo(d);
  } else if (d < 0) {
    file->Redo(-d);
  }
}

CHistoryWnd::CHistoryWnd(Canvex* engine, QWidget* parent) : QDockWidget(QStringLiteral("ヒストリ"), parent) {
  setObjectName("CHistoryWnd");
  m_Frame = new CHistoryFrame(engine, this);
  m_Frame->setObjectName("CHistoryFrame");
  setWidget(m_Frame);
}
