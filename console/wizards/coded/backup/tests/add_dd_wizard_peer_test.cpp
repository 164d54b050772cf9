// The add-DD-device wizard against a scripted control peer, for the replies a storage node
// never gives: a creation answered without a device, and one that makes the device, whose
// target the wizard then adds and whose finish page tells of both.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/model/device.h"
#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/backup/tests/dd_wizard_test_base.h"
#include "console/wizards/coded/backup/tests/scripted_backup_plugin.h"
#include "console/wizards/coded/backup/wizard_add_dd_device.h"
#include "console/wizards/coded/machine/coded_wizard_templates.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/coded/target/wizard_page_select_host.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "foundation/network/iqn_names.h"
#include "platform/storage_service/control/control_reply.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "console/backup/console/actions/backup_console.h"
#include "console/backup/console/actions/tests/backup_console_fixture.h"
#include "console/controller/backup_actions.h"
#include "console/backup/model/storage_pool_info.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using backup_wizards_testing::Answers;
using backup_wizards_testing::ScriptedBackupPlugin;
using backup_wizards_testing::ScriptedDeduplicationPlugin;
using storage_service::control::ControlReply;
using test_support::ScriptedControlPeer;

// Answers the peer's lines of the host page's checks: its server serves targets and has none yet.
void ServeHostChecks(ScriptedControlPeer& peer) {
  // Both checks begin with "list -what:", so they are matched as whole lines. A prefix match could
  // let one of them take the other's reply.
  peer.Reply(ScriptedControlPeer::Match::kExact, "list -what:\"dravolindriver\"",
             ControlReply::Ok().Field("IsDravolinDriverInstalled", "Yes"));
  peer.Reply(ScriptedControlPeer::Match::kExact, "list -what:\"targets\"", ControlReply::Ok());
}

// The creation of "dd1" succeeds, and so does its target.
void ServeCreation(ScriptedControlPeer& peer) {
  ControlReply made = ControlReply::Ok();
  // DeviceName is the name the finish page shows and the one the wizard passes on in its
  // "addtarget" line. The test of a reply without a device sends a bare Ok instead.
  made.Field("DeviceName", "dd1").Field("DeviceId", "dd1").Field("DeviceType", "DDDisk");
  // The blank at the end of the prefix keeps the two replies apart: "addtarget ..." has a "t"
  // where "add " has its blank, so it does not match here.
  peer.Reply(ScriptedControlPeer::Match::kPrefix, "add ", made);
  peer.Reply(ScriptedControlPeer::Match::kPrefix, "addtarget ", ControlReply::Ok());
}

// Logs in to the peer on the host page and presses Next on the pages after it, up to the page
// the creation leads to.
void WalkOverPeer(WizardAddDDDevice& wizard, ScriptedControlPeer& peer, ui::testing::ModalScript& script) {
  // The fields below exist only once the page has its window, so the walk waits for that before it
  // looks them up.
  ui::testing::PumpUntil([&] { return wizard.host_page().IsCreated(); });
  WizardPageSelectHost& page = wizard.host_page();
  page.GetDlgItem(WizardPageSelectHost::kHost)->SetText(peer.address());
  page.GetDlgItem(WizardPageSelectHost::kPort)->SetText(std::to_string(peer.control_port()));
  page.GetDlgItem(WizardPageSelectHost::kUser)->SetText("root");
  page.GetDlgItem(WizardPageSelectHost::kPassword)->SetText(peer.password());
  // The login and the driver check each wait behind a dialog that closes by itself, so the answers
  // do nothing. They are queued before Next is pressed because those dialogs open while the press
  // is being handled.
  for (int i = 0; i < 2; ++i) script.AnswerDialog([](ui::Dialog&) {});
  // Three presses: host page to the plug-in's page, on to the summary, on to the page the creation
  // leads to. Each waits for the active index to change, so a press never lands on the page
  // before.
  for (int step = 0; step < 3; ++step) {
    const int from = wizard.GetActiveIndex();
    backup_wizards_testing::PressWhenOffered(wizard, ui::psbtn::kNext, ui::pswizb::kNext);
    ui::testing::PumpUntil([&] { return wizard.GetActiveIndex() != from; });
  }
}

