// The controller's device and target wizards against a whole storage node in the test's
// process, the wizards and the mount dialog answered by script: what a wizard run hands back
// after the server was read again, the exclusive access around the add-device wizard, and the
// device lists a target's mount dialog sends (read back from the node).
#include <gtest/gtest.h>

#include <string>

#include "console/controller/devices/tests/scripted_device_wizards.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/controller/tests/logged_in_node_test.h"
#include "console/model/device.h"
#include "console/model/target.h"
#include "console/model/testing/image_file_device.h"
#include "console/plugins/loader/plugins_manager.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/os/dynamic_library.h"
#include "platform/ui/window/messages.h"

namespace {

using device_wizards_testing::DevicePlugin;
using device_wizards_testing::ScriptedDeviceWizards;
using device_wizards_testing::WizardRun;

// Several tests define this same name, and DefineTarget decides by the node's list whether that
// adds the target or redefines it.
constexpr char kTarget[] = "iqn.2026-12.local.lumivane:wizards";

// Each test starts with a node holding two image-file devices and no plug-ins added by this
// fixture. A test queues its runs in wizards_, calls the controller, then checks either the
// console's model through connection_ or the node itself through ListedTargets.
class DeviceWizards : public LoggedInNodeTest {
 protected:
  // The devices are added in the order disk1, disk2, and the LUN test depends on it: a target
  // defined as "disk2,disk1" is out of device order only because disk1 came first.
  void SetUp() override {
    LoggedInNodeTest::SetUp();
    controller_.SetDeviceWizards(&wizards_);
    GetConnectionsStorage().SetConnectionState(host_, 0, "", "");
    ASSERT_TRUE(console_testing::AddImageFileDevice(host_, "disk1", "C:\\disk1.img", 4));
    ASSERT_TRUE(console_testing::AddImageFileDevice(host_, "disk2", "C:\\disk2.img", 4));
  }
  // Plug-ins left loaded would still be counted by HasDevicePlugins in a later test of the same
  // process, and the test without plug-ins needs a count of zero.
  void TearDown() override {
    GetPluginsManager().UnloadAll();
    LoggedInNodeTest::TearDown();
  }
  // With false the manager holds the built-in plug-in alone, which HasDevicePlugins rejects by its
  // module ID. With true the count is 2, which is enough without looking at any ID.
  void AddPlugins(bool devicePlugin) {
    GetPluginsManager().AddBuiltInPlugin();
    // The device plug-in is compiled into the test, so there is no library to pass along with it.
    std::unique_ptr<os::DynamicLibrary> none;
    if (devicePlugin) {
      ASSERT_NE(GetPluginsManager().AddPlugin(new DevicePlugin(), none), 0u);
    }
  }
  // Makes the target `name`, or defines the one the node has of that name anew.
  void DefineTarget(const std::string& name, const std::string& alias, bool clustered, const std::string& devices) {
    CLVResponse reply;
    // The search text includes the opening tag and the end of the CDATA section, so a listed
    // target whose name merely begins with `name` does not match.
    const bool listed = ListedTargets().find("<TargetName><![CDATA[" + name + "]]>") != std::string::npos;
    const auto define = listed ? &LumivaneFacade::RedefineTarget : &LumivaneFacade::AddTarget;
    // The return value tells whether the request reached the node, and the reply whether the node
    // accepted it, so both are checked.
    ASSERT_EQ(define(host_, &reply, name, alias, clustered, devices, 0), 0);
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
  }
  // What the node lists of its targets now.
  std::string ListedTargets() const {
    // This asks the node directly and leaves the console's model as it was, so a test can compare
    // the two when the model is out of date. Failures are reported with EXPECT because a fatal
    // assertion can't be used in a function that returns a string.
    CLVResponse reply;
    EXPECT_EQ(LumivaneFacade::GetListTargets(host_, &reply, 0), 0);
    return reply.GetXmlText();
  }
  // The device made here carries nothing but its name and does not come from the connection's
  // list, which is enough for the fallback that reads the name from the wizard's device.
  SharedPtr<Device> DeviceNamed(const std::string& name) {
    SharedPtr<Device> device(new Device());
    device->SetParameter("DeviceName", name);
    return device;
  }

