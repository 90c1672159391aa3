#pragma once
// The facade's configuration in the ini file, section "canvexus": every key
// with its default, read at start-up and written back (every key, every time)
// at shut-down. Texts are cp932 in the file and UTF-8 in the block.

#include <string>

#include "canvex/CanvexConfig.h"

// The configuration of a missing ini file.
void CanvexConfigSetDefaults(CanvexConfig& cfg);
// Reads every key; a missing file or key gives its default, and so does a
// value the settings dialog would not take or a number key that holds no
// number (logged with its key).
void CanvexConfigRead(const std::string& path, CanvexConfig& cfg);
// Writes every key; false when the file could not be written.
bool CanvexConfigWrite(const std::string& path, const CanvexConfig& cfg);
