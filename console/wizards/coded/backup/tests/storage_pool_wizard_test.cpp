// The storage pool wizard in a real sheet, started by the backup console's launcher against
// lumivane-backup-server through the real transport library: the backup plug-in's
// "WzConfigStoragePool" page answers as a user would, the summary sends the pool record, and the
// pool the server then keeps is read back; a refusal of the server, texts the record cannot
// hold, a server killed before Next and Cancel on each page each end as they should.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <thread>

#include "console/backup/console/actions/backup_console.h"
#include "console/backup/console/actions/tests/backup_console_fixture.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/storage_pool_info.h"
#include "console/controller/backup_actions.h"
#include "console/controller/task_manager.h"
#include "console/controller/tests/inline_progress_dialog.h"
#include "platform/os/clock.h"
#include "console/wizards/coded/backup/tests/backup_wizards_console_test.h"
#include "console/wizards/coded/backup/tests/setup_wizards_support.h"
#include "console/wizards/coded/backup/wizard_page_config_storage_pool_summary.h"
#include "console/wizards/coded/backup/wizard_storage_pool.h"

namespace {

using backup_wizards_testing::Answers;
using backup_wizards_testing::OkKeepingText;
using backup_wizards_testing::ScriptedBackupPlugin;
using backup_wizards_testing::Walk;

constexpr char kConfigured[] = "Storage pool was configured successfully.";

class BackupSetupWizardsPool : public backup_wizards_testing::BackupWizardsConsoleTest {
 protected:
  void SetUp() override {
    BackupWizardsConsoleTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(ConnectServer());
  }

  SharedPtr<StoragePoolInfo> Pool(const std::string& id) const {
    for (int i = 0; i < server_model_->GetStoragePoolCount(); ++i) {
      if (const SharedPtr<StoragePoolInfo> pool = server_model_->GetStoragePool(i); pool->IsID(id)) return pool;
    }
    ADD_FAILURE() << "no pool " << id;
    return SharedPtr<StoragePoolInfo>();
  }

  // Runs the launcher for pool `id` with the plug-in's page answering `answers`.
  Walk Configure(const std::string& id, const Answers& answers, ui::testing::ModalScript& script,
                 backup_wizards_testing::WalkShots shots = {}) {
    plugin_->SetPages("WzConfigStoragePool", {answers});
    Walk walk;
    backup_wizards_testing::WalkNextWizard(script, walk, shots);
    Operations().RunConfigureStoragePoolWizard(server_model_, Pool(id));
    return walk;
  }

