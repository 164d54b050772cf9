// The attach-device wizard in a real sheet against a whole storage node in the test's process:
// the pages are answered as a user would (choice, target, Next), the server's targets are read
// back after each run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/device_types_registry.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/target.h"
#include "console/model/testing/image_file_device.h"
#include "console/model/testing/connected_node.h"
#include "console/model/testing/mirrored_device.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "console/dialogs/devices/mount_devices_dialog.h"
#include "console/wizards/coded/target/console_device_wizards.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/coded/target/wizard_attach_device.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "control_client/command_builder.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/ui/controls/check_box.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "platform/storage_service/control/control_reply.h"
#include "tests/support/control_peer/logged_in_peer_test.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

constexpr char kOld[] = "iqn.2026-12.local.lumivane:old";
constexpr char kDest[] = "iqn.2026-12.local.lumivane:dest";

// The console in English with the shipped plug-in descriptions, whose device types it needs:
// it lists no device of a type it does not know.
class AttachWizardConsole : public ::testing::Test {
 protected:
  // The language and the command table are process-wide and are set up once for the suite. The
  // plug-ins are loaded again for each test, since TearDown destroys their manager.
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    CLVConnectTransformTo::LoadTable();
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  }
  static void LoadShippedPlugins() {
    ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
    // Freed before the plug-ins load, so that the types a test works with come from this load and
    // not from an earlier test in the same process.
    FreeDeviceTypesRegistry();
    GetPluginsManager().LoadAllPluginsFrom(LUMIVANE_BINARY_DIR "/share/lumivane/Plugins/");
    GetPluginsManager().SetLanguage("en-us");
  }
};

