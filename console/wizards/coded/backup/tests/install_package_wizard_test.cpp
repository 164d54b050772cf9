// The install-package wizard in a real sheet: what its summary shows, that the platform's own
// remote-host layer cannot install, and what the backup console's starter makes of the outcome:
// a server only for "installedSuccessfully" exactly "true" with its name, or for a backup
// server that exists already (port 9090).
#include <gtest/gtest.h>

#include <string>

#include "console/backup/console/actions/backup_console.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/backup/tests/scripted_backup_plugin.h"
#include "console/wizards/coded/backup/wizard_install_package.h"
#include "console/wizards/coded/machine/coded_wizard_templates.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/test_application.h"

namespace {

using backup_wizards_testing::Answers;
using backup_wizards_testing::ScriptedBackupPlugin;

// Ties together the process-wide pieces that these tests share: the front controller, the plug-in
// manager and the backup server storage. SetUp registers a fresh controller and scripted plug-in,
// and TearDown empties all three again, so no test sees servers or pages left by another.
class BackupWizardsInstallPackage : public ::testing::Test {
 protected:
  // Runs once for the suite. The language must be set because the tests compare whole English
  // sentences, and the templates must be registered before a sheet that uses them is built.
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    RegisterTargetWizardTemplates();
  }
  void SetUp() override {
    // A raw pointer to a member of the fixture is registered, so TearDown has to set it back to
    // null before the fixture is destroyed.
    SetFrontController(&controller_);
    plugin_ = backup_wizards_testing::LoadScriptedPlugin(new ScriptedBackupPlugin());
  }
  void TearDown() override {
    // Counts down because removing a server moves the later ones to lower indexes. This also
    // clears a server that a failed ASSERT left behind, which would upset the count in the next
    // test.
    for (int i = GetBackupServersStorage().GetCount() - 1; i >= 0; --i) {
      GetBackupServersStorage().RemoveServer(GetBackupServersStorage().GetServer(i)->GetHostID());
    }
    DestroyPluginsManager();
    SetFrontController(nullptr);
  }
  // The package path is set here and not by a scripted page. The summary test expects it back as
  // the last line of the summary.
  static SharedPtr<WizardAddDeviceSettings> Settings() {
    SharedPtr<WizardAddDeviceSettings> settings(new WizardAddDeviceSettings());
    settings->SetWizardName("WzInstallBackup");
    settings->SetParameter("packageFile", "/opt/packages/backup.msi");
    return settings;
  }
  // Walks the plug-in's page and the summary to the finish page, keeping the summary's and the
  // finish page's texts.
  static void WalkToFinish(WizardInstallPackage& wizard, std::string* summary, std::string* report) {
    // The first turn leaves the plug-in's page and the second leaves the summary. The summary's
    // text has to be read before Next is pressed, while that page is still the active one.
    for (int page = 0; page < 2; ++page) {
      if (wizard.GetActivePage() == &wizard.summary_page() && summary != nullptr) {
        *summary = backup_wizards_testing::FilledText(wizard.summary_page().GetDlgItem(target_wizard_id::kDetails));
      }
      // The index is taken before the press so that the pump can wait for a real page change.
      // Without the wait, the second turn could still find the old page active.
      const int from = wizard.GetActiveIndex();
      backup_wizards_testing::PressWhenOffered(wizard, ui::psbtn::kNext, ui::pswizb::kNext);
      ui::testing::PumpUntil([&] { return wizard.GetActiveIndex() != from; });
    }
    if (report != nullptr) {
      *report = backup_wizards_testing::FilledText(wizard.GetActivePage()->GetDlgItem(target_wizard_id::kDetails));
    }
    // Finish ends the sheet, which lets the DoModal call that is running this callback return to
    // its caller.
    backup_wizards_testing::PressWhenOffered(wizard, ui::psbtn::kFinish, ui::pswizb::kFinish);
  }

  ConsoleFrontController controller_;
  // The fixture deletes nothing through this pointer; it is kept to script pages and must not be
  // used after DestroyPluginsManager.
  ScriptedBackupPlugin* plugin_ = nullptr;
};

TEST_F(BackupWizardsInstallPackage, OnlyTheExactTrueCountsAsInstalled) {
  struct Case {
    const char* installed;
    bool counts;
  } cases[] = {{"true", true}, {"True", false}, {"TRUE", false}, {"yes", false}, {"1", false}, {"", false}};
  // The value goes straight into the execution context, so no page has to run. A new wizard for
  // each case keeps one case's value from reaching the next.
  for (const Case& c : cases) {
    WizardInstallPackage wizard(Settings(), false);
    wizard.GetExecutionContext()->SetParameterValue("installedSuccessfully", c.installed);
    EXPECT_EQ(wizard.IsInstalledSuccessfully(), c.counts) << "'" << c.installed << "'";
  }
  // With no name in the context the getter gives an empty string and does not fail.
  WizardInstallPackage wizard(Settings(), false);
  EXPECT_EQ(wizard.GetStorageServerName(), "");
}

