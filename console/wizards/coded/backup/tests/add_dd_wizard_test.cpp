// The add-DD-device wizard in a real sheet against a storage node: the host page logs in, the
// backup plug-in's page answers, the summary sends the deduplication plug-in's command ("add"
// when the run names none), and the node, which keeps no deduplicated disks, refuses it: the
// error page shows its reason. A connection the host page opened is logged off when the wizard
// ends, by Cancel too; without the deduplication plug-in the starter refuses at once.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "console/backup/console/actions/backup_console.h"
#include "console/backup/model/backup_server.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/backup/tests/dd_wizard_test_base.h"
#include "console/wizards/coded/backup/tests/scripted_backup_plugin.h"
#include "console/wizards/coded/backup/wizard_add_dd_device.h"
#include "console/wizards/coded/machine/coded_wizard_templates.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/coded/target/wizard_page_select_host.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/storage_service/node/testing/loopback_node.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "tests/support/storage_nodes.h"

namespace {

using backup_wizards_testing::Answers;
using backup_wizards_testing::ScriptedBackupPlugin;
using backup_wizards_testing::ScriptedDeduplicationPlugin;
using test_support::StorageNodes;

class BackupWizardsAddDD : public backup_wizards_testing::DDWizardTest {
 protected:
  void SetUp() override {
    DDWizardTest::SetUp();
    test_support::NodeOptions options;
    options.demo_image_mib.reset();
    nodes_ = std::make_unique<StorageNodes>(1, options);
    std::string error;
    ASSERT_TRUE(nodes_->StartAll(&error)) << error;
    server_ = HostID(StorageNodes::AddressOf(1), std::to_string(StorageNodes::kControlPort));
  }
  void TearDown() override {
    DDWizardTest::TearDown();
    nodes_.reset();
  }
  // As the backup console's starter makes them.
  static SharedPtr<WizardAddDeviceSettings> Settings() {
    SharedPtr<WizardAddDeviceSettings> settings(new WizardAddDeviceSettings());
    settings->SetWizardName("WzCreateDDTarget");
    settings->showDeviceGroupPage = false;
    settings->showTargetNamePage = false;
    settings->showDevicePages = false;
    settings->SetParameter("RunWizardStandalone", "yes");
    settings->SetParameter("createDeviceSynch", "1");
    settings->SetParameter("AsyncAdd", "no");
    settings->dialogTemplateId = coded_wizard_template::kDescribedPage;
    return settings;
  }
  std::string Password() const { return storage_service::testing::ReadControlPassword(nodes_->node(1).data_folder); }
  // Types the node's address and login and presses Next; true once the next page shows.
  bool LogIn(WizardAddDDDevice& wizard, ui::testing::ModalScript& script) {
    if (!ui::testing::PumpUntil([&] { return wizard.host_page().IsCreated(); })) return false;
    WizardPageSelectHost& page = wizard.host_page();
    page.GetDlgItem(WizardPageSelectHost::kHost)->SetText(StorageNodes::AddressOf(1));
    page.GetDlgItem(WizardPageSelectHost::kUser)->SetText("root");
    page.GetDlgItem(WizardPageSelectHost::kPassword)->SetText(Password());
    // The login and the driver check each wait behind a dialog that ends by itself.
    for (int i = 0; i < 2; ++i) script.AnswerDialog([](ui::Dialog&) {});
    wizard.PressButton(ui::psbtn::kNext);
    return ui::testing::PumpUntil([&] { return wizard.GetActiveIndex() == 1; });
  }
  // Runs the wizard over its pages to the page the creation leads to, with `beforeCreation`
  // done on the summary; the template it ended on and the reason that page shows.
  struct Ending {
    int templateId = 0;
    std::string reason;
    bool device = false;
    const IWizardExecutionController* sheet = nullptr;  // gone once the run ended: compared only
  };
  Ending CreateOnce(const std::function<void()>& beforeCreation = {}, int lastButton = ui::psbtn::kCancel) {
    ui::testing::ModalScript script;
    Ending ending;
    WizardAddDDDevice wizard(Settings());
    script.AnswerDialog([&](ui::Dialog&) {
      if (!LogIn(wizard, script)) {
        ADD_FAILURE() << "the host page stays";
        wizard.PressButton(ui::psbtn::kCancel);
        return;
      }
      MovesOn(wizard);
      if (beforeCreation) beforeCreation();
      MovesOn(wizard);
      ending.templateId = wizard.GetActiveTemplateId();
      if (ending.templateId != coded_wizard_template::kFinish) {
        ending.reason = backup_wizards_testing::FilledText(wizard.GetActivePage()->GetDlgItem(target_wizard_id::kDetails));
      }
      if (lastButton == ui::psbtn::kFinish) {
        backup_wizards_testing::PressWhenOffered(wizard, lastButton, ui::pswizb::kFinish);
      } else if (!wizard.PressButton(lastButton)) {
        ADD_FAILURE() << "button " << lastButton << " cannot be pressed on page " << ending.templateId;
        wizard.EndDialog(ui::id::kCancel);
      }
    });
    wizard.DoModal();
    ending.device = wizard.GetDevice().Get() != nullptr;
    ending.sheet = &wizard;
    return ending;
  }
  static bool MovesOn(WizardAddDDDevice& wizard) {
    const int from = wizard.GetActiveIndex();
    backup_wizards_testing::PressWhenOffered(wizard, ui::psbtn::kNext, ui::pswizb::kNext);
    return ui::testing::PumpUntil([&] { return wizard.GetActiveIndex() != from; });
  }

