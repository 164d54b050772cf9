// The control-device wizard: its pages are the target plug-in's for the settings' wizard, then
// the finish and the error page; without the plug-in or the wizard only the error page is left,
// naming the wizard. The shipped descriptions add the device through the server's command.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/controller/tests/service_behind_peer.h"
#include "console/model/target.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/loader/plugins_manager.h"
#include "control_client/facade/facade_commands.h"
#include "console/model/configuration_manager.h"
#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/testing/connected_node.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "console/wizards/coded/machine/console_add_device_wizards.h"
#include "console/wizards/coded/machine/wizard_add_control_device.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/controls/wizard_control_input_target_name.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "console/wizards/pages/wizard_page_generic.h"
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

// A page with a fixed name, so PageNames reports it as "control", where the finish and the error
// page show up as template numbers.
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
    // The module number goes in by address, so the test sets moduleId before it hands the plug-in
    // to AddPlugin. With 11112 the plug-in still knows the wizard's name, but a lookup of 11127
    // does not find it.
    info->Register("targets", "1.0", &moduleId, "targets", "control devices of the tests");
    return 0;
  }
  void SetLanguage(const std::string&) override {}
  // Answers 0 once the page is registered, and 1 with nothing registered for a name other than
  // `known`. The "WzOther" case relies on that refusal to leave the wizard without pages.
  int RegisterWizardPages(const std::string& wizard, IWizardExecutionContext*,
                          IWizardPagesRegistrator* registrator, const std::vector<std::string>*) override {
    if (wizard != known) return 1;
    registrator->RegisterPage(&page);
    return 0;
  }
  int GetWizardInfo(const std::string& wizard, std::pair<std::string, std::string>& info) override {
    if (wizard != known) return 1;
    // The first string is the device type's name. It has to match the type the test registers,
    // because the test expects that type's parameters in the context.
    info = {"ControlDevice", "help_control"};
    return 0;
  }

  int32_t moduleId = 11127;
  std::string known = "WzAddControlDeviceToTarget";
  // A member, since the registrator gets a bare pointer: the page lives as long as the plug-in
  // does.
  ControlPage page;
};

// Lists the sheet's pages in order, by page name or, where that is empty, by template id as text.
// A sheet with the plug-in's page, the finish and the error page gives "control" followed by two
// numbers.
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
    // The described pages' values name context parameters, as in the program.
    InstallWizardExpressionItems();
    // The sheet's title is compared with its English text, so the language is fixed before a
    // wizard is built.
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  }
  // The option belongs to the shared configuration and outlasts the test, which is why TearDown
  // sets it to true again.
  void SetUp() override { GetConfigurationManager().GetViewOptions().SetWizardAeroStyleAllowed(false); }
  // Plug-ins and device types are held outside the fixture as well; dropping both keeps one test's
  // registrations out of the next.
  void TearDown() override {
    DestroyPluginsManager();
    FreeDeviceTypesRegistry();
    GetConfigurationManager().GetViewOptions().SetWizardAeroStyleAllowed(true);
  }
};

