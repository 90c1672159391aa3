#pragma once
// Installs the GUI's alert, popup-menu, cursor and command-dialog hooks for
// the engine, and takes them out again before the engine ends. Alerts raised
// on another thread are shown on the GUI thread (the raising thread waits
// for the box).

#include <string>
#include <vector>

class MainFrame;

void InstallPlatformHooks(MainFrame* frame);
void RemovePlatformHooks();

// Alerts raised while the program started, before there was a window to
// show them in (a texture that did not load, a brush list kept as a
// backup): one box over the main window once its event loop runs, each
// text once, in the order first raised; past the first eight the rest are
// counted, and the whole list is behind the box's details button.
void ShowStartupAlerts(MainFrame* frame, std::vector<std::string> texts);
