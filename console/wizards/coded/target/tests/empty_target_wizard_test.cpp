// The add-empty-target wizard run by the controller for a whole storage node in the test's
// process, its pages those of a target plug-in's "WzAddEmptyTarget" description.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/target.h"
#include "console/model/testing/connected_node.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/target/console_device_wizards.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/coded/target/wizard_page_add_device_error.h"
#include "console/wizards/coded/target/wizard_page_select_target_name.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "console/wizards/sheet/wizard_pages_registrator.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/delegates/plugin_info.h"
#include "platform/os/dynamic_library.h"
#include "platform/ui/app/new_window_skinning.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"

namespace {

// The target plug-in's page as its description has it: the name page whose step creates the
// target on the server, or sends the wizard to its error page with the server's reason.
class CreateTargetPage : public WizardPageSelectTargetName {
 public:
  WizardStepResult GetNextStep() override {
    WizardPageSelectTargetName::GetNextStep();
    WizardExecutionContext& context = *GetExecutionController()->GetExecutionContext();
    CLVResponse reply;
    const int sent = LumivaneFacade::AddTarget(context.GetHostID(), &reply, context.GetParameterValue("TargetName"),
                                               context.GetParameterValue("TargetAlias"), false, "", 0);
    if (sent == 0 && reply.IsOK()) return WizardStepResult::Success();
    context.SetParameterValue(WizardPageAddDeviceError::kErrorMessageParameter, reply.GetDescription());
    return WizardStepResult::Failure(reply.GetDescription(), "", WizardStepResult::kErrorPage);
  }
};

class TargetPlugin : public IPlugin {
 public:
  int Initialize(IConsole*) override { return 0; }
  void Uninitialize() override {}
  int GetInfo(IPluginInfoRegistrator* info) override {
    const int32_t id = 11127;
    info->Register("targets", "1.0", &id, "targets", "target wizards");
    return 0;
  }
  void SetLanguage(const std::string&) override {}
  int RegisterWizardPages(const std::string& wizard, IWizardExecutionContext* context,
                          IWizardPagesRegistrator* registrator, const std::vector<std::string>*) override {
    asked = wizard;
    if (wizard != "WzAddEmptyTarget") return 1;
    if (context == nullptr) return 1;
    page = std::make_unique<CreateTargetPage>();
    registrator->RegisterPage(page.get());
    return 0;
  }

  std::string asked;
  std::unique_ptr<CreateTargetPage> page;
};

class AttachWizardEmptyTarget : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    CLVConnectTransformTo::LoadTable();
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  }
  void SetUp() override {
    plugin_ = new TargetPlugin();
    std::unique_ptr<os::DynamicLibrary> none;
    ASSERT_NE(GetPluginsManager().AddPlugin(plugin_, none), 0u);
    ASSERT_TRUE(node_.Start());
    controller_.SetDeviceWizards(&wizards_);
  }
  void TearDown() override {
    node_.Stop();
    DestroyPluginsManager();
  }
  static WizardFormTemplate& Sheet(ui::Dialog& dialog) { return dynamic_cast<WizardFormTemplate&>(dialog); }

  const HostID& host() const { return node_.host(); }

  console_testing::ConnectedNode node_;
  ConsoleFrontController controller_;
  ConsoleDeviceWizards wizards_;
  TargetPlugin* plugin_ = nullptr;
};

TEST_F(AttachWizardEmptyTarget, CreatesTheTargetThroughThePluginsPagesAndReturnsItsName) {
  ui::testing::ModalScript script;
  bool skinnedWhileOpen = true;
  std::string shownName;
  script.AnswerDialog([&](ui::Dialog& dialog) {
    WizardFormTemplate& sheet = Sheet(dialog);
    skinnedWhileOpen = ui::IsNewWindowSkinning();
    EXPECT_TRUE(sheet.IsAeroWizard());
    ASSERT_EQ(sheet.GetPageCount(), 3) << "the plug-in's page, finish, error";
    sheet.GetActivePage()->GetDlgItem(target_wizard_id::kAlias)->SetText("empty one");
    sheet.PressButton(ui::psbtn::kNext);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.GetActiveIndex() == 1; }));
    ui::testing::PumpUntil([] { return false; }, 50);
    shownName = sheet.GetActivePage()->GetDlgItem(target_wizard_id::kDetails)->GetText();
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, ui::testing::ScreenshotPath("dialogs", "empty_target_finish")));
    sheet.PressButton(ui::psbtn::kFinish);
  });
  const std::string name = controller_.RunAddEmptyTargetWizard(host(), {});
  EXPECT_EQ(plugin_->asked, "WzAddEmptyTarget");
  EXPECT_FALSE(skinnedWhileOpen) << "no skin for the windows of an Aero wizard";
  EXPECT_TRUE(ui::IsNewWindowSkinning()) << "skinning is back once it closed";
  ASSERT_FALSE(name.empty());
  EXPECT_NE(name.find("emptyone"), std::string::npos) << name;
  EXPECT_EQ(shownName, name);
  const SharedPtr<Target> target = node_.Server()->FindTarget(name);
  ASSERT_NE(target.Get(), nullptr) << "read back from the server";
  EXPECT_EQ(target->GetDeviceCount(), 0);
}

TEST_F(AttachWizardEmptyTarget, CancelReturnsNoName) {
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog& dialog) { Sheet(dialog).PressButton(ui::psbtn::kCancel); });
  EXPECT_EQ(controller_.RunAddEmptyTargetWizard(host(), {}), "");
}

}  // namespace