// Starts a node with two image devices, d1 on kOld and d2 on no target, so that one run covers
// both a device that must leave a target and one that is free. The tests work the pages directly
// and judge the outcome with DevicesOn, which asks the server again.
class AttachWizardOnNode : public AttachWizardConsole {
 protected:
  void SetUp() override {
    LoadShippedPlugins();
    ASSERT_TRUE(node_.Start());
    for (const char* name : {"d1", "d2"}) {
      ASSERT_TRUE(console_testing::AddImageFileDevice(host(), name, std::string("C:\\") + name + ".img", 4));
    }
    // d1 starts on a target of its own; the destination is empty and its alias needs escaping.
    AddTarget(kOld, "old", "d1");
    AddTarget(kDest, "a<b&c", "");
    // The devices and targets were just made on the node; this brings them into the console's
    // model, where Server()->FindDevice and FindTarget look them up.
    Reread();
  }
  void TearDown() override {
    // The classic-style test switches this process-wide option off. Putting it back here, even
    // after a failed test, keeps the tests independent of their order.
    GetConfigurationManager().GetViewOptions().SetWizardAeroStyleAllowed(true);
    node_.Stop();
    DestroyPluginsManager();
  }
  void AddTarget(const std::string& name, const std::string& alias, const std::string& devices) {
    CLVResponse reply;
    // Two outcomes are checked: 0 says that the call itself went through, and the reply tells
    // whether the server accepted the target. Empty `devices` make a target without devices.
    ASSERT_EQ(LumivaneFacade::AddTarget(host(), &reply, name, alias, false, devices, 0), 0);
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
  }
  void Reread() { ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host())); }
  SharedPtr<Connection> Server() const { return node_.Server(); }
  // The names of the devices the server reports on `target`, read anew; "-" when there is no
  // such target.
  std::vector<std::string> DevicesOn(const std::string& target) {
    Reread();
    const SharedPtr<Target> found = Server()->FindTarget(target);
    // A missing target must differ from one without devices, which gives an empty list; otherwise
    // a check for "no devices" would also pass when the target is gone.
    if (found.Get() == nullptr) return {"-"};
    std::vector<std::string> names;
    for (const SharedPtr<Device>& device : *found->GetDevices()) names.push_back(device->GetDeviceName());
    return names;
  }
  // The order d1, d2 shows up later in the "attachDevicesToTarget" parameter. The devices are the
  // model's objects as of the last read.
  SharedPtr<WizardAttachDevice::Devices> BothDevices() const {
    SharedPtr<WizardAttachDevice::Devices> devices(new WizardAttachDevice::Devices());
    for (const char* name : {"d1", "d2"}) devices->push_back(Server()->FindDevice(name));
    return devices;
  }
  // Presses Next and lets the sheet handle what it posted.
  static void Next(WizardAttachDevice& wizard, int expectedIndex) {
    // The page changes while messages are pumped, so the helper waits for the index. To check that
    // a page refuses, pass the index that is already active. A failure prints the error page's
    // message as well, which gives the reason when the run ended there.
    wizard.PressButton(ui::psbtn::kNext);
    EXPECT_TRUE(ui::testing::PumpUntil([&] { return wizard.GetActiveIndex() == expectedIndex; }))
        << "active " << wizard.GetActiveIndex() << ", expected " << expectedIndex << "; "
        << wizard.GetExecutionContext()->GetParameterValue(WizardPageAddDeviceError::kErrorMessageParameter);
    // This condition is never true, so the pump runs for its full limit of 50. That matters when
    // the expected page is already active: the wait above is then over at once, and a page change
    // that should not happen still gets time to show.
    ui::testing::PumpUntil([] { return false; }, 50);
  }
  // Chooses existing (0) or new (1) on the first page and moves on.
  static void Choose(WizardAttachDevice& wizard, size_t choice) {
    wizard.first_page().choices().SetSelectedIndex(choice);
    // Both choices lead to index 1, where either the target list or the new-name page stands.
    Next(wizard, 1);
  }
  // The entry of the target list that names `target`; -1 when it is not listed.
  static int ListIndexOf(WizardAttachDevice& wizard, const std::string& target) {
    // Looks the entry up by its tag, which holds the target's name; the visible text shows the
    // alias in escaped form. The result -1 fits SetCurSel, where it means no selection.
    CMarkupListCtrl& list = wizard.first_page().existing_target_page().list();
    for (int i = 0; i < list.GetCount(); ++i) {
      if (list.GetItem(i)->GetTag() == target) return i;
    }
    return -1;
  }

  const HostID& host() const { return node_.host(); }

  console_testing::ConnectedNode node_;
  ConsoleFrontController controller_;
};

