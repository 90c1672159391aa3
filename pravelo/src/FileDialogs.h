#pragma once
// The open and save dialogs. Their filters come from the engine's file-format
// manager ("description|*.a;*.b|..." pairs); a save dialog forces the chosen
// type's extension onto the file name and asks before replacing a file under
// the name actually written.
//
// GUI thread only. The key hook is off while a dialog is up.

#include <functional>
#include <string>
#include <vector>

#include <QString>

class QWidget;

struct FileFilter {
  std::string description;
  std::vector<std::string> patterns;  // "*.pvd", "*.PVD"
};

// The pairs of an engine filter string; an unpaired tail is dropped.
std::vector<FileFilter> ParseEngineFilter(const std::string& filter);
// "description (*.a *.b)" entries joined by ";;".
QString QtFilterString(const std::vector<FileFilter>& filters);
QString QtFilterEntry(const FileFilter& filter);
// The extension a filter forces: its first pattern after "*.", "" for none.
std::string ForcedExtension(const FileFilter& filter);
// The path with the extension of its file-name part replaced (or added).
std::string ForceExtension(const std::string& path, const std::string& ext);

// The path a save dialog's answer writes: `chosen` as it is when it ends in
// an extension of the selected filter (any case), else with the selected
// filter's extension in place of another filter's, or added to a name
// without one (a name's own dotted part is kept). When a file of that name exists,
// `confirm_overwrite` is asked with that name; a refusal gives "".
std::string ResolveSavePath(const std::string& chosen, const QString& selected_filter,
                            const std::vector<FileFilter>& filters,
                            const std::function<bool(const std::string&)>& confirm_overwrite);
// Why a document could not be written under `path`, as far as the file
// system tells: a missing folder, a name too long, a folder of that name, a read-only file, a
// folder without write permission; otherwise the writer itself failed.
QString SaveFailureReason(const std::string& path);

// Where a dialog given `path` starts. A path with a folder starts there; a bare
// name starts in the folder of the last file chosen in a dialog of this run,
// or, before any, in the user's pictures folder (home when there is none),
// never in the working directory (the program's own folder under `make run`).
std::string DialogStartPath(const std::string& path);
// The same with the last folder given ("" before any).
std::string DialogStartPath(const std::string& path, const std::string& last_folder);
// Notes the folder of a path chosen in a dialog for the next one.
void RememberDialogFolder(const std::string& chosen);

// Open dialog: true with the chosen path.
bool RunOpenFileDialog(QWidget* parent, std::string& path);
// Save dialog starting at `path`: true with the path to write, the extension
// forced and, when a file of that name exists, the user's consent to replace it.
bool RunSaveFileDialog(QWidget* parent, std::string& path);
