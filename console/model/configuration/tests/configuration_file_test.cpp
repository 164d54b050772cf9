#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/model/configuration_manager.h"
#include "console/services/options/options_application.h"
#include "console/services/options/options_connections.h"
#include "console/services/options/options_history.h"
#include "console/services/options/options_notification.h"
#include "console/services/options/options_view.h"
#include "console/services/options/performance_options.h"
#include "foundation/security/installation_settings.h"
#include "foundation/security/stored_password.h"
#include "platform/os/folders.h"

namespace {

namespace fs = std::filesystem;

// A configuration manager whose per-user folder is a test's own.
class ConfigurationFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() / ("configuration-file-" + std::to_string(getpid()));
    fs::create_directories(home_);
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldConfigHome_ = old;
    setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
    ReplaceInstallationSettings(InstallationSettings::Parse(
        "ConnectionPasswordPassPhrase=Tormenik4\nSupportAddress=https://help.example/\n"));
    folder_ = home_ / "Lumivane" / "5" / "Console";
  }
  void TearDown() override {
    if (oldConfigHome_.empty()) {
      unsetenv("XDG_CONFIG_HOME");
    } else {
      setenv("XDG_CONFIG_HOME", oldConfigHome_.c_str(), 1);
    }
    ReplaceInstallationSettings({});
    fs::remove_all(home_);
  }

  void WriteFile(const std::string& name, const std::string& content) {
    std::ofstream(folder_ / name) << content;
  }
  std::string ReadFile(const std::string& name) {
    std::ifstream file(folder_ / name);
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  fs::path home_;
  fs::path folder_;
  std::string oldConfigHome_;
};

const char* const kConfiguration = R"(<?xml version="1.0"?>
<configuration>
  <view><tree width="180"/><window width="1024" height="700" posx="-8" posy="-8" maximize="true"/></view>
  <application><lang name="de-de"/><brevisk commandTimeout="90000"/><allowReplicationManagerForRAM value="1"/></application>
  <connections DefaultLoginName="admin" DefaultPassword="plain-secret"/>
  <history><key name="hosts"><value><![CDATA[10.0.0.5]]></value><value><![CDATA[srv01]]></value></key></history>
  <notification><host name="10.0.0.5:3261"><popup show="1" allevent="1" info="0" warning="1" error="1"/><event lastId="77" lastConnectData="abc"/></host></notification>
  <performance><host name="10.0.0.5:3261"><option PerformancePeriod="1" PerformanceCounter="2" PerformanceType="0" isTarget="1" PerformanceDevice="" PerformanceTarget="server"/></host></performance>
</configuration>
)";

TEST_F(ConfigurationFileTest, SectionsRoundTripThroughTheFile) {
  ConfigurationManager manager;
  WriteFile(ConfigurationManager::kConfigurationFileName, kConfiguration);
  manager.LoadConfiguration();
  EXPECT_EQ(manager.GetViewOptions().GetTreeWidth(), 180);
  EXPECT_EQ(manager.GetViewOptions().GetWindowPosX(), -8);
  EXPECT_EQ(manager.GetApplicationOptions().GetLanguage(), "de-de");
  EXPECT_EQ(manager.GetApplicationOptions().GetCommandTimeout(), 90000);
  EXPECT_EQ(manager.GetConnectionsOptions().GetDefaultLoginName(), "admin");
  EXPECT_EQ(manager.GetConnectionsOptions().GetDefaultPassword(), "plain-secret");
  EXPECT_EQ(manager.GetHistoryOptions().GetHistory("hosts")->front(), "10.0.0.5");
  EXPECT_EQ(manager.GetNotificationOptions().GetEventMark("10.0.0.5:3261").lastId, 77);
  EXPECT_EQ(manager.GetPerformanceOptions().GetHostSettings("10.0.0.5:3261").counter, 2);
  EXPECT_EQ(manager.GetApplicationOptions().GetSupportAddress(), "https://help.example/");

  ASSERT_TRUE(manager.SaveConfiguration());
  EXPECT_FALSE(fs::exists(folder_ / ConfigurationManager::kNewConfigurationFileName));
  const std::string saved = ReadFile(ConfigurationManager::kConfigurationFileName);
  // The sections in the file's order, each under its own element.
  std::size_t at = 0;
  for (const char* element : {"<configuration>", "<view>", "<application>", "<connections ",
                              "<connectionsGroups/>", "<targetGroups/>", "<history>",
                              "<notification>", "<performance>", "</configuration>"}) {
    const std::size_t found = saved.find(element, at);
    ASSERT_NE(found, std::string::npos) << element << " after " << at << " in\n" << saved;
    at = found;
  }
  EXPECT_EQ(saved.find("wizards"), std::string::npos);
  EXPECT_EQ(saved.find("plain-secret"), std::string::npos) << "the password is stored protected";
  EXPECT_NE(saved.find(EncryptStoredPassword("plain-secret", "Tormenik4")), std::string::npos);

  ConfigurationManager reread;
  reread.LoadConfiguration();
  EXPECT_EQ(reread.GetViewOptions().GetWindowPosY(), -8);
  EXPECT_TRUE(reread.GetViewOptions().IsWindowMaximized());
  EXPECT_EQ(reread.GetConnectionsOptions().GetDefaultPassword(), "plain-secret");
  EXPECT_EQ(reread.GetHistoryOptions().GetHistory("hosts")->back(), "srv01");
  EXPECT_EQ(reread.GetNotificationOptions().GetPopupSettings("10.0.0.5:3261").allevent, 1);
  EXPECT_EQ(reread.GetPerformanceOptions().GetHostSettings("10.0.0.5:3261").period, 1);
  ASSERT_TRUE(reread.SaveConfiguration());
  EXPECT_EQ(ReadFile(ConfigurationManager::kConfigurationFileName), saved);
}

TEST_F(ConfigurationFileTest, TheNewFileOfAnInterruptedSaveIsTakenUp) {
  ConfigurationManager manager;
  WriteFile(ConfigurationManager::kNewConfigurationFileName, kConfiguration);
  manager.LoadConfiguration();
  EXPECT_EQ(manager.GetApplicationOptions().GetLanguage(), "de-de");
  EXPECT_TRUE(fs::exists(folder_ / ConfigurationManager::kConfigurationFileName));
  EXPECT_FALSE(fs::exists(folder_ / ConfigurationManager::kNewConfigurationFileName));
}

TEST_F(ConfigurationFileTest, MissingOrBrokenFilesLeaveTheDefaults) {
  ConfigurationManager fresh;
  fresh.LoadConfiguration();
  EXPECT_EQ(fresh.GetApplicationOptions().GetLanguage(), "en-us");
  EXPECT_EQ(fresh.GetViewOptions().GetTreeWidth(), 100);

  WriteFile(ConfigurationManager::kConfigurationFileName, "<configuration><view>");
  ConfigurationManager broken;
  broken.LoadConfiguration();
  EXPECT_EQ(broken.GetViewOptions().GetTreeWidth(), 100);
}

TEST_F(ConfigurationFileTest, ProgramFilesLieInTheInstalledDataFolder) {
  const ConfigurationManager manager;
  const std::string data = os::InstalledDataFolder();
  EXPECT_EQ(manager.GetStylesFolder(), data + "/Styles/");
  EXPECT_EQ(manager.GetLocalizationsFolder(), data + "/Localizations/");
  EXPECT_EQ(manager.GetPluginsFolder(), data + "/Plugins/");
  EXPECT_EQ(manager.GetLogsFolder(), (folder_ / "Logs").string() + "/");
}

}  // namespace
