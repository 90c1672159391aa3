#include "FileDialogs.h"

#include <unistd.h>

#include <filesystem>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

#include "AppEngine.h"
#include "canvex/ImgFileIOMG.h"
#include "platform/FileSystem.h"

std::vector<FileFilter> ParseEngineFilter(const std::string& filter) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (start < filter.size()) {
    const size_t bar = filter.find('|', start);
    if (bar == std::string::npos) break;  // fields end with '|'
    fields.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<FileFilter> out;
  for (size_t i = 0; i + 1 < fields.size(); i += 2) {
    FileFilter f;
    f.description = fields[i];
    const std::string& pat = fields[i + 1];
    size_t s = 0;
    while (s <= pat.size()) {
      size_t semi = pat.find(';', s);
      if (semi == std::string::npos) semi = pat.size();
      if (semi > s) f.patterns.push_back(pat.substr(s, semi - s));
      s = semi + 1;
    }
    out.push_back(std::move(f));
  }
  return out;
}

QString QtFilterEntry(const FileFilter& filter) {
  QStringList pats;
  for (const auto& p : filter.patterns) pats << QString::fromStdString(p);
  return QString::fromStdString(filter.description) + " (" + pats.join(' ') + ")";
}

QString QtFilterString(const std::vector<FileFilter>& filters) {
  QStringList entries;
  for (const auto& f : filters) entries << QtFilterEntry(f);
  return entries.join(";;");
}