TEST_F(AttachWizardOnNode, MovesTheDevicesToAnExistingTargetAndListsThemOnTheResultPage) {
  WizardAttachDevice wizard(host(), BothDevices(), {});
  ASSERT_TRUE(wizard.IsAeroWizard());
  ui::testing::ModalScript script;
  std::string attached;
  // Queued before DoModal, which does not return until the sheet closes. What needs live pages
  // therefore runs inside the lambda, and values for later checks, such as `attached`, are copied
  // out of it.
  script.AnswerDialog([&](ui::Dialog&) {
    Choose(wizard, 0);
    WizardPageAttachTargetName& targets = wizard.first_page().existing_target_page();
    const int dest = ListIndexOf(wizard, kDest);
    ASSERT_GE(dest, 0);
    const std::string markup = targets.list().GetItem(dest)->GetMarkup();
    // The less-than sign and the ampersand of the alias must arrive escaped. Left raw, they would
    // be read as markup, and the item would have no parsed element, which the next check tests.
    EXPECT_NE(markup.find(">a&lt;b&amp;c</TextBlock>"), std::string::npos) << markup;
    EXPECT_NE(targets.list().GetItem(dest)->element(), nullptr) << "the escaped alias parses";
    targets.list().SetCurSel(dest);
    // Must be queued before Next, because the wait dialog opens while Next is being handled.
    script.AnswerDialog([](ui::Dialog&) {});  // the wait dialog ends by itself
    Next(wizard, 2);
    attached = wizard.GetExecutionContext()->GetParameterValue("attachDevicesToTarget");
    WizardPageAttachTargetNameFinish& finish = wizard.first_page().finish_page();
    // The page can be active before its list has a window, so the test waits for the window and
    // then reads the rows.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return finish.device_list().IsCreated(); }));
    const std::string rows = finish.device_list().GetMarkupText();
    EXPECT_NE(rows.find(">d1</TextBlock>"), std::string::npos) << rows;
    EXPECT_NE(rows.find(">d2</TextBlock>"), std::string::npos) << rows;
    EXPECT_EQ(finish.GetDlgItem(target_wizard_id::kDetailsCaption)->GetText(), kDest);
    // Compared for equality, not as a bit test: a Back or Next bit would fail the check, since
    // work that is done must not be started again from this page.
    EXPECT_EQ(wizard.wizard_buttons(), ui::pswizb::kFinish) << "Finish alone";
    EXPECT_TRUE(ui::testing::SaveScreenshot(wizard, ui::testing::ScreenshotPath("dialogs", "attach_wizard_aero")));
    wizard.PressButton(ui::psbtn::kFinish);
  });
  wizard.DoModal();
  // A comma follows each name, the last one too, so two devices give "d1,d2,".
  EXPECT_EQ(attached, "d1,d2,");
  EXPECT_EQ(wizard.GetTargetName(), kDest);
  EXPECT_EQ(DevicesOn(kDest), (std::vector<std::string>{"d1", "d2"}));
  EXPECT_EQ(DevicesOn(kOld), std::vector<std::string>{}) << "d1 left its former target";
}

TEST_F(AttachWizardOnNode, CreatesANewTargetWithTheDevicesInTheClassicStyle) {
  // Has to come before the wizard is constructed: the style is already settled when IsAeroWizard
  // is asked below, ahead of DoModal.
  GetConfigurationManager().GetViewOptions().SetWizardAeroStyleAllowed(false);
  WizardAttachDevice wizard(host(), BothDevices(), {});
  ASSERT_FALSE(wizard.IsAeroWizard());
  ui::testing::ModalScript script;
  std::string name;
  script.AnswerDialog([&](ui::Dialog&) {
    Choose(wizard, 1);
    WizardPageSelectTargetName& page = wizard.first_page().new_target_page();
    page.GetDlgItem(target_wizard_id::kAlias)->SetText("fresh");
    // Read after the alias is set, because the page works the alias into the proposed name; the
    // checks after the run look for "fresh" in it.
    name = page.GetDlgItem(target_wizard_id::kName)->GetText();
    Next(wizard, 2);
    WizardPageAttachTargetNameFinish& finish = wizard.first_page().finish_page();
    EXPECT_EQ(finish.GetDlgItem(target_wizard_id::kEdit)->GetText(), "fresh");
    EXPECT_FALSE(wizard.GetDlgItem(ui::sheet_id::kWizardBack)->IsEnabled());
    EXPECT_TRUE(ui::testing::SaveScreenshot(wizard, ui::testing::ScreenshotPath("dialogs", "attach_wizard_classic")));
    wizard.PressButton(ui::psbtn::kFinish);
  });
  wizard.DoModal();
  ASSERT_FALSE(name.empty());
  EXPECT_NE(name.find("fresh"), std::string::npos) << name;
  EXPECT_EQ(wizard.GetTargetName(), name);
  // Also proves that the target was created: without it DevicesOn would return "-".
  EXPECT_EQ(DevicesOn(name), (std::vector<std::string>{"d1", "d2"}));
}