  static Answers Typed(std::string name, std::string path, std::string count, std::string comment) {
    return {{"storagePoolName", std::move(name)}, {"storagePoolPath", std::move(path)},
            {"keepLastCount", std::move(count)}, {"storagePoolComment", std::move(comment)}};
  }

};

TEST_F(BackupSetupWizardsPool, TheNewPoolIsKeptByTheServerAndReadBack) {
  ui::testing::ModalScript script;
  const Walk walk = Configure("22", Typed("Pool \xc3\x84", "D:\\pools\\new", "12ab", "nightly archives"), script,
                              {"storage_pool_summary", "storage_pool_finish"});
  EXPECT_EQ(walk.summary,
            "Name: Pool \xc3\x84\nLocation: D:\\pools\\new\nNumber of archives: 12ab\nDescription: nightly archives\n")
      << "the settings as typed";
  ASSERT_TRUE(walk.onFinish);
  EXPECT_EQ(walk.report, kConfigured);
  EXPECT_EQ(script.unanswered(), 0);
  EXPECT_NE(ReadInventory().find("pool\t22\tonline\t3\tPool \xc3\x84\tD:\\pools\\new\n"), std::string::npos)
      << ReadInventory();
  // The launcher read the server again: the model holds the pool as the server keeps it.
  const SharedPtr<StoragePoolInfo> pool = Pool("22");
  ASSERT_NE(pool.Get(), nullptr);
  EXPECT_EQ(pool->GetName(), "Pool \xc3\x84");
  EXPECT_EQ(pool->GetPath(), "D:\\pools\\new");
  EXPECT_TRUE(pool->IsActive());
}

TEST_F(BackupSetupWizardsPool, AnActivePoolStartsFromWhatItHoldsAndTheServersRefusalIsShown) {
  // The pages start from the pool's own settings.
  plugin_->SetPages("WzConfigStoragePool", {Answers{}});
  ui::testing::ModalScript script;
  std::string started;
  script.AnswerDialog([&](ui::Dialog& dialog) {
    auto& sheet = dynamic_cast<CodedWizardSheet&>(dialog);
    const WizardExecutionContext& context = *sheet.GetExecutionContext();
    started = context.GetParameterValue("storagePoolName") + "|" + context.GetParameterValue("HostID") + "|" +
              context.GetParameterValue("SPCurrentVolume");
    sheet.PressButton(ui::psbtn::kCancel);
  });
  Operations().RunConfigureStoragePoolWizard(server_model_, Pool("21"));
  EXPECT_EQ(started, "Pool A|" + server_model_->GetHostID().GetValueText() + "|C:\\");
  // A name the server cannot keep (a tab in it) is sent and refused: its reason on the finish page.
  ui::testing::ModalScript refusing;
  const Walk walk = Configure("21", Typed("Pool\tA", "C:\\pools\\a", "3", ""), refusing);
  ASSERT_TRUE(walk.onFinish);
  EXPECT_EQ(walk.report,
            "Failed to configure the storage pool 'The operation failed! a pool record is 2481 bytes with a name and "
            "a path'");
  EXPECT_NE(ReadInventory().find("pool\t21\tonline\t3\tPool A\tC:\\pools\\a\n"), std::string::npos) << "unchanged";
}

TEST_F(BackupSetupWizardsPool, WhatTheRecordCannotHoldIsRefusedOnThePageAndNothingIsSent) {
  const std::string kept = ReadInventory();
  struct Case {
    const char* what;
    Answers answers;
    const char* said;
  } cases[] = {
      {"a name of 128 bytes", Typed(std::string(128, 'n'), "D:\\p", "1", ""), "name is longer than 127 bytes"},
      {"a location of 260 bytes", Typed("n", "D:\\" + std::string(257, 'p'), "1", ""), "location is longer than 259 bytes"},
      {"a description of 1024 bytes", Typed("n", "D:\\p", "1", std::string(1024, 'd')),
       "description is longer than 1023 bytes"},
      {"a keep count above 32 bits", Typed("n", "D:\\p", "4294967296", ""), "too large"},
      {"a name that is no UTF-8", Typed("n\xff", "D:\\p", "1", ""), "not a valid UTF-8"},
      {"a description of a megabyte", Typed("n", "D:\\p", "1", std::string(1 << 20, 'd')),
       "description is longer than 1023 bytes"},
  };
  for (const Case& c : cases) {
    ui::testing::ModalScript script;
    std::string shown;
    script.AnswerTaskDialog(OkKeepingText(&shown));
    const Walk walk = Configure("22", c.answers, script);
    EXPECT_TRUE(walk.stayed) << c.what;
    EXPECT_NE(shown.find(c.said), std::string::npos) << c.what << ": " << shown;
  }
  EXPECT_EQ(ReadInventory(), kept) << "nothing was sent";
}

TEST_F(BackupSetupWizardsPool, AServerKilledBeforeNextEndsWithTheLostConnectionAndCancelSendsNothing) {
  const std::string kept = ReadInventory();
  for (int cancelAt = 0; cancelAt < 2; ++cancelAt) {
    plugin_->SetPages("WzConfigStoragePool", {Typed("n", "D:\\p", "1", "")});
    ui::testing::ModalScript script;
    backup_wizards_testing::CancelNextWizardAt(script, cancelAt);
    Operations().RunConfigureStoragePoolWizard(server_model_, Pool("22"));
    EXPECT_EQ(script.unanswered(), 0) << cancelAt;
  }
  EXPECT_EQ(ReadInventory(), kept) << "Cancel sends nothing";

  ui::testing::ModalScript script;
  std::string shown;
  script.AnswerTaskDialog(OkKeepingText(&shown));
  plugin_->SetPages("WzConfigStoragePool", {Typed("n", "D:\\p", "1", "")});
  Walk walk;
  backup_wizards_testing::WalkNextWizard(script, walk, {}, [this] { server_.Stop(SIGKILL); });
  Operations().RunConfigureStoragePoolWizard(server_model_, Pool("22"));
  EXPECT_FALSE(walk.onFinish);
  EXPECT_EQ(shown, "Server Connection has been lost");
  EXPECT_EQ(server_model_->GetState(), BackupServer::kStateNotConnected);
}

}  // namespace