  std::unique_ptr<StorageNodes> nodes_;
  HostID server_;
  ScriptedBackupPlugin* backup_ = nullptr;
};

TEST_F(BackupWizardsAddDD, TheNodesRefusalOfTheDeviceShowsOnTheErrorPageAndTheConnectionGoes) {
  ScriptedDeduplicationPlugin* dedup = backup_wizards_testing::LoadDeduplicationPlugins(&backup_);
  ui::testing::ModalScript script;
  std::string device;
  std::string settings;
  std::string error;
  int errorTemplate = 0;
  bool cancelOnly = false;
  {
    WizardAddDDDevice wizard(Settings());
    script.AnswerDialog([&](ui::Dialog&) {
      if (!LogIn(wizard, script)) {
        ADD_FAILURE() << "the host page stays: "
                      << (script.task_dialogs_shown().empty() ? "" : script.task_dialogs_shown()[0].content);
        wizard.PressButton(ui::psbtn::kCancel);
        return;
      }
      EXPECT_EQ(wizard.GetActivePage()->title(), "WzCreateDDTarget 1")
          << "the plug-in's page keeps its title";
      ASSERT_TRUE(MovesOn(wizard));
      ASSERT_EQ(wizard.GetActivePage(), &wizard.summary_page());
      settings = backup_wizards_testing::FilledText(wizard.summary_page().GetDlgItem(target_wizard_id::kDetails));
      device = wizard.summary_page().GetDlgItem(coded_wizard_id::kSummaryEdit)->GetText();
      ASSERT_TRUE(MovesOn(wizard));
      errorTemplate = wizard.GetActiveTemplateId();
      error = backup_wizards_testing::FilledText(wizard.GetActivePage()->GetDlgItem(target_wizard_id::kDetails));
      cancelOnly = ui::testing::PumpUntil([&] { return (wizard.wizard_buttons() & ui::pswizb::kNext) == 0; });
      EXPECT_TRUE(ui::testing::SaveScreenshot(wizard, ui::testing::ScreenshotPath("dialogs", "add_dd_wizard")));
      wizard.PressButton(ui::psbtn::kCancel);
    });
    wizard.DoModal();
    EXPECT_EQ(wizard.GetExecutionContext()->GetParameterValue("needDisconnect"), "true") << "the page logged in";
    EXPECT_EQ(wizard.GetDevice().Get(), nullptr);
    EXPECT_EQ(wizard.GetAddedTargetName(), "");
    EXPECT_EQ(wizard.GetExecutionContext()->GetPlugin(), dedup);
  }
  EXPECT_EQ(device, "dd1");
  EXPECT_EQ(settings, "Deduplicated disk in C:\\dd\\dd1.spdd");
  EXPECT_EQ(dedup->commands, std::vector<std::string>{"add"}) << "an empty RunCommandName sends \"add\"";
  EXPECT_EQ(dedup->completed, 0);
  EXPECT_EQ(errorTemplate, coded_wizard_template::kError);
  EXPECT_NE(error.find("dd1"), std::string::npos) << "the node's reason: " << error;
  EXPECT_TRUE(cancelOnly);
  EXPECT_FALSE(LumivaneFacade::HasConnection(server_)) << "the wizard's own connection was logged off";
}

TEST_F(BackupWizardsAddDD, CancelAfterTheHostPageLoggedInLogsItsConnectionOff) {
  backup_wizards_testing::LoadDeduplicationPlugins(&backup_);
  ui::testing::ModalScript script;
  bool connected = false;
  {
    WizardAddDDDevice wizard(Settings());
    script.AnswerDialog([&](ui::Dialog&) {
      EXPECT_TRUE(LogIn(wizard, script));
      connected = LumivaneFacade::HasConnection(server_);
      wizard.PressButton(ui::psbtn::kCancel);
    });
    wizard.DoModal();
  }
  EXPECT_TRUE(connected);
  EXPECT_FALSE(LumivaneFacade::HasConnection(server_));
}

TEST_F(BackupWizardsAddDD, WithoutTheDeduplicationPluginTheStarterRefusesAndShowsNoWizard) {
  backup_ = backup_wizards_testing::LoadScriptedPlugin(new ScriptedBackupPlugin());
  BackupConsole console(controller_, BackupConsoleHooks{});
  ui::testing::ModalScript script;
  ui::testing::TaskDialogAnswer ok;
  ok.button = ui::id::kOk;
  script.AnswerTaskDialog(ok);
  const SharedPtr<BackupServer> server(new BackupServer(HostID("127.0.0.1", "9090")));
  console.RunAddDDTargetWizard(server, SharedPtr<StoragePoolInfo>());
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script.task_dialogs_shown()[0].content,
            "Target Addition cannot be acomplished because Deduplication Plugin is not found");
  EXPECT_TRUE(script.dialogs_shown().empty()) << "no wizard";
  EXPECT_TRUE(backup_->asked.empty());
}

}  // namespace

