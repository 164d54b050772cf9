// The add-ESX-server wizard in a real sheet against lumivane-backup-server: the connection
// options the backup plug-in declares, Back taking an option's pages out again, the summary
// that never shows the password, the registration of the host with the backup server read back
// from what the server keeps, and the wizard's help.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/backup/console/actions/backup_console.h"
#include "console/backup/console/actions/tests/backup_console_fixture.h"
#include "console/backup/model/esx_server.h"
#include "console/controller/backup_actions.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/model/configuration_manager.h"
#include "console/services/log_manager.h"
#include "console/wizards/coded/backup/tests/scripted_backup_plugin.h"
#include "console/wizards/coded/backup/wizard_add_esx_server.h"
#include "console/wizards/coded/backup/wizard_page_add_esx_select_device_specific.h"
#include "console/wizards/coded/machine/coded_wizard_templates.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "platform/ui/desktop/desktop_opener.h"
#include "platform/ui/desktop/help.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/support/temporary_folder.h"

namespace {

using backup_wizards_testing::Answers;
using backup_wizards_testing::FilledText;
using backup_wizards_testing::PressWhenOffered;
using backup_wizards_testing::ScriptedBackupPlugin;
using backup_wizards_testing::ScriptedStep;

// What the backup server starts with, one record a line, fields parted by tabs. The login must
// match the one the askLogin hook gives, and the esxlogin line the host, user and password the
// plug-in's page answers. The 11 of the agent comes back in the "esx" record the first test looks
// for.
constexpr char kEsxInventory[] =
    "login\tadmin\tSecret1\n"
    "agent\t11\tonline\n"
    "hyperv\t11\tHV1\thv1.local\n"
    "pool\t21\tonline\t3\tPool A\tC:\\pools\\a\n"
    "esxlogin\t10.0.0.9\troot\tEsx!pw-9\n";
// Must equal the last field of the esxlogin line above, or the registration is refused. The first
// test also searches the log for it.
constexpr char kEsxPassword[] = "Esx!pw-9";


class BackupWizardsAddESX : public backup_console_testing::BackupConsoleTest {
 protected:
  void SetUp() override {
    BackupTransportTest::SetUp();
    RegisterTargetWizardTemplates();
    // Written before the server starts, so that it runs with these records.
    WriteInventory(kEsxInventory);
    ASSERT_NO_FATAL_FAILURE(StartServer());
    SetFrontController(&controller_);
    BackupConsoleHooks hooks;
    hooks.askLogin = [](const BackupServer&) { return std::optional<BackupLogin>(BackupLogin{"admin", "Secret1", false}); };
    console_ = InstallBackupConsole(controller_, hooks);
    plugin_ = backup_wizards_testing::LoadScriptedPlugin(new ScriptedBackupPlugin());
    // The order gives the index of each choice: 0 goes through an existing backup server, 1 asks
    // for a new one. The second string is the wizard name under which the pages are set below.
    plugin_->steps = {{"Existing backup server", "WzEsxThroughServer", {}}, {"New backup server", "WzEsxNewServer", {}}};
    // One page with the four values the registration needs. The tests of failures replace it with
    // their own answers.
    plugin_->SetPages("WzEsxThroughServer", {Answers{{"ESXAddress", "10.0.0.9"}, {"UserName", "root"},
                                                     {"Password", kEsxPassword}, {"storageServerName", "127.0.0.1"}}});
    // Two pages that answer nothing. They are there to be counted when the option is chosen and
    // again when Back removes them.
    plugin_->SetPages("WzEsxNewServer", {Answers{}, Answers{}});
  }
  void TearDown() override {
    DestroyPluginsManager();
    SetFrontController(nullptr);
    BackupTransportTest::TearDown();
  }
  SharedPtr<BackupServer> Connected() {
    const SharedPtr<BackupServer> server = ServerModel();
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. The server is returned even when the login failed.
    EXPECT_TRUE(GetBackupServersStorage().AddServer(server));
    EXPECT_TRUE(controller_.GetBackupActions().Operations()->LoginToBackupServer(server, false));
    return server;
  }
  // As the console's starter makes them: the options decide whether their pages show.
  static SharedPtr<WizardAddDeviceSettings> Settings() {
    SharedPtr<WizardAddDeviceSettings> settings(new WizardAddDeviceSettings());
    settings->SetWizardName("WzAddESXServer");
    settings->showDeviceGroupPage = false;
    settings->showDevicePages = false;
    settings->dialogTemplateId = coded_wizard_template::kDescribedPage;
    return settings;
  }
  static WizardPageAddESXSelectDeviceSpecific* OptionPage(WizardAddESXServer& wizard) {
    // Gives null when the first page is of another type, which the first test asserts against
    // before it uses the page.
    return dynamic_cast<WizardPageAddESXSelectDeviceSpecific*>(wizard.GetPage(0));
  }

