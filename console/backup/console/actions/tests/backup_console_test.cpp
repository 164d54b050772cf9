// The backup console's operations against the local backup server through the real transport
// library: each sends its commands, shows its message and changes what the server keeps (read
// back from its inventory) or what the model holds. Questions and messages are answered by
// script; the views are a recorder of the calls they get.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <csignal>
#include <thread>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "console/backup/console/actions/backup_console.h"
#include "console/backup/console/actions/backup_wizard_settings.h"
#include "console/backup/console/actions/tests/backup_console_fixture.h"
#include "console/backup/model/archive.h"
#include "console/backup/model/esx_server.h"
#include "console/backup/model/job_info.h"
#include "console/backup/model/storage_pool_info.h"
#include "console/backup/model/virtual_host_info.h"
#include "console/controller/backup_actions.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/controller/tests/view_recorder.h"
#include "console/controller/window_manager.h"
#include "console/model/events/rules/server_event_rule_action.h"
#include "console/model/events/rules/server_event_rule_action_plugin.h"
#include "console/model/events/rules/server_event_rule_descriptor.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/coded/machine/coded_wizard_sheet.h"
#include "foundation/delegates/plugin_info.h"
#include "foundation/security/installation_settings.h"
#include "platform/os/dynamic_library.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/window.h"
#include "tests/backup_client/tests/backup_transport_fixture.h"

namespace {

using backup_console_testing::BackupConsoleTest;
using backup_transport_testing::BackupTransportTest;
using ui::testing::TaskDialogAnswer;

// The button ids handed to Answer. None of them is 0, which lets ObjectRow use 0 for an operation
// that asks nothing.
constexpr int kYes = 6;
constexpr int kNo = 7;
constexpr int kOk = 1;

// Presses `button` and keeps the dialog's main text in `text`.
// The backup product's console plug-in as the wizards look it up (module 5100); it adds no page.
class BackupPlugin : public IPlugin {
 public:
  int Initialize(IConsole*) override { return 0; }
  void Uninitialize() override {}
  int GetInfo(IPluginInfoRegistrator* info) override {
    // Registers the address of the member rather than a copy of its value, so the id has to live
    // as long as the plug-in object does.
    info->Register("Backup", "1.0", &moduleId, "backup", "the backup product's pages in the tests");
    return 0;
  }
  void SetLanguage(const std::string&) override {}

  int32_t moduleId = 5100;
};

// Builds one scripted answer to a message box. The text is copied while the dialog exists, as its
// contents cannot be read afterwards. The pointer is kept inside the answer, so the string must
// outlive the script that uses it.
TaskDialogAnswer Answer(int button, std::string* text = nullptr) {
  TaskDialogAnswer answer;
  answer.button = button;
  if (text != nullptr) {
    answer.before = [text](ui::TaskDialog& dialog) { *text = dialog.Contents().content; };
  }
  return answer;
}

class BackupConsoleActions : public BackupConsoleTest {
 protected:
  // Order matters here: the inventory is written before the server starts, so the server reads the
  // extra jobs and ESX logins, and the hooks are complete before the console is installed with
  // them.
  void SetUp() override {
    BackupTransportTest::SetUp();
    // Adds two jobs for agent 11 to the standard inventory: job 5 of web and job 6 of db. Their
    // differing type fields, 1 and 12, are what make the stop questions below speak of a backup
    // job and a restore job. The ESX logins are the ones the server accepts for those two hosts.
    WriteInventory(std::string(backup_transport_testing::kInventory) +
                   "job\t11\t5\t1\tweb\n"
                   "job\t11\t6\t12\tdb\n"
                   "esxlogin\t10.0.0.7\troot\tEsx!pw-7\n"
                   "esxlogin\t10.0.0.9\troot\tEsx!pw-9\n");
    ASSERT_NO_FATAL_FAILURE(StartServer());
    controller_.SetMainFrame(&views_);
    BackupConsoleHooks hooks;
    // The hooks read the fixture's members when they are called, not when they are installed, so a
    // test can change typedLogin_ or reachable_ between two logins. An empty optional stands for a
    // cancelled dialog.
    hooks.askLogin = [this](const BackupServer&) {
      ++loginsAsked_;
      return typedLogin_;
    };
    hooks.askEsxLogin = [this](const ESXServer&) { return typedEsxLogin_; };
    hooks.reachable = [this](std::string_view) { return reachable_; };
    hooks.startRefreshes = [this] { ++refreshesStarted_; };
    // Records the process options and reports success without starting anything, so a test can
    // inspect the program and its arguments.
    hooks.startProgram = [this](const os::ProcessOptions& options) {
      started_.push_back(options);
      return true;
    };
    console_ = InstallBackupConsole(controller_, hooks);
    // Reached as the rest of the console reaches them.
    operations_ = controller_.GetBackupActions().Operations();
  }

  // The controller belongs to the base class and outlives views_, which is a member of this one.
  // Detaching the recorder here keeps the controller from holding a pointer to a destroyed object.
  void TearDown() override {
    controller_.SetMainFrame(nullptr);
    BackupTransportTest::TearDown();
  }

  // A listed server of the running one, not yet connected.
  SharedPtr<BackupServer> Listed() {
    // ServerModel supplies the identity of the running server. Adding it is expected to succeed,
    // so a test that lists the same server twice has to remove the first entry beforehand.
    const SharedPtr<BackupServer> server = ServerModel();
    EXPECT_TRUE(GetBackupServersStorage().AddServer(server));
    return server;
  }

  // Logs in through the same operation the user would, which means the askLogin hook runs and its
  // counter moves. Tests that check loginsAsked_ or refreshesStarted_ exactly either reset them or
  // do not start from here. A failed login is recorded, yet the server is still returned.
  SharedPtr<BackupServer> Connected() {
    const SharedPtr<BackupServer> server = Listed();
    EXPECT_TRUE(Operations().LoginToBackupServer(server, false));
    return server;
  }

  // Dereferences the handle, so it may not be used once a test has reset operations_.
  BackupOperations& Operations() { return *operations_; }

  // Looks for the text anywhere in the inventory, not for a whole line. A beginning such as a
  // job's first three fields is enough, and a trailing tab is needed where a longer name could
  // match as well.
  bool InventoryHas(const std::string& line) const {
    return ReadInventory().find(line) != std::string::npos;
  }