// Runs the wizard directly, without the console's starter. The fixture scripts the host page's
// checks; the reply to "add " is left to each test, since that is where the tests differ.
class BackupWizardsAddDDOverPeer : public backup_wizards_testing::DDWizardTest {
 protected:
  void SetUp() override {
    DDWizardTest::SetUp();
    std::string error;
    ASSERT_TRUE(peer_.Start(&error)) << error;
    // The address is read from the running peer, so this comes after Start.
    server_ = HostID(peer_.address(), std::to_string(peer_.control_port()));
    ServeHostChecks(peer_);
    dedup_ = backup_wizards_testing::LoadDeduplicationPlugins();
  }
  // Reverse of SetUp: the base class cleans up while the peer can still answer, and the peer stops
  // last.
  void TearDown() override {
    DDWizardTest::TearDown();
    peer_.Stop();
  }

  // What a run leaves behind, copied out because the wizard is gone when Run returns. The page's
  // texts are taken while the sheet is open, the rest after it has closed. `name` stays empty when
  // the last page has no such field.
  struct Outcome {
    int endedOn = 0;
    std::string name;
    std::string details;
    bool hadDevice = false;
    std::string targetAdded;
    std::string ready;
  };
  // Logs in on the host page, answers the plug-in's page and presses Next on the summary.
  Outcome Run(bool screenshot = false) {
    SharedPtr<WizardAddDeviceSettings> settings(new WizardAddDeviceSettings());
    settings->SetWizardName("WzCreateDDTarget");
    settings->SetParameter("RunWizardStandalone", "yes");
    Outcome outcome;
    WizardAddDDDevice wizard(settings);
    ui::testing::ModalScript script;
    // DoModal blocks until the sheet closes, so the whole walk is queued beforehand and runs
    // inside it. The script is handed on because the walk queues the answers for the two waiting
    // dialogs itself.
    script.AnswerDialog([&](ui::Dialog&) {
      WalkOverPeer(wizard, peer_, script);
      outcome.endedOn = wizard.GetActiveTemplateId();
      outcome.details = backup_wizards_testing::FilledText(wizard.GetActivePage()->GetDlgItem(target_wizard_id::kDetails));
      if (ui::Window* name = wizard.GetActivePage()->GetDlgItem(target_wizard_id::kEdit)) outcome.name = name->GetText();
      if (screenshot) {
        EXPECT_TRUE(ui::testing::SaveScreenshot(wizard, ui::testing::ScreenshotPath("dialogs", "add_dd_wizard_finish")));
      }
      // The sheet has to be closed on either ending or DoModal would not return: Finish on the
      // finish page, Cancel on the error page.
      wizard.PressButton(outcome.endedOn == coded_wizard_template::kFinish ? ui::psbtn::kFinish : ui::psbtn::kCancel);
    });
    wizard.DoModal();
    // Neither ending should bring up a message box, so one that appears fails the test with its
    // text.
    for (const auto& shown : script.task_dialogs_shown()) ADD_FAILURE() << "shown: " << shown.content;
    outcome.hadDevice = wizard.GetDevice().Get() != nullptr;
    outcome.targetAdded = wizard.GetAddedTargetName();
    outcome.ready = wizard.GetExecutionContext()->GetParameterValue("DeviceReady");
    return outcome;
  }

  ScriptedControlPeer peer_;
  HostID server_;
  ScriptedDeduplicationPlugin* dedup_ = nullptr;
};

TEST_F(BackupWizardsAddDDOverPeer, AReplyWithoutADeviceEndsOnTheErrorPageWithAReason) {
  // Success without any field: the command went through, yet there is no DeviceName to go on with.
  peer_.Reply(ScriptedControlPeer::Match::kPrefix, "add ", ControlReply::Ok());
  const Outcome outcome = Run();
  EXPECT_EQ(outcome.endedOn, coded_wizard_template::kError);
  EXPECT_EQ(outcome.details,
            "The server answered without naming the device it made, so the wizard cannot go on with it.")
      << "the reply said nothing";
  EXPECT_FALSE(outcome.hadDevice);
  // Without a device the wizard must stop early: the plug-in is not asked to complete anything and
  // no target is requested.
  EXPECT_EQ(dedup_->completed, 0);
  EXPECT_EQ(peer_.CountLines("addtarget"), 0u);
}

