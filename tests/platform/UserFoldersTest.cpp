// Where the user's files go, from the environment.
#include "platform/UserFolders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <optional>
#include <string>

namespace {

// Sets the variables for one case and puts back what was there.
class Environment {
 public:
  // Notes the old value of each variable before changing it. An empty optional removes the
  // variable, which is not the same as setting it to an empty string.
  explicit Environment(const std::map<std::string, std::optional<std::string>>& values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name.c_str());
      // Copied into a string before Set runs, because changing the environment may invalidate the
      // pointer from getenv.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      Set(name, value);
    }
  }
  ~Environment() {
    // A variable that was not set before is removed again.
    for (const auto& [name, value] : saved_) Set(name, value);
  }

 private:
  static void Set(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(UserFolders, FromTheEnvironment) {
  struct Case {
    const char* what;
    std::optional<std::string> home, config, data, state, override_dir;
    platform::UserFolderPaths want;
  };
  const std::nullopt_t none = std::nullopt;
  // An XDG value that is empty or relative falls back to the default below HOME. An absolute
  // override beats everything and gets plain config, data and state folders without the program's
  // name. With no variable set, all three paths are empty.
  const Case cases[] = {
      {"home only", "/home/u", none, none, none, none,
       {"/home/u/.config/pravelo", "/home/u/.local/share/pravelo", "/home/u/.local/state/pravelo"}},
      {"XDG variables", "/home/u", "/c", "/d", "/s", none, {"/c/pravelo", "/d/pravelo", "/s/pravelo"}},
      {"relative XDG values are ignored", "/home/u", "c", "", "./s", none,
       {"/home/u/.config/pravelo", "/home/u/.local/share/pravelo", "/home/u/.local/state/pravelo"}},
      {"the override wins", "/home/u", "/c", "/d", "/s", "/tmp/p", {"/tmp/p/config", "/tmp/p/data", "/tmp/p/state"}},
      {"a relative override is ignored", "/home/u", none, none, none, "p",
       {"/home/u/.config/pravelo", "/home/u/.local/share/pravelo", "/home/u/.local/state/pravelo"}},
      {"nothing known", none, none, none, none, none, {"", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All five variables are set or removed in every case, so values from the machine running the
    // test cannot leak in. env must live until FindUserFolders has read them; it restores the old
    // ones at the end of each round.
    Environment env({{"HOME", c.home},
                     {"XDG_CONFIG_HOME", c.config},
                     {"XDG_DATA_HOME", c.data},
                     {"XDG_STATE_HOME", c.state},
                     {"PRAVELO_HOME", c.override_dir}});
    const platform::UserFolderPaths got = platform::FindUserFolders("pravelo", "PRAVELO_HOME");
    EXPECT_EQ(got.config, c.want.config);
    EXPECT_EQ(got.data, c.want.data);
    EXPECT_EQ(got.state, c.want.state);
  }
}

}  // namespace