namespace {

// Hostile answers of the plug-in's page reach the node as they stand and come back as its
// refusal on the error page; the connection the wizard made goes either way.
TEST_F(BackupWizardsAddDD, HostileDeviceNamesEndOnTheErrorPage) {
  backup_wizards_testing::LoadDeduplicationPlugins(&backup_);
  const std::string names[] = {std::string(200000, 'd'), "dd1\" -file:\"C:\\other", "../../etc/passwd", ""};
  for (const std::string& name : names) {
    backup_->SetPages("WzCreateDDTarget", {Answers{{"DeviceName", name}, {"file", "C:\\dd\\dd1.spdd"}}});
    const Ending ending = CreateOnce();
    const int reached = ending.templateId;
    const std::string& error = ending.reason;
    EXPECT_FALSE(ending.device) << name.substr(0, 40);
    EXPECT_EQ(reached, coded_wizard_template::kError) << name.substr(0, 40);
    EXPECT_FALSE(error.empty()) << name.substr(0, 40);
    // The node's reason quotes the whole name: the box shows its start (laying out the
    // 200,000 bytes held the window up for seconds).
    EXPECT_LE(error.size(), WizardResultPage::kMaxShownMessage + 3) << name.substr(0, 40);
    EXPECT_FALSE(LumivaneFacade::HasConnection(server_)) << name.substr(0, 40);
  }
}

}  // namespace

