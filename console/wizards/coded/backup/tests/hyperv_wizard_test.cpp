// The Hyper-V installation wizard and the install-package wizard in real sheets: the remote-host
// layer as the test scripts it gets the checked host, the account and its domain, the package
// and the password (which reaches nothing else), after which the backup console adds and
// connects the backup server the installation made (a local backup server listening on port
// 9090 of this process's loopback block); the platform's own layer reports that it cannot;
// hostile hosts are refused before anything runs, and Cancel before the summary installs
// nothing. The texts of the outcomes and the new server's identity are tables.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/backup/console/actions/backup_console.h"
#include "console/backup/console/actions/tests/backup_console_fixture.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/esx_host_resolver.h"
#include "console/controller/backup_actions.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/services/log_manager.h"
#include "console/wizards/coded/backup/backup_package_installation.h"
#include "console/wizards/coded/backup/tests/backup_wizards_console_test.h"
#include "console/wizards/coded/backup/tests/setup_wizards_support.h"
#include "console/wizards/coded/backup/wizard_add_hyperv.h"
#include "console/wizards/coded/backup/wizard_install_package.h"
#include "foundation/values/host_id/host_id.h"
#include "tests/support/loopback_block.h"
#include "tests/support/temporary_folder.h"

namespace {

using backup_wizards_testing::Answers;
using backup_wizards_testing::OkKeepingText;
using backup_wizards_testing::ScriptedBackupPlugin;
using backup_wizards_testing::ScriptedRemoteHosts;
using backup_wizards_testing::Walk;
namespace installation = backup_installation;

constexpr char kPackage[] = "C:\\Lumivane\\backup_x64.msi";
constexpr char kPassword[] = "Inst4ll!pw";

class BackupSetupWizardsHyperV : public backup_wizards_testing::BackupWizardsConsoleTest {
 protected:
  static SharedPtr<WizardAddDeviceSettings> Settings(const char* wizardName) {
    SharedPtr<WizardAddDeviceSettings> settings(new WizardAddDeviceSettings());
    settings->SetWizardName(wizardName);
    settings->SetParameter("packageFile", kPackage);
    return settings;
  }
  static Answers Typed(std::string host, std::string account) {
    return {{"paramRemoteHost", std::move(host)}, {"paramUsername", std::move(account)}, {"paramPassword", kPassword}};
  }
  // Runs the Hyper-V wizard itself with the plug-in's page answering `answers`.
  Walk RunHyperV(const Answers& answers, ui::testing::ModalScript& script, bool* installed = nullptr,
                 std::string* server = nullptr, backup_wizards_testing::WalkShots shots = {}) {
    plugin_->SetPages("WzAddHyperV", {answers});
    WizardAddHyperV wizard(Settings("WzAddHyperV"), false);
    Walk walk;
    script.AnswerDialog([&](ui::Dialog&) { walk = backup_wizards_testing::WalkToFinish(wizard, shots); });
    wizard.DoModal();
    if (installed != nullptr) *installed = wizard.IsInstalledSuccessfully();
    if (server != nullptr) *server = wizard.GetStorageServerName();
    return walk;
  }

};

TEST_F(BackupSetupWizardsHyperV, AccountsSplitIntoUserAndDomainAndAPlainUserIsTheHostsOwn) {
  struct Case {
    const char* account;
    const char* user;
    const char* domain;
  } cases[] = {{"u@d", "u", "d"}, {"d\\u", "u", "d"}, {"a\\b@c", "a\\b", "c"}, {"u", "u", "hv7.corp"}, {"", "", "hv7.corp"}};
  for (const Case& c : cases) {
    const installation::Account account = installation::SplitAccount(c.account, "hv7.corp");
    EXPECT_EQ(account.user, c.user) << c.account;
    EXPECT_EQ(account.domain, c.domain) << c.account;
  }
}

TEST_F(BackupSetupWizardsHyperV, OutcomesReadAsTheirKindOfFailure) {
  using installation::Flavour;
  struct Case {
    int32_t result;
    Flavour flavour;
    const char* report;
  } cases[] = {
      {0, Flavour::kHyperV, "Hyper-V Server was successfully installed"},
      {0, Flavour::kPackage, "Backup solution was successfully installed"},
      {static_cast<int32_t>(0x80070643u), Flavour::kHyperV, "Installation failed. You already have newer Version installed"},
      {static_cast<int32_t>(0x80070643u), Flavour::kPackage, "Installation failed. You already have newer Version installed"},
      {static_cast<int32_t>(0x80041002u), Flavour::kHyperV, "Installation failed. WMI Namespace is not found"},
      {static_cast<int32_t>(0x80041002u), Flavour::kPackage, "Installation failed. WMI Namespace is not found"},
      {static_cast<int32_t>(0x80004005u), Flavour::kHyperV, "Installation failed. Error code: -2147467259"},
      {static_cast<int32_t>(0x80004005u), Flavour::kPackage, "Installation failed. the installer's sentence"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(installation::ReportOf(c.result, "the installer's sentence", c.flavour), c.report) << std::hex << c.result;
  }
  // Another Windows error: the system's text with its code for the Hyper-V wizard.
  const std::string denied = installation::ReportOf(static_cast<int32_t>(0x80070005u), "", Flavour::kHyperV);
  EXPECT_EQ(denied.rfind("Installation failed. ", 0), 0u) << denied;
  EXPECT_NE(denied.find("(code: 5)"), std::string::npos) << denied;
}

TEST_F(BackupSetupWizardsHyperV, TheNewServerIsTheHostAtPort9090WithTheOtherHalfResolved) {
  const EsxHostResolver before = SetEsxHostResolver(EsxHostResolver{
      [](std::string_view address) { return std::string(address == "10.0.0.5" ? "hv5.corp" : ""); },
      [](std::string_view name) { return std::string(name == "hv7.corp" ? "10.0.0.7" : ""); }});
  struct Case {
    const char* host;
    HostID server;
  } cases[] = {
      {"10.0.0.5", HostID("hv5.corp", "10.0.0.5", "9090")},  // an address takes its reverse name
      {"10.0.0.6", HostID("", "10.0.0.6", "9090")},          // none: an empty name
      {"hv7.corp", HostID("hv7.corp", "10.0.0.7", "9090")},  // a name takes its address
  };
  for (const Case& c : cases) {
    EXPECT_EQ(installation::InstalledServer(c.host).GetValueText(), c.server.GetValueText()) << c.host;
    EXPECT_EQ(installation::InstalledServer(c.host).GetHostName(), c.server.GetHostName()) << c.host;
  }
  SetEsxHostResolver(before);
}

// The checked host, the account and its domain, the package and the password reach the
// remote-host layer; the starter then adds the new server and connects it.
TEST_F(BackupSetupWizardsHyperV, TheLayerGetsTheCheckedChoicesAndTheConsoleAddsAndConnectsTheServer) {
  const std::string address = test_support::LoopbackBlock::Address(151);
  std::string error;
  ASSERT_TRUE(server_.Start(backup_transport_testing::kServerProgram, {"--data", data_.path(), "--listen", address, "--port", "9090"}, &error))
      << error;
  ASSERT_TRUE(server_.WaitForLine("ready port=", 10000).has_value()) << server_.output();
  ScriptedRemoteHosts hosts;
  os::ScopedRemoteAdministration installed(hosts);
  test_support::TemporaryFolder logs;
  GetLogManager().Open("lvconsolelog.hyperv.log", logs.path() + "/", false);
  // This console carries no installer package: the page names one.
  Answers typed = Typed(address, "admin");
  typed["packageFile"] = kPackage;
  plugin_->SetPages("WzAddHyperV", {typed});
  ui::testing::ModalScript script;
  Walk walk;
  backup_wizards_testing::WalkNextWizard(script, walk, {"", "hyperv_install_finish"});
  Operations().RunAddHyperVWizard();
  EXPECT_EQ(walk.summary, "HostName: " + address + "\nUsername: admin\nDomain: " + address +
                              "\nInstallation package path: " + kPackage);
  ASSERT_TRUE(walk.onFinish);
  EXPECT_EQ(walk.report, "Hyper-V Server was successfully installed");
  // A 127. host is this machine: no share, no copy; the package from its own path.
  EXPECT_EQ(hosts.calls, (std::vector<std::string>{"management " + address + " local",
                                                   "install " + std::string(kPackage) + " SERVERADDRESS=" + address}));
  EXPECT_EQ(hosts.passwords, std::vector<std::string>{kPassword});
  const SharedPtr<BackupServer> added = GetBackupServersStorage().FindServer(HostID("", address, "9090"));
  ASSERT_NE(added.Get(), nullptr);
  EXPECT_EQ(added->GetState(), BackupServer::kStateConnected) << "the console logged in to it";
  GetLogManager().Stop();
  std::ifstream log(logs.path() + "/lvconsolelog.hyperv.log");
  const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(logged.find(kPassword), std::string::npos) << "no password in the console log";
}

TEST_F(BackupSetupWizardsHyperV, ARemoteHostGetsTheShareAndTheCopyWithTheHostsOwnDomain) {
  ScriptedRemoteHosts hosts;
  os::ScopedRemoteAdministration installed(hosts);
  struct Case {
    const char* account;
    const char* share;
  } cases[] = {{"admin", "share hv7.corp as hv7.corp\\admin"},
               {"CORP\\admin", "share hv7.corp as CORP\\admin"},
               {"admin@corp.local", "share hv7.corp as corp.local\\admin"}};
  for (const Case& c : cases) {
    hosts.calls.clear();
    ui::testing::ModalScript script;
    bool done = false;
    std::string server;
    const Walk walk = RunHyperV(Typed("hv7.corp", c.account), script, &done, &server);
    ASSERT_TRUE(walk.onFinish) << c.account;
    EXPECT_TRUE(done) << c.account;
    EXPECT_EQ(HostID(server).GetPort().GetPort(), 9090) << c.account;
    ASSERT_GE(hosts.calls.size(), 4u) << c.account;
    EXPECT_EQ(hosts.calls[0], c.share);
    EXPECT_EQ(hosts.calls[1], "management hv7.corp remote");
    EXPECT_EQ(hosts.calls[2], "copy " + std::string(kPackage) + " to hv7.corp as backup_x64.msi");
    EXPECT_EQ(hosts.calls[3], "cancel hv7.corp") << "the share goes once the package is there";
    EXPECT_EQ(hosts.calls.back(), "install C:\\Windows\\backup_x64.msi SERVERADDRESS=hv7.corp");
  }
  // The installer's 1603 in the Win32 facility: the newer-version text, no server.
  hosts.steps.returnValue = 1603;
  ui::testing::ModalScript script;
  bool done = true;
  std::string server = "x";
  const Walk walk = RunHyperV(Typed("hv7.corp", "admin"), script, &done, &server);
  EXPECT_EQ(walk.report, "Installation failed. You already have newer Version installed");
  EXPECT_FALSE(done);
  EXPECT_EQ(server, "");
}

TEST_F(BackupSetupWizardsHyperV, HostileHostsAreRefusedOnThePageAndReachNothing) {
  ScriptedRemoteHosts hosts;
  os::ScopedRemoteAdministration installed(hosts);
  const std::string hostile[] = {"",
                                 "-quiet",
                                 "/i",
                                 "hv7.corp /qn",
                                 "hv7.corp\tSERVERADDRESS=evil",
                                 "hv7.corp SERVERADDRESS=evil",
                                 "..\\..\\Windows",
                                 "\\\\evil\\share",
                                 "hv7.corp\"",
                                 "host;rm",
                                 std::string(254, 'h'),
                                 std::string(64, 'l') + ".corp",
                                 "256.1.1.1"};
  for (const std::string& host : hostile) {
    ui::testing::ModalScript script;
    std::string shown;
    script.AnswerTaskDialog(OkKeepingText(&shown));
    const Walk walk = RunHyperV(Typed(host, "admin"), script);
    EXPECT_TRUE(walk.stayed) << "'" << host << "'";
    EXPECT_NE(shown.find("is not a host name or an IPv4 address"), std::string::npos) << shown;
  }
  // A good host without a package to install is refused too.
  Answers packageless = Typed("hv7.corp", "admin");
  packageless["packageFile"] = "";
  ui::testing::ModalScript script;
  std::string shown;
  script.AnswerTaskDialog(OkKeepingText(&shown));
  EXPECT_TRUE(RunHyperV(packageless, script).stayed);
  EXPECT_NE(shown.find("No installer package is named"), std::string::npos) << shown;
  EXPECT_TRUE(hosts.calls.empty()) << hosts.calls.front();
}

TEST_F(BackupSetupWizardsHyperV, ThePlatformsOwnLayerSaysItCannotAndCancelInstallsNothing) {
  ui::testing::ModalScript script;
  bool done = true;
  const Walk walk = RunHyperV(Typed("hv7.corp", "admin"), script, &done);
  ASSERT_TRUE(walk.onFinish);
  EXPECT_EQ(walk.report.rfind("Installation failed. ", 0), 0u) << walk.report;
  EXPECT_NE(walk.report.find("not supported"), std::string::npos) << walk.report;
  EXPECT_FALSE(done);

  ScriptedRemoteHosts hosts;
  os::ScopedRemoteAdministration installed(hosts);
  for (int cancelAt = 0; cancelAt < 2; ++cancelAt) {
    plugin_->SetPages("WzAddHyperV", {Typed("hv7.corp", "admin")});
    ui::testing::ModalScript cancelling;
    backup_wizards_testing::CancelNextWizardAt(cancelling, cancelAt);
    Operations().RunAddHyperVWizard();
    EXPECT_EQ(cancelling.unanswered(), 0);
  }
  EXPECT_TRUE(hosts.calls.empty()) << "Cancel before the summary's Next installs nothing";
  EXPECT_EQ(GetBackupServersStorage().GetCount(), 0);
}

// The install-package wizard runs the same installation with its own texts.
TEST_F(BackupSetupWizardsHyperV, TheInstallPackageWizardInstallsWithItsOwnTexts) {
  ScriptedRemoteHosts hosts;
  os::ScopedRemoteAdministration installed(hosts);
  plugin_->SetPages("WzInstallBackup", {Typed("10.0.0.5", "CORP\\admin")});
  WizardInstallPackage wizard(Settings("WzInstallBackup"), false);
  ui::testing::ModalScript script;
  Walk walk;
  script.AnswerDialog([&](ui::Dialog&) { walk = backup_wizards_testing::WalkToFinish(wizard); });
  wizard.DoModal();
  EXPECT_EQ(walk.summary, std::string("HostName: 10.0.0.5\nUsername: admin\nDomain: CORP\nInstallation package path: ") +
                              kPackage);
  EXPECT_EQ(walk.report, "Backup solution was successfully installed");
  EXPECT_TRUE(wizard.IsInstalledSuccessfully());
  EXPECT_EQ(HostID(wizard.GetStorageServerName()).GetIPAddressText(), "10.0.0.5");
  hosts.shareResult = 1326;  // a logon failure: the installer's own sentence
  WizardInstallPackage refused(Settings("WzInstallBackup"), false);
  ui::testing::ModalScript again;
  again.AnswerDialog([&](ui::Dialog&) { walk = backup_wizards_testing::WalkToFinish(refused); });
  refused.DoModal();
  EXPECT_EQ(walk.report.rfind("Installation failed. Failed to connect to host 10.0.0.5. ", 0), 0u) << walk.report;
  EXPECT_FALSE(refused.IsInstalledSuccessfully());
}

}  // namespace