  std::shared_ptr<BackupConsole> console_;
  ScriptedBackupPlugin* plugin_ = nullptr;
};

TEST_F(BackupWizardsAddESX, TheChosenOptionsPagesComeAndGoAndTheHostIsRegisteredWithTheBackupServer) {
  const SharedPtr<BackupServer> server = Connected();
  // Every parameter the pages set is traced: the password never is.
  test_support::TemporaryFolder logs;
  // Tracing is on before the wizard is built, so parameters set while it is being constructed are
  // in the log as well.
  GetLogManager().Open("lvconsolelog.esx.log", logs.path() + "/", false);
  GetLogManager().SetTraceEnabled(true);
  WizardAddESXServer wizard(server, Settings(), false);
  std::vector<std::string> opened;
  // Help is recorded instead of opened. The opener is global and this one refers to a local
  // vector, so the previous one is put back as soon as the sheet has closed.
  const ui::DesktopOpener previous = ui::SetDesktopOpener([&](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  ui::testing::ModalScript script;
  int optionCount = 0;
  // 9 is no valid choice, so the check after the run fails if the dialog's answer never got to
  // read the real one.
  size_t firstChoice = 9;
  int withPages = 0;
  int afterBack = 0;
  std::string summary;
  std::string report;
  script.AnswerDialog([&](ui::Dialog&) {
    WizardPageAddESXSelectDeviceSpecific* options = OptionPage(wizard);
    // An ASSERT in here leaves only this answer; the checks after DoModal still run.
    ASSERT_NE(options, nullptr) << "two options: the first page chooses";
    optionCount = wizard.GetCurrentStep()->GetItemCount();
    firstChoice = options->choices().GetSelectedIndex();
    // The second option's pages, then back to the options: they go again.
    options->choices().SetSelectedIndex(1);
    PressWhenOffered(wizard, ui::psbtn::kNext, ui::pswizb::kNext);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return wizard.GetActiveIndex() == 1; }));
    // Counted while the second option's pages are in: 1 options page, its 2 pages, then summary,
    // finish and error make 6.
    withPages = wizard.GetPageCount();
    PressWhenOffered(wizard, ui::psbtn::kBack, ui::pswizb::kBack);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return wizard.GetActiveIndex() == 0; }));
    // Waited for apart from the index, since the options page can be active again before the pages
    // behind it are gone. Summary, finish and error go as well, which leaves 1.
    ui::testing::PumpUntil([&] { return wizard.GetPageCount() == 1; });
    afterBack = wizard.GetPageCount();
    // Back also drops the plug-in and the wizard name the choice had set, so the next choice
    // starts without leftovers.
    EXPECT_EQ(wizard.GetExecutionContext()->GetPlugin(), nullptr);
    EXPECT_EQ(wizard.GetExecutionContext()->GetRunWizardName(), "");
    // The first option: its page answers, the summary shows what it will register.
    options->choices().SetSelectedIndex(0);
    PressWhenOffered(wizard, ui::psbtn::kNext, ui::pswizb::kNext);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return wizard.GetActiveIndex() == 1; }));
    // This option has a single page, so the second Next already leads to the summary.
    PressWhenOffered(wizard, ui::psbtn::kNext, ui::pswizb::kNext);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return wizard.GetActivePage() == &wizard.summary_page(); }));
    summary = FilledText(wizard.summary_page().GetDlgItem(target_wizard_id::kDetails));
    EXPECT_TRUE(ui::testing::SaveScreenshot(wizard, ui::testing::ScreenshotPath("dialogs", "add_esx_wizard")));
    // Help leaves the sheet open on the summary; the next press goes on from there.
    wizard.PressButton(ui::psbtn::kHelp);
    PressWhenOffered(wizard, ui::psbtn::kNext, ui::pswizb::kNext);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return wizard.GetActivePage() == &wizard.finish_page(); }));
    report = FilledText(wizard.finish_page().GetDlgItem(target_wizard_id::kDetails));
    wizard.PressButton(ui::psbtn::kFinish);
  });
  wizard.DoModal();
  ui::SetDesktopOpener(previous);
  GetLogManager().SetTraceEnabled(false);
  // The log is stopped before the file is read back.
  GetLogManager().Stop();
  std::ifstream file(logs.path() + "/lvconsolelog.esx.log");
  const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Checked first because an empty or missing log would pass the search for the password too.
  EXPECT_NE(log.find("ESXAddress"), std::string::npos) << "the pages' parameters were traced:\n" << log;
  EXPECT_EQ(log.find(kEsxPassword), std::string::npos) << log;

  EXPECT_EQ(optionCount, 2);
  EXPECT_EQ(firstChoice, 0u) << "the console knows a backup server";
  EXPECT_EQ(withPages, 1 + 2 + 3) << "the options, the two pages of the second option, summary, finish, error";
  EXPECT_EQ(afterBack, 1) << "Back took the option's pages out";
  // One entry for each option chosen, in the order of the visits, although the first one brought
  // two pages.
  EXPECT_EQ(plugin_->asked, (std::vector<std::string>{"WzEsxNewServer", "WzEsxThroughServer"}));
  // The mask has six stars while the password has eight characters, so it does not give away the
  // length either.
  EXPECT_EQ(summary, "ESX host: 10.0.0.9\nESX username: root\nESX password: ******\nBackup server: 127.0.0.1\n")
      << "the box shows the lines without their carriage returns";
  EXPECT_EQ(report, "ESX Server was added successfully");
  // Read from what the server keeps, not from the console's model, so it shows that the
  // registration reached the server.
  EXPECT_NE(ReadInventory().find("esx\t11\t10.0.0.9\t10.0.0.9"), std::string::npos) << ReadInventory();
  ASSERT_NE(wizard.GetCreatedESXServer().Get(), nullptr);
  EXPECT_EQ(wizard.GetCreatedESXServer()->GetIPAddress(), "10.0.0.9");
  EXPECT_TRUE(wizard.GetCreatedESXServer()->IsPasswordSaved());
  // Compares pointers: the wizard must hand back the very object it was given, not an equal one.
  EXPECT_EQ(wizard.GetSelectedBackupServer().Get(), server.Get());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], ui::HelpTopicLocation(GetConfigurationManager().GetHelpFolder() +
                                             "BackupPluginHelp.chm::/adding_esx_servers.htm"));
  // The wizard's own answer was the only one queued, and it was used.
  EXPECT_EQ(script.unanswered(), 0);
}