// A page that refuses keeps the devices where they are; a server that refuses after the
// devices left their targets shows its reason and names them.
TEST_F(AttachWizardOnNode, ARefusedPageAttachesNothingAndARefusedTargetShowsTheErrorPage) {
  WizardAttachDevice wizard(host(), BothDevices(), {});
  ui::testing::ModalScript script;
  std::string error;
  script.AnswerDialog([&](ui::Dialog&) {
    Choose(wizard, 0);
    // Takes the selection away, so Next finds no target name and must stay on index 1.
    wizard.first_page().existing_target_page().list().SetCurSel(-1);
    script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    Next(wizard, 1);
    ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
    // The message may be split between the main instruction and the content, so the two are joined
    // before the comparison.
    EXPECT_EQ(script.task_dialogs_shown()[0].main_instruction + script.task_dialogs_shown()[0].content,
              GetLocalizationManager().GetText("IDS_MSG_ERR_TARGET_NAME_IS_EMPTY"));
    // A target the model shows with 256 devices takes no more (the node never holds so many).
    const SharedPtr<Target> dest = Server()->FindTarget(kDest);
    // Puts the same device into the model's list 256 times without telling the server. The page's
    // limit check reads the model, so this is enough to make the target look full.
    for (int lun = 0; lun < 256; ++lun) dest->GetDevices()->push_back(Server()->FindDevice("d2"));
    wizard.first_page().existing_target_page().list().SetCurSel(ListIndexOf(wizard, kDest));
    script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    Next(wizard, 1);
    // The script keeps the dialogs it has shown, so the count goes on from the first refusal and
    // the new message has index 1.
    ASSERT_EQ(script.task_dialogs_shown().size(), 2u);
    EXPECT_EQ(script.task_dialogs_shown()[1].main_instruction + script.task_dialogs_shown()[1].content,
              GetLocalizationManager().GetText("IDS_MSG_ERR_TARGET_CONTAINS_LIMIT_LUN"));
    // Takes the added entries out again, so that kDest is empty in the model as it is on the
    // server.
    dest->GetDevices()->clear();
    EXPECT_EQ(DevicesOn(kOld), std::vector<std::string>{"d1"}) << "a page that refused detached nothing";
    // "Show empty Targets" leaves out the target d1 is on, and brings it back when cleared.
    auto* empty = wizard.GetActivePage()->GetControl<ui::CheckBox>(target_wizard_id::kShowEmptyTargets);
    ASSERT_NE(empty, nullptr);
    // With 1 the target of d1 must be missing from the list, with 0 it must be back; the empty
    // kDest is listed both times.
    for (const int checked : {1, 0}) {
      empty->SetCheck(checked);
      // The test sends the page the command that a click would bring, so that the page reacts to
      // the new check state.
      wizard.GetActivePage()->Send(ui::msg::kCommand, ui::MakeParam(target_wizard_id::kShowEmptyTargets, ui::cmd::kButtonClicked),
                                   static_cast<intptr_t>(empty->handle()));
      EXPECT_EQ(ListIndexOf(wizard, kOld) >= 0, checked == 0) << checked;
      EXPECT_GE(ListIndexOf(wizard, kDest), 0) << checked;
      EXPECT_TRUE(ui::testing::SaveScreenshot(
          wizard, ui::testing::ScreenshotPath("dialogs", checked != 0 ? "attach_list_empty_only" : "attach_list_all")));
    }
    // Back, then a new target whose devices the server no longer has all of.
    wizard.PressButton(ui::psbtn::kBack);
    // Going back must also remove the pages that the first choice added. A count of 1 shows that
    // the next choice starts from the first page alone.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return wizard.GetActiveIndex() == 0 && wizard.GetPageCount() == 1; }));
    CLVResponse reply;
    // Removed straight on the server while the wizard still holds its device object, so the
    // refusal comes from the server and not from a page's own check.
    ASSERT_EQ(LumivaneFacade::RemoveDevice(host(), &reply, Server()->FindDevice("d2")->GetDeviceId(), true), 0);
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
    Choose(wizard, 1);
    wizard.GetActivePage()->GetDlgItem(target_wizard_id::kAlias)->SetText("fresh");
    // Success would stop at index 2, the result page; index 3 is the error page behind it.
    Next(wizard, 3);
    error = wizard.GetActivePage()->GetDlgItem(target_wizard_id::kDetails)->GetText();
    EXPECT_EQ(wizard.wizard_buttons() & ui::pswizb::kNext, 0u) << "the failed work is not run again";
    EXPECT_TRUE(ui::testing::SaveScreenshot(wizard, ui::testing::ScreenshotPath("dialogs", "attach_wizard_error")));
    wizard.PressButton(ui::psbtn::kCancel);
  });
  EXPECT_EQ(wizard.DoModal(), ui::id::kCancel);
  EXPECT_NE(error.find("d2"), std::string::npos) << error << ": the server's reason";
  // The message names d1 alone: it had already left kOld when the server refused, while d2 was on
  // no target and had nothing to leave.
  EXPECT_NE(error.find(GetLocalizationManager().FormatText("IDS_WIZARD_ATTACH_DEVICE_DETACHED_DEVICES", "d1")),
            std::string::npos)
      << error;
  EXPECT_EQ(wizard.GetTargetName(), "");
  EXPECT_EQ(DevicesOn(kDest), std::vector<std::string>{});
}

