#pragma once
// Picture and texture paths of the brush list. The list stores a path below
// the user's data folder or the program's folder relative to it, so brushes
// survive both folders being moved; other paths are stored as they are.
// Reading looks a relative path up below each folder in turn; an absolute
// path (older lists stored every path so) is used as it stands.
//
// StoredPathScope gives the writers of brush elements (the brushes'
// WriteBrushToXml) the folders while a list is written; outside a scope paths
// are stored as they are. The scope belongs to the thread that made it.

#include <string>
#include <vector>

namespace cxbrush {

class StoredPathScope {
 public:
  explicit StoredPathScope(std::vector<std::string> folders);
  ~StoredPathScope();
  StoredPathScope(const StoredPathScope&) = delete;
  StoredPathScope& operator=(const StoredPathScope&) = delete;

 private:
  std::vector<std::string> folders_;
  const std::vector<std::string>* outer_;
};

// The path as the list stores it: relative ("/" separators) to the first
// folder of the current scope that holds it, else unchanged.
std::string StoredPath(const std::string& path);

// The file a stored path names: a relative path below the first folder that
// has it (the first folder when none has), an absolute path as it stands.
std::string ListedPath(const std::string& stored, const std::vector<std::string>& folders);

}  // namespace cxbrush