  ScriptedDeviceWizards wizards_;
};

// The results are 0 when a target name is handed back, 1 when the run counts as done but the
// device has no target, and -1 when nothing was created.
TEST_F(DeviceWizards, AddDeviceHandsBackTheCreatedDevicesTargetOrTheDeviceAndAlwaysFreesTheAccess) {
  AddPlugins(true);
  DefineTarget(kTarget, "wizards", false, "disk1");
  struct Case {
    const char* name;
    bool quick;
    int button;
    const char* deviceName;       // the wizard's "DeviceName"
    const char* contextDevice;    // the name of the context's device, none when empty
    int result;
    const char* out;
  };
  // Three pairs of rows separate the forms. Button 0 gives -1 in the full form, while the quick
  // one goes on and returns 1 with "disk2". An empty name with disk1 as the context's device gives
  // 0 or -1. The unlisted "ghost" gives 1 with an empty output in the full form and -1 in the
  // quick one.
  const Case cases[] = {
      {"on a target", false, ui::id::kOk, "disk1", "", 0, kTarget},
      {"without a target", false, ui::id::kOk, "disk2", "", 1, "disk2"},
      {"the context's device", false, ui::id::kOk, "", "disk1", 0, kTarget},
      {"not listed by the server", false, ui::id::kOk, "ghost", "", 1, ""},
      {"cancelled", false, ui::id::kCancel, "disk1", "", -1, ""},
      {"closed", false, 0, "disk1", "", -1, ""},
      {"no name", false, ui::id::kOk, "", "", -1, ""},
      {"quick, on a target", true, ui::id::kOk, "disk1", "", 0, kTarget},
      {"quick, closed counts as run", true, 0, "disk2", "", 1, "disk2"},
      {"quick, no fallback to the context", true, ui::id::kOk, "", "disk1", -1, ""},
      {"quick, not listed by the server", true, ui::id::kOk, "ghost", "", -1, ""},
      {"quick, cancelled", true, ui::id::kCancel, "disk1", "", -1, ""},
  };
  for (const Case& c : cases) {
    WizardRun run;
    run.button = c.button;
    // An empty column leaves the parameter or the device unset, so the wizard answers with an
    // empty name or a null device.
    if (*c.deviceName != '\0') run.parameters["DeviceName"] = c.deviceName;
    if (*c.contextDevice != '\0') run.device = DeviceNamed(c.contextDevice);
    // The access is held while the wizard runs.
    bool heldInWizard = false;
    // The lambda refers to a local of this iteration, which works because the queued run is used
    // up by the one call below.
    run.onServer = [&] { heldInWizard = controller_.IsExclusiveAccessLocked(); };
    wizards_.runs.push_back(run);
    SharedPtr<WizardAddDeviceSettings> settings(new WizardAddDeviceSettings());
    std::string out;
    const int result = c.quick ? controller_.FastAddDevice(host_, out, settings) : controller_.AddDevice(host_, out, settings);
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(out, c.out) << c.name;
    EXPECT_TRUE(heldInWizard) << c.name;
    // The hold ends when RunAddDeviceForm returns, so the rows that leave early with -1 must find
    // it released too.
    EXPECT_FALSE(controller_.IsExclusiveAccessLocked()) << c.name;
    // Only the full form keeps the name it found in the settings.
    const bool stored = !c.quick && c.result != -1;
    // The full form's "ghost" row counts as stored: the name goes into the settings before the
    // device is looked up, and the result is 1.
    EXPECT_EQ(settings->GetParameter("DeviceName").empty(), !stored) << c.name;
    EXPECT_EQ(wizards_.made.back(), c.quick ? "FastAddDevice" : "AddDevice") << c.name;
  }
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
}

TEST_F(DeviceWizards, AddDeviceLeavesAnotherOperationsHoldInPlace) {
  AddPlugins(true);
  WizardRun run;
  run.parameters["DeviceName"] = "disk2";
  wizards_.runs.push_back(run);
  // The test takes the hold itself, so the access is not free when AddDevice starts, and the call
  // must neither fail nor release it on return.
  ASSERT_TRUE(controller_.TryLockExclusiveAccess());
  std::string out;
  // This goes through the overload that takes the settings by value. The result is 1 because disk2
  // is on no target.
  EXPECT_EQ(controller_.AddDevice(host_, out, WizardAddDeviceSettings()), 1);
  EXPECT_TRUE(controller_.IsExclusiveAccessLocked());
  controller_.UnlockExclusiveAccess();
}

TEST_F(DeviceWizards, WithOnlyTheUnknownPluginAddDeviceShowsTheErrorAndRunsNoWizard) {
  // The first round has only the built-in plug-in, a count of 1 with the unknown plug-in's ID. The
  // second has none at all, because UnloadAll ends each round.
  for (const bool builtIn : {true, false}) {
    if (builtIn) AddPlugins(false);
    script_.AnswerTaskDialog(Press(ui::id::kOk));
    std::string out;
    // Null settings do no harm here, as the plug-in check returns before they are used.
    EXPECT_EQ(controller_.AddDevice(host_, out, SharedPtr<WizardAddDeviceSettings>()), -1);
    EXPECT_FALSE(controller_.IsExclusiveAccessLocked());
    GetPluginsManager().UnloadAll();
  }
  ASSERT_EQ(script_.task_dialogs_shown().size(), 2u);
  for (const auto& shown : script_.task_dialogs_shown()) {
    EXPECT_EQ(shown.content, "Target Addition cannot be acomplished because UI Plugins are not found");
  }
  EXPECT_TRUE(wizards_.made.empty());
}

TEST_F(DeviceWizards, TargetWizardsMakeTheirFormUnlessGivenSettingsAndReturnTheNewTarget) {
  WizardRun made;
  made.parameters["TargetName"] = kTarget;
  // The target appears on the node only while the wizard runs, so the console can find it
  // afterwards only if the controller read the server again.
  made.onServer = [&] { DefineTarget(kTarget, "made", false, ""); };
  wizards_.runs.push_back(made);
  EXPECT_EQ(controller_.RunAddEmptyTargetWizard(host_, {}), kTarget);
  EXPECT_EQ(wizards_.settingsGiven.back()->wizardName, "WzAddEmptyTarget");
  EXPECT_NE(connection_->FindTarget(kTarget).Get(), nullptr) << "read again after the wizard";

  SharedPtr<WizardAddDeviceSettings> given(new WizardAddDeviceSettings());
  given->SetWizardName("WzOwnForm");
  // The cancelled run still carries a target name, so the empty result must come from the button
  // and not from a missing parameter.
  wizards_.runs.push_back(WizardRun{ui::id::kCancel, {{"TargetName", "x"}}, {}, "", {}});
  EXPECT_EQ(controller_.RunAddControlDeviceWizard(host_, given), "");
  EXPECT_EQ(wizards_.settingsGiven.back().Get(), given.Get());
  EXPECT_EQ(given->wizardName, "WzOwnForm");

  wizards_.runs.push_back(WizardRun{ui::id::kOk, {{"TargetName", kTarget}}, {}, "", {}});
  EXPECT_EQ(controller_.RunAddControlDeviceWizard(host_, {}), kTarget);
  EXPECT_EQ(wizards_.settingsGiven.back()->wizardName, "WzAddControlDevice");

  // This run gives no "TargetName": the method selects the target it was called with, not one
  // named by the wizard.
  wizards_.runs.push_back(WizardRun{ui::id::kOk, {}, {}, "", {}});
  const std::size_t selectedBefore = Calls("SelectItem");
  controller_.RunAddControlDeviceToTargetWizard(host_, connection_->FindTarget(kTarget));
  EXPECT_EQ(wizards_.settingsGiven.back()->wizardName, "WzAddControlDeviceToTarget");
  EXPECT_EQ(wizards_.settingsGiven.back()->GetParameter("paramTargetID"), kTarget);
  EXPECT_EQ(Calls("SelectItem"), selectedBefore + 1);
}

TEST_F(DeviceWizards, TheAttachWizardReturnsItsTargetAfterTheServerWasReadAgain) {
  WizardRun run;
  run.result = kTarget;
  run.onServer = [&] { DefineTarget(kTarget, "attached", false, "disk2"); };
  wizards_.runs.push_back(run);
  EXPECT_EQ(controller_.RunAttachDeviceWizard(host_, DeviceNamed("disk2"), {}), kTarget);
  ASSERT_NE(connection_->FindDevice("disk2").Get(), nullptr);
  EXPECT_EQ(connection_->FindDevice("disk2")->GetTargetName(), kTarget);
  // The result text is set although the run is cancelled, which shows that the controller drops it
  // instead of passing it on.
  wizards_.runs.push_back(WizardRun{ui::id::kCancel, {}, {}, kTarget, {}});
  EXPECT_EQ(controller_.RunAttachDeviceWizard(host_, DeviceNamed("disk2"), {}), "");
}

TEST_F(DeviceWizards, TheMountDialogSendsTheTargetsDevicesWithTheChosenOnesAndKeepsItClustered) {
  DefineTarget(kTarget, "clustered one", true, "disk1");
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  const SharedPtr<Target> target = connection_->FindTarget(kTarget);
  ASSERT_NE(target.Get(), nullptr);
  ASSERT_TRUE(target->IsClustered());

  // The dialog names only disk2. The controller puts the target's own list in front, so "disk1"
  // and "disk2" are sent as "disk1,disk2"; sending the choice alone would take disk1 off the
  // target.
  wizards_.mountRuns.emplace_back(ui::id::kOk, "disk2");
  controller_.AttachDevicesToTarget(host_, target);
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
  const SharedPtr<Target> after = connection_->FindTarget(kTarget);
  ASSERT_NE(after.Get(), nullptr);
  // A redefinition sends the clustered flag along with the devices, so it has to be copied from
  // the current target to survive.
  EXPECT_TRUE(after->IsClustered());
  EXPECT_EQ(connection_->FindDevice("disk1")->GetTargetName(), kTarget);
  EXPECT_EQ(connection_->FindDevice("disk2")->GetTargetName(), kTarget);
  EXPECT_EQ(Calls("UpdateHostItem"), 1u);
}

// The list the mount dialog sends replaces the target's devices: it is made from what the
// server holds when the dialog closes (another console may have changed the target while it
// was open), it names the devices the target shares with another one (the console links a
// device to one target), and no device already there moves to another LUN (the console lists
// devices in the server's device order, which need not be their LUNs' order).
TEST_F(DeviceWizards, TheMountDialogSendsTheServersDevicesOfTheTargetOnTheirLuns) {
  // disk3 is the device chosen in every row, so it must come after the devices already there, on
  // the highest LUN.
  ASSERT_TRUE(console_testing::AddImageFileDevice(host_, "disk3", "C:\\disk3.img", 4));
  const struct {
    const char* name;
    const char* target;
    const char* devices;    // when the dialog opens
    const char* meanwhile;  // another console's definition while it is open; none when empty
    const char* luns;
  } cases[] = {
      {"LUNs not in the device order", "iqn.2026-12.local.lumivane:order", "disk2,disk1", "",
       "0-disk2,1-disk1,2-disk3"},
      // disk1 and disk2 are linked to the row before's target.
      {"devices another target exports too", "iqn.2026-12.local.lumivane:shared", "disk1", "", "0-disk1,1-disk3"},
      {"a device attached meanwhile", kTarget, "disk2", "disk2,disk1", "0-disk2,1-disk1,2-disk3"},
  };
  for (const auto& c : cases) {
    DefineTarget(c.target, "stale", false, c.devices);
    ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
    const SharedPtr<Target> target = connection_->FindTarget(c.target);
    ASSERT_NE(target.Get(), nullptr);
    // The console is not refreshed after this change, so `target` is out of date. In the last row
    // it knows only disk2, and a list built from it would be "disk2,disk3", dropping disk1; the
    // fresh one is "disk2,disk1,disk3".
    if (*c.meanwhile != '\0') DefineTarget(c.target, "stale", false, c.meanwhile);
    wizards_.mountRuns.emplace_back(ui::id::kOk, "disk3");
    controller_.AttachDevicesToTarget(host_, target);
    EXPECT_TRUE(script_.task_dialogs_shown().empty()) << c.name;
    EXPECT_NE(ListedTargets().find(std::string("<TargetLuns><![CDATA[") + c.luns + "]]></TargetLuns>"),
              std::string::npos)
        << c.name << ": " << ListedTargets();
  }
  const SharedPtr<Target> target = connection_->FindTarget(kTarget);
  ASSERT_NE(target.Get(), nullptr);

  // Removed meanwhile: not made again, and the refusal is shown.
  CLVResponse reply;
  ASSERT_EQ(LumivaneFacade::Remove(host_, &reply, kTarget, true), 0);
  ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
  script_.AnswerTaskDialog(Press(ui::id::kOk));
  wizards_.mountRuns.emplace_back(ui::id::kOk, "disk3");
  // The refresh inside finds no such target, so no definition is sent and the untouched reply
  // counts as a failure. The message takes its alias "stale" from the record passed in.
  controller_.AttachDevicesToTarget(host_, target);
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script_.task_dialogs_shown()[0].content, "Devices cannot be attached to Target stale");
  EXPECT_EQ(ListedTargets().find(kTarget), std::string::npos) << ListedTargets();
  // Three rows and the refused attempt make four: the tree is updated after a failure as well.
  EXPECT_EQ(Calls("UpdateHostItem"), 4u);
}