  ViewRecorder views_;
  std::shared_ptr<BackupConsole> console_;
  // A second owner of the installed console beside console_. A test that wants the console gone
  // has to release both, and the controller's own reference too.
  std::shared_ptr<BackupOperations> operations_;
  // The default is a login the server accepts, with the save box ticked. Tests replace it before
  // the login they want refused or cancelled.
  std::optional<BackupLogin> typedLogin_ = BackupLogin{"admin", "Secret1", true};
  std::optional<BackupLogin> typedEsxLogin_ = BackupLogin{"root", "Esx!pw-7", true};
  bool reachable_ = true;
  int loginsAsked_ = 0;
  int refreshesStarted_ = 0;
  std::vector<os::ProcessOptions> started_;
};

// Compares raw pointers to show that the controller hands out the very console installed in SetUp.
// The two refreshes are then started through the controller, as the background worker would start
// them.
TEST_F(BackupConsoleActions, TheActionsOfTheControllerAreTheInstalledConsolesAndTheRefreshesReachIt) {
  EXPECT_EQ(operations_.get(), console_.get());
  const SharedPtr<BackupServer> server = Connected();
  ASSERT_EQ(server->GetState(), BackupServer::kStateConnected);
  // The job refresh of the background worker reads the agents' job lists.
  controller_.GetBackupActions().RefreshJobs();
  const SharedPtr<JobList> jobs = server->GetJobs();
  ASSERT_EQ(jobs->size(), 2u);
  // The storage refresh reads the pools and archives again: an archive the server dropped
  // leaves the model.
  server->ClearClients();
  // The model was emptied just before, so the two pools and two archives found afterwards can only
  // have come from this refresh.
  controller_.GetBackupActions().RefreshStorageServers();
  EXPECT_EQ(server->GetStoragePoolCount(), 2);
  EXPECT_EQ(server->GetStoragePool(0)->GetArchives()->size(), 2u);
}

// One login of the table: what the user types (nothing: cancelled), whether the address
// answers, automatic or not, and what should follow.
struct LoginCase {
  const char* name;
  std::optional<BackupLogin> typed;
  // Covers the accepted password only. The row whose saved password is refused therefore has false
  // here and receives its stale login inside the loop.
  bool savedPassword;  // the model holds admin / Secret1 as saved
  bool automatic;
  bool reachable;
  bool connected;
  int loginsAsked;
  const char* shown;  // a part of the error shown; null: nothing shown
};

TEST_F(BackupConsoleActions, ALoginConnectsReadsTheServerAndStartsTheRefreshesOrSaysWhyNot) {
  // The rows vary what is typed, what is saved, whether the login is automatic and whether the
  // address answers. In the row without a saved password the typed login would be accepted, so its
  // 0 logins asked shows that an automatic login does not fall back to asking. The unreachable row
  // also has 0, because the address is tried before the dialog.
  const LoginCase cases[] = {
      {"typed right", BackupLogin{"admin", "Secret1", false}, false, false, true, true, 1, nullptr},
      {"typed wrong", BackupLogin{"admin", "Wrong-pw", false}, false, false, true, false, 1,
       "Failed to log in to server"},
      {"cancelled", std::nullopt, false, false, true, false, 1, nullptr},
      {"unreachable", BackupLogin{"admin", "Secret1", false}, false, false, false, false, 0,
       "does not answer"},
      {"automatic with a saved password", std::nullopt, true, true, true, true, 0, nullptr},
      {"automatic without one", BackupLogin{"admin", "Secret1", false}, false, true, true, false, 0,
       nullptr},
      {"automatic, saved password refused", std::nullopt, false, true, true, false, 0, nullptr},
  };
  for (const LoginCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs a fresh model without the previous row's login. The old entry has to leave
    // the storage first, or Listed could not add the same identity again.
    GetBackupServersStorage().RemoveServer(ServerModel()->GetHostID());
    const SharedPtr<BackupServer> server = Listed();
    if (c.savedPassword) server->SetLastLogin("admin", "Secret1");
    if (c.savedPassword) server->SetPasswordSaved(true);
    // The row is recognised by its name, since the table has no column for a saved password the
    // server refuses.
    if (std::string(c.name) == "automatic, saved password refused") {
      server->SetLastLogin("admin", "Stale-pw");
      server->SetPasswordSaved(true);
    }
    typedLogin_ = c.typed;
    reachable_ = c.reachable;
    // The counters and the recorder are cleared for each row, so the comparisons below concern
    // this row's login alone.
    loginsAsked_ = 0;
    refreshesStarted_ = 0;
    views_.Clear();
    std::string shown;
    ui::testing::ModalScript script;
    // An answer is scripted only where the table expects an error. In the other rows a box would
    // have no answer waiting and would show up in the unanswered count.
    if (c.shown != nullptr) script.AnswerTaskDialog(Answer(kOk, &shown));
    EXPECT_EQ(Operations().LoginToBackupServer(server, c.automatic), c.connected);
    EXPECT_EQ(server->GetState() == BackupServer::kStateConnected, c.connected);
    EXPECT_EQ(loginsAsked_, c.loginsAsked);
    EXPECT_EQ(script.unanswered(), 0);
    if (c.shown != nullptr) {
      EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
    }
    // A successful login starts the refreshes exactly once, and a failed or cancelled one leaves
    // them alone.
    EXPECT_EQ(refreshesStarted_, c.connected ? 1 : 0);
    if (c.connected) {
      // The model holds what the server reports: its online agent and pools, the archives.
      EXPECT_EQ(server->GetAgentCount(), 1);
      EXPECT_EQ(server->GetStoragePoolCount(), 2);
      // Finding an archive by its key checks more than the pool's list: the server's own image
      // lookup must have been filled by the login too.
      EXPECT_NE(server->FindImage(server->GetStoragePool(0)->GetArchives()->at(0)->GetKey()).Get(),
                nullptr);
      EXPECT_GT(views_.Count("RefreshTree"), 0u);
      EXPECT_TRUE(server->GetVersionInfo().IsAccepted());
    }
    // Disconnecting at the end of the row keeps a connection from reaching into the next one,
    // which uses the same running server.
    Operations().DisconnectBackupServer(server);
  }
}

// Three entries separate the two conditions. The first is marked for automatic connection and has
// a saved password, the second is only marked, the third only has the password. Just the first may
// end up connected.
TEST_F(BackupConsoleActions, AutomaticConnectionLogsInOnlyServersWithASavedPasswordInOrder) {
  const SharedPtr<BackupServer> saved = Listed();
  saved->SetAutoconnect(true);
  saved->SetLastLogin("admin", "Secret1");
  saved->SetPasswordSaved(true);
  // The same server under its name: marked, but without a saved password.
  const SharedPtr<BackupServer> unsaved(
      new BackupServer(HostID("localhost", "", std::to_string(port_))));
  ASSERT_TRUE(GetBackupServersStorage().AddServer(unsaved));
  unsaved->SetAutoconnect(true);
  // Saved but not marked.
  const SharedPtr<BackupServer> unmarked(
      new BackupServer(HostID("", "127.0.0.1", std::to_string(port_ + 0) + "0")));
  // The 0 appended to the port text gives the entry its own identity: port 5000 would become
  // 50000. Nothing is expected to connect there, as the entry is not marked.
  ASSERT_TRUE(GetBackupServersStorage().AddServer(unmarked));
  unmarked->SetLastLogin("admin", "Secret1");
  unmarked->SetPasswordSaved(true);
  ui::testing::ModalScript script;
  Operations().ConnectAutomatically();
  EXPECT_EQ(saved->GetState(), BackupServer::kStateConnected);
  EXPECT_EQ(unsaved->GetState(), BackupServer::kStateNotConnected);
  EXPECT_EQ(unmarked->GetState(), BackupServer::kStateNotConnected);
  EXPECT_EQ(loginsAsked_, 0) << "automatic: nobody is asked";
  EXPECT_EQ(script.unanswered(), 0) << "automatic: nothing is shown";
}

// The failing server is listed first and the second one holds a login that would succeed. Its
// staying unconnected can therefore only mean that the round ended at the first failure.
TEST_F(BackupConsoleActions, AnAutomaticLoginThatFailsEndsTheRound) {
  const SharedPtr<BackupServer> stale = Listed();
  stale->SetAutoconnect(true);
  stale->SetLastLogin("admin", "Stale-pw");
  stale->SetPasswordSaved(true);
  const SharedPtr<BackupServer> next(
      new BackupServer(HostID("localhost", "", std::to_string(port_))));
  ASSERT_TRUE(GetBackupServersStorage().AddServer(next));
  next->SetAutoconnect(true);
  next->SetLastLogin("admin", "Secret1");
  next->SetPasswordSaved(true);
  Operations().ConnectAutomatically();
  EXPECT_EQ(stale->GetState(), BackupServer::kStateNotConnected);
  EXPECT_EQ(next->GetState(), BackupServer::kStateNotConnected) << "the round stopped before it";
}

TEST_F(BackupConsoleActions, ALostServerIsMarkedDisconnectedSaysSoAndClosesTheRegisteredWindows) {
  const SharedPtr<BackupServer> server = Connected();
  // A plain pop-up window stands in for an open wizard. Its close handler only notes the request
  // and returns 0, so the window stays valid until the test destroys it.
  ui::Window wizard;
  ASSERT_TRUE(wizard.Create(nullptr, 0, "Wizard", "", ui::Rect{0, 0, 100, 100}, ui::style::kPopup));
  bool closeAsked = false;
  wizard.OnMessage(ui::msg::kClose, [&](uintptr_t, intptr_t) {
    closeAsked = true;
    return 0;
  });
  // The manager now refers to a window on this function's stack, which is why it is unregistered
  // further down before being destroyed.
  GetWindowManager().RegisterWindow(&wizard);
  std::string shown;
  ui::testing::ModalScript script;
  script.AnswerTaskDialog(Answer(kOk, &shown));
  // The server goes away: the next job refresh finds its commands unsendable.
  server_.Stop(SIGKILL);
  // One refresh may not be enough to notice the dead connection, so the refresh is repeated on
  // every pass until the model changes state. Pumping also lets the work handed to the UI thread
  // run.
  ASSERT_TRUE(ui::testing::PumpUntil([&] {
    controller_.GetBackupActions().RefreshJobs();
    return server->GetState() == BackupServer::kStateNotConnected;
  }));
  // The close request arrives as a message of its own, possibly after the state has changed, so it
  // is waited for separately.
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return closeAsked; }));
  EXPECT_EQ(shown, "Server Connection has been lost");
  EXPECT_EQ(script.unanswered(), 0);
  // Later reports of the same loss (other commands that were in flight) show nothing more.
  Operations().BackupServerLostConnection(server->GetHostID(), true);
  controller_.GetBackupActions().RefreshJobs();
  // A condition that stays false makes the pump run for its whole limit, which gives a second box
  // the time to appear if there were one.
  ui::testing::PumpUntil([] { return false; }, 50);
  EXPECT_EQ(script.unanswered(), 0) << "a second box would be unanswered";
  GetWindowManager().UnregisterWindow(&wizard);
  wizard.Destroy();
  // A server the console does not know, and an empty identity, change nothing and show nothing.
  ui::testing::ModalScript quiet;
  // The first identity is well formed but not listed, the second is empty. Both must be ignored
  // without a box.
  Operations().BackupServerLostConnection(HostID("", "10.9.9.9", "9090"), true);
  Operations().BackupServerLostConnection(HostID(), true);
  ui::testing::PumpUntil([] { return false; }, 50);
  EXPECT_EQ(quiet.unanswered(), 0);
}

