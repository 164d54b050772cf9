#pragma once

// The base of the wizard lists' tests against two storage nodes on 127.B.0.1 and 127.B.0.2: the
// wizard's own server (node 1, a connected console server, its targets and devices in the
// model) and a remote one (node 2, named by the context parameters "PartnerHost", "PartnerPort",
// "PartnerAuth", "PartnerUser" and "PartnerPassword", reached only through the page's own
// login). Each node holds a free image-file device "freeN" and a device "usedN" attached to a
// target. The console's add-device wizards run with the shipped image-file description, its
// creation step renamed to one of the three the lists' creation offers. Header only.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device_types_registry.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/testing/image_file_device.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/machine/console_add_device_wizards.h"
#include "console/wizards/coded/machine/wizard_add_lsfs_device.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/e2e/tests/wizard_console_setup.h"
#include "console/wizards/controls/tests/page_support.h"
#include "console/wizards/pages/wizard_page_generic.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/node/testing/loopback_node.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "tests/support/storage_nodes.h"

inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class TwoNodesWizardTest : public ::testing::Test {
 protected:
  using StorageNodes = test_support::StorageNodes;
  static void SetUpTestSuite() {
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrepareConsoleForWizardPages(controller_));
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
    const std::filesystem::path shipped = std::filesystem::path(LUMIVANE_BINARY_DIR) / "share/lumivane/Plugins/ImageFile";
    const std::filesystem::path folder = std::filesystem::path(plugins_.path()) / "Plugins" / "ImageFile";
    std::filesystem::create_directories(folder);
    std::filesystem::copy(shipped / "Localizations", folder / "Localizations", std::filesystem::copy_options::recursive);
    std::string description = ReadWholeFile(shipped / "ImageFile.plg");
    const std::string step = R"(<stepSpecification id="ImageFile")";
    const size_t at = description.find(step);
    ASSERT_NE(at, std::string::npos);
    description.replace(at, step.size(), R"(<stepSpecification id="stepCreateIBVID")");
    std::ofstream(folder / "ImageFile.plg") << description;
    GetPluginsManager().LoadAllPluginsFrom(plugins_.path() + "/Plugins/");
    GetPluginsManager().SetLanguage("en-us");
  }
  // The add-device wizard's image-file page filled in and finished; false (the wizard
  // cancelled) when it does not come.
  static void MakeImageDevice(ui::Dialog& dialog, const std::string& name, ui::testing::ModalScript& script) {
    auto& wizard = dynamic_cast<WizardAddLSFSDevice&>(dialog);
    const auto giveUp = [&](const std::string& why) {
      ADD_FAILURE() << why << "; " << wizard.GetExecutionContext()->GetParameterValue("CONTEXT_ERROR_MESSAGE")
                    << (script.task_dialogs_shown().empty() ? "" : "; " + script.task_dialogs_shown()[0].content);
      wizard.PressButton(ui::psbtn::kCancel);
    };
    auto* page = dynamic_cast<WizardPageGeneric*>(wizard.GetPage(wizard.GetActiveIndex()));
    if (page == nullptr || !ui::testing::PumpUntil([&] { return page->IsLaidOut(); })) {
      return giveUp("the image-file kind's page does not open first");
    }
    page->FindControl("deviceName")->GetControlWindow()->SetText(name);
    page->FindControl("size")->GetControlWindow()->SetText("4");
    page->FindControl("imageFile")->GetControlWindow()->SetText("C:\\images\\" + name + ".img");
    wizard.PressButton(ui::psbtn::kNext);
    if (!ui::testing::PumpUntil([&] { return wizard.GetActiveTemplateId() == target_wizard_template::kAttachFinish; },
                                60000) ||
        !ui::testing::PumpUntil([&] { return wizard.wizard_buttons() == ui::pswizb::kFinish; })) {
      return giveUp("no finish page");
    }
    wizard.PressButton(ui::psbtn::kFinish);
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
