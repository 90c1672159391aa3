#pragma once
// Files named on the program's command line, as a file manager's "open
// with" (the desktop file's %F) passes the pictures chosen there: each opens
// as a document, as File Open would open it (a file named twice gets one
// window, a name relative to the folder the program was started in). Those
// that do not open are told, with their reasons, in one message together
// with the alerts of the program's start.
//
// GUI thread only.

#include <string>
#include <vector>

#include <QStringList>

class MainFrame;

// The paths the arguments name (the program's own name first), made
// absolute against `working_folder`.
std::vector<std::string> StartupFilePaths(const QStringList& arguments, const QString& working_folder);

// Once the event loop runs: opens `paths` in order, then shows `alerts` and
// what refused the files in one box over the frame.
void OpenStartupFiles(MainFrame* frame, std::vector<std::string> paths, std::vector<std::string> alerts);