TEST_F(BackupConsoleActions, EachPushedEventIsShownOnceAndMarkedShown) {
  const SharedPtr<BackupServer> server = Connected();
  // The file holds the two events to push, one per line. The server reads it when it gets the
  // signal, so it has to be written first.
  std::ofstream(data_.path() + "/push", std::ios::trunc)
      << "0x4002 3 Disk D: of the pool is full\n0x4002 3 Job web finished\n";
  ASSERT_TRUE(server_.Signal(SIGUSR1));
  // The wait proves the server has sent the events; the ping after it proves the client has
  // received them. Without both, the count of two could be checked too early.
  ASSERT_TRUE(server_.WaitForLine("pushed ", 10000).has_value());
  ASSERT_EQ(BackupFacade::Ping(server, false, Fresh()), 0);  // delivered in order before its echo
  ASSERT_EQ(server->GetEvents()->size(), 2u);
  // Pop-ups of earlier tests may still be open, as the notification manager lasts for the whole
  // suite. Only the difference from this number is checked.
  const std::size_t before = GetNotificationManager().GetOpenPopups().size();
  // Two 0x8012 for the same events: each is shown once.
  Operations().ShowNewEvents();
  Operations().ShowNewEvents();
  // Two calls for two events add 2 pop-ups, not 4, because the first call marked both events as
  // shown.
  EXPECT_EQ(GetNotificationManager().GetOpenPopups().size(), before + 2);
  const SharedPtr<EventNotificationList> events = server->GetEvents();
  for (const SharedPtr<EventNotification>& event : *events) {
    EXPECT_TRUE(event->IsShown()) << event->GetText();
  }
}

TEST_F(BackupConsoleActions, AJobIsStoppedOnlyAfterYesWithTheQuestionOfItsKind) {
  const SharedPtr<BackupServer> server = Connected();
  controller_.GetBackupActions().RefreshJobs();
  const SharedPtr<JobList> jobs = server->GetJobs();
  ASSERT_EQ(jobs->size(), 2u);
  struct Row {
    SharedPtr<JobInfo> job;
    int answer;
    const char* question;
    bool stopped;
  };
  // The row order matters: web's job is first refused and must survive, then the same job is
  // stopped. The db job shows that the question changes with the kind of job.
  const Row rows[] = {
      {(*jobs)[0], kNo, "Do you want to stop the backup job of web?", false},
      {(*jobs)[0], kYes, "Do you want to stop the backup job of web?", true},
      {(*jobs)[1], kYes, "Do you want to stop the restore job of db?", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.question);
    std::string asked;
    ui::testing::ModalScript script;
    script.AnswerTaskDialog(Answer(row.answer, &asked));
    EXPECT_EQ(Operations().InitiateStopJob(server->GetHostID(), row.job), row.stopped);
    EXPECT_EQ(asked, row.question);
    // The job id ends the searched text, so the line for job 5 is found after a no and is gone
    // after a yes, independent of what the model says.
    EXPECT_EQ(InventoryHas("job\t11\t" + std::to_string(row.job->GetID())), !row.stopped);
  }
}