// A mirrored device made by the node's mirror plug-in keeps its target out of the choice: the
// target is listed greyed with the mirror's picture, a click does not choose it, and Next keeps
// the page without moving anything.
TEST_F(AttachWizardOnNode, ATargetHoldingAMirroredDeviceIsGreyedAndCannotBeChosen) {
  constexpr char kMirror[] = "iqn.2026-12.local.lumivane:mirror";
  ASSERT_TRUE(console_testing::AddMirroredDevice(host(), "m1", kMirror, node_.node().iscsi_port()));
  Reread();
  WizardAttachDevice wizard(host(), BothDevices(), {});
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog&) {
    Choose(wizard, 0);
    CMarkupListCtrl& list = wizard.first_page().existing_target_page().list();
    const int mirror = ListIndexOf(wizard, kMirror);
    if (mirror < 0) {
      ADD_FAILURE() << "the mirror's target is not listed";
      // Cancelling before the early return closes the sheet, so that DoModal can end and the test
      // can report the failure.
      wizard.PressButton(ui::psbtn::kCancel);
      return;
    }
    const SharedPtr<MARKUP_LISTITEM> item = list.GetItem(mirror);
    EXPECT_FALSE(item->IsSelectable());
    const std::string picture = std::to_string(WizardPageAttachTargetName::kMirroredTargetImage);
    EXPECT_NE(item->GetMarkup().find(picture), std::string::npos) << item->GetMarkup();
    // An ordinary target must lack the picture; otherwise the check above would also pass if the
    // rows all showed it.
    EXPECT_EQ(list.GetItem(ListIndexOf(wizard, kDest))->GetMarkup().find(picture), std::string::npos);
    const ui::Rect row = list.GetItemRect(mirror);
    ui::testing::Click(list, {(row.left + row.right) / 2, (row.top + row.bottom) / 2});
    EXPECT_LT(list.GetCurSel(), 0) << "a click does not choose the mirror's target";
    // Tries the same choice from code, without the mouse. Next must still answer as if no target
    // were chosen, with the message for an empty name.
    list.SetCurSel(mirror);
    script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    Next(wizard, 1);
    ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
    EXPECT_EQ(script.task_dialogs_shown()[0].main_instruction + script.task_dialogs_shown()[0].content,
              GetLocalizationManager().GetText("IDS_MSG_ERR_TARGET_NAME_IS_EMPTY"));
    wizard.PressButton(ui::psbtn::kCancel);
  });
  EXPECT_EQ(wizard.DoModal(), ui::id::kCancel);
  EXPECT_EQ(wizard.GetTargetName(), "");
  EXPECT_EQ(DevicesOn(kMirror), std::vector<std::string>{"m1"});
  EXPECT_EQ(DevicesOn(kOld), std::vector<std::string>{"d1"});
}

}  // namespace