namespace {

// Next pressed twice on the summary and Finish twice on the finish page: each second press finds
// the wizard moved on (a second step inside the first would meet the busy task manager and show
// its box, which no answer here expects), the pool is configured and the wizard ends once.
TEST_F(BackupSetupWizardsPool, DoublePressesOnNextAndFinishConfigureThePoolAndEndTheWizardOnce) {
  plugin_->SetPages("WzConfigStoragePool", {Typed("Twice", "D:\\twice", "2", "")});
  ui::testing::ModalScript script;
  std::string report;
  script.AnswerDialog([&](ui::Dialog& dialog) {
    auto& sheet = dynamic_cast<CodedWizardSheet&>(dialog);
    backup_wizards_testing::PressWhenOffered(sheet, ui::psbtn::kNext, ui::pswizb::kNext);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.GetActiveTemplateId() == coded_wizard_template::kSummary; }));
    backup_wizards_testing::FilledText(sheet.GetActivePage()->GetDlgItem(target_wizard_id::kDetails));
    sheet.PressButton(ui::psbtn::kNext);
    sheet.PressButton(ui::psbtn::kNext);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.GetActiveTemplateId() == coded_wizard_template::kFinish; }));
    report = backup_wizards_testing::FilledText(sheet.GetActivePage()->GetDlgItem(target_wizard_id::kDetails));
    sheet.PressButton(ui::psbtn::kFinish);
    if (sheet.IsCreated()) sheet.PressButton(ui::psbtn::kFinish);
  });
  Operations().RunConfigureStoragePoolWizard(server_model_, Pool("22"));
  EXPECT_EQ(report, kConfigured);
  EXPECT_EQ(script.unanswered(), 0);
  EXPECT_NE(ReadInventory().find("pool\t22\tonline\t3\tTwice\tD:\\twice\n"), std::string::npos) << ReadInventory();
}

}  // namespace

namespace {

// A task that does nothing: the session around it holds the task manager.
class HoldingTask : public Delegates::DelegateBase {
 public:
  void Invoke() override {}
  bool IsSucceeded() override { return true; }
  std::string GetErrorText() override { return {}; }
};

// While another session of the console's task manager runs, the summary sends nothing and says
// so in a box; it never reports the success text.
TEST_F(BackupSetupWizardsPool, WhileAnotherTaskRunsThePageSaysSoAndSendsNothing) {
  const std::string kept = ReadInventory();
  // The other work's progress dialog shows its full bar for a while once its task is done.
  os::ManualClock clock;
  os::ScopedClockOverride override(clock);
  std::thread fullBar([&clock] {
    clock.AwaitSleepers(1);
    clock.Advance(60000);
  });
  ui::testing::ModalScript script;
  std::string shown;
  Walk walk;
  SetTaskProgressDialogFactory([&](int, ui::Window*) {
    // The console's other work holds the task manager while the user presses Next.
    return std::make_unique<InlineProgressDialog>([&] {
      script.AnswerTaskDialog(OkKeepingText(&shown));
      walk = Configure("22", Typed("n", "D:\\p", "1", ""), script);
    });
  });
  const SharedPtr<TaskManagerSession> other = GetTaskManager().CreateSession();
  other->AddTask(SharedPtr<Delegates::DelegateBase>(new HoldingTask));
  ASSERT_TRUE(GetTaskManager().RunSession(other, false));
  fullBar.join();
  SetTaskProgressDialogFactory({});
  EXPECT_TRUE(walk.stayed);
  EXPECT_EQ(shown, "Nothing was sent: another task of the console is running. Try again once it has ended.");
  EXPECT_EQ(ReadInventory(), kept);
}

}  // namespace