TEST_F(BackupConsoleActions, ClearingAPoolAsksThenTheServerDropsItsArchives) {
  const SharedPtr<BackupServer> server = Connected();
  const SharedPtr<StoragePoolInfo> pool = server->GetStoragePool(0);
  ASSERT_EQ(pool->GetName(), "Pool A");
  {
    // The refused question comes first, while the pool still has archives whose survival can be
    // checked. This script ends with its block, before the one that answers yes.
    ui::testing::ModalScript script;
    script.AnswerTaskDialog(Answer(kNo));
    EXPECT_FALSE(Operations().ClearStoragePool(pool));
    EXPECT_TRUE(InventoryHas("archive\t21\tweb"));
  }
  std::string asked;
  ui::testing::ModalScript script;
  script.AnswerTaskDialog(Answer(kYes, &asked));
  EXPECT_TRUE(Operations().ClearStoragePool(pool));
  EXPECT_NE(asked.find("Pool A"), std::string::npos) << asked;
  EXPECT_FALSE(InventoryHas("archive\t21\t"));
  // The pool is fetched again instead of using the handle from before, since the refresh may have
  // replaced the objects in the model.
  EXPECT_EQ(server->GetStoragePool(0)->GetArchives()->size(), 0u) << "the model was read again";
}

TEST_F(BackupConsoleActions, AMachineActionAsksRunsAndTheServerKeepsTheMachinesState) {
  const SharedPtr<BackupServer> server = Connected();
  // The machines have to be read into the model first; the lookup by name on the next line
  // searches the model and does not ask the server.
  ASSERT_EQ(BackupFacade::GetHyperVVirtualMachines(server, false, true, Fresh()), 0);
  const SharedPtr<VirtualHostInfo> web = server->FindVirtualMachine("web@hv1.local");
  ASSERT_NE(web.Get(), nullptr);
  {
    // No answer is scripted, so a question for either of the two invalid actions would count as
    // unanswered. They must be refused before the user is asked.
    ui::testing::ModalScript none;
    EXPECT_FALSE(Operations().RunMachineAction(server, web, 0)) << "no such action: not asked";
    EXPECT_FALSE(Operations().RunMachineAction(server, web, 20)) << "removal is not an action here";
    EXPECT_EQ(none.unanswered(), 0);
  }
  std::string asked;
  ui::testing::ModalScript script;
  script.AnswerTaskDialog(Answer(kYes, &asked));
  EXPECT_TRUE(Operations().RunMachineAction(server, web, VirtualHostInfo::kActionPause));
  EXPECT_NE(asked.find("web"), std::string::npos) << asked;
  // The last field of the machine's line is its state, so this shows that the server carried out
  // the pause and not merely that the call returned true.
  EXPECT_TRUE(InventoryHas("machine\thv1.local\tweb\t" +
                           std::to_string(VirtualHostInfo::kStatePaused)))
      << ReadInventory();
}