TEST_F(BackupWizardsAddDDOverPeer, AMadeDeviceIsCompletedPutOnItsTargetAndShownOnTheFinishPage) {
  ServeCreation(peer_);
  const Outcome outcome = Run(true);
  // The target's name depends on the peer's address, so it is computed here and not written out.
  const std::string target = MakeIqn("target1", peer_.address());
  EXPECT_EQ(outcome.endedOn, coded_wizard_template::kFinish);
  EXPECT_EQ(outcome.name, "dd1");
  EXPECT_EQ(outcome.details, target);
  EXPECT_TRUE(outcome.hadDevice);
  EXPECT_EQ(outcome.ready, "1");
  EXPECT_EQ(dedup_->completed, 1);
  EXPECT_EQ(outcome.targetAdded, target);
  const std::vector<std::string> lines = peer_.Lines();
  std::string added;
  for (const std::string& line : lines) {
    // rfind from position 0 tests for a prefix. If no such line was sent, `added` stays empty and
    // the check below fails.
    if (line.rfind("addtarget ", 0) == 0) added = line;
  }
  // The closing quote right after dd1 matters: with a second device in the list it would not
  // follow there.
  EXPECT_NE(added.find("-devices:\"dd1\""), std::string::npos) << "a standalone run sends the new device alone: " << added;
}

// The backup console's starter: the wizard's target, once added, is mounted by the pool's
// backup server at the storage server's address and port (read back from what the backup
// server keeps).
class BackupWizardsAddDDStarter : public backup_console_testing::BackupConsoleTest {
 protected:
  // Calls BackupTransportTest directly, so the SetUp of BackupConsoleTest does not run; the
  // controller, the hooks and the console are put in place here.
  void SetUp() override {
    BackupTransportTest::SetUp();
    RegisterTargetWizardTemplates();
    CLVConnectTransformTo::LoadTable();
    // A fatal failure inside StartServer would return from that helper only; the macro ends SetUp
    // too.
    ASSERT_NO_FATAL_FAILURE(StartServer());
    LumivaneFacade::Initialise(Profile::kConsole);
    SetFrontController(&controller_);
    BackupConsoleHooks hooks;
    // Answers the login in code, so no login dialog opens that the script would have to answer.
    hooks.askLogin = [](const BackupServer&) { return std::optional<BackupLogin>(BackupLogin{"admin", "Secret1", false}); };
    console_ = InstallBackupConsole(controller_, hooks);
    std::string error;
    ASSERT_TRUE(peer_.Start(&error)) << error;
    ServeHostChecks(peer_);
    ServeCreation(peer_);
    backup_wizards_testing::LoadDeduplicationPlugins();
  }
  void TearDown() override {
    backup_wizards_testing::UnloadDeduplicationPlugins();
    // The front controller is a global pointer to this fixture's member, so it is cleared before
    // the fixture goes.
    SetFrontController(nullptr);
    LumivaneFacade::Shutdown();
    peer_.Stop();
    BackupTransportTest::TearDown();
  }

  std::shared_ptr<BackupConsole> console_;
  ScriptedControlPeer peer_;
};

TEST_F(BackupWizardsAddDDStarter, TheAddedTargetIsMountedByThePoolsBackupServer) {
  const SharedPtr<BackupServer> server = ServerModel();
  ASSERT_TRUE(GetBackupServersStorage().AddServer(server));
  ASSERT_TRUE(controller_.GetBackupActions().Operations()->LoginToBackupServer(server, false));
  // Checked after the login and before pool 0 is taken, so an empty list ends the test here.
  ASSERT_GT(server->GetStoragePoolCount(), 0);
  const SharedPtr<StoragePoolInfo> pool = server->GetStoragePool(0);
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog& dialog) {
    // The starter makes the wizard itself, so the test sees it only as the dialog being shown. The
    // cast to a reference throws if another kind of dialog comes first.
    auto& wizard = dynamic_cast<WizardAddDDDevice&>(dialog);
    WalkOverPeer(wizard, peer_, script);
    EXPECT_EQ(wizard.GetActiveTemplateId(), coded_wizard_template::kFinish);
    backup_wizards_testing::PressWhenOffered(wizard, ui::psbtn::kFinish, ui::pswizb::kFinish);
  });
  controller_.GetBackupActions().Operations()->RunAddDDTargetWizard(server, pool);
  for (const auto& shown : script.task_dialogs_shown()) ADD_FAILURE() << "shown: " << shown.content;
  // One record of the server's inventory, fields parted by tabs: the pool's id, then the storage
  // server's address and port, then the target. It ties the mount to this pool and this peer.
  const std::string mounted = "attached\t" + std::to_string(pool->GetClientID()) + "\t" + peer_.address() + "\t" +
                              std::to_string(peer_.control_port()) + "\t" + MakeIqn("target1", peer_.address());
  EXPECT_NE(ReadInventory().find(mounted), std::string::npos) << mounted << " in\n" << ReadInventory();
}

}  // namespace
