#pragma once
// The rows of the history pane: one per history entry of a document, oldest
// first, the entries that can be redone after the applied ones (the one the
// next redo restores first directly below the current row). The current
// position is the row of the last applied entry (undo count - 1; -1 when
// nothing is applied); rows below it are shown grey.
//
// Sync brings the rows in line with the document's two lists and touches
// only the rows that changed: dropped oldest entries leave from the top, the
// rows after the first difference are replaced, and only the rows whose
// colour changes are repainted. So a list at the history limit (thousands of
// rows) stays instant.
//
// GUI thread only; reads the document's history, which only the GUI thread
// changes.

#include <QAbstractListModel>
#include <QColor>
#include <QString>
#include <QStringList>

class ImgFile;

class HistoryListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  static constexpr QRgb kRedoableText = 0xFF969696;  // RGB(150, 150, 150)

  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Takes the document's lists as they are now (none: no rows). `dropped`
  // is how many of the oldest rows the document has let go of since the last
  // call (a hint; a wrong count only costs speed).
  void Sync(const ImgFile* file, int dropped = 0);
  // Forgets every row and takes the document's lists afresh.
  void Reset(const ImgFile* file);
  int CurrentPosition() const { return m_Current; }

 private:
  static QStringList Names(const ImgFile* file, int* current);

  QStringList m_Rows;
  int m_Current = -1;
};
