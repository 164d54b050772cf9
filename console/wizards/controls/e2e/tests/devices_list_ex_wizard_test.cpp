// The extended device list on a described page in a real sheet, against two storage nodes on
// 127.B.0.1 and 127.B.0.2: the wizard's own server (node 1, a connected console server) and a
// remote one (node 2, named by context parameters and listed over a temporary login). Only free
// devices are listed; the create button runs the console's add-device wizard on node 2, whose
// image-file page makes the device that the list then selects.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device_types_registry.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/testing/image_file_device.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/shell/console_images.h"
#include "console/wizards/coded/machine/console_add_device_wizards.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/tests/page_support.h"
#include "console/wizards/controls/e2e/tests/two_nodes_wizard_test.h"
#include "console/wizards/controls/wizard_control_devices_list_ex.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/node/testing/loopback_node.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/support/storage_nodes.h"

namespace {

namespace fs = std::filesystem;
using test_support::StorageNodes;

// The first list names no host and so shows the wizard's own server; the second takes its address
// and login from the Partner parameters. Hiding the create button of the first list does not
// remove the create entry from its rows. Its ReturnValues hand the device's name and size on as
// separate parameters.
constexpr char kDevicesPage[] = R"(<page name="devices"><controls>
    <devicesListEx id="local" paramName="LocalDevice" editable="false">
      <caption localizable="false">This server:</caption>
      <createButton visible="false"><position/><caption/></createButton>
      <filters><filtersItem deviceModuleID="Vorlanset" runWizardName="WzCreateNewVirtualImage"/></filters>
      <ReturnValues><ReturnValue deviceName="LocalName" deviceDiskSize="LocalSize"/></ReturnValues>
    </devicesListEx>
    <devicesListEx id="remote" paramName="RemoteDevice" editable="false">
      <caption localizable="false">Partner:</caption>
      <createButton><position width="80"/><caption localizable="false">Create</caption></createButton>
      <host><hostName valueFrom="PartnerHost"/><port valueFrom="PartnerPort"/>
        <authenticationType valueFrom="PartnerAuth"/><userName valueFrom="PartnerUser"/>
        <password valueFrom="PartnerPassword"/><chapName/><chapSecret/><peerName/><peerSecret/>
        <mutualCHAP/><secureChannel/></host>
      <filters><filtersItem deviceModuleID="Vorlanset"/></filters>
    </devicesListEx>
  </controls></page>)";

}  // namespace

// The base provides the two nodes, their hosts and the sheet; index 1 of the hosts is the remote
// node.
class DevicesListExWizardTest : public TwoNodesWizardTest {
 protected:
  // The second page is a place for Next to go, so that leaving the first page makes the list write
  // its values.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TwoNodesWizardTest::SetUp());
    sheet->AddPage(kDevicesPage);
    sheet->AddPage(R"(<page name="next"/>)");
  }
  WizardControlDevicesListEx& List(const char* id) { return sheet->ControlOf<WizardControlDevicesListEx>(0, id); }
  // Returns the row texts in box order, or nothing when the list has no combo box; the null test
  // stands before the count so that the count is not asked of a missing box.
  static std::vector<std::string> Rows(WizardControlDevicesListEx& list) {
    std::vector<std::string> rows;
    ui::ComboBox* box = list.GetWindows().combo;
    for (int i = 0; box != nullptr && i < box->GetCount(); ++i) rows.push_back(box->GetLBText(i));
    return rows;
  }
};

