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
#include "console/services/localization/localization_manager.h"
#include "console/services/plugins/plugins_manager.h"
#include "console/shell/console_images.h"
#include "console/wizards/coded/machine/console_add_device_wizards.h"
#include "console/wizards/coded/machine/wizard_add_lsfs_device.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/tests/page_support.h"
#include "console/wizards/controls/wizard_control_devices_list_ex.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "console/wizards/pages/wizard_page_generic.h"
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

std::string ReadWholeFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

class DevicesListExWizardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrepareDescribedPages());
    UseConsoleThemeIcons();
    InstallWizardExpressionItems();
    CLVConnectTransformTo::LoadTable();
    LumivaneFacade::Initialise(Profile::kConsole);
    SetFrontController(&controller_);
    controller_.SetDeviceWizards(&wizards_);
    ASSERT_NO_FATAL_FAILURE(LoadImagePluginWithTheListsStep());
    test_support::NodeOptions options;
    options.demo_image_mib.reset();
    nodes_ = std::make_unique<StorageNodes>(2, options);
    std::string error;
    ASSERT_TRUE(nodes_->StartAll(&error)) << error;
    for (size_t n = 1; n <= 2; ++n) {
      hosts_[n - 1] = HostID(StorageNodes::AddressOf(n), std::to_string(StorageNodes::kControlPort));
      CLVResponse reply;
      ASSERT_EQ(LumivaneFacade::Login(hosts_[n - 1], &reply, "root", Password(n)), 0);
      ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
      ASSERT_TRUE(console_testing::AddImageFileDevice(hosts_[n - 1], "free" + std::to_string(n),
                                                      "C:\\free" + std::to_string(n) + ".img", 8));
      ASSERT_TRUE(console_testing::AddImageFileDevice(hosts_[n - 1], "used" + std::to_string(n),
                                                      "C:\\used" + std::to_string(n) + ".img", 8));
      ASSERT_EQ(LumivaneFacade::AddTarget(hosts_[n - 1], &reply, "iqn.2026-12.local.lumivane:used" + std::to_string(n),
                                          "used", false, "used" + std::to_string(n), 0),
                0);
      ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
    }
    // Node 2 is reached only through the page's own login.
    CLVResponse reply;
    LumivaneFacade::Logoff(hosts_[1], &reply);
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(hosts_[0], {}, "root", {}, false));
    GetConnectionsStorage().SetConnectionState(hosts_[0], Connection::kConnected, "", "");
    ASSERT_TRUE(controller_.RefreshTargetsAndDevices(hosts_[0]));
    sheet = std::make_unique<ControlsSheet>();
    sheet->AddPage(kDevicesPage);
    sheet->AddPage(R"(<page name="next"/>)");
    WizardExecutionContext& context = *sheet->wizard.GetExecutionContext();
    context.SetHost(hosts_[0]);
    context.SetParameterValue("PartnerHost", StorageNodes::AddressOf(2));
    context.SetParameterValue("PartnerPort", std::to_string(StorageNodes::kControlPort));
    context.SetParameterValue("PartnerAuth", "1");
    context.SetParameterValue("PartnerUser", "root");
    context.SetParameterValue("PartnerPassword", Password(2));
  }
  void TearDown() override {
    sheet.reset();
    GetConnectionsStorage().RemoveConnection(hosts_[0]);
    GetConnectionsStorage().RemoveConnection(hosts_[1]);
    controller_.SetDeviceWizards(nullptr);
    SetFrontController(nullptr);
    LumivaneFacade::Shutdown();
    nodes_.reset();
    DestroyPluginsManager();
  }
  std::string Password(size_t n) const {
    return storage_service::testing::ReadControlPassword(nodes_->node(n).data_folder);
  }
  // The shipped image-file description, its creation step renamed to one of the three the list's
  // creation offers, so that the add-device wizard opens straight on its page.
  void LoadImagePluginWithTheListsStep() {
    ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
    FreeDeviceTypesRegistry();
    const fs::path shipped = fs::path(LUMIVANE_BINARY_DIR) / "share/lumivane/Plugins/ImageFile";
    const fs::path folder = fs::path(plugins_.path()) / "Plugins" / "ImageFile";
    fs::create_directories(folder);
    fs::copy(shipped / "Localizations", folder / "Localizations", fs::copy_options::recursive);
    std::string description = ReadWholeFile(shipped / "ImageFile.plg");
    const std::string step = R"(<stepSpecification id="ImageFile")";
    const size_t at = description.find(step);
    ASSERT_NE(at, std::string::npos);
    description.replace(at, step.size(), R"(<stepSpecification id="stepCreateIBVID")");
    std::ofstream(folder / "ImageFile.plg") << description;
    GetPluginsManager().LoadAllPluginsFrom(plugins_.path() + "/Plugins/");
    GetPluginsManager().SetLanguage("en-us");
  }
  WizardControlDevicesListEx& List(const char* id) { return sheet->ControlOf<WizardControlDevicesListEx>(0, id); }
  static std::vector<std::string> Rows(WizardControlDevicesListEx& list) {
    std::vector<std::string> rows;
    ui::ComboBox* box = list.GetWindows().combo;
    for (int i = 0; box != nullptr && i < box->GetCount(); ++i) rows.push_back(box->GetLBText(i));
    return rows;
  }
  // The wait dialog of a login ends by itself.
  static void LetTheWaitRun(ui::testing::ModalScript& script) {
    script.AnswerDialog([](ui::Dialog&) {});
  }

  ConsoleFrontController controller_;
  ConsoleAddDeviceWizards wizards_;
  os::testing::TempFolder plugins_;
  std::unique_ptr<StorageNodes> nodes_;
  HostID hosts_[2];
  std::unique_ptr<ControlsSheet> sheet;
};