namespace {

// The wizards the application installs, run by the controller's commands.
class AttachWizardThroughController : public AttachWizardOnNode {
 protected:
  // Sets up the node first and then installs the factories, so that these tests reach the wizard
  // by way of the controller and its SheetRun instead of constructing it themselves.
  void SetUp() override {
    AttachWizardOnNode::SetUp();
    controller_.SetDeviceWizards(&wizards_);
  }
  ConsoleDeviceWizards wizards_;
};

TEST_F(AttachWizardThroughController, ACancelledAttachReturnsNoTargetAndMovesNothing) {
  ui::testing::ModalScript script;
  // The controller creates the sheet, so the test knows it only as the dialog it is handed. The
  // cast holds because the attach wizard is a property sheet.
  script.AnswerDialog([](ui::Dialog& sheet) { static_cast<ui::PropertySheet&>(sheet).PressButton(ui::psbtn::kCancel); });
  EXPECT_EQ(controller_.RunAttachDeviceWizard(host(), Server()->FindDevice("d1"), {}), "");
  EXPECT_EQ(DevicesOn(kOld), std::vector<std::string>{"d1"});
}

TEST_F(AttachWizardThroughController, TheMountDialogsChoiceJoinsTheTarget) {
  ui::testing::ModalScript script;
  script.AnswerDialog([](ui::Dialog& dialog) {
    auto& mount = static_cast<MountDevicesDialog&>(dialog);
    // Finds d2 by its name in the first column, so the test does not depend on the order of the
    // rows.
    for (int row = 0; row < mount.GetList()->GetItemCount(); ++row) {
      if (mount.GetList()->GetItemText(row, 0) == "d2") mount.GetList()->ClickRow(row);
    }
    mount.PressButton(ui::id::kOk);
  });
  controller_.AttachDevicesToTarget(host(), Server()->FindTarget(kOld));
  EXPECT_EQ(DevicesOn(kOld), (std::vector<std::string>{"d1", "d2"}));
}

}  // namespace

namespace {

using storage_service::control::ControlReply;
using test_support::ScriptedControlPeer;

constexpr char kFull[] = "iqn.2026-12.local.lumivane:full";
constexpr char kRoom[] = "iqn.2026-12.local.lumivane:room";

// Targets as the scripted control-protocol peer lists them: one already holding 256 devices
// (a node in a test never holds so many) and one with 255, and the free device d1.
class AttachWizardOnPeer : public AttachWizardConsole {
 protected:
  void SetUp() override {
    LoadShippedPlugins();
    LumivaneFacade::Initialise(Profile::kConsole);
    ASSERT_NO_FATAL_FAILURE(test_support::StartAndLogIn(peer_, host_));
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, {}, "root", {}, false));
    GetConnectionsStorage().SetConnectionState(host_, Connection::kConnected, "", "");
    ControlReply targets;
    // The reply is a flat run of fields: a target's name is followed by its id, and the next
    // TargetName belongs to the next target.
    targets.Field("TargetName", kFull).Field("TargetId", "t1").Field("TargetName", kRoom).Field("TargetId", "t2");
    ControlReply devices;
    // The two counts lie on either side of the limit: 256 must be refused, and 255 must still
    // leave room for one device.
    for (const auto& [target, count] : {std::pair{kFull, 256}, std::pair{kRoom, 255}}) {
      for (int i = 0; i < count; ++i) {
        // Gives f0 to f255 on the full target and r0 to r254 on the other, so names and ids do not
        // clash. The pair holds `kFull` as a pointer to the same array, so comparing the addresses
        // is enough.
        const std::string name = std::string(target == kFull ? "f" : "r") + std::to_string(i);
        devices.Field("DeviceName", name).Field("DeviceId", name).Field("DeviceType", "Vorlanset").Field("TargetName", target);
      }
    }
    // Has no TargetName field, which makes it the free device that the wizard is given.
    devices.Field("DeviceName", "d1").Field("DeviceId", "d1").Field("DeviceType", "Vorlanset");
    // The replies must be in place before the refresh below asks for them. The device list is
    // matched by its prefix, so the command may go on after it.
    peer_.Reply(ScriptedControlPeer::Match::kExact, "list -what:\"targets\"", targets);
    peer_.Reply(ScriptedControlPeer::Match::kPrefix, "list -what:\"devices\"", devices);
    ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  }
  void TearDown() override {
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
    DestroyPluginsManager();
  }
  SharedPtr<Connection> Server() const { return GetConnectionsStorage().FindConnection(host_); }

  ScriptedControlPeer peer_;
  HostID host_;
  ConsoleFrontController controller_;
};

