/*
 * Gives each test a private home, registry and services folder through environment variables, and
 * runs the program's real start-up inside them. A test first writes a configuration file, then
 * calls Run, which arranges the answer to the dialog before it starts the program. While the
 * dialog is open, the test reaches grid items by their path of captions. The configuration manager
 * is one instance for the whole process, so it is dropped before and after each test.
 */
#include "provider_config/smis_configurator/tests/configurator_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "build_tree_paths.h"
#include "platform/os/registry.h"
#include "platform/os/service.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/messages.h"
#include "provider_config/configuration_manager.h"
#include "provider_config/smis_configurator/configurator_app.h"

namespace smis_configurator_test {

std::string ConfigurationText(const std::vector<Pool>& pools, const Host& host) {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?><configuration><LogLevel>" + host.log_level +
                     "</LogLevel><storage><HostId><host>" + host.host + "</host><ipaddress>" + host.ipaddress +
                     "</ipaddress><port>" + host.port + "</port></HostId><HostAuthentication><BasicConnection>1"
                     "</BasicConnection><LoginName>" + host.login + "</LoginName><LoginPassword>" + host.password +
                     "</LoginPassword></HostAuthentication>";
  for (Pool pool : pools) {
    // Sorting works on a copy of the pool, so name, type, path becomes name, path, type while the
    // caller's order stays.
    std::sort(pool.begin(), pool.end());
    text += "<ConcretePool>";
    for (const auto& [key, value] : pool) {
      // An empty value becomes a self-closed element with a space, such as "<path />". Values are
      // not escaped, so they must not contain "<" or "&".
      text += value.empty() ? "<" + key + " />" : "<" + key + ">" + value + "</" + key + ">";
    }
    text += "</ConcretePool>";
  }
  return text + "</storage></configuration>";
}

Pool ThirdNodeParameters() {
  Pool pool;
  for (const char* key : {"thirdNodeImagePath", "thirdNodeIP", "thirdNodePort", "thirdNodeLogin", "thirdNodePassword",
                          "thirdNodeAutoSynch", "thirdNodeALUAOptimized", "thirdNodeSyncInterface",
                          "thirdNodeHBInterface", "thirdNodeChapType", "thirdNodeChapLogin", "thirdNodeChapPassword",
                          "thirdNodeMChapName", "thirdNodeMChapSecret"}) {
    // The value repeats its key, as in "v-thirdNodeIP", so a value shown at the wrong item gives
    // itself away. The order matters to a caller that drops the last entry.
    pool.emplace_back(key, std::string("v-") + key);
  }
  return pool;
}

void ConfiguratorTest::SetUp() {
  ui::testing::TestApplication();
  std::filesystem::create_directories(folder_.Path("home/bin"));
  // The variables must be set before the program starts, because its paths depend on them.
  setenv(os::kRegistryFolderVariable, folder_.Path("registry").c_str(), 1);
  setenv(os::kServicesFolderVariable, folder_.Path("services").c_str(), 1);
  setenv("PEGASUS_HOME", folder_.Path("home").c_str(), 1);
  ConfigurationManager::DestroyInstance();
}

void ConfiguratorTest::TearDown() {
  // The instance goes first, while the variables and the temporary folder it worked with still
  // exist.
  ConfigurationManager::DestroyInstance();
  unsetenv(os::kRegistryFolderVariable);
  unsetenv(os::kServicesFolderVariable);
  unsetenv("PEGASUS_HOME");
}

void ConfiguratorTest::WriteConfiguration(const std::string& text) const {
  std::ofstream(ConfigPath(), std::ios::binary) << text;
}

int ConfiguratorTest::Run(const std::vector<std::string>& arguments, std::function<void(CConfiguratorDlg&)> answer) {
  // The dialog blocks RunConfigurator, so the answer is arranged ahead of it. A failed assertion
  // leaves only this lambda, not the test.
  script_.AnswerDialog([answer = std::move(answer)](ui::Dialog& dialog) {
    auto* configurator = dynamic_cast<CConfiguratorDlg*>(&dialog);
    ASSERT_NE(configurator, nullptr);
    answer(*configurator);
  });
  return RunConfigurator(arguments);
}

void ConfiguratorTest::Screenshot(const ui::Window& window, const std::string& name) {
  const std::filesystem::path path =
      std::filesystem::path(LUMIVANE_BINARY_DIR) / "screenshots" / "smis_configurator" / (name + ".png");
  std::filesystem::create_directories(path.parent_path());
  EXPECT_TRUE(ui::testing::SaveScreenshot(window, path.string())) << path;
}

ui::PropertyItem* ItemAt(ui::PropertyGrid& grid, const std::string& path) {
  ui::PropertyItem* item = nullptr;
  std::size_t start = 0;
  while (start <= path.size()) {
    // After the last step find gives npos, which is cut to the path's length. For "A/B" the steps
    // are 0 to 1 and 2 to 3, and then start is 4, past the size of 3, and the loop ends.
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string caption = path.substr(start, end - start);
    const auto& children = item == nullptr ? grid.categories() : item->children();
    ui::PropertyItem* next = nullptr;
    for (const auto& child : children) {
      // Of several children with the same caption the first is taken.
      if (child->caption() == caption) {
        next = child.get();
        break;
      }
    }
    if (next == nullptr) return nullptr;
    item = next;
    start = end + 1;
  }
  return item;
}

ui::testing::TaskDialogAnswer PressOk() {
  ui::testing::TaskDialogAnswer answer;
  answer.button = ui::id::kOk;
  return answer;
}

}  // namespace smis_configurator_test