TEST_F(BackupConsoleActions, TheRemoteDesktopGetsOnlyAHostNameOrAnIpv4AddressAsOneArgument) {
  const SharedPtr<BackupServer> server = Connected();
  // The path of the client program comes from process-wide settings. They are put back to defaults
  // at the end, so later tests do not see this program.
  ReplaceInstallationSettings(InstallationSettings::Parse("RemoteDesktopProgram=/usr/bin/rdp-client\n"));
  const SharedPtr<VirtualHostInfo> machine = server->FindVirtualMachine("web@hv1.local");
  ASSERT_EQ(BackupFacade::GetHyperVVirtualMachines(server, false, true, Fresh()), 0);
  struct Row {
    const char* address;
    const char* argument;  // null: refused with the message, nothing started
  };
  // The rows show how the address is cut down to one argument. Of two addresses the first is used,
  // and host;reboot is reduced to host. A leading hyphen, which a program could read as an option,
  // is refused, and so are an incomplete IPv4 address such as 1.2.3, a text with slashes and an
  // empty one.
  const Row rows[] = {
      {"10.0.0.5", "/v:10.0.0.5"},
      {"10.0.0.5 10.0.0.6", "/v:10.0.0.5"},
      {"web.example.test", "/v:web.example.test"},
      {"-admin", nullptr},
      {"1.2.3", nullptr},
      {"10.0.0.5/../../etc", nullptr},
      {"", nullptr},
      {"host;reboot", "/v:host"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    // The record is filled field by field at the model's own offsets, so each address enters
    // through the same parsing as one sent by a server.
    PARAM_OSQ_CLIENT_VHOST_INFO record;
    backup_wire::WriteU32(record.bytes, VirtualHostInfo::kHostTypeOffset, VirtualHostInfo::kHostHyperV);
    backup_wire::WriteText(record.bytes, VirtualHostInfo::kNameOffset, VirtualHostInfo::kNameSpan, "web");
    backup_wire::WriteText(record.bytes, VirtualHostInfo::kIpOffset, VirtualHostInfo::kIpSpan, row.address);
    const SharedPtr<VirtualHostInfo> vm(new VirtualHostInfo(record));
    started_.clear();
    ui::testing::ModalScript script;
    // Only refused rows expect a box. Accepted ones must start the program without showing
    // anything.
    if (row.argument == nullptr) script.AnswerTaskDialog(Answer(kOk));
    EXPECT_EQ(Operations().OpenRemoteDesktop(server, vm), row.argument != nullptr);
    EXPECT_EQ(script.unanswered(), 0);
    if (row.argument == nullptr) {
      EXPECT_TRUE(started_.empty());
      continue;
    }
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(started_[0].program, "/usr/bin/rdp-client");
    // Comparing the whole vector checks that there is exactly one argument, so nothing of the
    // address can have slipped into a second one.
    EXPECT_EQ(started_[0].arguments, std::vector<std::string>{row.argument});
  }
  (void)machine;
  ReplaceInstallationSettings(InstallationSettings());
}

TEST_F(BackupConsoleActions, DisconnectAndRemoveChangeTheModelAndTheStoredList) {
  const SharedPtr<BackupServer> server = Connected();
  // Disconnecting empties the model of agents but leaves the server in the list, which is why it
  // can still be removed below.
  Operations().DisconnectBackupServer(server);
  EXPECT_EQ(server->GetState(), BackupServer::kStateNotConnected);
  EXPECT_EQ(server->GetAgentCount(), 0);
  {
    // A no must leave the stored list as it was. Only the second script, with yes, may take the
    // server out.
    ui::testing::ModalScript script;
    script.AnswerTaskDialog(Answer(kNo));
    EXPECT_FALSE(Operations().RemoveBackupServer(server));
    EXPECT_TRUE(GetBackupServersStorage().ContainsServer(server));
  }
  std::string asked;
  ui::testing::ModalScript script;
  script.AnswerTaskDialog(Answer(kYes, &asked));
  EXPECT_TRUE(Operations().RemoveBackupServer(server));
  EXPECT_FALSE(GetBackupServersStorage().ContainsServer(server));
  EXPECT_NE(asked.find(server->GetHostID().GetValueText()), std::string::npos) << asked;
}

// One operation on an object the server holds: what it is given, the answer to its question
// and what the server keeps afterwards (read back from its inventory).
struct ObjectRow {
  const char* what;
  // Each row receives the operations and the server and looks its object up when it runs. Earlier
  // rows change the server and cause the model to be read again, so objects fetched while building
  // the table could be outdated.
  std::function<bool(BackupOperations&, const SharedPtr<BackupServer>&)> run;
  int answer;  // 0: no question
  bool done;
  const char* kept;     // a line the inventory holds afterwards; null: none to check
  const char* dropped;  // a line it no longer holds; null: none to check
};

TEST_F(BackupConsoleActions, MachinesArchivesLogsAndEsxServersChangeWhatTheServerKeeps) {
  // Archives that name their machine's host, so that jobs run from them have a place to go.
  server_.Stop(SIGTERM);
  // The running server was stopped first, since it keeps the inventory itself and is started again
  // below to read the changed one.
  std::string inventory = ReadInventory();
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"\tkey-web\t", "\tweb@HV1\t"},
                                 {"\tkey-db\t", "\tdb@HV1\t"}}) {
    // Both keys must be present in the inventory. If one were missing, find would give npos and
    // replace would throw std::out_of_range, ending the test here.
    inventory.replace(inventory.find(from), from.size(), to);
  }
  WriteInventory(inventory);
  ASSERT_NO_FATAL_FAILURE(StartServer());
  const SharedPtr<BackupServer> server = Connected();
  // Searches the model on every call rather than keeping a handle, so a row gets the machine as
  // the latest refresh left it.
  const auto machine = [](const SharedPtr<BackupServer>& s) { return s->FindVirtualMachine("db@hv1.local"); };
  const auto archive = [](const SharedPtr<BackupServer>& s, const std::string& name) {
    const SharedPtr<ArchiveList> archives = s->GetStoragePool(0)->GetArchives();
    for (const SharedPtr<Archive>& a : *archives) {
      // An archive is accepted by its machine name or its own name, whichever equals the text.
      // When neither matches, the caller gets an empty handle.
      if (a->GetMachineName() == name || a->GetName() == name) return a;
    }
    return SharedPtr<Archive>();
  };
  ASSERT_NE(machine(server).Get(), nullptr);
  ASSERT_NE(archive(server, "web").Get(), nullptr);
  // The file the test server hands out as the log of agent 11. Its text is compared with the
  // fetched copy at the end.
  std::ofstream(data_.path() + "/agent-11.log", std::ios::binary) << "agent 11 says hello\n";
  const std::string logPath = data_.path() + "/fetched.log";
  // The rows run in order on one server and build on each other. The refused clone comes before
  // the real one, so its absence can still be checked, and the db machine is removed only after it
  // has been cloned.
  const ObjectRow rows[] = {
      {"clone refused by the user", [&](BackupOperations& o, const SharedPtr<BackupServer>& s) {
         return o.CloneMachine(s, machine(s)); }, kNo, false, nullptr, "db (Clone)"},
      {"clone", [&](BackupOperations& o, const SharedPtr<BackupServer>& s) {
         return o.CloneMachine(s, machine(s)); }, kYes, true, "hv1.local\tdb (Clone)", nullptr},
      {"test an archive", [&](BackupOperations& o, const SharedPtr<BackupServer>& s) {
         return o.RunArchiveAction(archive(s, "web"), s, 0); }, kYes, true, "job\t11\t8\t6\t", nullptr},
      {"no such archive mode", [&](BackupOperations& o, const SharedPtr<BackupServer>& s) {
         return o.RunArchiveAction(archive(s, "web"), s, 4); }, 0, false, nullptr, nullptr},
      {"remove an archive", [&](BackupOperations& o, const SharedPtr<BackupServer>& s) {
         return o.RemoveArchive(archive(s, "db"), s); }, kYes, true, nullptr, "db@HV1"},
      {"remove a machine", [&](BackupOperations& o, const SharedPtr<BackupServer>& s) {
         // The tab after db is needed: the clone's line begins with the same text followed by a
         // space, and without the tab it would be found and the removal would look as if it had
         // failed.
         return o.RemoveMachine(s, machine(s)); }, kYes, true, nullptr, "machine\thv1.local\tdb\t"},
      {"attach an ESX server", [&](BackupOperations& o, const SharedPtr<BackupServer>& s) {
         const SharedPtr<ESXServer> esx(new ESXServer());
         // This object is made here and is not part of the model. Its address and login match the
         // second ESX login written in SetUp, so the server accepts it.
         esx->SetIPAddress("10.0.0.9");
         esx->SetCredentials("root", "Esx!pw-9");
         return o.AttachESXToStorageServer(s, esx); }, 0, true, "esx\t11\t10.0.0.9", nullptr},
      {"remove an ESX server", [&](BackupOperations& o, const SharedPtr<BackupServer>& s) {
         return o.RemoveESXServer(s->FindESXServerByName("ESX1")); }, kYes, true, nullptr, "ESX1"},
      {"fetch an agent's log", [&](BackupOperations& o, const SharedPtr<BackupServer>& s) {
         return o.GetAgentLog(s, 11, logPath) == logPath; }, 0, true, nullptr, nullptr},
  };
  for (const ObjectRow& row : rows) {
    SCOPED_TRACE(row.what);
    ui::testing::ModalScript script;
    // A question is scripted only for rows that expect one. The row with archive mode 4 must be
    // refused without asking, just as attaching and fetching ask nothing.
    if (row.answer != 0) script.AnswerTaskDialog(Answer(row.answer));
    EXPECT_EQ(row.run(Operations(), server), row.done);
    EXPECT_EQ(script.unanswered(), 0);
    if (row.kept != nullptr) { EXPECT_TRUE(InventoryHas(row.kept)) << ReadInventory(); }
    if (row.dropped != nullptr) { EXPECT_FALSE(InventoryHas(row.dropped)) << ReadInventory(); }
  }
  // Read back through iterators, so the comparison covers the whole content including the final
  // line break.
  std::ifstream fetched(logPath);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(fetched), std::istreambuf_iterator<char>()),
            "agent 11 says hello\n");
  // An agent the server does not know: the error is shown, no file named.
  ui::testing::ModalScript script;
  script.AnswerTaskDialog(Answer(kOk));
  // Agent 99 is not in the inventory. The empty result tells the caller that there is no file to
  // open.
  EXPECT_EQ(Operations().GetAgentLog(server, 99, logPath + ".2"), "");
  EXPECT_EQ(script.unanswered(), 0);
}

// The log fetched from a server that has gone: the server is shown lost, told once, and no
// file is named.
TEST_F(BackupConsoleActions, AnAgentsLogFromAKilledServerShowsTheServerLost) {
  const SharedPtr<BackupServer> server = Connected();
  std::string shown;
  ui::testing::ModalScript script;
  script.AnswerTaskDialog(Answer(kOk, &shown));
  server_.Stop(SIGKILL);
  EXPECT_EQ(Operations().GetAgentLog(server, 11, data_.path() + "/gone.log"), "");
  // The state has already changed when the call returns, whereas the box is shown later from the
  // UI thread. That is why only the box is waited for by pumping.
  EXPECT_EQ(server->GetState(), BackupServer::kStateNotConnected);
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return !shown.empty(); }));
  EXPECT_EQ(shown, "Server Connection has been lost");
}

