#pragma once
// Ending the engine while the program can still tell the user: the engine
// writes the settings, lists and key map, and what could not be written (a
// full or read-only disk) is named in one message, together with the alerts
// the engine raised on the way (gathered instead of each showing a box; each
// once, past the first eight only counted).
// Called on the GUI thread while the main window and the alert hook are
// still there.

#include <functional>
#include <string>
#include <vector>

#include <QString>

class Canvex;

// `also_unsaved`: the GUI's own files that could not be written (the window
// layout). `report` shows the message; it is not called when all was saved.
void EndEngineAndReport(Canvex& engine, const std::vector<std::string>& also_unsaved,
                        const std::function<void(const QString&)>& report);
