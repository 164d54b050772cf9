// The backup wizard's job start in a real sheet against lumivane-backup-server through the real
// transport library: the backup plug-in's page answers as a user would, the summary starts one
// job per machine the server knows (read back from the agent's statistics), and what comes back
// (a refusal, a time-out moved on the manual clock, a busy task manager, a server killed between
// two machines) ends up in the finish page's report or keeps the summary.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/backup/client/facade/backup_facade.h"
#include "console/backup/client/facade/blocking_command.h"
#include "console/backup/console/actions/backup_console.h"
#include "console/backup/console/actions/tests/backup_console_fixture.h"
#include "console/backup/model/agent_info.h"
#include "console/backup/model/job_info.h"
#include "console/backup/model/virtual_host_info.h"
#include "console/controller/backup_actions.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/controller/task_manager.h"
#include "console/controller/tests/inline_progress_dialog.h"
#include "console/wizards/coded/backup/tests/backup_wizards_console_test.h"
#include "console/wizards/coded/backup/tests/setup_wizards_support.h"
#include "console/wizards/coded/backup/wizard_machine_backup.h"
#include "console/wizards/coded/machine/coded_wizard_templates.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/support/freeze.h"

namespace {

using backup_wizards_testing::Answers;
using backup_wizards_testing::OkKeepingText;
using backup_wizards_testing::PressWhenOffered;
using backup_wizards_testing::ScriptedBackupPlugin;

// Agent 11 runs job 5; its Hyper-V host has "web" and "db", its ESX host (known to the server)
// "vm-esx"; pool 21 is the first, active one.
constexpr char kJobStartInventory[] =
    "login\tadmin\tSecret1\n"
    "agent\t11\tonline\n"
    "hyperv\t11\tHV1\thv1.local\n"
    "esx\t11\tESX1\t10.0.0.7\n"
    "machine\thv1.local\tweb\n"
    "machine\thv1.local\tdb\n"
    "machine\t10.0.0.7\tvm-esx\n"
    "pool\t21\tonline\t3\tPool A\tC:\\pools\\a\n"
    "job\t11\t5\t2\tweb\n";

constexpr char kSuccess[] = "The backup process was started successfully";
constexpr char kFailed[] = "The backup process failed";

// A task that does nothing: the session around it holds the task manager.
class IdleTask : public Delegates::DelegateBase {
 public:
  void Invoke() override {}
  bool IsSucceeded() override { return true; }
  std::string GetErrorText() override { return {}; }
};

Answers Choices(const std::string& machines) {
  return {{"currentBackupServer", "127.0.0.1"}, {"MachineName", machines}, {"storagePoolName", "Pool A"},
          {"type", "2"}, {"archiveType", "2"}, {"JobRunType", "1"}, {"AutoTestAfterBackup", "yes"},
          {"backupMachineComment", "nightly"}};
}

class BackupWizardsJobStart : public backup_wizards_testing::BackupWizardsConsoleTest {
 protected:
  void SetUp() override {
    BackupWizardsConsoleTest::SetUp();
    WriteInventory(kJobStartInventory);
    ASSERT_NO_FATAL_FAILURE(ConnectServer());
  }

  SharedPtr<WizardAddDeviceSettings> Settings(const Answers& answers) {
    plugin_->SetPages("WzCreateBackup", {answers});
    SharedPtr<WizardAddDeviceSettings> settings(new WizardAddDeviceSettings());
    settings->SetWizardName("WzCreateBackup");
    settings->dialogTemplateId = coded_wizard_template::kDescribedPage;
    return settings;
  }

  // The agent's job ids as its statistics give them now.
  std::vector<uint32_t> JobIds() {
    SharedPtr<AgentInfo> agent;
    for (int i = 0; i < server_model_->GetAgentCount(); ++i) {
      if (server_model_->GetAgent(i)->GetClientID() == 11) agent = server_model_->GetAgent(i);
    }
    EXPECT_NE(agent.Get(), nullptr);
    if (agent.Get() == nullptr) return {};
    EXPECT_EQ(BackupFacade::GetClientStatistics(server_model_, agent, Fresh()), 0);
    const SharedPtr<JobList> jobs(new JobList());
    agent->AppendJobs(jobs);
    std::vector<uint32_t> ids;
    for (const SharedPtr<JobInfo>& job : *jobs) ids.push_back(job->GetID());
    return ids;
  }