TEST_F(BackupConsoleActions, TheWizardsRunOnTheLargerPageTemplateForTheirServerOrPool) {
  const SharedPtr<BackupServer> server = Connected();
  ASSERT_EQ(BackupFacade::GetHyperVVirtualMachines(server, false, true, Fresh()), 0);
  const SharedPtr<VirtualHostInfo> web = server->FindVirtualMachine("web@hv1.local");
  // Without the backup product's console plug-in, whose pages they show, no wizard opens: each
  // says, by its name, what it lacks.
  const std::pair<const char*, std::function<void()>> lacking[] = {
      {"Backup Wizard", [&] { Operations().RunBackupWizard(server, web); }},
      {"Restore Wizard", [&] { Operations().RunRestoreWizard(server, web); }},
      {"Storage Pool Wizard", [&] { Operations().RunConfigureStoragePoolWizard(server, server->GetStoragePool(0)); }},
      {"ESX Server Connection Wizard", [&] { Operations().RunAddESXServerWizard(server); }},
      {"Hyper-V Server Connection Wizard", [&] { Operations().RunAddHyperVWizard(); }},
      {"Backup Plug-in Setup Wizard", [&] { Operations().RunInstallBackupServerWizard(); }},
  };
  // What a start that opens no wizard shows.
  const auto refusal = [](const std::function<void()>& start) {
    // Returns the text of the single box and checks that no dialog was opened beside it. It serves
    // both the missing plug-in and the rejected arguments further down.
    std::string shown;
    ui::testing::ModalScript script;
    script.AnswerTaskDialog(Answer(kOk, &shown));
    start();
    EXPECT_TRUE(script.dialogs_shown().empty()) << "no wizard";
    return shown;
  };
  for (const auto& [title, start] : lacking) {
    SCOPED_TRACE(title);
    EXPECT_EQ(refusal(start), std::string("The ") + title +
                                  " needs the backup product's console plug-in, which this console has not loaded. "
                                  "Put the plug-in in the console's plug-in folder and start the console again.");
  }
  // The manager owns the plug-in from here on; it goes with the manager at the end.
  struct PluginsGone {
    // The destructor runs on every way out of the test, including a failed ASSERT, so the plug-in
    // does not stay loaded for the tests that follow.
    ~PluginsGone() { DestroyPluginsManager(); }
  } gone;
  std::unique_ptr<os::DynamicLibrary> noModule;
  // The plug-in is part of the test program, so the library handle passed with it is empty. The
  // result is the module id the plug-in registered, and from this point HasBackupPlugin succeeds.
  ASSERT_EQ(GetPluginsManager().AddPlugin(new BackupPlugin(), noModule), 5100u);
  struct Seen {
    std::string wizard;
    std::string host;
  };
  // Opens a wizard, notes what its execution context holds and cancels it. The values have to be
  // read inside the callback, while the sheet exists. Cancelling means no wizard changes anything
  // on the server.
  const auto run = [&](const std::function<void()>& start) {
    Seen seen;
    ui::testing::ModalScript script;
    script.AnswerDialog([&](ui::Dialog& dialog) {
      auto* sheet = dynamic_cast<CodedWizardSheet*>(&dialog);
      ASSERT_NE(sheet, nullptr);
      seen.wizard = sheet->GetExecutionContext()->GetRunWizardName();
      seen.host = sheet->GetExecutionContext()->GetParameterValue("HostID");
      dialog.EndDialog(ui::id::kCancel);
    });
    start();
    EXPECT_EQ(script.unanswered(), 0);
    return seen;
  };
  const Seen backup = run([&] { Operations().RunBackupWizard(server, web); });
  EXPECT_EQ(backup.wizard, "WzCreateBackup");
  EXPECT_EQ(backup.host, server->GetHostID().GetValueText());
  // What the sheet hands the backup plug-in when it builds the described pages.
  const SharedPtr<WizardAddDeviceSettings> settings = BackupWizardSettings(*server, "WzCreateBackup", web);
  // The settings are built directly here because the sheet gives only its execution context to the
  // script, not the template id or the page flags.
  EXPECT_EQ(settings->dialogTemplateId, BackupConsole::kWizardPageTemplate);
  EXPECT_EQ(settings->GetParameter("machineName"), "web@hv1.local");
  EXPECT_FALSE(settings->showDeviceGroupPage);
  // Without a machine the parameter is not set, and reading it gives an empty text.
  EXPECT_EQ(BackupWizardSettings(*server, "WzRestoreMachine", SharedPtr<VirtualHostInfo>())
                ->GetParameter("machineName"),
            "");
  // Without a server given: the first connected one.
  const Seen restore = run([&] { Operations().RunRestoreWizard(SharedPtr<BackupServer>(), SharedPtr<VirtualHostInfo>()); });
  // The server was left out of the call, and the only connected one was found in its place, as its
  // identity below shows.
  EXPECT_EQ(restore.wizard, "WzRestoreMachine");
  EXPECT_EQ(restore.host, server->GetHostID().GetValueText());
  // The add-ESX-server and install-package wizards open their sheets; the add-DD-device wizard
  // needs the deduplication plug-in, which this console has not loaded.
  run([&] { Operations().RunAddESXServerWizard(server); });
  EXPECT_EQ(run([&] { Operations().RunInstallBackupServerWizard(); }).wizard, "WzInstallBackup");
  {
    std::string shown;
    ui::testing::ModalScript script;
    script.AnswerTaskDialog(Answer(kOk, &shown));
    // The deduplication plug-in is looked up before anything is made of the server or pool, so one
    // box is all that appears even though both are valid.
    Operations().RunAddDDTargetWizard(server, server->GetStoragePool(0));
    EXPECT_EQ(shown, "Target Addition cannot be acomplished because Deduplication Plugin is not found");
    EXPECT_TRUE(script.dialogs_shown().empty()) << "no wizard";
  }
  // The storage pool wizard opens for the pool, with its server's identity; the Hyper-V
  // installation wizard for the backup product.
  const Seen pool = run([&] { Operations().RunConfigureStoragePoolWizard(server, server->GetStoragePool(0)); });
  EXPECT_EQ(pool.wizard, "WzConfigStoragePool");
  // This identity was put into the settings by RunConfigureStoragePoolWizard, since the wizard
  // itself receives only the pool.
  EXPECT_EQ(pool.host, server->GetHostID().GetValueText());
  EXPECT_EQ(run([&] { Operations().RunAddHyperVWizard(); }).wizard, "WzAddHyperV");
  // Without a pool, or for a server that is not connected, no wizard opens: an error says why.
  const std::pair<const char*, std::function<void()>> refused[] = {
      {"no pool", [&] { Operations().RunConfigureStoragePoolWizard(server, SharedPtr<StoragePoolInfo>()); }},
      {"no server", [&] { Operations().RunConfigureStoragePoolWizard(SharedPtr<BackupServer>(), server->GetStoragePool(0)); }},
  };
  for (const auto& [what, start] : refused) {
    SCOPED_TRACE(what);
    // The backup plug-in is loaded by now, so the text shown must come from the server or pool
    // check and not from the missing plug-in.
    EXPECT_FALSE(refusal(start).empty());
  }
  // A server without an active pool is offered its configuration first, and no wizard runs.
  server->ClearClients();
  std::string asked;
  ui::testing::ModalScript script;
  // Two boxes follow from one start. Yes to the first leads to the pool wizard, but the emptied
  // model has no pool to give it, so the second box reports that the pool was not found.
  script.AnswerTaskDialog(Answer(kYes, &asked));
  script.AnswerTaskDialog(Answer(kOk));
  Operations().RunBackupWizard(server, web);
  EXPECT_NE(asked.find("has no storage pool"), std::string::npos) << asked;
  EXPECT_EQ(script.unanswered(), 0);
}

