#include "console/model/configuration_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "build_tree_paths.h"

namespace {

namespace fs = std::filesystem;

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

class ConfigurationManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() / ("console-home-" + std::to_string(std::random_device{}()));
    fs::create_directories(home_);
  }
  void TearDown() override { fs::remove_all(home_); }
  fs::path home_;
};

TEST_F(ConfigurationManagerTest, UserFoldersFollowTheConfigurationHomeAndAreCreated) {
  const std::string configHome = (home_ / "config").string();
  ScopedEnvironment config("XDG_CONFIG_HOME", configHome.c_str());
  ConfigurationManager manager;
  EXPECT_EQ(manager.GetUserConfigurationFolder(), configHome + "/Lumivane/5/Console/");
  EXPECT_EQ(manager.GetConsoleLogFolder(), configHome + "/Lumivane/5/Console/consolelogs/");
  EXPECT_TRUE(fs::is_directory(configHome + "/Lumivane/5/Console/Logs"));
}

TEST_F(ConfigurationManagerTest, WithoutConfigurationHomeTheHomeFolderIsUsed) {
  const std::string home = home_.string();
  ScopedEnvironment config("XDG_CONFIG_HOME", "relative/is/ignored");
  ScopedEnvironment homeVariable("HOME", home.c_str());
  EXPECT_EQ(ConfigurationManager().GetUserConfigurationFolder(),
            home + "/.config/Lumivane/5/Console/");
}

TEST_F(ConfigurationManagerTest, ApplicationFolderIsTheRunningProgramsFolder) {
  EXPECT_EQ(fs::path(ConfigurationManager().GetApplicationFolder()),
            fs::path(LUMIVANE_BINARY_DIR) / "tests" / "");
}

}  // namespace