namespace {

// The node dies while the user reads the summary: the creation finds it gone, the console hears
// of the lost server and the error page says so.
TEST_F(BackupWizardsAddDD, ANodeKilledBeforeTheCreationEndsOnTheErrorPageWithTheLostConnection) {
  ScriptedDeduplicationPlugin* dedup = backup_wizards_testing::LoadDeduplicationPlugins(&backup_);
  const Ending ending = CreateOnce([this] { nodes_->Kill(1); });
  const int reached = ending.templateId;
  const std::string& error = ending.reason;
  EXPECT_EQ(dedup->commands, std::vector<std::string>{"add"});
  EXPECT_EQ(reached, coded_wizard_template::kError);
  EXPECT_EQ(error, "Connection lost");
}

// The deduplication plug-in's execution handler: its check before the creation stops it on the
// error page with its texts (the node never asked), or sends the wizard straight to its finish
// page; the sheet is handed to the handler when Finish runs the execution step, never when the
// run is cancelled.
TEST_F(BackupWizardsAddDD, ThePluginsExecutionHandlerChecksTheCreationAndTakesTheSheetAtFinish) {
  ScriptedDeduplicationPlugin* dedup = backup_wizards_testing::LoadDeduplicationPlugins(&backup_);
  backup_wizards_testing::ScriptedExecutionHandler handler;
  dedup->handler = &handler;
  const struct {
    const char* name;
    bool passes;
    int step;
    int lastButton;
    int reached;
    std::string reason;
    std::size_t finished;
  } cases[] = {
      {"refused", false, 98, ui::psbtn::kCancel, coded_wizard_template::kError,
       "The pool holds no room for dd1\r\n\r\nFree 2 GB of the pool first", 0},
      {"straight to the finish page", true, WizardAddDDDevice::kFinishPage, ui::psbtn::kFinish,
       coded_wizard_template::kFinish, "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    handler = backup_wizards_testing::ScriptedExecutionHandler();
    handler.passes = c.passes;
    handler.step = c.step;
    handler.message = "The pool holds no room for dd1";
    handler.details = "Free 2 GB of the pool first";
    const Ending ending = CreateOnce({}, c.lastButton);
    EXPECT_EQ(ending.templateId, c.reached);
    // The box shows line ends without their carriage returns.
    std::string reason = ending.reason;
    std::string expected = c.reason;
    std::erase(reason, '\r');
    std::erase(expected, '\r');
    EXPECT_EQ(reason, expected);
    EXPECT_FALSE(ending.device) << "nothing was created";
    ASSERT_EQ(handler.checked.size(), 1u);
    EXPECT_EQ(handler.checked[0], ending.sheet);
    ASSERT_EQ(handler.finished.size(), c.finished);
    if (c.finished != 0) { EXPECT_EQ(handler.finished[0], ending.sheet) << "the sheet itself is handed over"; }
    EXPECT_EQ(dedup->completed, 0);
    EXPECT_FALSE(LumivaneFacade::HasConnection(server_));
  }
}

TEST(BackupWizardsShownValues, LongValuesAreCutAtACharactersStart) {
  const std::string euro = "\xE2\x82\xAC";
  struct Case {
    std::string value;
    std::string shown;
  } cases[] = {
      {"", ""},
      {std::string(512, 'a'), std::string(512, 'a')},
      {std::string(513, 'a'), std::string(512, 'a') + "..."},
      // The cut would fall inside the euro sign that starts at byte 511.
      {std::string(511, 'a') + euro + "b", std::string(511, 'a') + "..."},
  };
  for (const Case& c : cases) EXPECT_EQ(WizardResultPage::ShownValue(c.value), c.shown) << c.value.size();
}

}  // namespace