TEST_F(BackupConsoleActions, NoPasswordReachesTheConsoleLogWhateverTheLoginsOutcome) {
  test_support::TemporaryFolder logs;
  // The log goes to a temporary folder, so only the lines written by this test are searched.
  GetLogManager().Open("lvconsolelog.actions.log", logs.path() + "/", false);
  // One password for each path: typed and refused, typed and accepted, saved and refused, and that
  // of an ESX server. Being different, each points to the path that leaked it if one is found.
  const std::string secrets[] = {"Wrong-Qv8!", "Secret1", "Stale-Kp3#", "Esx-Nm5$"};
  const SharedPtr<BackupServer> server = Listed();
  {
    ui::testing::ModalScript script;
    script.AnswerTaskDialog(Answer(kOk));
    typedLogin_ = BackupLogin{"admin", secrets[0], false};
    EXPECT_FALSE(Operations().LoginToBackupServer(server, false));
  }
  // The stale password is stored in the model and used by an automatic login, which fails without
  // a box. No answer is scripted for it.
  server->SetLastLogin("admin", secrets[2]);
  server->SetPasswordSaved(true);
  EXPECT_FALSE(Operations().LoginToBackupServer(server, true));
  typedLogin_ = BackupLogin{"admin", secrets[1], true};
  EXPECT_TRUE(Operations().LoginToBackupServer(server, false));
  const SharedPtr<ESXServer> esx(new ESXServer());
  esx->SetIPAddress("10.0.0.9");
  esx->SetCredentials("root", secrets[3]);
  EXPECT_FALSE(Operations().AttachESXToStorageServer(server, esx)) << "the server knows another password";
  // The log is stopped before the file is opened, so the search runs over what was written and not
  // over a file still in use.
  GetLogManager().Stop();
  std::ifstream file(logs.path() + "/lvconsolelog.actions.log");
  const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Without these two checks an empty log would pass, since no password can be found in a file
  // with no entries.
  ASSERT_NE(log.find("LoginToBackupServer>> login to"), std::string::npos) << "the failures were logged";
  ASSERT_NE(log.find("AttachESXToStorageServer>>"), std::string::npos) << log;
  for (const std::string& secret : secrets) EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

// Outside attack: what the console meets when the server misbehaves or many threads act at once.
TEST_F(BackupConsoleActions, AFloodOfEventsShowsAFewPopUpsAndOneForTheRest) {
  const SharedPtr<BackupServer> server = Connected();
  std::string lines;
  // Forty lines make more events than there may be pop-ups, which is what brings up the single one
  // standing for the rest.
  for (int i = 0; i < 40; ++i) lines += "0x4002 3 event " + std::to_string(i) + "\n";
  std::ofstream(data_.path() + "/push", std::ios::trunc) << lines;
  ASSERT_TRUE(server_.Signal(SIGUSR1));
  ASSERT_TRUE(server_.WaitForLine("pushed ", 10000).has_value());
  ASSERT_EQ(BackupFacade::Ping(server, false, Fresh()), 0);
  ASSERT_EQ(server->GetEvents()->size(), 40u);
  const std::size_t before = GetNotificationManager().GetOpenPopups().size();
  Operations().ShowNewEvents();
  // The one added to the limit is that summary. If the limit were 5, the 40 events would open 6
  // pop-ups.
  EXPECT_EQ(GetNotificationManager().GetOpenPopups().size(), before + BackupConsole::kMaxEventPopups + 1);
  const SharedPtr<EventNotificationList> events = server->GetEvents();
  // Events covered only by the summary must be marked as well, or the next call would show them
  // again.
  for (const SharedPtr<EventNotification>& event : *events) EXPECT_TRUE(event->IsShown());
}

TEST_F(BackupConsoleActions, AServerKilledAndRestartedIsLostThenLoggedInAgain) {
  const SharedPtr<BackupServer> server = Connected();
  std::string shown;
  ui::testing::ModalScript script;
  script.AnswerTaskDialog(Answer(kOk, &shown));
  server_.Stop(SIGKILL);
  // The loss must be noticed before the restart. Otherwise the old model would still count as
  // connected and the login below would not start from the state this test is about.
  ASSERT_TRUE(ui::testing::PumpUntil([&] {
    controller_.GetBackupActions().RefreshJobs();
    return server->GetState() == BackupServer::kStateNotConnected;
  }));
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return !shown.empty(); }));
  // Back on the same port: the next login connects anew and reads the server again.
  std::string error;
  // The same data folder and port are used, so the identity the console holds still leads to this
  // server and the inventory is the one from before.
  ASSERT_TRUE(server_.Start(backup_transport_testing::kServerProgram,
                            {"--data", data_.path(), "--listen", "127.0.0.1", "--port", std::to_string(port_)},
                            &error))
      << error;
  ASSERT_TRUE(server_.WaitForLine("ready port=", 10000).has_value()) << server_.output();
  typedLogin_ = BackupLogin{"admin", "Secret1", false};
  EXPECT_TRUE(Operations().LoginToBackupServer(server, false));
  EXPECT_EQ(server->GetAgentCount(), 1);
  controller_.GetBackupActions().RefreshJobs();
  // The jobs are read again over the new connection, which shows that commands beyond the login
  // work after the restart.
  EXPECT_EQ(server->GetJobs()->size(), 2u);
}

TEST_F(BackupConsoleActions, ALossAWorkerFoundIsNotShownByAConsoleThatWentMeanwhile) {
  const SharedPtr<BackupServer> server = Connected();
  server_.Stop(SIGKILL);
  // The worker calls the console directly and repeats the refresh until it finds the server lost,
  // so the loss is discovered away from the UI thread.
  std::thread worker([&] {
    while (server->GetState() == BackupServer::kStateConnected) console_->RefreshJobs();
  });
  // Joining does not pump messages, so whatever the worker handed to the UI thread is still
  // waiting when the console is released below.
  worker.join();
  // Replaced before the UI thread came to the work the worker handed it.
  controller_.GetBackupActions().SetOperations(nullptr);
  // The controller, operations_ and console_ each held a reference. All three have to go for the
  // console to be destroyed before the waiting work runs.
  operations_.reset();
  console_.reset();
  ui::testing::ModalScript script;
  bool drained = false;
  // This marker is queued behind the worker's work. Once it has run, that work has had its turn
  // too, so the check for boxes is not made too early.
  ASSERT_TRUE(ui::PostToUiThread([&] { drained = true; }));
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return drained; }));
  EXPECT_TRUE(script.task_dialogs_shown().empty()) << "no box of a console that is gone";
  // The state belongs to the server's model and not to the console, so the loss stays recorded
  // although nobody was told of it.
  EXPECT_EQ(server->GetState(), BackupServer::kStateNotConnected);
}

