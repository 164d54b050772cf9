// The control-device wizard: its pages are the target plug-in's for the settings' wizard, then
// the finish and the error page; without the plug-in or the wizard only the error page is left,
// naming the wizard, also when the controller runs it for a whole storage node.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/model/configuration_manager.h"
#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/testing/connected_node.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "console/services/plugins/plugin.h"
#include "console/services/plugins/plugins_manager.h"
#include "console/wizards/coded/bases/wizard_add_device_settings.h"
#include "console/wizards/coded/machine/console_add_device_wizards.h"
#include "console/wizards/coded/machine/wizard_add_control_device.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/sheet/wizard_pages_registrator.h"
#include "control_client/command_transform.h"
#include "foundation/delegates/plugin_info.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/dynamic_library.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"

namespace {

class ControlPage : public WizardPageTemplate {
 public:
  ControlPage() : WizardPageTemplate(target_wizard_template::kChoice) { SetPageName("control"); }
  void Localize(const ILanguageDataProvider*) override {}
};

// The target plug-in with one control-device wizard of one page.
class ControlPlugin : public IPlugin {
 public:
  int Initialize(IConsole*) override { return 0; }
  void Uninitialize() override {}
  int GetInfo(IPluginInfoRegistrator* info) override {
    info->Register("targets", "1.0", &moduleId, "targets", "control devices of the tests");
    return 0;
  }
  void SetLanguage(const std::string&) override {}
  int RegisterWizardPages(const std::string& wizard, IWizardExecutionContext*,
                          IWizardPagesRegistrator* registrator, const std::vector<std::string>*) override {
    if (wizard != known) return 1;
    registrator->RegisterPage(&page);
    return 0;
  }
  int GetWizardInfo(const std::string& wizard, std::pair<std::string, std::string>& info) override {
    if (wizard != known) return 1;
    info = {"ControlDevice", "help_control"};
    return 0;
  }

  int32_t moduleId = 11127;
  std::string known = "WzAddControlDeviceToTarget";
  ControlPage page;
};

std::vector<std::string> PageNames(const WizardFormTemplate& sheet) {
  std::vector<std::string> names;
  for (int i = 0; i < sheet.GetPageCount(); ++i) {
    const WizardPageTemplate* page = sheet.GetPage(i)->GetPropertyPage();
    names.push_back(page->GetPageName().empty() ? std::to_string(page->GetTemplateId()) : page->GetPageName());
  }
  return names;
}

}  // namespace

class ControlDeviceWizardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    CLVConnectTransformTo::LoadTable();
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  }
  void SetUp() override { GetConfigurationManager().GetViewOptions().SetWizardAeroStyleAllowed(false); }
  void TearDown() override {
    DestroyPluginsManager();
    FreeDeviceTypesRegistry();
    GetConfigurationManager().GetViewOptions().SetWizardAeroStyleAllowed(true);
  }
};

TEST_F(ControlDeviceWizardTest, ThePluginsPagesComeFirstOrOnlyTheErrorPageNamingTheWizard) {
  const std::string finish = std::to_string(target_wizard_template::kAttachFinish);
  const std::string error = std::to_string(target_wizard_template::kError);
  struct Case {
    const char* what;
    int32_t moduleId;
    const char* known;
    std::vector<std::string> pages;
  };
  const Case cases[] = {
      {"the plug-in's page", 11127, "WzAddControlDeviceToTarget", {"control", finish, error}},
      {"a plug-in without the wizard", 11127, "WzOther", {error}},
      {"no plug-in of the target wizards", 11112, "WzAddControlDeviceToTarget", {error}},
  };
  for (const Case& c : cases) {
    DestroyPluginsManager();
    FreeDeviceTypesRegistry();
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("ctl", 0, "ControlDevice", "Control", {}, "Control", false)), 11127);
    auto* plugin = new ControlPlugin();
    plugin->moduleId = c.moduleId;
    plugin->known = c.known;
    std::unique_ptr<os::DynamicLibrary> none;
    ASSERT_NE(GetPluginsManager().AddPlugin(plugin, none), 0u);
    SharedPtr<WizardAddDeviceSettings> settings(new WizardAddDeviceSettings());
    settings->SetWizardName("WzAddControlDeviceToTarget");
    settings->SetParameter("paramTargetID", "iqn.2026-12.local.lumivane:t1");
    settings->SetParameter("DeviceSymName", "fromSettings");
    WizardAddControlDevice sheet(HostID("127.0.0.1", "3261"), settings);
    EXPECT_EQ(PageNames(sheet), c.pages) << c.what;
    EXPECT_EQ(sheet.GetText(), "Add Control Device Wizard") << c.what;
    const WizardExecutionContext& context = *sheet.GetExecutionContext();
    EXPECT_EQ(context.GetParameterValue("paramTargetID"), "iqn.2026-12.local.lumivane:t1")
        << c.what << ": the target is known before the first page shows";
    if (c.pages.size() == 1) {
      EXPECT_NE(context.GetParameterValue(WizardPageAddDeviceError::kErrorMessageParameter)
                    .find("WzAddControlDeviceToTarget"),
                std::string::npos)
          << c.what;
      continue;
    }
    EXPECT_EQ(context.GetParameterValue("ModuleID"), "Control");
    EXPECT_EQ(context.GetParameterValue("CtxDeviceType"), "ControlDevice");
    EXPECT_EQ(context.GetParameterValue("DeviceSymName"), "fromSettings") << "a starting parameter wins";
  }
}

// The shipped target plug-in describes no control-device wizard: the controller's run for a
// storage node shows only the error page, and its end creates nothing.
TEST_F(ControlDeviceWizardTest, TheShippedConsoleEndsOnTheErrorPageForANode) {
  ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
  GetPluginsManager().LoadAllPluginsFrom(LUMIVANE_BINARY_DIR "/share/lumivane/Plugins/");
  GetPluginsManager().SetLanguage("en-us");
  ASSERT_NE(GetPluginsManager().FindPluginByModuleID(WizardAddControlDevice::kTargetPluginModuleId), nullptr);
  console_testing::ConnectedNode node;
  ASSERT_TRUE(node.Start());
  ConsoleFrontController controller;
  ConsoleAddDeviceWizards wizards;
  controller.SetDeviceWizards(&wizards);
  ui::testing::ModalScript script;
  std::string shown;
  script.AnswerDialog([&](ui::Dialog& dialog) {
    auto& sheet = dynamic_cast<WizardAddControlDevice&>(dialog);
    EXPECT_EQ(sheet.GetPageCount(), 1);
    EXPECT_TRUE(ui::testing::PumpUntil([&] { return sheet.error_page().IsCreated(); }));
    ui::testing::PumpUntil([] { return false; }, 50);
    shown = sheet.GetExecutionContext()->GetParameterValue(WizardPageAddDeviceError::kErrorMessageParameter);
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, ui::testing::ScreenshotPath("wizards", "control_device_error")));
    sheet.PressButton(ui::psbtn::kCancel);
  });
  EXPECT_EQ(controller.RunAddControlDeviceWizard(node.host(), {}), "");
  EXPECT_EQ(shown, "The plug-in has no pages for the wizard WzAddControlDevice: no device was created.");
}
