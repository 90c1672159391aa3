#pragma once
// The update-record lists of the layers, the selection mask and the document:
// vectors of owned records, each guarded by its owner's recursive mutex.
#include <mutex>
#include <vector>

#include "canvex/UpdateData.h"

namespace document_detail {

using RecordList = std::vector<_UPDATE_DATA*>;

// A new, empty record addressed to a receiver of the given kind.
inline _UPDATE_DATA* NewRecord(int update_flag) {
  auto* d = new _UPDATE_DATA();
  d->update_flag = update_flag;
  return d;
}

// Deletes every record of the list and empties it. The caller holds the
// list's lock.
inline void DeleteRecords(RecordList& list) {
  for (auto* d : list) delete d;
  list.clear();
}

// Both lists of an owner emptied under its lock (Init, End, Close).
inline void DeleteAllRecords(std::recursive_mutex& cs, RecordList& processing, RecordList& incoming) {
  std::lock_guard<std::recursive_mutex> g(cs);
  DeleteRecords(processing);
  DeleteRecords(incoming);
}

// Appends a record under the list's lock; the list owns it from then on.
inline void AppendRecord(std::recursive_mutex& cs, RecordList& list, _UPDATE_DATA* data) {
  std::lock_guard<std::recursive_mutex> g(cs);
  list.push_back(data);
}

}  // namespace document_detail
