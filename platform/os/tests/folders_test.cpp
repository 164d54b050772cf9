#include "platform/os/folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "build_tree_paths.h"

namespace os {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Folders, UserDataFolderFollowsXdgRules) {
  const struct {
    const char* xdg;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/srv/config", "/home/u", "/srv/config"},
      {nullptr, "/home/u", "/home/u/.config"},
      {"", "/home/u", "/home/u/.config"},
      {"relative/config", "/home/u", "/home/u/.config"},  // XDG ignores relative folders
  };
  for (const auto& c : cases) {
    ScopedEnvironment xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedEnvironment home("HOME", c.home);
    EXPECT_EQ(UserDataFolder(), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST(Folders, InstalledDataFolderSitsBesideTheProgramsFolder) {
  // The test program lives in <build>/tests, so its share folder is <build>/share/lumivane.
  EXPECT_EQ(ExecutableFolder(), std::string(LUMIVANE_BINARY_DIR "/tests"));
  EXPECT_EQ(InstalledDataFolder(), std::string(LUMIVANE_BINARY_DIR "/share/lumivane"));
}

}  // namespace
}  // namespace os
