#pragma once
// Writing the window layout ("layout.ini", a QSettings ini file).
//
// QSettings keeps the status of its first read: a file it could not parse
// leaves FormatError even after the write went well. So a damaged layout is
// kept as "<file>.bak" first (as any damaged user file; no layout ships to
// take its place) and the layout is written afresh, and the status then
// speaks of the write alone.

#include <functional>
#include <string>

class QSettings;

// Writes what `fill` puts into the settings to `path`; false only when the
// write failed (a full or read-only disk, a damaged file that could not be
// kept and so was not written over, or no regular file there: a folder, a
// named pipe).
bool WriteLayoutFile(const std::string& path, const std::function<void(QSettings&)>& fill);
