#pragma once
// Installs the GUI's alert, popup-menu, cursor and command-dialog hooks for
// the engine, and takes them out again before the engine ends. Alerts raised
// on another thread are shown on the GUI thread (the raising thread waits
// for the box).

class MainFrame;

void InstallPlatformHooks(MainFrame* frame);
void RemovePlatformHooks();