TEST_F(DevicesListExWizardTest, ListsTheFreeDevicesOfEitherServerAndHandsTheChoiceOn) {
  sheet->Run([&] {
    const std::string create = WizardControlDevicesListEx::CreateEntryText();
    EXPECT_EQ(create, "< Create new... >");
    // The filter and the free-device rule leave one device, followed by the create entry, which
    // stays last.
    EXPECT_EQ(Rows(List("local")), (std::vector<std::string>{"free1: 0.01 GB", create}))
        << "the attached device is not offered";
    EXPECT_EQ(Rows(List("remote")), (std::vector<std::string>{"free2: 0.01 GB", create}))
        << "node 2's devices, over the page's own login";
    EXPECT_EQ(List("local").GetCreateButton(), nullptr);
    ASSERT_NE(List("remote").GetCreateButton(), nullptr);
    EXPECT_FALSE(LumivaneFacade::HasConnection(hosts_[1])) << "the listing's channel was logged off";
    // Chooses the device's row and not the create entry, so that leaving the page has a device to
    // hand on.
    List("local").GetWindows().combo->SetCurSel(0);
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet->wizard,
                                            ui::testing::ScreenshotPath("wizards", "extended_device_list")));
    sheet->wizard.PressButton(ui::psbtn::kNext);
    EXPECT_EQ(sheet->wizard.GetActiveIndex(), 1);
    // The value is read while the list shows its choice.
    WizardExecutionContext& context = *sheet->wizard.GetExecutionContext();
    EXPECT_EQ(context.GetParameterValue("LocalDevice"), "free1: 0.01 GB");
    EXPECT_EQ(context.GetParameterValue("LocalName"), "free1");
    // The byte count is exact where the row text is rounded: 8 MB is 8388608 bytes, and 8 / 1024 =
    // 0.0078 GB is shown as 0.01.
    EXPECT_EQ(context.GetParameterValue("LocalSize"), std::to_string(8ull * 1024 * 1024));
  });
}

TEST_F(DevicesListExWizardTest, TheCreateButtonMakesADeviceOnTheRemoteServerAndSelectsIt) {
  ui::testing::ModalScript script;
  // Set inside the dialog callback, so that the check after the run can tell a wizard that ran
  // from one that was not opened.
  bool wizardRan = false;
  sheet->Run([&] {
    WizardControlDevicesListEx& remote = List("remote");
    // The wait for the connection comes before the wizard, so its answer is queued ahead of the
    // wizard's.
    LetTheWaitRun(script);
    script.AnswerDialog([&](ui::Dialog& dialog) {
      wizardRan = true;
      MakeImageDevice(dialog, "made2", script);
    });
    // The click returns after the whole sequence of connecting, running the wizard and listing
    // again, so the rows can be read at once.
    ui::testing::Click(*remote.GetCreateButton(), {5, 5});
    ui::ComboBox* box = remote.GetWindows().combo;
    EXPECT_EQ(box->GetLBText(box->GetCurSel()), "made2: 0.01 GB") << "the new device is chosen";
    // The device that was there before, the new one and the create entry.
    EXPECT_EQ(Rows(remote).size(), 3u);
    EXPECT_FALSE(GetConnectionsStorage().FindConnection(hosts_[1]).Get() != nullptr)
        << "the connection made for the wizard is gone";
  }, script);
  EXPECT_TRUE(wizardRan);
  // The message reads the first box only when the check has failed, and then there is at least one
  // box to read.
  EXPECT_TRUE(script.task_dialogs_shown().empty()) << script.task_dialogs_shown()[0].content;
}

TEST_F(DevicesListExWizardTest, ARefusedLoginRunsNoAddDeviceWizard) {
  // Changed before the run, because the remote list logs in with these parameters as the page
  // fills.
  sheet->wizard.GetExecutionContext()->SetParameterValue("PartnerPassword", "wrong");
  ui::testing::ModalScript script;
  sheet->Run([&] {
    WizardControlDevicesListEx& remote = List("remote");
    EXPECT_EQ(Rows(remote).size(), 1u) << "a refused listing leaves only the create entry";
    // Clicking the button starts its own connection attempt, apart from the listing's, so a wait
    // is scripted again.
    LetTheWaitRun(script);
    ui::testing::Click(*remote.GetCreateButton(), {5, 5});
    EXPECT_EQ(GetConnectionsStorage().FindConnection(hosts_[1]).Get(), nullptr);
  }, script);
  // Both the listing and the click were refused, yet one box was shown: the listing fails quietly
  // by leaving its rows out, and the click is what reports the error.
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u) << "one error box and no wizard";
  EXPECT_EQ(script.task_dialogs_shown()[0].content, "Cannot connect to Server, User Name or Password is invalid");
}
