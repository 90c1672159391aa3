/*
 * Converts picture and texture paths between the form the brush list stores and the form used to
 * open files. The writing side finds its folders through a thread-local pointer set by
 * StoredPathScope, while the reading side gets them as an argument. Both try the folders in order,
 * so that order decides which one wins.
 */
#include "brush/BrushPaths.h"

#include <filesystem>
#include <utility>

#include "platform/FileSystem.h"

namespace cxbrush {
namespace {

// Points into the innermost live StoredPathScope of this thread; null outside one.
thread_local const std::vector<std::string>* t_folders = nullptr;

// `path` relative to `folder` when it lies below it; empty otherwise.
std::string RelativeBelow(const std::string& path, const std::string& folder) {
  namespace fs = std::filesystem;
  if (folder.empty()) return std::string();
  const fs::path p = fs::path(path).lexically_normal();
  const fs::path f = fs::path(folder).lexically_normal();
  if (!p.is_absolute() || !f.is_absolute()) return std::string();
  const fs::path rel = p.lexically_relative(f);
  // For folder /a/b, the path /a/b/t/x.png gives t/x.png. The folder itself gives "." and /a/c.png
  // gives ../c.png, neither of which lies below it.
  if (rel.empty() || rel == "." || *rel.begin() == "..") return std::string();
  return rel.generic_string();
}

}  // namespace

// The previous pointer is kept so that scopes can nest; they must end in reverse order of their
// creation.
StoredPathScope::StoredPathScope(std::vector<std::string> folders) : folders_(std::move(folders)), outer_(t_folders) {
  t_folders = &folders_;
}

StoredPathScope::~StoredPathScope() { t_folders = outer_; }

std::string StoredPath(const std::string& path) {
  if (t_folders == nullptr || path.empty()) return path;
  for (const std::string& folder : *t_folders) {
    std::string rel = RelativeBelow(path, folder);
    if (!rel.empty()) return rel;
  }
  return path;
}

std::string ListedPath(const std::string& stored, const std::vector<std::string>& folders) {
  const std::string p = platform::ConfigPathToUtf8(stored);
  if (p.empty() || p.front() == '/') return p;
  std::string first;
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    const std::string candidate = platform::JoinPath(folder, p);
    if (first.empty()) first = candidate;
    if (platform::PathExists(candidate)) return candidate;
  }
  return first.empty() ? p : first;
}

}  // namespace cxbrush
