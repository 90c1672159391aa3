/*
 * Builds a program's config, data and state paths from environment variables, following the XDG
 * base directory convention. An absolute override variable decides all three; otherwise each is
 * resolved on its own, from its XDG variable first and then from HOME.
 */
#include "platform/UserFolders.h"

#include <cstdlib>

#include "platform/FileSystem.h"

namespace platform {
namespace {

std::string AbsoluteEnv(const char* name) {
  const char* v = name ? std::getenv(name) : nullptr;
  // The convention ignores relative values.
  return v && v[0] == '/' ? std::string(v) : std::string();
}

std::string Base(const char* variable, const char* below_home) {
  std::string base = AbsoluteEnv(variable);
  if (!base.empty()) return base;
  const std::string home = AbsoluteEnv("HOME");
  return home.empty() ? std::string() : JoinPath(home, below_home);
}

}  // namespace

UserFolderPaths FindUserFolders(const std::string& program, const char* override_variable) {
  UserFolderPaths f;
  const std::string root = AbsoluteEnv(override_variable);
  if (!root.empty()) {
    // The program name is not added under an override: /tmp/t gives /tmp/t/config.
    f.config = JoinPath(root, "config");
    f.data = JoinPath(root, "data");
    f.state = JoinPath(root, "state");
    return f;
  }
  auto below = [&](const char* variable, const char* below_home) {
    const std::string base = Base(variable, below_home);
    // When neither the XDG variable nor HOME is absolute, the path stays empty.
    return base.empty() ? base : JoinPath(base, program);
  };
  f.config = below("XDG_CONFIG_HOME", ".config");
  f.data = below("XDG_DATA_HOME", ".local/share");
  f.state = below("XDG_STATE_HOME", ".local/state");
  return f;
}

}  // namespace platform