// The full target keeps the page and nothing reaches the server; the target with room left
// takes the device.
TEST_F(AttachWizardOnPeer, ATargetListedWith256DevicesKeepsThePageAndSendsNothing) {
  // Checks the starting point: if the model had dropped some of the listed devices, the full
  // target would not be full and a refusal would prove nothing.
  ASSERT_EQ(Server()->FindTarget(kFull)->GetDeviceCount(), 256);
  ASSERT_EQ(Server()->FindTarget(kRoom)->GetDeviceCount(), 255);
  SharedPtr<WizardAttachDevice::Devices> one(new WizardAttachDevice::Devices());
  one->push_back(Server()->FindDevice("d1"));
  ASSERT_NE(one->front().Get(), nullptr);
  WizardAttachDevice wizard(host_, one, {});
  ui::testing::ModalScript script;
  std::string shown;
  bool roomAccepted = false;
  script.AnswerDialog([&](ui::Dialog&) {
    wizard.first_page().choices().SetSelectedIndex(0);
    wizard.PressButton(ui::psbtn::kNext);
    ui::testing::PumpUntil([&] { return wizard.GetActiveIndex() == 1; });
    CMarkupListCtrl& list = wizard.first_page().existing_target_page().list();
    for (int i = 0; i < list.GetCount(); ++i) {
      if (list.GetItem(i)->GetTag() == kFull) list.SetCurSel(i);
    }
    script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    wizard.PressButton(ui::psbtn::kNext);
    // Waits for the message and not for a page index, because a refused page leaves the index at
    // 1.
    ui::testing::PumpUntil([&] { return !script.task_dialogs_shown().empty(); });
    // Without a message `shown` stays empty, and the comparison after the run fails instead of the
    // test reading past the end of the list.
    if (!script.task_dialogs_shown().empty()) {
      shown = script.task_dialogs_shown()[0].main_instruction + script.task_dialogs_shown()[0].content;
    }
    EXPECT_EQ(wizard.GetActiveIndex(), 1);
    for (int i = 0; i < list.GetCount(); ++i) {
      if (list.GetItem(i)->GetTag() == kRoom) list.SetCurSel(i);
    }
    // Asks the page directly instead of pressing Next, which would start the attaching and send
    // commands. The counts of 0 below therefore hold for the whole run.
    roomAccepted = wizard.first_page().existing_target_page().ValidateControls().succeeded;
    wizard.PressButton(ui::psbtn::kCancel);
  });
  EXPECT_EQ(wizard.DoModal(), ui::id::kCancel);
  EXPECT_EQ(shown, GetLocalizationManager().GetText("IDS_MSG_ERR_TARGET_CONTAINS_LIMIT_LUN"));
  EXPECT_TRUE(roomAccepted) << "255 devices leave room for one more";
  EXPECT_EQ(peer_.CountLines("targetdevices"), 0u);
  EXPECT_EQ(peer_.CountLines("addtarget"), 0u);
}

}  // namespace