  struct Run {
    std::string summary;
    std::string report;
    bool onFinish = false;
    bool stayed = false;
  };
  // Runs the wizard: the plug-in's page, the summary (its text kept), Next; the finish page's
  // report when the wizard gets there. `screenshots` saves the summary and the finish page.
  Run RunWizard(const Answers& answers, ui::testing::ModalScript& script, bool screenshots = false) {
    WizardMachineBackup wizard(server_model_, Settings(answers), false);
    Run run;
    script.AnswerDialog([&](ui::Dialog&) {
      PressWhenOffered(wizard, ui::psbtn::kNext, ui::pswizb::kNext);
      if (!ui::testing::PumpUntil([&] { return wizard.GetActiveTemplateId() == coded_wizard_template::kSummary; })) {
        ADD_FAILURE() << "no summary";
        wizard.PressButton(ui::psbtn::kCancel);
        return;
      }
      const int summary = wizard.GetActiveIndex();
      run.summary = backup_wizards_testing::ShownText(wizard.GetActivePage()->GetDlgItem(target_wizard_id::kDetails),
                                                      WizardPageBackupSummary::SummaryText(*wizard.GetExecutionContext()));
      if (screenshots) {
        EXPECT_TRUE(ui::testing::SaveScreenshot(wizard, ui::testing::ScreenshotPath("dialogs", "backup_summary")));
      }
      PressWhenOffered(wizard, ui::psbtn::kNext, ui::pswizb::kNext);
      if (!wizard.IsCreated()) return;  // closed with the console's windows
      ui::testing::PumpUntil([&] { return wizard.GetActiveIndex() != summary; }, 50);
      if (wizard.GetActiveIndex() == summary) {
        run.stayed = true;
        wizard.PressButton(ui::psbtn::kCancel);
        return;
      }
      run.onFinish = wizard.GetActiveTemplateId() == coded_wizard_template::kFinish;
      run.report = backup_wizards_testing::ShownText(wizard.GetActivePage()->GetDlgItem(target_wizard_id::kDetails),
                                                     wizard.GetExecutionContext()->GetParameterValue("commandInfo"));
      if (screenshots) {
        EXPECT_TRUE(ui::testing::SaveScreenshot(wizard, ui::testing::ScreenshotPath("dialogs", "backup_finish")));
      }
      PressWhenOffered(wizard, ui::psbtn::kFinish, ui::pswizb::kFinish);
    });
    wizard.DoModal();
    return run;
  }


  // Runs `during` on the UI thread as the session `which` (from 1) opens, before its worker
  // begins. The other sessions run without a progress dialog, as they do in a console without
  // one (a dialog's full bar would stay a second on the clock).
  void OnSession(int which, std::function<void()> during) {
    auto count = std::make_shared<int>(0);
    SetTaskProgressDialogFactory([count, which, during](int, ui::Window*) -> std::unique_ptr<TaskProgressDialog> {
      if (++*count != which) return nullptr;
      return std::make_unique<InlineProgressDialog>(during);
    });
  }