// Without a backup server the wizard opens on the second option; a backup server the console
// does not know leaves "Storage server not found", a refused login "Failed to add ESX server".
TEST_F(BackupWizardsAddESX, WithoutAKnownServerOrLoginTheFinishPageTellsWhy) {
  // The case without a server has to come first: Connected() makes the server known to the
  // console, and it stays known for the cases after it. A null password stands for one of 70000
  // characters.
  struct Case {
    const char* what;
    bool serverKnown;
    const char* password;
    const char* report;
  } cases[] = {
      {"no backup server", false, kEsxPassword, "Storage server not found"},
      {"a wrong password", true, "wrong", "Failed to add ESX server"},
      {"a password too long for the record", true, nullptr, "Failed to add ESX server"},
  };
  SharedPtr<BackupServer> server;
  for (const Case& c : cases) {
    // Connects once and keeps the server, since a second call would try to add it to the console's
    // list again.
    if (c.serverKnown && server.Get() == nullptr) server = Connected();
    const std::string password = c.password != nullptr ? c.password : std::string(70000, 'p');
    plugin_->SetPages("WzEsxThroughServer", {Answers{{"ESXAddress", "10.0.0.9"}, {"UserName", "root"},
                                                     {"Password", password}, {"storageServerName", "127.0.0.1"}}});
    WizardAddESXServer wizard(server, Settings(), false);
    ui::testing::ModalScript script;
    size_t firstChoice = 9;
    std::string report;
    script.AnswerDialog([&](ui::Dialog&) {
      firstChoice = OptionPage(wizard)->choices().GetSelectedIndex();
      // Chosen explicitly because without a server the wizard opens on option 1, whose pages
      // answer nothing.
      OptionPage(wizard)->choices().SetSelectedIndex(0);
      // Three presses: options to the plug-in's page, on to the summary, on to the page with the
      // result.
      for (int page = 0; page < 3; ++page) {
        const int from = wizard.GetActiveIndex();
        PressWhenOffered(wizard, ui::psbtn::kNext, ui::pswizb::kNext);
        ui::testing::PumpUntil([&] { return wizard.GetActiveIndex() != from; });
      }
      report = FilledText(wizard.GetActivePage()->GetDlgItem(target_wizard_id::kDetails));
      wizard.PressButton(ui::psbtn::kFinish);
    });
    wizard.DoModal();
    EXPECT_EQ(firstChoice, c.serverKnown ? 0u : 1u) << c.what;
    EXPECT_EQ(report, c.report) << c.what;
    EXPECT_EQ(wizard.GetCreatedESXServer().Get(), nullptr) << c.what;
    // The tab keeps the search from finding the "esxlogin" line, which is in the inventory from
    // the start.
    EXPECT_EQ(ReadInventory().find("esx\t"), std::string::npos) << c.what;
  }
}

}  // namespace