TEST_F(DeviceWizards, ARefusedAttachShowsTheServersDescriptionAndStillRefreshes) {
  DefineTarget(kTarget, "plain", false, "");
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  const SharedPtr<Target> target = connection_->FindTarget(kTarget);
  ASSERT_NE(target.Get(), nullptr);
  const std::string before = ListedTargets();

  // Cancelled: nothing is sent and nothing refreshed.
  wizards_.mountRuns.emplace_back(ui::id::kCancel, "disk2");
  controller_.AttachDevicesToTarget(host_, target);
  EXPECT_EQ(Calls("UpdateHostItem"), 0u);

  script_.AnswerTaskDialog(Press(ui::id::kOk));
  // The target has no devices, so exactly "disk2,nosuch" is sent, one known name and one unknown.
  wizards_.mountRuns.emplace_back(ui::id::kOk, "disk2,nosuch");
  controller_.AttachDevicesToTarget(host_, target);
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script_.task_dialogs_shown()[0].content, "Devices cannot be attached to Target plain");
  EXPECT_NE(script_.task_dialogs_shown()[0].expanded_information.find("no device 'nosuch' is configured"),
            std::string::npos)
      << script_.task_dialogs_shown()[0].expanded_information;
  // The list is refused as a whole: disk2 is not attached even though the node has it.
  EXPECT_EQ(ListedTargets(), before);
  EXPECT_EQ(Calls("UpdateHostItem"), 1u);
}

TEST_F(DeviceWizards, ADetachedDeviceLeavesItsTargetAndARefusalNamesDeviceThenTarget) {
  DefineTarget(kTarget, "detach", false, "disk1,disk2");
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  // This record is kept across the refresh below, so it can still name the old target in the
  // second detach.
  const SharedPtr<Device> disk1 = connection_->FindDevice("disk1");
  ASSERT_NE(disk1.Get(), nullptr);
  controller_.DetachDevice(host_, *disk1);
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  EXPECT_EQ(connection_->FindDevice("disk1")->GetTargetName(), "");
  EXPECT_EQ(connection_->FindDevice("disk2")->GetTargetName(), kTarget);

  // The console still thinks disk1 is on the target: the server refuses.
  script_.AnswerTaskDialog(Press(ui::id::kOk));
  controller_.DetachDevice(host_, *disk1);
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  // The message shows the target by its alias "detach", not by its full name.
  EXPECT_EQ(script_.task_dialogs_shown()[0].content, "Device disk1 cannot be detached from Target detach");
  EXPECT_FALSE(script_.task_dialogs_shown()[0].expanded_information.empty());
}

}  // namespace
