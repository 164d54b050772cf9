// What the GUI configurator's tests share: a registry and a CIM server home of their own, a
// configuration file written into the home, the configurator run as its program runs it with
// scripted answers, and the screenshots of its dialog.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/testing/modal_script.h"
#include "provider_config/configuration_manager.h"
#include "provider_config/smis_configurator/configurator_dialog.h"
#include "provider_config/tests/read_file.h"
#include "tests/support/temporary_folder.h"

namespace smis_configurator_test {

using provider_config_test::ReadFile;

// A pool of the configuration file: its parameters as elements, in the order given.
using Pool = std::vector<std::pair<std::string, std::string>>;

// The storage server fields of a configuration file.
struct Host {
  std::string log_level = "2";
  std::string host = "node1";
  std::string ipaddress = "127.0.0.1";
  std::string port = "3261";
  std::string login = "root";
  std::string password = "Pool-4-volumes";
};

// A configuration file as the library writes it: `host` and `pools`, each pool's parameters in
// the byte order of their keys.
std::string ConfigurationText(const std::vector<Pool>& pools, const Host& host = {});

// The fourteen parameters of a third node, each with a value of its own.
Pool ThirdNodeParameters();

class ConfiguratorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Home(const std::string& name) const { return folder_.Path("home") + "/" + name; }
  std::string ConfigPath() const { return Home("SMIS-config.xml"); }
  void WriteConfiguration(const std::string& text) const;

  // Runs the program's start-up with `arguments`; `answer` gets the dialog while it runs and
  // ends it (or leaves that to what it pressed). The dialog's result.
  int Run(const std::vector<std::string>& arguments, std::function<void(CConfiguratorDlg&)> answer);

  // Saves the dialog's picture as build/screenshots/smis_configurator/<name>.png.
  static void Screenshot(const ui::Window& window, const std::string& name);

  test_support::TemporaryFolder folder_{"lumivane-smis-configurator"};
  // The message boxes and dialogs shown, answered as tests arrange it.
  ui::testing::ModalScript script_;
};

// The grid's item at `path` ("Concrete Pools/Concrete Pool #0/Type"), each step a caption
// among the children of the step before; null when a step is missing.
ui::PropertyItem* ItemAt(ui::PropertyGrid& grid, const std::string& path);

// The message box answer that presses OK.
ui::testing::TaskDialogAnswer PressOk();

}  // namespace smis_configurator_test
