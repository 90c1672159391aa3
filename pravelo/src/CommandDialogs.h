#pragma once
// The GUI's side of the engine's command-dialog hook (canvex/CXCommandDialog.h):
// a command started without values shows its dialog here, modal, owned by
// the active window (or `owner` when none is active). "Floodtint" gets the
// fill dialog, "Dpiset" the image-size dialog; other commands get none.
//
// GUI thread only: the hook answers false when called on another thread.
// Installed at start-up and removed before the engine ends.

class QWidget;

void InstallCommandDialogHook(QWidget* owner);
void RemoveCommandDialogHook();