namespace {

// Hostile answers and a backup server that dies before the registration: the wizard ends on its
// finish page or closes with the console's windows, and nothing is registered.
TEST_F(BackupWizardsAddESX, HostileAnswersAndAKilledBackupServerRegisterNothing) {
  // The case that kills the server stays last: all cases share one server and the loop does not
  // start it again.
  struct Case {
    const char* what;
    std::string address;
    std::string user;
    bool killServer;
  } cases[] = {
      {"a host text of a megabyte", std::string(1 << 20, 'h'), "root", false},
      {"an empty host", "", "root", false},
      {"a user name with a line break and a tab", "10.0.0.9", "root\r\n\tadmin", false},
      {"a backup server killed before Next", "10.0.0.9", "root", true},
  };
  const SharedPtr<BackupServer> server = Connected();
  for (const Case& c : cases) {
    plugin_->SetPages("WzEsxThroughServer", {Answers{{"ESXAddress", c.address}, {"UserName", c.user},
                                                     {"Password", kEsxPassword}, {"storageServerName", "127.0.0.1"}}});
    WizardAddESXServer wizard(server, Settings(), false);
    ui::testing::ModalScript script;
    std::string shown;
    ui::testing::TaskDialogAnswer ok;
    ok.button = ui::id::kOk;
    ok.before = [&shown](ui::TaskDialog& dialog) { shown = dialog.Contents().content; };
    // Only the killed server brings up this message, so the answer may stay unused. The text is
    // copied while the dialog is open.
    script.AnswerTaskDialog(ok, ui::testing::kMayNotCome);
    std::string report;
    std::string summary;
    script.AnswerDialog([&](ui::Dialog&) {
      OptionPage(wizard)->choices().SetSelectedIndex(0);
      // Two presses stop on the summary. The third is made separately, so that the server can be
      // killed between reading the summary and the registration.
      for (int page = 0; page < 2; ++page) {
        const int from = wizard.GetActiveIndex();
        PressWhenOffered(wizard, ui::psbtn::kNext, ui::pswizb::kNext);
        ui::testing::PumpUntil([&] { return wizard.GetActiveIndex() != from; });
      }
      summary = wizard.summary_page().GetDlgItem(target_wizard_id::kDetails)->GetText();
      // SIGKILL cannot be handled, so the server gets no chance to take leave of the console,
      // which has to notice the broken connection.
      if (c.killServer) server_.Stop(SIGKILL);
      PressWhenOffered(wizard, ui::psbtn::kNext, ui::pswizb::kNext);
      // Losing the server can close the wizard along with the console's other windows, even during
      // the press. Its pages may be touched only while it still has a window, hence the checks
      // before and after the wait.
      if (!wizard.IsCreated()) return;  // closed with the console's windows
      ui::testing::PumpUntil([&] { return !wizard.IsCreated() || wizard.GetActivePage() == &wizard.finish_page(); });
      if (!wizard.IsCreated()) return;
      report = FilledText(wizard.finish_page().GetDlgItem(target_wizard_id::kDetails));
      PressWhenOffered(wizard, ui::psbtn::kFinish, ui::pswizb::kFinish);
    });
    wizard.DoModal();
    // A box laid out around the whole megabyte held the window up for a minute.
    EXPECT_LT(summary.size(), 1000u) << c.what;
    // True at once for the cases that kill nothing; otherwise it waits until the message has been
    // shown and its text copied.
    ui::testing::PumpUntil([&] { return !c.killServer || !shown.empty(); });
    EXPECT_EQ(wizard.GetCreatedESXServer().Get(), nullptr) << c.what;
    // Here the finish page may never have come, so the message and the server's state are checked
    // in place of the report.
    if (c.killServer) {
      EXPECT_EQ(shown, "Server Connection has been lost") << c.what;
      EXPECT_EQ(server->GetState(), BackupServer::kStateNotConnected);
    } else {
      EXPECT_EQ(report, "Failed to add ESX server") << c.what;
      EXPECT_EQ(ReadInventory().find("esx\t"), std::string::npos) << c.what;
    }
  }
}

}  // namespace