TEST_F(DevicesListExWizardTest, ListsTheFreeDevicesOfEitherServerAndHandsTheChoiceOn) {
  sheet->Run([&] {
    const std::string create = WizardControlDevicesListEx::CreateEntryText();
    EXPECT_EQ(create, "< Create new... >");
    EXPECT_EQ(Rows(List("local")), (std::vector<std::string>{"free1: 0.01 GB", create}))
        << "the attached device is not offered";
    EXPECT_EQ(Rows(List("remote")), (std::vector<std::string>{"free2: 0.01 GB", create}))
        << "node 2's devices, over the page's own login";
    EXPECT_EQ(List("local").GetCreateButton(), nullptr);
    ASSERT_NE(List("remote").GetCreateButton(), nullptr);
    EXPECT_FALSE(LumivaneFacade::HasConnection(hosts_[1])) << "the listing's channel was logged off";
    List("local").GetWindows().combo->SetCurSel(0);
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet->wizard,
                                            ui::testing::ScreenshotPath("wizards", "extended_device_list")));
    sheet->wizard.PressButton(ui::psbtn::kNext);
    EXPECT_EQ(sheet->wizard.GetActiveIndex(), 1);
    // The value is read while the list shows its choice.
    WizardExecutionContext& context = *sheet->wizard.GetExecutionContext();
    EXPECT_EQ(context.GetParameterValue("LocalDevice"), "free1: 0.01 GB");
    EXPECT_EQ(context.GetParameterValue("LocalName"), "free1");
    EXPECT_EQ(context.GetParameterValue("LocalSize"), std::to_string(8ull * 1024 * 1024));
  });
}

TEST_F(DevicesListExWizardTest, TheCreateButtonMakesADeviceOnTheRemoteServerAndSelectsIt) {
  ui::testing::ModalScript script;
  bool wizardRan = false;
  sheet->Run([&] {
    WizardControlDevicesListEx& remote = List("remote");
    LetTheWaitRun(script);
    script.AnswerDialog([&](ui::Dialog& dialog) {
      auto& wizard = dynamic_cast<WizardAddLSFSDevice&>(dialog);
      wizardRan = true;
      // A failure leaves the wizard by Cancel: an open wizard would hold the test.
      const auto giveUp = [&](const std::string& why) {
        ADD_FAILURE() << why << "; " << wizard.GetExecutionContext()->GetParameterValue("CONTEXT_ERROR_MESSAGE")
                      << (script.task_dialogs_shown().empty() ? "" : "; " + script.task_dialogs_shown()[0].content);
        wizard.PressButton(ui::psbtn::kCancel);
      };
      auto* page = dynamic_cast<WizardPageGeneric*>(wizard.GetPage(wizard.GetActiveIndex()));
      if (page == nullptr || !ui::testing::PumpUntil([&] { return page->IsLaidOut(); })) {
        return giveUp("the image-file kind's page does not open first");
      }
      page->FindControl("deviceName")->GetControlWindow()->SetText("made2");
      page->FindControl("size")->GetControlWindow()->SetText("4");
      page->FindControl("imageFile")->GetControlWindow()->SetText("C:\\images\\made2.img");
      wizard.PressButton(ui::psbtn::kNext);
      if (!ui::testing::PumpUntil([&] { return wizard.GetActiveTemplateId() == target_wizard_template::kAttachFinish; },
                                  60000) ||
          !ui::testing::PumpUntil([&] { return wizard.wizard_buttons() == ui::pswizb::kFinish; })) {
        return giveUp("no finish page");
      }
      wizard.PressButton(ui::psbtn::kFinish);
    });
    ui::testing::Click(*remote.GetCreateButton(), {5, 5});
    ui::ComboBox* box = remote.GetWindows().combo;
    EXPECT_EQ(box->GetLBText(box->GetCurSel()), "made2: 0.01 GB") << "the new device is chosen";
    EXPECT_EQ(Rows(remote).size(), 3u);
    EXPECT_FALSE(GetConnectionsStorage().FindConnection(hosts_[1]).Get() != nullptr)
        << "the connection made for the wizard is gone";
  }, script);
  EXPECT_TRUE(wizardRan);
  EXPECT_TRUE(script.task_dialogs_shown().empty()) << script.task_dialogs_shown()[0].content;
}

TEST_F(DevicesListExWizardTest, ARefusedLoginRunsNoAddDeviceWizard) {
  sheet->wizard.GetExecutionContext()->SetParameterValue("PartnerPassword", "wrong");
  ui::testing::ModalScript script;
  sheet->Run([&] {
    WizardControlDevicesListEx& remote = List("remote");
    EXPECT_EQ(Rows(remote).size(), 1u) << "a refused listing leaves only the create entry";
    LetTheWaitRun(script);
    ui::testing::Click(*remote.GetCreateButton(), {5, 5});
    EXPECT_EQ(GetConnectionsStorage().FindConnection(hosts_[1]).Get(), nullptr);
  }, script);
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u) << "one error box and no wizard";
  EXPECT_EQ(script.task_dialogs_shown()[0].content, "Cannot connect to Server, User Name or Password is invalid");
}