  // A machine's block of the report as the finish page's box shows it (lines end in "\n").
  static std::string Block(const std::string& machine, std::string lines) {
    std::erase(lines, '\r');
    return "Virtual machine name:" + machine + "\n" + lines;
  }

};

TEST_F(BackupWizardsJobStart, EachKnownMachineGetsOneJobOfItsOwnOnTheAgent) {
  ASSERT_EQ(JobIds(), std::vector<uint32_t>{5});
  ui::testing::ModalScript script;
  const Run run = RunWizard(Choices("web@hv1.local#web (HV1)|ghost@hv1.local#ghost|db@hv1.local#db|vm-esx#vm-esx"), script, true);
  EXPECT_EQ(run.summary,
            "You will backup the following machines:\nweb, db, vm-esx\nThe selected storage pool: Pool A\n"
            "Backup type: Daily\nArchive Type: Incremental\nRun backup: now\n"
            "Archive autotest after backup: yes\nDescription: nightly");
  ASSERT_TRUE(run.onFinish);
  EXPECT_EQ(run.report, Block("web", std::string(kSuccess) + "\r\n") + Block("db", std::string(kSuccess) + "\r\n") +
                            Block("vm-esx", std::string(kSuccess) + "\r\n"))
      << "a machine the server does not know is left out";
  EXPECT_EQ(JobIds(), (std::vector<uint32_t>{5, 6, 7, 8}));
  const std::string inventory = ReadInventory();
  for (const char* job : {"job\t11\t6\t2\tweb", "job\t11\t7\t2\tdb", "job\t11\t8\t2\tvm-esx"}) {
    EXPECT_NE(inventory.find(job), std::string::npos) << job << " in\n" << inventory;
  }
  EXPECT_EQ(script.unanswered(), 0);
}

TEST_F(BackupWizardsJobStart, ARefusalThenATimeOutGiveBothBlocksAndTheFinishPage) {
  // The server no longer has the agent the console knows "web" by.
  server_model_->FindVirtualMachine("web@hv1.local")->SetAgentID(13);
  os::ManualClock clock;
  os::ScopedClockOverride override(clock);
  os::Event over(os::EventReset::kManual, false);
  std::thread mover;
  OnSession(2, [&] {
    // db's command goes to a server that reads nothing more; its wait ends on the clock.
    ASSERT_TRUE(test_support::FreezeChild(server_.pid()));
    mover = std::thread([&clock, &over] {
      // Whenever the UI thread joins the session's worker while the worker waits for db's
      // answer, the time-out passes; a count met on the way there only moves the clock early.
      while (clock.AwaitBlockedWaitersUnless(2, over)) clock.Advance(backup_blocking::CommandTimeout() + 1);
    });
  });
  ui::testing::ModalScript script;
  const Run run = RunWizard(Choices("web@hv1.local#web|db@hv1.local#db"), script);
  over.Set();
  if (mover.joinable()) mover.join();
  ASSERT_TRUE(test_support::ThawChild(server_.pid()));
  ASSERT_TRUE(run.onFinish);
  EXPECT_EQ(run.report,
            Block("web", std::string(kFailed) + ".\r\nError during start backup job The operation failed! no agent 13\r\n") +
                Block("db", std::string(kFailed) + ". Timeout during get response from server\r\n"));
}

TEST_F(BackupWizardsJobStart, WhileAnotherSessionRunsEachMachineKeepsItsNotStartedLine) {
  ui::testing::ModalScript script;
  Run run;
  // The other work's progress dialog shows its full bar for a while once its task is done.
  os::ManualClock clock;
  os::ScopedClockOverride override(clock);
  std::thread fullBar([&clock] {
    clock.AwaitSleepers(1);
    clock.Advance(60000);
  });
  SetTaskProgressDialogFactory([&](int, ui::Window*) {
    // The console's other work holds the task manager while the user presses Next.
    return std::make_unique<InlineProgressDialog>([&] { run = RunWizard(Choices("web@hv1.local#web|db@hv1.local#db"), script); });
  });
  const SharedPtr<TaskManagerSession> other = GetTaskManager().CreateSession();
  other->AddTask(SharedPtr<Delegates::DelegateBase>(new IdleTask));
  ASSERT_TRUE(GetTaskManager().RunSession(other, false));
  fullBar.join();
  SetTaskProgressDialogFactory({});
  ASSERT_TRUE(run.onFinish);
  const std::string notStarted =
      std::string(kFailed) +
      ".\r\nThe job was not started: another task of the console was running. Start the backup again once it has "
      "ended.\r\n";
  EXPECT_EQ(run.report, Block("web", notStarted) + Block("db", notStarted)) << "the first block is kept";
  EXPECT_EQ(JobIds(), std::vector<uint32_t>{5}) << "nothing was sent";
}

TEST_F(BackupWizardsJobStart, AServerKilledBetweenTwoMachinesEndsTheStartWithTheLostConnection) {
  OnSession(2, [this] { server_.Stop(SIGKILL); });
  ui::testing::ModalScript script;
  std::string shown;
  script.AnswerTaskDialog(OkKeepingText(&shown));
  const Run run = RunWizard(Choices("web@hv1.local#web|db@hv1.local#db|vm-esx#vm-esx"), script);
  EXPECT_FALSE(run.onFinish);
  EXPECT_EQ(shown, "Server Connection has been lost");
  EXPECT_EQ(server_model_->GetState(), BackupServer::kStateNotConnected);
  const std::string inventory = ReadInventory();
  EXPECT_NE(inventory.find("job\t11\t6\t2\tweb"), std::string::npos) << inventory;
  EXPECT_EQ(inventory.find("job\t11\t7"), std::string::npos) << "no job after the loss:\n" << inventory;
}

TEST_F(BackupWizardsJobStart, ChoicesTheJobRecordCannotHoldAreRefusedBeforeAnythingIsSent) {
  struct Case {
    const char* what;
    const char* name;
    std::string value;
  } cases[] = {
      {"a description of 260 bytes", "backupMachineComment", std::string(260, 'd')},
      {"a date of two parts", "jobRunDate", "12/24"},
      {"a day past the month's end", "jobRunDate", "02/30/2027"},
      {"a time without minutes", "jobRunTime", "10"},
      {"a time past midnight", "jobRunTime", "25:10"},
  };
  for (const Case& c : cases) {
    Answers answers = Choices("web@hv1.local#web|db@hv1.local#db");
    answers["JobRunType"] = "2";
    answers["jobRunDate"] = "12/24/2027";
    answers["jobRunTime"] = "10:30";
    answers[c.name] = c.value;
    ui::testing::ModalScript script;
    std::string shown;
    script.AnswerTaskDialog(OkKeepingText(&shown));
    const Run run = RunWizard(answers, script);
    EXPECT_TRUE(run.stayed) << c.what;
    EXPECT_NE(shown.find("no job was started"), std::string::npos) << c.what << ": " << shown;
  }
  EXPECT_EQ(JobIds(), std::vector<uint32_t>{5}) << "nothing was sent";
}

}  // namespace