TEST_F(ControlDeviceWizardTest, ThePluginsPagesComeFirstOrOnlyTheErrorPageNamingTheWizard) {
  const std::string finish = std::to_string(target_wizard_template::kAttachFinish);
  // The pages' template ids as text, the form in which PageNames gives a page without a name.
  const std::string error = std::to_string(target_wizard_template::kError);
  struct Case {
    const char* what;
    int32_t moduleId;
    const char* known;
    std::vector<std::string> pages;
  };
  // In the first case module 11127 is found and knows the wizard, so its page, the finish and the
  // error page are listed. In the second the plug-in is found but refuses the name; in the third
  // the lookup by module number already fails. Both end with the error page alone.
  const Case cases[] = {
      {"the plug-in's page", 11127, "WzAddControlDeviceToTarget", {"control", finish, error}},
      {"a plug-in without the wizard", 11127, "WzOther", {error}},
      {"no plug-in of the target wizards", 11112, "WzAddControlDeviceToTarget", {error}},
  };
  for (const Case& c : cases) {
    // Starts each case without the plug-in of the case before, which could carry the same module
    // number 11127 and answer in its place.
    DestroyPluginsManager();
    FreeDeviceTypesRegistry();
    // Registered for 11127 in each case, the one with plug-in 11112 included, so what differs
    // between the cases is the plug-in and not the device type.
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("ctl", 0, "ControlDevice", "Control", {}, "Control", false)), 11127);
    auto* plugin = new ControlPlugin();
    plugin->moduleId = c.moduleId;
    plugin->known = c.known;
    // An empty library pointer, as this plug-in is a class of the test itself and was not loaded
    // from a file.
    std::unique_ptr<os::DynamicLibrary> none;
    ASSERT_NE(GetPluginsManager().AddPlugin(plugin, none), 0u);
    SharedPtr<WizardAddDeviceSettings> settings(new WizardAddDeviceSettings());
    settings->SetWizardName("WzAddControlDeviceToTarget");
    settings->SetParameter("paramTargetID", "iqn.2026-12.local.lumivane:t1");
    settings->SetParameter("DeviceSymName", "fromSettings");
    // The constructor builds the page list, so pages, title and context can be checked without
    // showing the sheet.
    WizardAddControlDevice sheet(HostID("127.0.0.1", "3261"), settings);
    EXPECT_EQ(PageNames(sheet), c.pages) << c.what;
    EXPECT_EQ(sheet.GetText(), "Add Control Device Wizard") << c.what;
    const WizardExecutionContext& context = *sheet.GetExecutionContext();
    EXPECT_EQ(context.GetParameterValue("paramTargetID"), "iqn.2026-12.local.lumivane:t1")
        << c.what << ": the target is known before the first page shows";
    // One page means the error page alone. The device type's values are not checked then, because
    // no plug-in page was registered.
    if (c.pages.size() == 1) {
      EXPECT_NE(context.GetParameterValue(WizardPageAddDeviceError::kErrorMessageParameter)
                    .find("WzAddControlDeviceToTarget"),
                std::string::npos)
          << c.what;
      continue;
    }
    // Neither of these two is among the settings' parameters, so they show that the device type's
    // values arrived; the name below shows that a value from the settings is kept over them.
    EXPECT_EQ(context.GetParameterValue("ModuleID"), "Control");
    EXPECT_EQ(context.GetParameterValue("CtxDeviceType"), "ControlDevice");
    EXPECT_EQ(context.GetParameterValue("DeviceSymName"), "fromSettings") << "a starting parameter wins";
  }
}

