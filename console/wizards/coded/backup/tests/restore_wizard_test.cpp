// The restore wizard's summary and finish pages in a real sheet, started by the backup
// console's launcher against lumivane-backup-server: the restore job the summary starts is read
// back from the server's inventory; choices the server does not know, its refusal and a server
// killed before Next end with an error shown, never with a success text or an empty report.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "console/backup/client/facade/backup_facade.h"
#include "console/backup/console/actions/backup_console.h"
#include "console/backup/console/actions/tests/backup_console_fixture.h"
#include "console/backup/model/archive.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/storage_pool_info.h"
#include "console/backup/model/virtual_host_info.h"
#include "console/controller/backup_actions.h"
#include "console/wizards/coded/backup/tests/backup_wizards_console_test.h"
#include "console/wizards/coded/backup/tests/setup_wizards_support.h"
#include "console/wizards/coded/backup/wizard_machine_restore.h"

namespace {

using backup_wizards_testing::Answers;
using backup_wizards_testing::OkKeepingText;
using backup_wizards_testing::ScriptedBackupPlugin;
using backup_wizards_testing::Walk;

// Feeds a user's choices in through a scripted plug-in page and lets the console's launcher run
// the sheet while a modal script drives it. A test judges the outcome twice: by the texts a Walk
// collected from the sheet, and by the job lines of the server's inventory. Archive keys are
// looked up in the model at run time, so the archives have to be fetched before a test builds its
// answers.
class BackupSetupWizardsRestore : public backup_wizards_testing::BackupWizardsConsoleTest {
 protected:
  void SetUp() override {
    BackupWizardsConsoleTest::SetUp();
    // A fatal failure inside a helper only leaves that helper; the macro makes SetUp return as
    // well, so the archives are not requested over a connection that failed.
    ASSERT_NO_FATAL_FAILURE(ConnectServer());
    // The archives the plug-in's pages choose from.
    ASSERT_EQ(BackupFacade::GetArchives(server_model_, false, Fresh()), 0);
  }