TEST_F(BackupWizardsInstallPackage, TheSummaryTellsTheHostAndAccountAndThePlatformsLayerCannotInstall) {
  struct Case {
    const char* account;
    const char* user;
    const char* domain;
  } cases[] = {{"admin@corp", "admin", "corp"}, {"CORP\\admin", "admin", "CORP"}, {"a\\b@c", "a\\b", "c"}, {"admin", "admin", "10.0.0.5"}};
  for (const Case& c : cases) {
    // The answers are filed under the wizard name that Settings() sets; the two names must match
    // for the scripted page to appear.
    plugin_->SetPages("WzInstallBackup", {Answers{{"paramRemoteHost", "10.0.0.5"},
                                                  {"paramUsername", c.account},
                                                  {"paramPassword", "Install!pw"}}});
    WizardInstallPackage wizard(Settings(), false);
    ui::testing::ModalScript script;
    std::string summary;
    std::string report;
    // Must be set before DoModal, which does not return until the sheet closes; the callback does
    // its work while the sheet is open.
    script.AnswerDialog([&](ui::Dialog&) { WalkToFinish(wizard, &summary, &report); });
    wizard.DoModal();
    EXPECT_EQ(summary, std::string("HostName: 10.0.0.5\nUsername: ") + c.user + "\nDomain: " + c.domain +
                           "\nInstallation package path: /opt/packages/backup.msi")
        << c.account;
    // The password is among the answers the page leaves in the context, so the summary must not
    // print it.
    EXPECT_EQ(summary.find("Install!pw"), std::string::npos);
    // rfind with position 0 matches only at the start of the text, so this is a "starts with"
    // check. The rest of the report is checked just for its reason.
    EXPECT_EQ(report.rfind("Installation failed. Failed to connect to host 10.0.0.5. ", 0), 0u) << report;
    EXPECT_NE(report.find("not supported"), std::string::npos) << report;
    EXPECT_FALSE(wizard.IsInstalledSuccessfully());
  }
}

// What the starter adds, from what the wizard's pages left behind.
TEST_F(BackupWizardsInstallPackage, TheStarterAddsAnInstalledOrAnExistingServerAtPort9090) {
  const std::string installedName = HostID("backup1", "127.0.0.2", "9090").GetValueText();
  struct Case {
    const char* what;
    Answers left;
    bool added;
    HostID server;
  } cases[] = {
      {"installed", {{"installedSuccessfully", "true"}, {"storageServerName", installedName}}, true,
       HostID("backup1", "127.0.0.2", "9090")},
      {"installed in another letter case", {{"installedSuccessfully", "True"}, {"storageServerName", installedName}},
       false, HostID()},
      {"installed without a name", {{"installedSuccessfully", "true"}}, false, HostID()},
      {"an existing server", {{"existsBackupServer", "127.0.0.3"}}, true, HostID("127.0.0.3", "9090")},
  };
  for (const Case& c : cases) {
    // The pages name a host; the platform's own layer cannot install on it, so what the pages
    // left is what the starter reads.
    Answers left = c.left;
    left["paramRemoteHost"] = "10.0.0.5";
    left["packageFile"] = "C:\\packages\\backup.msi";
    plugin_->SetPages("WzInstallBackup", {left});
    int loginsAsked = 0;
    BackupConsoleHooks hooks;
    // Stands in for the login prompt: it counts the calls and returns no login, as if the user had
    // declined.
    hooks.askLogin = [&](const BackupServer&) {
      ++loginsAsked;
      return std::optional<BackupLogin>();
    };
    BackupConsole console(controller_, hooks);
    ui::testing::ModalScript script;
    // The starter builds the wizard itself, so the test can reach it only through the dialog it is
    // handed. The cast to a reference throws if some other dialog opens.
    script.AnswerDialog([&](ui::Dialog& dialog) {
      auto& wizard = dynamic_cast<WizardInstallPackage&>(dialog);
      WalkToFinish(wizard, nullptr, nullptr);
    });
    console.RunInstallBackupServerWizard();
    // The expected count of 0 or 1 holds only if the storage is empty at the start of each turn,
    // hence the removal at the end of the loop.
    EXPECT_EQ(GetBackupServersStorage().GetCount(), c.added ? 1 : 0) << c.what;
    if (c.added) {
      const SharedPtr<BackupServer> server = GetBackupServersStorage().FindServer(c.server);
      ASSERT_NE(server.Get(), nullptr) << c.what;
      EXPECT_EQ(server->GetHostID().GetPort().GetPort(), 9090) << c.what;
      EXPECT_TRUE(server->IsPasswordSaved()) << c.what;
      // The server stays in the storage although the hook returned no login.
      EXPECT_EQ(loginsAsked, 1) << c.what << ": the console logs in to it";
      GetBackupServersStorage().RemoveServer(c.server);
    }
  }
}

}  // namespace
