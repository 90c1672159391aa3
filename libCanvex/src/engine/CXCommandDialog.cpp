/*
 * Holds one process-wide hook that is asked for a command's parameters; without a hook, a name or
 * params the answer is false.
 */
#include "canvex/CXCommandDialog.h"

#include "platform/HookSlot.h"

namespace {

platform::HookSlot<CommandDialogHook> g_hook;

}  // namespace

CommandDialogHook SetCommandDialogHook(CommandDialogHook hook) { return g_hook.Set(std::move(hook)); }

bool AskCommandParams(Canvex* canvex, const char* command_name, void* params) {
  // This reference keeps the hook alive through the call, even if another is set meanwhile.
  std::shared_ptr<const CommandDialogHook> hook = g_hook.Get();
  if (!hook || command_name == nullptr || params == nullptr) return false;
  return (*hook)(canvex, command_name, params);
}