namespace {

// The extension a pattern names: "pvd" for "*.pvd", "" for any other shape.
std::string PatternExtension(const std::string& pattern) {
  if (pattern.size() <= 2 || pattern.compare(0, 2, "*.") != 0) return "";
  return pattern.substr(2);
}

// The dot that starts the extension of the path's file-name part, npos for
// a name without one.
size_t ExtensionDot(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.find_last_of('.');
  return dot != std::string::npos && dot > name_start ? dot : std::string::npos;
}

// Whether the file-name part ends in an extension one of the filter's
// patterns names (any case).
bool EndsInExtensionOf(const std::string& path, const FileFilter& filter) {
  const size_t dot = ExtensionDot(path);
  if (dot == std::string::npos) return false;
  const QString ext = QString::fromStdString(path.substr(dot + 1));
  for (const auto& p : filter.patterns) {
    const std::string named = PatternExtension(p);
    if (!named.empty() && ext.compare(QString::fromStdString(named), Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// Whether the file-name part ends in one of the filters' extensions (any
// case) or in a bare dot.
bool EndsInFilterExtension(const std::string& path, const std::vector<FileFilter>& filters) {
  const size_t dot = ExtensionDot(path);
  if (dot == std::string::npos) return false;
  if (dot + 1 == path.size()) return true;
  for (const auto& f : filters) {
    if (EndsInExtensionOf(path, f)) return true;
  }
  return false;
}

}  // namespace

std::string ForcedExtension(const FileFilter& filter) {
  return filter.patterns.empty() ? "" : PatternExtension(filter.patterns.front());
}

std::string ForceExtension(const std::string& path, const std::string& ext) {
  if (ext.empty() || ext.find('*') != std::string::npos) return path;
  const size_t dot = ExtensionDot(path);
  return (dot == std::string::npos ? path : path.substr(0, dot)) + "." + ext;
}

namespace {
std::string g_last_dialog_folder;  // GUI thread only

std::string DefaultDialogFolder() {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures.toStdString();
  return QDir::homePath().toStdString();
}
}  // namespace

std::string DialogStartPath(const std::string& path, const std::string& last_folder) {
  if (path.find('/') != std::string::npos) return path;
  const std::string folder = last_folder.empty() ? DefaultDialogFolder() : last_folder;
  return path.empty() ? folder : folder + "/" + path;
}

std::string DialogStartPath(const std::string& path) { return DialogStartPath(path, g_last_dialog_folder); }

void RememberDialogFolder(const std::string& chosen) {
  const QFileInfo info(QString::fromStdString(chosen));
  if (info.isAbsolute()) g_last_dialog_folder = info.absolutePath().toStdString();
}

bool RunOpenFileDialog(QWidget* parent, std::string& path) {
  KeyHookPause pause;
  const auto filters = ParseEngineFilter(ImgFileIOMG::GetLoadExtFilters());
  const QString chosen =
      QFileDialog::getOpenFileName(parent, QStringLiteral("開く"), QString::fromStdString(DialogStartPath(path)),
                                   QtFilterString(filters));
  if (chosen.isEmpty()) return false;
  path = chosen.toStdString();
  RememberDialogFolder(path);
  return true;
}

bool RunSaveFileDialog(QWidget* parent, std::string& path) {
  KeyHookPause pause;
  const auto filters = ParseEngineFilter(ImgFileIOMG::GetSaveExtFilters());
  QString selected;
  const size_t dot = path.find_last_of('.');
  if (dot != std::string::npos) {
    const int index = ImgFileIOMG::GetNFilterIndex(path.substr(dot).c_str());
    if (index >= 1 && index <= static_cast<int>(filters.size())) {
      selected = QtFilterEntry(filters[index - 1]);
    }
  }
  // The overwrite question is asked below, for the name with its forced extension.
  const QString chosen = QFileDialog::getSaveFileName(
      parent, QStringLiteral("名前を付けて保存"), QString::fromStdString(DialogStartPath(path)),
      QtFilterString(filters), &selected, QFileDialog::DontConfirmOverwrite);
  if (chosen.isEmpty()) return false;
  const std::string result =
      ResolveSavePath(chosen.toStdString(), selected, filters, [parent](const std::string& name) {
        return QMessageBox::question(parent, QStringLiteral("名前を付けて保存"),
                                     QStringLiteral("%1 は既に存在します。\n上書きしますか?")
                                         .arg(QString::fromStdString(name))) == QMessageBox::Yes;
      });
  if (result.empty()) return false;
  path = result;
  RememberDialogFolder(path);
  return true;
}

std::string ResolveSavePath(const std::string& chosen, const QString& selected_filter,
                            const std::vector<FileFilter>& filters,
                            const std::function<bool(const std::string&)>& confirm_overwrite) {
  std::string result = chosen;
  for (const auto& f : filters) {
    if (QtFilterEntry(f) == selected_filter) {
      // Another type's extension gives way to the chosen type's; any other
      // dotted part ("sketch.v2") is the painter's name and is kept.
      const std::string ext = ForcedExtension(f);
      // An extension of the chosen type stays as written: "IMG_0001.JPG" or
      // "photo.jpeg" picked in the list is the file replaced, not a new
      // "IMG_0001.jpg" or "photo.jpg" beside it.
      if (EndsInExtensionOf(result, f)) break;
      if (EndsInFilterExtension(result, filters)) {
        result = ForceExtension(result, ext);
      } else if (!ext.empty() && ext.find('*') == std::string::npos) {
        result += "." + ext;
      }
      break;
    }
  }
  // Asked for the name actually written, not the one typed.
  if (QFileInfo::exists(QString::fromStdString(result)) && !confirm_overwrite(result)) return "";
  return result;
}

QString SaveFailureReason(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target(path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, ec)) return QStringLiteral("保存先のフォルダーがありません。");
  // The folder's filesystem limits a name's bytes (255 on most).
  const long max_name = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (max_name > 0 && target.filename().string().size() > static_cast<std::size_t>(max_name)) {
    return QStringLiteral("ファイル名が長すぎます。");
  }
  if (fs::is_directory(target, ec)) return QStringLiteral("同じ名前のフォルダーがあります。");
  // A read-only file is never written over (see platform::AtomicFile).
  if (platform::IsReadOnlyFile(path)) {
    return QStringLiteral("保存先のファイルに書き込む権限がありません(読み取り専用です)。");
  }
  if (::access(folder.c_str(), W_OK) != 0) {
    return QStringLiteral("保存先のフォルダーに書き込む権限がありません。");
  }
  return QStringLiteral("この形式で書き込めませんでした(ディスクの空き容量などを確認してください)。");
}
