#pragma once
// The per-user folders of a program, by the XDG base directory convention:
// settings in $XDG_CONFIG_HOME/<program>, data in $XDG_DATA_HOME/<program>,
// state (logs) in $XDG_STATE_HOME/<program>, each defaulting below $HOME
// (.config, .local/share, .local/state) when unset or not absolute. An
// override variable (for tests and portable setups) puts all three below one
// folder instead: <dir>/config, <dir>/data and <dir>/state.
//
// Reads the environment only; creates nothing. Thread-safe as getenv is.

#include <string>

namespace platform {

struct UserFolderPaths {
  std::string config;
  std::string data;
  std::string state;
};

// Empty paths when neither the override, the XDG variables nor HOME say
// where the user's files go.
UserFolderPaths FindUserFolders(const std::string& program, const char* override_variable);

}  // namespace platform
