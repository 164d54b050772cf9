// The main window's device-kind and add commands with the device wizards answered by script:
// which wizard each command starts with which settings, and when a device-kind command is
// enabled. Every run is cancelled, so no server is asked.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/devices/tests/scripted_device_wizards.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/group.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/plugins/plugins_manager.h"
#include "console/shell/add_device_commands.h"
#include "console/shell/main_commands.h"
#include "console/tree/snapin_item.h"
#include "console/wizards/coded/bases/wizard_add_device_settings.h"
#include "control_client/command_transform.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/dynamic_library.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/command_update.h"

namespace {

using device_wizards_testing::DevicePlugin;
using device_wizards_testing::ScriptedDeviceWizards;
using Settings = WizardAddDeviceSettings;

class AddDeviceCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    CLVConnectTransformTo::LoadTable();
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  }
  void SetUp() override {
    GetPluginsManager().AddBuiltInPlugin();
    std::unique_ptr<os::DynamicLibrary> none;
    ASSERT_NE(GetPluginsManager().AddPlugin(new DevicePlugin(), none), 0u);
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, {}, "root", {}, false));
    Select(SnapinItem::kServer, Connection::kConnected);
    controller_.SetDeviceWizards(&wizards_);
  }
  void TearDown() override {
    context_.selected = SharedPtr<SnapinItem>();
    GetConnectionsStorage().RemoveConnection(host_);
    GetPluginsManager().UnloadAll();
  }
  void Select(int kind, int state) {
    GetConnectionsStorage().SetConnectionState(host_, state, "", "");
    context_.selected.Reset(new SnapinItem(kind, GetConnectionsStorage().FindConnection(host_), {}, {}));
  }
  bool Enabled(int command) {
    ui::CommandUpdate update(command);
    EXPECT_TRUE(UpdateMainCommand(update, context_)) << command;
    return update.enabled();
  }

  HostID host_{"127.0.0.1", "3261"};
  MainCommandContext context_;
  ScriptedDeviceWizards wizards_;
  ConsoleFrontController controller_;
};

TEST_F(AddDeviceCommands, EachDeviceKindStartsTheAddDeviceWizardWithItsForm) {
  struct Case {
    int command;
    const char* form;
    const char* runCommand;  // "RunCommandName"
    bool selectTargetPage;
  };
  const Case cases[] = {
      {4110, "WzCreateNewTapeImage", "", true},     {11111, "WzRAMDisk_CREATE", "", true},
      {11112, "WzAddSimpleVirtualDVD", "", true},   {11114, "WzCreateNewTapeImage", "", true},
      {11115, "WzCreateNewVirtualImage", "", true}, {11116, "WzCreateDiskDridge", "", true},
      {11117, "wzREZ_CREATE", "", true},            {11118, "WzMIRROR_CREATE", "", true},
      {11120, "WzCreateSTPIDevice", "", true},      {11121, "WzHA_CREATE", "createHADevice", false},
      {11124, "WzHA_CREATE", "createHADevice", false}, {11123, "WzCreateNewVSAVirtualImage", "", true},
      {11125, "WzDDDisk_MOUNT_NEW", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Enabled(c.command)) << c.command;
    ASSERT_TRUE(RunMainCommand(c.command, context_, controller_, nullptr)) << c.command;
    ASSERT_EQ(wizards_.made.size(), 1u) << c.command;
    EXPECT_EQ(wizards_.made[0], "AddDevice") << c.command;
    const Settings& settings = *wizards_.settingsGiven[0];
    EXPECT_EQ(settings.wizardName, c.form) << c.command;
    EXPECT_EQ(settings.GetParameter("RunCommandName"), c.runCommand) << c.command;
    EXPECT_EQ(settings.showSelectTargetPage, c.selectTargetPage) << c.command;
    EXPECT_FALSE(settings.showDeviceGroupPage || settings.showTargetNamePage || settings.showDevicePages) << c.command;
    EXPECT_TRUE(settings.devices.empty()) << c.command;
    wizards_.made.clear();
    wizards_.settingsGiven.clear();
  }
  EXPECT_FALSE(controller_.IsExclusiveAccessLocked());
}

TEST_F(AddDeviceCommands, TapeRedirectionStartsWithTheTapeThenTheChangerAndNoForm) {
  ASSERT_TRUE(RunMainCommand(4100, context_, controller_, nullptr));
  ASSERT_EQ(wizards_.settingsGiven.size(), 1u);
  const Settings& settings = *wizards_.settingsGiven[0];
  EXPECT_EQ(settings.wizardName, "");
  ASSERT_EQ(settings.devices.size(), 2u);
  EXPECT_EQ(settings.devices[0].name, "SPTI:TAPE");
  EXPECT_EQ(settings.devices[0].step, "stepCreateTapeDevice");
  EXPECT_EQ(settings.devices[1].name, "SPTI:Changer");
  EXPECT_EQ(settings.devices[1].step, "stepCreateChangerDevice");
  EXPECT_EQ(settings.devices[0].deviceId, host_.GetValueText());
}

TEST_F(AddDeviceCommands, UnknownKindsAndServersNotConnectedStartNothingAndAreDisabled) {
  // 11126 needs its device type, which no plug-in registered here.
  for (const int command : {2100, 5000, 11200, 11126}) {
    EXPECT_FALSE(Enabled(command)) << command;
  }
  EXPECT_TRUE(RunMainCommand(2100, context_, controller_, nullptr));
  EXPECT_TRUE(wizards_.made.empty());
  Select(SnapinItem::kServer, Connection::kNotConnected);
  EXPECT_FALSE(Enabled(11115));
  context_.selected = SharedPtr<SnapinItem>();
  EXPECT_FALSE(Enabled(11115));
}

TEST_F(AddDeviceCommands, TheAddCommandsStartTheirWizardsForTheSelectedServer) {
  const std::pair<int, const char*> cases[] = {
      {31892, "AddEmptyTarget"}, {33801, "AddEmptyTarget"}, {32869, "FastAddDevice"},
      {32875, "FastAddDevice"},  {32891, "FastAddDevice"},  {32800, "AddDevice"},
      {32830, "AddDevice"},
  };
  for (const auto& [command, wizard] : cases) {
    ASSERT_TRUE(RunMainCommand(command, context_, controller_, nullptr)) << command;
    ASSERT_EQ(wizards_.made.size(), 1u) << command;
    EXPECT_EQ(wizards_.made[0], wizard) << command;
    wizards_.made.clear();
  }
  // Without a selected item none of them runs.
  context_.selected = SharedPtr<SnapinItem>();
  for (const auto& [command, wizard] : cases) RunMainCommand(command, context_, controller_, nullptr);
  EXPECT_TRUE(wizards_.made.empty());
}

}  // namespace
