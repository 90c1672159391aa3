/*
 * Keeps a flat copy of the document's undo and redo names and answers the view from that copy.
 * Names builds the wanted list; Reset takes it whole, while Sync compares it with the old rows and
 * sends the remove, insert and colour signals for the differences. The copy changes only between a
 * begin and its matching end call, as Qt requires of a model.
 */
#include "panes/HistoryListModel.h"

#include <algorithm>

#include <QBrush>
#include <QColor>

#include "canvex/ImgFile.h"
#include "canvex/ImgFileHandle.h"

namespace {

QString NameOf(const ImgFileHandle* h) {
  // The length is capped at the size of m_HandleName, so a name that fills it without a terminator
  // is not read past the end.
  return h ? QString::fromUtf8(h->m_HandleName, qstrnlen(h->m_HandleName, sizeof h->m_HandleName)) : QString();
}

}  // namespace

int HistoryListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_Rows.size());
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_Rows.size()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return m_Rows[index.row()];
    case Qt::ForegroundRole:
      return QBrush(index.row() > m_Current ? QColor::fromRgb(kRedoableText) : QColor(Qt::black));
    default:
      return {};
  }
}

QStringList HistoryListModel::Names(const ImgFile* file, int* current) {
  QStringList names;
  *current = -1;
  if (!file) return names;
  // With undo A, B, C and redo list E, D the rows become A, B, C, D, E and the current position is
  // 2.
  const int n = static_cast<int>(file->GetUndoHandleSize());
  const int m = static_cast<int>(file->GetRedoHandleSize());
  names.reserve(n + m);
  for (int i = 0; i < n; ++i) names.append(NameOf(file->GetUndoHandleAt(i)));
  // The redo list's last entry is the one the next redo restores.
  for (int k = 0; k < m; ++k) names.append(NameOf(file->GetRedoHandleAt(m - 1 - k)));
  *current = n - 1;
  return names;
}

void HistoryListModel::Reset(const ImgFile* file) {
  beginResetModel();
  m_Rows = Names(file, &m_Current);
  endResetModel();
}

void HistoryListModel::Sync(const ImgFile* file, int dropped) {
  int current = -1;
  const QStringList names = Names(file, &current);
  dropped = std::clamp(dropped, 0, static_cast<int>(m_Rows.size()));
  // Taking dropped rows off first lets the rest match: A, B, C becoming B, C, D keeps two rows.
  // Without the hint the first comparison fails and all rows are replaced.
  if (dropped > 0) {
    beginRemoveRows({}, 0, dropped - 1);
    m_Rows.erase(m_Rows.begin(), m_Rows.begin() + dropped);
    m_Current -= dropped;
    endRemoveRows();
  }
  // The rows up to the first difference stay; the rest is replaced.
  const int common_max = static_cast<int>(std::min(m_Rows.size(), names.size()));
  int same = 0;
  while (same < common_max && m_Rows[same] == names[same]) ++same;
  if (same < m_Rows.size()) {
    beginRemoveRows({}, same, static_cast<int>(m_Rows.size()) - 1);
    m_Rows.erase(m_Rows.begin() + same, m_Rows.end());
    endRemoveRows();
  }
  const int old_current = std::min(m_Current, same - 1);
  // Set before the insert signals, so a view asking data() for the new rows already gets their
  // colours for the new position.
  m_Current = current;
  if (same < names.size()) {
    beginInsertRows({}, same, static_cast<int>(names.size()) - 1);
    m_Rows.append(names.mid(same));
    endInsertRows();
  }
  // The rows kept whose colour changes: those between the old and the new
  // current position.
  const int lo = std::max(0, std::min(old_current, m_Current) + 1), hi = std::min(std::max(old_current, m_Current), same - 1);
  // An undo from position 2 to 1 in three unchanged rows gives lo = hi = 2, so one row is
  // repainted. Rows just inserted lie beyond same - 1 and need no signal.
  if (lo <= hi) emit dataChanged(index(lo), index(hi), {Qt::ForegroundRole});
}
