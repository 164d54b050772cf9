// The main window's device-kind and add commands with the device wizards answered by script:
// which wizard each command starts with which settings and when a device-kind command is enabled
// (every run cancelled, so no server is asked), and, against a whole storage node in the test's
// process, which target group a created target joins.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/devices/tests/scripted_device_wizards.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/group.h"
#include "console/model/testing/image_file_device.h"
#include "console/model/testing/logged_in_node.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/shell/add_device_commands.h"
#include "console/shell/main_commands.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/dynamic_library.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/node/storage_node.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/command_update.h"

namespace {

using device_wizards_testing::DevicePlugin;
using device_wizards_testing::ScriptedDeviceWizards;
using device_wizards_testing::WizardRun;
using Settings = WizardAddDeviceSettings;

// Works on the process-wide plug-in manager and connection storage, so what SetUp() adds there
// TearDown() has to take out again. Tests choose the selection through `context_`, run a command
// and read from `wizards_` which wizard was asked for.
class AddDeviceCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    CLVConnectTransformTo::LoadTable();
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  }
  void SetUp() override {
    GetPluginsManager().AddBuiltInPlugin();
    // Stays empty: the plug-in's class is linked into the test, so there is no library to hand
    // over with it.
    std::unique_ptr<os::DynamicLibrary> none;
    ASSERT_NE(GetPluginsManager().AddPlugin(new DevicePlugin(), none), 0u);
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, {}, "root", {}, false));
    // Has to follow AddConnection(), because Select() looks the connection up by `host_` to build
    // the selected item.
    Select(SnapinItem::kServer, Connection::kConnected);
    controller_.SetDeviceWizards(&wizards_);
  }
  void TearDown() override {
    // The selected item was built around the stored connection, so it is dropped before that
    // connection is removed.
    context_.selected = SharedPtr<SnapinItem>();
    GetConnectionsStorage().RemoveConnection(host_);
    GetPluginsManager().UnloadAll();
  }
  // Sets the state in the storage first, then selects a new item for the connection found there.
  // The item's last argument, its group, stays empty.
  void Select(int kind, int state) {
    GetConnectionsStorage().SetConnectionState(host_, state, "", "");
    context_.selected.Reset(new SnapinItem(kind, GetConnectionsStorage().FindConnection(host_), {}, {}));
  }
  // Expects the command to be recognised as well as returning its state, so a command that nobody
  // handles fails here instead of passing for a disabled one.
  bool Enabled(int command) {
    ui::CommandUpdate update(command);
    EXPECT_TRUE(UpdateMainCommand(update, context_)) << command;
    return update.enabled();
  }

  HostID host_{"127.0.0.1", "3261"};
  MainCommandContext context_;
  // Declared before `controller_`, which is given a pointer to it, so the wizards are destroyed
  // after the controller.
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
  // The two "WzHA_CREATE" commands, 11121 and 11124, are the only ones with a run command and the
  // only ones without the target page. 4110 and 11114 lead to the same form.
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
    // Refers into `settingsGiven`, so it may be used only until that list is cleared at the end of
    // the pass.
    const Settings& settings = *wizards_.settingsGiven[0];
    EXPECT_EQ(settings.wizardName, c.form) << c.command;
    EXPECT_EQ(settings.GetParameter("RunCommandName"), c.runCommand) << c.command;
    EXPECT_EQ(settings.showSelectTargetPage, c.selectTargetPage) << c.command;
    EXPECT_FALSE(settings.showDeviceGroupPage || settings.showTargetNamePage || settings.showDevicePages) << c.command;
    EXPECT_TRUE(settings.devices.empty()) << c.command;
    // Both lists are emptied for each command, so that the size check counts this run alone and
    // index 0 is its entry.
    wizards_.made.clear();
    wizards_.settingsGiven.clear();
  }
  // A cancelled wizard must not leave the exclusive access locked.
  EXPECT_FALSE(controller_.IsExclusiveAccessLocked());
}

TEST_F(AddDeviceCommands, TapeRedirectionStartsWithTheTapeThenTheChangerAndNoForm) {
  ASSERT_TRUE(RunMainCommand(4100, context_, controller_, nullptr));
  ASSERT_EQ(wizards_.settingsGiven.size(), 1u);
  const Settings& settings = *wizards_.settingsGiven[0];
  EXPECT_EQ(settings.wizardName, "");
  // Stops the test before the indexing below if there are fewer than two devices. Their order
  // matters too: tape first, changer second.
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
  // The result is true although nothing starts: it tells that the command was handled, not that a
  // wizard opened. That is why `made` is checked as well.
  EXPECT_TRUE(RunMainCommand(2100, context_, controller_, nullptr));
  EXPECT_TRUE(wizards_.made.empty());
  // 11115 is enabled for a connected server in the device-kind test, so here the connection state
  // alone disables it, and below the empty selection does.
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
  // The result is left unchecked here; what counts is that no wizard was made.
  for (const auto& [command, wizard] : cases) RunMainCommand(command, context_, controller_, nullptr);
  EXPECT_TRUE(wizards_.made.empty());
}