TEST_F(BackupConsoleActions, JobRefreshesOfManyWorkersBesideTheUsersRefreshesKeepTheModelWhole) {
  const SharedPtr<BackupServer> server = Connected();
  // The installed job refresh, counted each time it really runs (the actions skip it while
  // another refresh holds them).
  std::atomic<int> jobRefreshes{0};
  // Replaces the installed refresh with one that also counts. It refers to a counter on this
  // function's stack, so it may run only while the test does.
  controller_.GetBackupActions().SetJobsRefresh([this, &jobRefreshes] {
    console_->RefreshJobs();
    ++jobRefreshes;
  });
  // Each round the workers ask for a job refresh at once, beside the user's refresh of the
  // server; the storage refresh follows once they are through. Workers that spun on the
  // actions' lock instead would starve the user's refreshes of it.
  constexpr int kWorkers = 4;
  // Four workers over 20 rounds ask 80 times. Most requests may be skipped because another refresh
  // is running, but each round must let at least one through, which gives the lower limit of 20.
  constexpr int kRounds = 20;
  // The extra participant is the test's own thread. It releases the workers at the start barrier
  // and waits for all of them at the end barrier, so rounds do not overlap.
  std::barrier<> roundStart(kWorkers + 1);
  std::barrier<> roundEnd(kWorkers + 1);
  std::vector<std::thread> workers;
  for (int i = 0; i < kWorkers; ++i) {
    workers.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        roundStart.arrive_and_wait();
        controller_.GetBackupActions().RefreshJobs();
        roundEnd.arrive_and_wait();
      }
    });
  }
  for (int round = 0; round < kRounds; ++round) {
    roundStart.arrive_and_wait();
    // Runs while the workers refresh the jobs. It has to succeed in every round, although both
    // sides change the same server model.
    EXPECT_TRUE(Operations().RefreshBackupServer(server));
    roundEnd.arrive_and_wait();
    // Comes after the end barrier, when no worker holds the actions, so the storage refresh does
    // not compete with a job refresh.
    controller_.GetBackupActions().RefreshStorageServers();
  }
  for (std::thread& worker : workers) worker.join();
  // In every round one of the workers took the free lock at least.
  EXPECT_GE(jobRefreshes.load(), kRounds);
  EXPECT_EQ(server->GetState(), BackupServer::kStateConnected);
  EXPECT_EQ(server->GetAgentCount(), 1);
  EXPECT_EQ(server->GetStoragePoolCount(), 2);
  // A last refresh without competition. Two jobs show that the parallel ones neither lost entries
  // nor added any twice.
  controller_.GetBackupActions().RefreshJobs();
  EXPECT_EQ(server->GetJobs()->size(), 2u);
}

TEST_F(BackupConsoleActions, LocationLoginEventRuleAndEsxLoginChangeTheServerOrTheModel) {
  const SharedPtr<BackupServer> server = Connected();
  // The ESX host of the agent, logged in with the login the user types; a wrong one is shown.
  const SharedPtr<ESXServer> esx = server->FindESXServerByName("ESX1");
  ASSERT_NE(esx.Get(), nullptr);
  // Names the backup server this ESX host belongs to, since LoginToESXServer is given only the ESX
  // object.
  esx->SetBackupServerHostID(server->GetHostID());
  {
    // A refused ESX login must show its reason. The script lives only in this block, so the
    // accepted login after it starts with none of its answers left.
    typedEsxLogin_ = BackupLogin{"root", "wrong", false};
    std::string shown;
    ui::testing::ModalScript script;
    script.AnswerTaskDialog(Answer(kOk, &shown));
    EXPECT_FALSE(Operations().LoginToESXServer(esx));
    EXPECT_NE(shown.find("Failed to connect to ESX server"), std::string::npos) << shown;
  }
  typedEsxLogin_ = BackupLogin{"root", "Esx!pw-7", false};
  ui::testing::ModalScript nothingShown;
  EXPECT_TRUE(Operations().LoginToESXServer(esx));
  EXPECT_EQ(nothingShown.unanswered(), 0);
  EXPECT_EQ(esx->GetLogin(), "root");
  // The mail rule set, then read back from the server into the model.
  const SharedPtr<ServerEventRuleDescriptor> rule = server->GetEventRuleDescriptor();
  // The properties are changed on the action inside the model, which is then sent to the server.
  // The check below fetches the descriptor anew, after the operation has read it back.
  rule->GetAction()->GetPlugin()->SetPropertyValue("smtpHost", "smtp.example.org");
  rule->GetAction()->GetPlugin()->SetPropertyValue("recepient", "ops@example.org");
  ASSERT_TRUE(Operations().SetBackupServerEventRule(server->GetHostID(), {}, rule->GetAction()));
  EXPECT_EQ(server->GetEventRuleDescriptor()->GetAction()->GetPlugin()->GetPropertyValue("smtpHost"),
            "smtp.example.org");
  // A new login on the server: the inventory keeps it, the model too.
  typedLogin_ = BackupLogin{"operator", "Secret9", false};
  ASSERT_TRUE(Operations().EditBackupServerAuthentication(server));
  // Both sides are checked, first what the server stored and then the name the model keeps for the
  // next login.
  EXPECT_TRUE(InventoryHas("login\toperator\tSecret9")) << ReadInventory();
  EXPECT_EQ(server->GetLastLoginName(), "operator");
  // The location: to a place the console already holds is refused; to a new one the server
  // takes that identity and is disconnected from the old place.
  const SharedPtr<BackupServer> other(new BackupServer(HostID("", "10.0.0.44", "9090")));
  ASSERT_TRUE(GetBackupServersStorage().AddServer(other));
  {
    ui::testing::ModalScript script;
    script.AnswerTaskDialog(Answer(kOk));
    // The target identity already belongs to the other listed server, so the change is refused
    // with one box and this server keeps its identity.
    EXPECT_FALSE(Operations().UpdateBackupServerLocation(server->GetHostID(), other->GetHostID()));
    EXPECT_EQ(script.unanswered(), 0);
  }
  // The same machine and port under another name. It is a new identity to the storage, yet it
  // leads to the running server, so the login at the end can succeed.
  const HostID moved("localhost", std::to_string(port_));
  EXPECT_TRUE(Operations().UpdateBackupServerLocation(server->GetHostID(), moved));
  // Finding the same object under the new identity shows that the entry was changed in place and
  // not replaced by a new server.
  EXPECT_EQ(GetBackupServersStorage().FindServer(moved).Get(), server.Get());
  EXPECT_EQ(server->GetState(), BackupServer::kStateNotConnected);
  typedLogin_ = BackupLogin{"operator", "Secret9", false};
  EXPECT_TRUE(Operations().LoginToBackupServer(server, false)) << "reached at its new place";
}

}  // namespace
