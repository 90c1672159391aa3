#pragma once
// The alert box. The GUI installs a hook that shows a modal message box with
// the text, an empty caption and one OK button, and returns when the user
// closes it. Without a hook (tests, tools without a display) the text goes to
// stderr. OutputError::Alert writes the log record and then calls ShowAlert;
// engine code raises alerts through OutputError, not through this function.
//
// Threads: ShowAlert calls the hook on the calling thread; a hook installed
// by the GUI hands alerts raised on another thread to the GUI thread, which
// shows the box later (that thread does not wait for it). SetAlertHook may be called from any thread; a
// hook that is running when it is replaced finishes normally.

#include <functional>
#include <string>
#include <vector>

namespace platform {

using AlertHook = std::function<void(const std::string& text)>;

// An empty hook restores the headless behaviour. Returns the previous hook.
AlertHook SetAlertHook(AlertHook hook);

void ShowAlert(const std::string& text);

// Runs `work` with every alert gathered instead of shown (from any thread)
// and returns their texts in order; the previous hook is back afterwards. An
// alert that another thread raises after the return is dropped.
std::vector<std::string> GatherAlerts(const std::function<void()>& work);

}  // namespace platform
