#pragma once
// The dialog through which a command started without data asks the user for
// its values. Menus, the key map and the selection tool's popup menu start
// commands with no data; such a command fills its parameter block with its
// starting values and calls AskCommandParams. The GUI installs a hook that
// shows the command's modal dialog, writes the entered values into the block
// and returns true on OK, false on Cancel. Without a hook (tests, programs
// without a display) nothing is shown and the answer is false: the command
// then changes nothing and records nothing.
//
// `params` points to the parameter block of the command named
// `command_name` (for "Floodtint" a FloodtintParams, for "Dpiset" a
// DpisetParams); a hook leaves blocks of commands it does not know alone and
// answers false.
//
// Threads: commands run on the GUI thread, from the idle pass (Canvex::OnIdle)
// or Canvex::RunCommand, so the hook is called on the GUI thread and may run
// a modal dialog with its own event loop. While a command's Run is on the
// stack the engine does not step that command again (an idle pass inside the
// dialog's loop leaves it alone), and a command started from inside the
// dialog ends this one only after its Run returned. SetCommandDialogHook may
// be called from any thread; a hook that is running when it is replaced
// finishes normally.

#include <functional>

class Canvex;

using CommandDialogHook = std::function<bool(Canvex* canvex, const char* command_name, void* params)>;

// An empty hook restores the headless behaviour. Returns the previous hook.
CommandDialogHook SetCommandDialogHook(CommandDialogHook hook);

// Shows the dialog of `command_name` through the hook. True only when the
// user confirmed it; `params` is then filled in.
bool AskCommandParams(Canvex* canvex, const char* command_name, void* params);