// The shipped target plug-in's control-device wizards over a peer that stands for a server
// with control hardware: the server's form shows its page (device name, new target) and a
// cancel sends nothing; the target's form sends "add control" with the device's name and the
// target's, once, and ends on the finish page; a refusal is told and keeps the page.
TEST_F(ControlDeviceWizardTest, TheShippedWizardsAddTheControlDeviceThroughThePeer) {
  ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
  GetPluginsManager().LoadAllPluginsFrom(LUMIVANE_BINARY_DIR "/share/lumivane/Plugins/");
  GetPluginsManager().SetLanguage("en-us");
  // Without this plug-in the sheet would hold just the error page and each case below would fail
  // for the same reason, so the test stops here.
  ASSERT_NE(GetPluginsManager().FindPluginByModuleID(WizardAddControlDevice::kTargetPluginModuleId), nullptr);
  ServiceBehindPeer service;
  HostID host;
  SharedPtr<Connection> connection;
  ASSERT_TRUE(service.LogIn(host, connection));
  GetConnectionsStorage().SetConnectionState(host, Connection::kConnected, "", "");
  // The narrower prefix is scripted before the general one: the line for the device "refused"
  // begins with "add control" too, and has to get the failure.
  service.peer->Reply(test_support::ScriptedControlPeer::Match::kPrefix, "add control -DeviceName:\"refused",
                      storage_service::control::ControlReply::Failure(170, "no control hardware"));
  service.peer->Reply(test_support::ScriptedControlPeer::Match::kPrefix, "add control",
                      storage_service::control::ControlReply::Ok());
  ConsoleFrontController controller;
  ConsoleAddDeviceWizards wizards;
  controller.SetDeviceWizards(&wizards);
  // The name the target box makes of the alias "ctl one" (the server is known by its address).
  constexpr char kOwnTarget[] = "iqn.2026-12.local.lumivane:ctlone";
  struct Case {
    const char* what;
    // Picks the entry point: true runs the wizard for the existing target "held", false the one
    // for the server, where the target is new and its alias is typed in.
    bool toTarget;
    const char* device;
    bool submit;  // Next pressed; else the page is only shown and cancelled
    // False together with `submit` means a refusal, either by the server after the line was sent
    // or by the wizard before that; `line` tells the two apart.
    bool added;
    std::string line;  // the last "add control" line the peer got; empty: none sent
  };
  const Case cases[] = {
      {"for the server, shown and cancelled", false, "ctl0", false, false, ""},
      {"for the server, on a new target", false, "ctl1", true, true,
       R"(add control -DeviceName:"ctl1" -TargetName:")" + std::string(kOwnTarget) + "\""},
      {"onto a target of the server", true, "ctl2", true, true,
       R"(add control -DeviceName:"ctl2" -TargetName:"iqn.2026-12.local.lumivane:held")"},
      {"refused by the server", true, "refused", true, false,
       R"(add control -DeviceName:"refused" -TargetName:"iqn.2026-12.local.lumivane:held")"},
      // A quote would end the name's option and start one of the typist's own.
      {"a name that would add an option", true, R"(x" -TargetName:"iqn.other)", true, false, ""},
      {"a name with a list separator", true, "ctl;two", true, false, ""},
  };
  for (const Case& c : cases) {
    // The peer keeps its lines across the cases, so a case is judged by how much the count grows.
    const size_t before = service.peer->CountLines("add control");
    ui::testing::ModalScript script;
    std::string firstPage;
    std::string shownTarget;  // the target the finish page names
    bool finished = false;
    // The run further down is modal and returns when the sheet closes, so the script is set up
    // first and works the sheet from inside that call. It passes what it saw to the checks through
    // the captured locals.
    script.AnswerDialog([&](ui::Dialog& dialog) {
      auto& sheet = dynamic_cast<WizardAddControlDevice&>(dialog);
      auto* page = dynamic_cast<WizardPageGeneric*>(sheet.GetPage(0));
      EXPECT_EQ(sheet.GetPageCount(), 3) << c.what << ": the described page, the finish and the error page";
      // The controls are used once the page is laid out. If that never happens, or the pages are
      // not the expected three, the sheet is cancelled, since an open modal sheet would keep the
      // run from returning.
      if (sheet.GetPageCount() != 3 || page == nullptr || !ui::testing::PumpUntil([&] { return page->IsLaidOut(); })) {
        sheet.PressButton(ui::psbtn::kCancel);
        return;
      }
      firstPage = page->GetPageName();
      page->FindControl("deviceName")->GetControlWindow()->SetText(c.device);
      if (!c.toTarget) {
        auto* target = dynamic_cast<WizardControlInputTargetName*>(page->FindControl("targetName").Get());
        ASSERT_NE(target, nullptr);
        target->GetAliasBox()->GetControlWindow()->SetText("ctl one");
      }
      // Pictures are taken of the cancelled form and of the runs that succeed; the refused cases
      // show the same forms and are left out.
      if (!c.submit || c.added) {
        // The condition is never true, so this just lets the window handle its messages for a
        // while; the result is of no interest.
        ui::testing::PumpUntil([] { return false; }, 30);
        EXPECT_TRUE(ui::testing::SaveScreenshot(
            sheet, ui::testing::ScreenshotPath("wizards", c.toTarget ? "control_device_to_target" : "control_device")));
      }
      if (!c.submit) {
        sheet.PressButton(ui::psbtn::kCancel);
        return;
      }
      sheet.PressButton(ui::psbtn::kNext);
      if (!c.added) {
        // A refusal leads to no new page to wait for, so the test gives a wrong page change time
        // to happen before it checks the index.
        ui::testing::PumpUntil([] { return false; }, 50);
        EXPECT_EQ(sheet.GetActiveIndex(), 0) << c.what << ": the refusal keeps the page";
        sheet.PressButton(ui::psbtn::kCancel);
        return;
      }
      // Waits for the finish page by its template id, so the error page does not count as an end
      // of the run.
      finished = ui::testing::PumpUntil(
          [&] { return sheet.GetActiveTemplateId() == target_wizard_template::kAttachFinish; });
      ui::testing::PumpUntil([] { return false; }, 30);
      if (finished) {
        // Read while the sheet is still open; the checks after the run use the copy.
        shownTarget = sheet.GetExecutionContext()->GetParameterValue("TargetName");
        EXPECT_TRUE(ui::testing::SaveScreenshot(
            sheet, ui::testing::ScreenshotPath("wizards", c.toTarget ? "control_device_to_target_finish"
                                                                     : "control_device_finish")));
      }
      // Either button closes the sheet, so a run that missed the finish page fails in the checks
      // below and does not hang.
      sheet.PressButton(finished ? ui::psbtn::kFinish : ui::psbtn::kCancel);
    });
    std::string name;
    // The first case that needs the target creates it, and later ones find it. The refresh comes
    // before the second lookup so that the connection's model learns of the target just added on
    // the server.
    if (c.toTarget && connection->FindTarget("iqn.2026-12.local.lumivane:held").Get() == nullptr) {
      CLVResponse made;
      ASSERT_EQ(LumivaneFacade::AddTarget(host, &made, "iqn.2026-12.local.lumivane:held", "held", false, "", 0), 0);
      ASSERT_TRUE(controller.RefreshTargetsAndDevices(host));
      const SharedPtr<Target> target = connection->FindTarget("iqn.2026-12.local.lumivane:held");
      ASSERT_NE(target.Get(), nullptr);
    }
    if (c.toTarget) {
      controller.RunAddControlDeviceToTargetWizard(host, connection->FindTarget("iqn.2026-12.local.lumivane:held"));
    } else {
      name = controller.RunAddControlDeviceWizard(host, {});
    }
    EXPECT_EQ(firstPage, c.toTarget ? "controlDeviceToTarget" : "controlDevice") << c.what;
    EXPECT_EQ(finished, c.added) << c.what;
    // The "refused" case counts as sent, because the server has to see the line to refuse it. The
    // names with a quote or a semicolon must add nothing to the count.
    ASSERT_EQ(service.peer->CountLines("add control"), before + (c.line.empty() ? 0 : 1)) << c.what << ": sent once or not";
    const std::vector<std::string> lines = service.peer->Lines();
    std::string last;
    for (const std::string& line : lines) {
      // A match at position 0 makes this a prefix test, and the last hit wins.
      if (line.rfind("add control", 0) == 0) last = line;
    }
    // Skipped when nothing was to be sent: `last` would then still hold a line of an earlier case.
    if (!c.line.empty()) { EXPECT_EQ(last, c.line) << c.what; }
    if (c.added) { EXPECT_EQ(shownTarget, c.toTarget ? "iqn.2026-12.local.lumivane:held" : kOwnTarget) << c.what; }
    // The run returns the new target's name after a finish and an empty string after a cancel.
    if (!c.toTarget) { EXPECT_EQ(name, c.added ? kOwnTarget : "") << c.what << ": the target the run ended with"; }
    if (c.submit && !c.added) { EXPECT_FALSE(script.task_dialogs_shown().empty()) << c.what << ": the refusal is told"; }
  }
  // The connection goes before the facade that served it is shut down; both outlive the test's
  // locals.
  GetConnectionsStorage().RemoveConnection(host);
  LumivaneFacade::Shutdown();
}