namespace {

// A machine list of a megabyte with hostile keys starts nothing; Cancel on any page sends
// nothing either.
TEST_F(BackupWizardsJobStart, HostileMachineListsAndCancelOnEachPageStartNothing) {
  std::string hostile;
  while (hostile.size() < (1 << 20)) hostile.append("|#|web@hv1.local |ghost#\r\n|#web@hv1.local");
  ui::testing::ModalScript script;
  const Run run = RunWizard(Choices(hostile), script);
  ASSERT_TRUE(run.onFinish);
  EXPECT_EQ(run.report, "");
  for (int cancelAt = 0; cancelAt < 2; ++cancelAt) {
    WizardMachineBackup wizard(server_model_, Settings(Choices("web@hv1.local#web")), false);
    ui::testing::ModalScript cancelling;
    cancelling.AnswerDialog([&](ui::Dialog&) {
      for (int page = 0; page < cancelAt; ++page) PressWhenOffered(wizard, ui::psbtn::kNext, ui::pswizb::kNext);
      ui::testing::PumpUntil([&] { return wizard.GetActiveIndex() == cancelAt; });
      wizard.PressButton(ui::psbtn::kCancel);
    });
    EXPECT_EQ(wizard.DoModal(), ui::id::kCancel) << cancelAt;
  }
  EXPECT_EQ(JobIds(), std::vector<uint32_t>{5}) << "nothing was sent";
}

}  // namespace