  // The order matters: page answers and the walk are registered first, because the sheet runs
  // inside RunRestoreWizard. The scripted callback writes to the local walk by reference, so the
  // walk is complete once that call returns. The null host leaves the machine to be named by the
  // MachineGUID answer alone.
  Walk Restore(const Answers& answers, ui::testing::ModalScript& script, backup_wizards_testing::WalkShots shots = {}) {
    plugin_->SetPages("WzRestoreMachine", {answers});
    Walk walk;
    backup_wizards_testing::WalkNextWizard(script, walk, shots);
    Operations().RunRestoreWizard(server_model_, SharedPtr<VirtualHostInfo>());
    return walk;
  }
  // The key the console knows the archive of `machine` by, as the archives list hands it on.
  std::string ArchiveKey(const std::string& machine) const {
    // The first archive with a matching name wins, in pool order. If there is none, the failure is
    // recorded without stopping the test, which goes on with an empty key.
    for (int i = 0; i < server_model_->GetStoragePoolCount(); ++i) {
      const SharedPtr<ArchiveList> archives = server_model_->GetStoragePool(i)->GetArchives();
      for (const SharedPtr<Archive>& archive : *archives) {
        if (archive->GetName() == machine) return archive->GetKey();
      }
    }
    ADD_FAILURE() << "no archive of " << machine;
    return {};
  }
  static Answers Chosen(std::string machine, std::string archive, std::string place, std::string esxPlace = "") {
    return {{"MachineGUID", std::move(machine)}, {"ArchiveGUID", std::move(archive)},
            {"RestorePlaceType", std::move(place)}, {"RestorePlaceTypeESX", std::move(esxPlace)}};
  }

};

TEST_F(BackupSetupWizardsRestore, TheRestoreJobIsStartedOnTheServerAndReported) {
  ui::testing::ModalScript script;
  const Walk walk = Restore(Chosen("web@hv1.local#web (HV1)", ArchiveKey("web"), "2"), script,
                            {"restore_summary", "restore_finish"});
  // The part after # was "web (HV1)", yet the page shows plain "web".
  EXPECT_EQ(walk.summary, "You will restore the following virtual machine web from web archive to web virtual machine");
  ASSERT_TRUE(walk.onFinish);
  EXPECT_EQ(walk.report,
            "The restore of web virtual machine was started successfully from web archive to web virtual machine.");
  // Kind 12 on the machine's agent 11, as the server keeps it.
  EXPECT_NE(ReadInventory().find("job\t11\t1\t12\t"), std::string::npos) << ReadInventory();
  EXPECT_EQ(script.unanswered(), 0);
}

TEST_F(BackupSetupWizardsRestore, APlaceOutsideTheThreeNamesNoMachineAndTheServerRefusesTheJobOfKind0) {
  ui::testing::ModalScript script;
  const Walk walk = Restore(Chosen("web@hv1.local#web", ArchiveKey("web"), "7"), script);
  // Place "7" leaves both machine names blank, hence the two spaces in a row. The sheet still
  // moves on to the finish page, where the failed text does name the machine.
  EXPECT_EQ(walk.summary, "You will restore the following virtual machine  from web archive to  virtual machine");
  ASSERT_TRUE(walk.onFinish);
  EXPECT_EQ(walk.report,
            "The restore of virtual machine web failed from archive web to virtual machine web\nError: The operation "
            "failed! a job record of kind 0 names no job\n")
      << "the server's reason under the failed text";
  // The search text stops before the kind, so a job of any kind with these leading fields would
  // fail the check.
  EXPECT_EQ(ReadInventory().find("job\t11\t1\t"), std::string::npos) << "no job";
}

TEST_F(BackupSetupWizardsRestore, ChoicesTheServerDoesNotKnowAreShownInABoxAndKeepTheSummary) {
  struct Case {
    const char* what;
    Answers answers;
    const char* summary;
    const char* shown;
  } cases[] = {
      {"a machine value without #", Chosen("web@hv1.local", ArchiveKey("web"), "2"),
       "An unexpected error occurred. Machine was not found", "Failed! Machine was not found"},
      {"an unknown machine", Chosen("ghost@hv1.local#ghost", ArchiveKey("web"), "2"),
       "An unexpected error occurred. Machine was not found", "Failed! Machine was not found"},
      {"an unknown archive", Chosen("web@hv1.local#web", "key-none", "2"),
       "An unexpected error occurred. Archive was not found", "Failed! Archive was not found"},
  };
  for (const Case& c : cases) {
    ui::testing::ModalScript script;
    std::string shown;
    // Registered before the sheet runs, since the box opens while Next is being handled. If no box
    // came, shown would stay empty and the comparison below would fail.
    script.AnswerTaskDialog(OkKeepingText(&shown));
    const Walk walk = Restore(c.answers, script);
    EXPECT_EQ(walk.summary, c.summary) << c.what;
    // The walk leaves a summary that stays with Cancel, so the next case starts with a new sheet.
    EXPECT_TRUE(walk.stayed) << c.what;
    EXPECT_EQ(shown, c.shown) << c.what;
  }
  EXPECT_EQ(ReadInventory().find("job\t11\t1\t"), std::string::npos) << "nothing was started";
}

TEST_F(BackupSetupWizardsRestore, CancelOnEachPageStartsNothingAndAServerKilledBeforeNextEndsWithTheLostConnection) {
  // With one scripted page, 0 cancels on the plug-in's page and 1 on the summary, after one Next.
  for (int cancelAt = 0; cancelAt < 2; ++cancelAt) {
    plugin_->SetPages("WzRestoreMachine", {Chosen("web@hv1.local#web", ArchiveKey("web"), "1")});
    ui::testing::ModalScript cancelling;
    backup_wizards_testing::CancelNextWizardAt(cancelling, cancelAt);
    Operations().RunRestoreWizard(server_model_, SharedPtr<VirtualHostInfo>());
    EXPECT_EQ(cancelling.unanswered(), 0) << cancelAt;
  }
  EXPECT_EQ(ReadInventory().find("job\t11\t1\t"), std::string::npos) << "Cancel starts nothing";
  ui::testing::ModalScript script;
  std::string shown;
  script.AnswerTaskDialog(OkKeepingText(&shown));
  plugin_->SetPages("WzRestoreMachine", {Chosen("web@hv1.local#web", ArchiveKey("web"), "1")});
  Walk walk;
  // Restore takes no hook, so the steps are spelled out here. The hook runs after the summary's
  // text was kept and before Next is pressed, so the request meets a dead server.
  backup_wizards_testing::WalkNextWizard(script, walk, {}, [this] { server_.Stop(SIGKILL); });
  Operations().RunRestoreWizard(server_model_, SharedPtr<VirtualHostInfo>());
  // Holds whether the sheet was closed from outside or stayed on the summary; the box's text and
  // the model's state pin down the lost connection.
  EXPECT_FALSE(walk.onFinish);
  EXPECT_EQ(shown, "Server Connection has been lost");
  EXPECT_EQ(server_model_->GetState(), BackupServer::kStateNotConnected);
}

}  // namespace