// A target group of the node's server and a created target's place in the groups.
class AddDeviceCommandsOnNode : public AddDeviceCommands {
 protected:
  // The facade and the node come first, since the base SetUp() stores a connection for `host_`.
  // The group and the refresh come after it, as they need that connection and its connected state.
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    ASSERT_TRUE(console_testing::StartLoggedInNode(data_.path(), node_, host_));
    AddDeviceCommands::SetUp();
    ASSERT_TRUE(GetConnectionsGroupsManager().AddTargetGroup(Key(), "Fast", ""));
    fast_ = GetConnectionsGroupsManager().GetTargetGroup(Key(), "Fast");
    ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  }
  // Undoes SetUp() from the end: the connection goes while the facade is still up, and the node
  // stops last.
  void TearDown() override {
    AddDeviceCommands::TearDown();
    LumivaneFacade::Shutdown();
    node_.reset();
  }
  std::string Key() const { return host_.GetValueText(); }
  // A wizard run that makes device `name` on a target of the same name, as the wizard's pages do.
  WizardRun Creating(const std::string& name) {
    WizardRun run;
    const std::string target = "iqn.2026-12.local.lumivane:" + name;
    run.parameters = {{"DeviceName", name}, {"TargetName", target}};
    // Captures `name` and `target` by value, because the run is queued and carried out after this
    // function has returned.
    run.onServer = [this, name, target] {
      ASSERT_TRUE(console_testing::AddImageFileDevice(host_, name, "C:\\" + name + ".img", 4));
      CLVResponse reply;
      // The return code and the reply are checked separately, as a call that returns 0 may still
      // bring a reply that is not OK.
      ASSERT_EQ(LumivaneFacade::AddTarget(host_, &reply, target, name, false, name, 0), 0);
      ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
    };
    return run;
  }

  // Declared before `node_`, so the folder is removed only after the node that keeps its data
  // there is gone.
  os::testing::TempFolder data_;
  std::unique_ptr<storage_service::StorageNode> node_;
  SharedPtr<Group> fast_;
};

TEST_F(AddDeviceCommandsOnNode, ANewTargetJoinsTheSelectedGroupOrTheGeneralOneOrNone) {
  enum Place { kFast, kGeneral, kNone };
  struct Case {
    int command;
    int selectedKind;
    Place place;
  };
  // With a group selected all three commands put the target there. With the server selected only
  // 32891 places it, in the general group; 11115 and 31892 leave it in none.
  const Case cases[] = {
      {11115, SnapinItem::kTargetGroup, kFast},   {31892, SnapinItem::kTargetGroup, kFast},
      {32891, SnapinItem::kTargetGroup, kFast},   {11115, SnapinItem::kServer, kNone},
      {31892, SnapinItem::kServer, kNone},        {32891, SnapinItem::kServer, kGeneral},
  };
  // Numbers the names "disk1" to "disk6": the cases share one node, and the targets of earlier
  // cases are still on it.
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "disk" + std::to_string(++n);
    // Each case starts from the connected state, whatever the run before it left.
    GetConnectionsStorage().SetConnectionState(host_, Connection::kConnected, "", "");
    context_.selected.Reset(new SnapinItem(c.selectedKind, GetConnectionsStorage().FindConnection(host_), {},
                                           c.selectedKind == SnapinItem::kTargetGroup ? fast_ : SharedPtr<Group>()));
    // Queues one run for this case's command, so this wizard creates something instead of being
    // cancelled as in the tests above.
    wizards_.runs.push_back(Creating(name));
    ASSERT_TRUE(RunMainCommand(c.command, context_, controller_, nullptr)) << c.command;
    const std::string target = "iqn.2026-12.local.lumivane:" + name;
    const SharedPtr<Group> group = GetConnectionsGroupsManager().FindGroupOfTarget(Key(), target);
    switch (c.place) {
      case kFast: EXPECT_EQ(group.Get(), fast_.Get()) << c.command; break;
      // The general group is recognised by exclusion: the target has a group, and it is not
      // `fast_`.
      case kGeneral:
        ASSERT_NE(group.Get(), nullptr) << c.command;
        EXPECT_NE(group.Get(), fast_.Get()) << c.command;
        break;
      case kNone: EXPECT_EQ(group.Get(), nullptr) << c.command; break;
    }
    // The scripted run made the target through the facade, not in the console's storage, so
    // finding it in the connection shows that the command refreshed it.
    ASSERT_NE(GetConnectionsStorage().FindConnection(host_)->FindTarget(target).Get(), nullptr)
        << c.command << ": the server was read again";
  }
}

}  // namespace
