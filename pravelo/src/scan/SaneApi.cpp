/*
 * Opens the scanner library and fills a table with its entry points, all or nothing. The hook,
 * shared by all threads, is copied under the mutex, and the slow loading and the patch then run
 * without the lock. Each successful call returns a new table and leaves its dlopen handle open, so
 * the function pointers stay valid even after the tables are gone.
 */
#include "scan/SaneApi.h"

#include <dlfcn.h>

#include <mutex>

namespace {

std::mutex g_HookMutex;
SaneLoadHook g_Hook;

// The symbol's address is cast to the type of the field passed in, so the compiler cannot check it
// against the library; a wrong signature in SaneApi shows only when called.
template <typename Fn>
bool Resolve(void* library, const char* name, Fn& out, std::string* error) {
  dlerror();
  out = reinterpret_cast<Fn>(dlsym(library, name));
  if (out != nullptr) return true;
  if (error) *error = std::string("missing entry point ") + name;
  return false;
}

}  // namespace

std::shared_ptr<const SaneApi> LoadSaneApi(std::string* error) {
  SaneLoadHook hook;
  {
    std::lock_guard<std::mutex> g(g_HookMutex);
    hook = g_Hook;
  }
  const std::string name = hook.library_name.empty() ? kSaneLibraryName : hook.library_name;
  // Clears any older error, so the text read after a failed dlopen belongs to this call.
  dlerror();
  // Found through the system's library path, as any shared library.
  void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    if (error) *error = why ? why : name + ": cannot be opened";
    return nullptr;
  }
  auto api = std::make_shared<SaneApi>();
  // The && chain stops at the first name not found, so *error names that one and is not
  // overwritten by later lookups.
  const bool complete = Resolve(library, "sane_init", api->init, error) &&
                        Resolve(library, "sane_exit", api->exit, error) &&
                        Resolve(library, "sane_get_devices", api->get_devices, error) &&
                        Resolve(library, "sane_open", api->open, error) &&
                        Resolve(library, "sane_close", api->close, error) &&
                        Resolve(library, "sane_get_option_descriptor", api->get_option_descriptor, error) &&
                        Resolve(library, "sane_control_option", api->control_option, error) &&
                        Resolve(library, "sane_get_parameters", api->get_parameters, error) &&
                        Resolve(library, "sane_start", api->start, error) &&
                        Resolve(library, "sane_read", api->read, error) &&
                        Resolve(library, "sane_cancel", api->cancel, error) &&
                        Resolve(library, "sane_strstatus", api->strstatus, error);
  if (!complete) {
    // Nothing of it was called yet: it may go again.
    dlclose(library);
    return nullptr;
  }
  // The patch runs on a complete table, so it can keep an original pointer and wrap it. It changes
  // this table only, before it is handed out as const.
  if (hook.patch) hook.patch(*api);
  return api;
}

void SetSaneLoadHookForTest(SaneLoadHook hook) {
  std::lock_guard<std::mutex> g(g_HookMutex);
  g_Hook = std::move(hook);
}
