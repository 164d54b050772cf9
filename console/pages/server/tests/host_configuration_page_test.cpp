// The server configuration page in a real window under the offscreen platform: which task it
// shows for which server, which actions its header offers, and the management interface and
// appliance storage commands with what they put on the wire. The server is the service's own
// command table behind the scripted control-protocol peer, which also plays the appliance the
// service can never be and records every line it receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/snapins_storage.h"
#include "console/controller/task_manager.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/inline_progress_dialog.h"
#include "console/controller/tests/service_behind_peer.h"
#include "console/controller/tests/view_recorder.h"
#include "console/dialogs/server/interface_parameters_dialog.h"
#include "console/dialogs/server/isns_parameters_dialog.h"
#include "console/dialogs/server/network_interface_dialog.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/isns_server_descriptor.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/vsa_server.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/server/host_configuration_page.h"
#include "console/services/notifications/notification_manager.h"
#include "console/shell/console_images.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/os/clock.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using storage_service::control::ControlReply;
using test_support::ScriptedControlPeer;
using Match = ScriptedControlPeer::Match;
using Page = HostConfigurationPage;

ControlReply Document(std::string body) {
  ControlReply reply;
  reply.xmlBody = std::move(body);
  return reply;
}

// An appliance's identification, as its greeting names it.
std::string ApplianceGreeting() {
  // The identification is taken from the products registry, so the greeting follows the registry's
  // entry. Without a product named "zoz" the greeting is empty, and the service would not be
  // introduced as an appliance.
  const SharedPtr<LumivaneProductInfo> appliance = GetLumivaneProductsRegistry().FindProductByName("zoz");
  return appliance.Get() == nullptr ? std::string()
                                    : std::string(" Lumivane Storage Service v8.0.0.1 (Build 1, ")
                                          .append(appliance->GetIdentificationString())
                                          .append(", Linux)");
}

// Three disks: sda empty, sdb with a mounted volume, sdc with one that is not mounted.
constexpr char kDisks[] =
    "<response>"
    "<disk><description>Disk &lt;A&gt;</description><businfo>scsi@0:0.0.0</businfo><logicalname>sda</logicalname>"
    "<size>1572864</size></disk>"
    "<disk><description>Disk B</description><businfo>scsi@0:0.1.0</businfo><logicalname>sdb</logicalname>"
    "<size>2147483648</size><volume><businfo>scsi@0:0.1.0,1</businfo><logicalname>sdb1</logicalname>"
    "<size>2147483648</size><filesystem>ext4</filesystem></volume></disk>"
    "<disk><description>Disk C</description><businfo>scsi@0:0.2.0</businfo><logicalname>sdc</logicalname>"
    "<size>1073741824</size><volume><businfo>scsi@0:0.2.0,1</businfo><logicalname>sdc1</logicalname>"
    "<size>1073741824</size><filesystem>xfs</filesystem></volume></disk>"
    "</response>";
// Lists sdb1 alone, and this is what makes it the mounted volume. sdc1 appears in kDisks but not
// here, so the page treats it as not mounted.
constexpr char kMounts[] =
    "<response><disk><logicalname>sdb</logicalname><volume><logicalname>sdb1</logicalname>"
    "<size>2147483648</size></volume></disk></response>";

// Another command's task, which the server refuses (so that its wait ends without holding the
// full bar up on the test's clock).
class RefusedTask final : public Delegates::DelegateBase {
 public:
  void Invoke() override {}
  bool IsSucceeded() override { return false; }
  std::string GetErrorText() override { return "refused"; }
};

// Holds one page on a host window, with its own front controller and a recorder in place of the
// main frame. A test first scripts a ServiceBehindPeer, then calls LogIn, which fills server_ and
// connection_, and then Show, which hands the page an item for that connection. After that it
// selects a task, executes commands and compares the lines the peer received.
class HostConfigurationPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetUpConsoleForTests();
    UseConsoleThemeIcons();
  }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  void SetUp() override {
    // The global front controller points at a member of this fixture, so it is set before the page
    // is created and cleared again in TearDown, before the member goes away.
    SetFrontController(&controller_);
    controller_.SetMainFrame(&views_);
    ASSERT_TRUE(page_.Create(&host_));
    page_.Show(true);
    page_.Move(ui::Rect{0, 0, 1000, 620});
  }
  // The fixture's pointers are withdrawn first, then the server leaves the store shared by the
  // tests, and the facade is shut down last. A test that logs in on a second server has to remove
  // that one itself.
  void TearDown() override {
    controller_.SetMainFrame(nullptr);
    SetFrontController(nullptr);
    GetConnectionsStorage().RemoveConnection(server_);
    LumivaneFacade::Shutdown();
  }

  // Logged in on `service` and marked connected; an appliance also on its service channel.
  void LogIn(ServiceBehindPeer& service, bool appliance) { LogIn(service, appliance, server_, connection_); }
  // Fills `server` and `connection` for the caller. The assertions return from this function
  // alone, so after a failed login the calling test still runs on, and its later failures may only
  // be consequences of the first one.
  void LogIn(ServiceBehindPeer& service, bool appliance, HostID& server, SharedPtr<Connection>& connection) {
    ASSERT_TRUE(service.LogIn(server, connection));
    connection->SetState(Connection::kConnected);
    if (!appliance) return;
    ASSERT_TRUE(connection->GetVSAServer().Get() != nullptr);
    CLVResponse channel;
    // The appliance needs a second login, on its service channel, before it takes "vsa" commands.
    // The steps build on each other: connect, log in, mark the VSA server as logged in, script the
    // disk documents, and then refresh.
    ASSERT_EQ(LumivaneFacade::ConnectServiceChannel(server, &channel, service.peer->service_port()), 0);
    ASSERT_EQ(LumivaneFacade::LoginServiceChannel(server, &channel, "root", service.peer->password(), "", "", false,
                                                  false),
              0);
    connection->GetVSAServer()->SetLoggedIn(1);
    // Both documents must be scripted before the refreshes below, which ask for them at once. The
    // storage rows come from the disks and the mounted state from the details.
    service.peer->Reply(Match::kExact, "vsa -cmd:disks", Document(kDisks));
    service.peer->Reply(Match::kExact, "vsa -cmd:disksinfo", Document(kMounts));
    ASSERT_TRUE(controller_.RefreshApplianceDisks(server));
    ASSERT_TRUE(controller_.RefreshApplianceDisksInfo(server));
  }
  // Makes a new item on each call, so calling it twice gives the page another item for the same
  // server.
  void Show() { page_.SetItem(GetSnapinsStorage().CreateHostItem(connection_, 1000), {}, false); }
  // The appliance's storage task, the appliance taking every volume step and mount.
  void ShowStorageTakingEveryStep(ServiceBehindPeer& service) {
    LogIn(service, true);
    Show();
    page_.SelectTask(Page::kApplianceStorageTask);
    // The prefix carries no device or task, so one reply covers creating and formatting on sda as
    // well as sda1. The disk reads don't start with it and keep the documents scripted by LogIn.
    service.peer->Reply(Match::kPrefix, "vsa -cmd:volume", ControlReply::Ok());
    service.peer->Reply(Match::kPrefix, "vsa -cmd:mount", ControlReply::Ok());
  }
  void SelectRow(const std::string& name) {
    const int row = page_.storages().FindRowByName(name);
    ASSERT_GE(row, 0) << name;
    page_.storages().SetFocusedRow(row);
  }
  // The appliance's lines received since `from`, without the logins.
  static std::vector<std::string> ApplianceLines(const ScriptedControlPeer& peer, size_t from) {
    std::vector<std::string> lines;
    const std::vector<std::string> all = peer.Lines();
    for (size_t i = from; i < all.size(); ++i) {
      // Searching backwards from position 0 can match only at the start of the line, so this is a
      // prefix test. A line with "vsa " further in is left out.
      if (all[i].rfind("vsa ", 0) == 0) lines.push_back(all[i]);
    }
    return lines;
  }

  // Members are destroyed in reverse order, so the host window, declared before the page, outlives
  // it.
  controls_testing::HostWindow host_{1020, 640};
  Page page_;
  HostID server_;
  SharedPtr<Connection> connection_;
  ConsoleFrontController controller_;
  ViewRecorder views_;
};

TEST_F(HostConfigurationPageTest, AServerFirstShowsTheConsolesManagementInterfaceAndOnlyAnotherServerResetsTheTask) {
  ServiceBehindPeer service;
  LogIn(service, false);
  Show();
  EXPECT_EQ(page_.selected_task(), Page::kManagementInterfaceTask);
  EXPECT_EQ(page_.shown_control(), &page_.client_connection());
  EXPECT_TRUE(page_.ShownActions().empty());
  EXPECT_EQ(page_.header().title(), "Management Interface");
  EXPECT_TRUE(page_.server_tasks().IsVisible()) << "a connected server shows its own tasks";
  EXPECT_FALSE(page_.appliance_tasks().IsVisible()) << "it is no appliance";

  // Selected by message while the page is hidden, kept for a new item of the same server.
  page_.Show(false);
  // The message goes to a hidden page on purpose: the task must change even though nothing is on
  // screen, and it must still be selected once the page is shown and given a new item.
  page_.Send(Page::kSelectTaskMessage, uintptr_t{Page::kEventRulesTask}, intptr_t{0});
  EXPECT_EQ(page_.selected_task(), Page::kEventRulesTask);
  page_.Show(true);
  Show();
  EXPECT_EQ(page_.selected_task(), Page::kEventRulesTask);
  EXPECT_EQ(page_.shown_control(), &page_.event_rules());

  // Another server goes back to the first task.
  const HostID other("", "127.0.0.9", "3261");
  // This server is added to the store without a login, so it stays unconnected. That is why its
  // own tasks are hidden below, while the first task is still available.
  ASSERT_TRUE(GetConnectionsStorage().AddConnection(other, {}, "root", {}, false));
  page_.SetItem(GetSnapinsStorage().CreateHostItem(GetConnectionsStorage().FindConnection(other), 1000), {}, false);
  EXPECT_EQ(page_.selected_task(), Page::kManagementInterfaceTask);
  EXPECT_FALSE(page_.server_tasks().IsVisible()) << "that server is not connected";
  GetConnectionsStorage().RemoveConnection(other);
}

TEST_F(HostConfigurationPageTest, TheISNSTaskOffersAddOnlyBelowSixteenServersAndNothingWhileDisconnected) {
  ServiceBehindPeer service;
  LogIn(service, false);
  struct Case {
    size_t servers;
    int state;
    std::vector<unsigned> actions;
  };
  // The limit lies between the first two cases: with 15 servers there is room for a sixteenth,
  // with 16 there is none, but removing and modifying remain. The third case has room to spare and
  // still offers nothing, because the state alone rules it out. The vectors also fix the order of
  // the actions.
  const Case cases[] = {
      {15, Connection::kConnected, {Page::kRemoveISNSServer, Page::kModifyISNSServer, Page::kAddISNSServer}},
      {16, Connection::kConnected, {Page::kRemoveISNSServer, Page::kModifyISNSServer}},
      {3, Connection::kNotConnected, {}},
  };
  for (const Case& c : cases) {
    connection_->GetISNSServers()->clear();
    for (size_t i = 0; i < c.servers; ++i) {
      connection_->GetISNSServers()->push_back(
          SharedPtr<iSNSServerDescriptor>(new iSNSServerDescriptor("isns" + std::to_string(i), "3205")));
    }
    connection_->SetState(c.state);
    // The servers and the state are changed directly in the model, so the page gets a new item and
    // the task is selected again before its actions are read.
    Show();
    page_.SelectTask(Page::kISNSTask);
    EXPECT_EQ(page_.ShownActions(), c.actions) << c.servers << " servers, state " << c.state;
  }
}

TEST_F(HostConfigurationPageTest, AnUnchangedBindingSendsNothingAndAChangedPortOnlyThePort) {
  ServiceBehindPeer service;
  LogIn(service, false);
  ASSERT_TRUE(controller_.RefreshControlInterface(server_));
  Show();
  page_.SelectTask(Page::kServerInterfaceTask);
  ui::testing::ModalScript script;
  // The answer has to be queued before the command runs, because the dialog is modal and
  // ExecuteCommand doesn't return until it has been closed.
  script.AnswerDialog([](ui::Dialog& dialog) { dialog.PressButton(ui::id::kOk); });
  size_t before = service.peer->CountLines("srvctrl -set:");
  page_.ExecuteCommand(Page::kModifyBinding);
  EXPECT_EQ(service.peer->CountLines("srvctrl -set:"), before) << "nothing changed, nothing sent";

  script.AnswerDialog([](ui::Dialog& dialog) {
    dialog.SetDlgItemText(InterfaceParametersDialog::kPortEdit, "3300");
    dialog.PressButton(ui::id::kOk);
  });
  before = service.peer->Lines().size();
  page_.ExecuteCommand(Page::kModifyBinding);
  const std::vector<std::string> lines = service.peer->Lines();
  // Keeps just the setting lines, since the command may also read the interface back. Comparing
  // the whole list proves that the unchanged address was not sent along with the port.
  std::vector<std::string> sets;
  for (size_t i = before; i < lines.size(); ++i) {
    if (lines[i].rfind("srvctrl -set:", 0) == 0) sets.push_back(lines[i]);
  }
  EXPECT_EQ(sets, (std::vector<std::string>{"srvctrl -set:InterfacePort -value:\"3300\""}));

  // The console's own auto-connect flag: twice back to where it was, nothing sent.
  const bool autoconnect = connection_->IsAutoconnect();
  // Counts all lines, not just one command's, so any traffic at all from the two toggles would be
  // noticed.
  const size_t quiet = service.peer->Lines().size();
  page_.ExecuteCommand(Page::kToggleAutoConnect);
  EXPECT_NE(connection_->IsAutoconnect(), autoconnect);
  page_.ExecuteCommand(Page::kToggleAutoConnect);
  EXPECT_EQ(connection_->IsAutoconnect(), autoconnect);
  EXPECT_EQ(service.peer->Lines().size(), quiet);
  EXPECT_EQ(connection_->GetControlInterface()->GetPort().GetValueText(), "3300") << "read back";
}

TEST_F(HostConfigurationPageTest, AnInterfaceAddedSwitchedOffIsExcludedFirstThenListedAndModifyingNothingSendsNothing) {
  ServiceBehindPeer service;
  LogIn(service, false);
  ASSERT_TRUE(controller_.RefreshNetworkInterfaces(server_));
  ASSERT_TRUE(controller_.RefreshPorts(server_));
  Show();
  page_.SelectTask(Page::kNetworkTask);
  EXPECT_EQ(page_.ShownActions(), (std::vector<unsigned>{Page::kRemoveInterface, Page::kModifyInterface,
                                                         Page::kAddInterface}));
  ui::testing::ModalScript script;
  script.AnswerDialog([](ui::Dialog& dialog) {
    dialog.SetDlgItemText(NetworkInterfaceDialog::kAddressCombo, "10.1.1.1");
    dialog.SetDlgItemText(NetworkInterfaceDialog::kPortEdit, "3270");
    // Clearing this box is what makes the order matter: the new address must be excluded before it
    // is listed, or the service could start listening on an interface meant to be off.
    dialog.CheckDlgButton(NetworkInterfaceDialog::kEnableBox, 0);
    dialog.PressButton(ui::id::kOk);
    // A result of 0 after pressing OK means that the dialog refused its input and is still open.
    // Cancelling it then ends the modal loop, so the test fails on its expectations and doesn't
    // hang.
    if (dialog.result() == 0) dialog.EndDialog(ui::id::kCancel);
  });
  const size_t from = service.peer->Lines().size();
  page_.ExecuteCommand(Page::kAddInterface);
  std::vector<std::string> sets;
  const std::vector<std::string> lines = service.peer->Lines();
  for (size_t i = from; i < lines.size(); ++i) {
    // Cuts each line at its first space to leave the command's name, so the comparison covers
    // which commands were sent and in what order, but not their arguments.
    if (lines[i].rfind("set", 0) == 0) sets.push_back(lines[i].substr(0, lines[i].find(' ')));
  }
  EXPECT_EQ(sets, (std::vector<std::string>{"setnolistenports", "setlistenports"}))
      << "excluded first, then listed";
  EXPECT_GE(service.peer->CountLines("list -what:\"listenports\""), 1u) << "the ports read back";

  // Modify with the switch as it was sends nothing.
  ASSERT_GE(page_.network_list().GetRowCount(), 1);
  page_.network_list().SetFocusedRow(0);
  script.AnswerDialog([](ui::Dialog& dialog) { dialog.PressButton(ui::id::kOk); });
  const size_t before = service.peer->Lines().size();
  page_.ExecuteCommand(Page::kModifyInterface);
  EXPECT_EQ(service.peer->Lines().size(), before);
}

TEST_F(HostConfigurationPageTest, ACommandGoesToTheServerItsDialogWasOpenedForWhenThePageShowsAnotherMeanwhile) {
  ServiceBehindPeer service;
  LogIn(service, false);
  // A second service with its own peer, so that each server's lines are recorded apart and a
  // command sent to the wrong one can be told from the right one.
  ServiceBehindPeer other;
  HostID otherServer;
  SharedPtr<Connection> otherConnection;
  LogIn(other, false, otherServer, otherConnection);
  ASSERT_TRUE(controller_.RefreshControlInterface(server_));
  struct Case {
    unsigned command;
    int addressEdit;
    int portEdit;
    const char* address;
    const char* port;
    const char* sent;
  };
  // An addressEdit of 0 leaves the dialog's address as it is, which suits the binding, where a
  // changed port is enough. `sent` is the start of the line that the command must put on the wire.
  const Case cases[] = {
      {Page::kModifyBinding, 0, InterfaceParametersDialog::kPortEdit, "", "3300", "srvctrl -set:"},
      {Page::kAddISNSServer, iSNSParametersDialog::kAddressEdit, iSNSParametersDialog::kPortEdit, "10.9.9.9", "3205",
       "isns "},
      {Page::kAddInterface, NetworkInterfaceDialog::kAddressCombo, NetworkInterfaceDialog::kPortEdit, "10.1.1.1", "3270",
       "setlistenports"},
  };
  for (const Case& c : cases) {
    // The case before left the page on the other server, so each case first brings it back to the
    // one the command is meant for.
    Show();
    ui::testing::ModalScript script;
    // The tree moves on to the other server while the dialog is open.
    script.AnswerDialog([&](ui::Dialog& dialog) {
      // The page changes its item while ExecuteCommand is still waiting for this dialog. The
      // command must therefore have kept its server from before the dialog opened; reading the
      // page's current item afterwards would send it to the other peer.
      page_.SetItem(GetSnapinsStorage().CreateHostItem(otherConnection, 1000), {}, false);
      if (c.addressEdit != 0) dialog.SetDlgItemText(c.addressEdit, c.address);
      dialog.SetDlgItemText(c.portEdit, c.port);
      dialog.PressButton(ui::id::kOk);
      if (dialog.result() == 0) dialog.EndDialog(ui::id::kCancel);
    });
    const size_t before = service.peer->CountLines(c.sent);
    page_.ExecuteCommand(c.command);
    EXPECT_EQ(other.peer->CountLines(c.sent), 0u) << c.sent;
    EXPECT_GT(service.peer->CountLines(c.sent), before) << c.sent;
  }
  GetConnectionsStorage().RemoveConnection(otherServer);
}

TEST_F(HostConfigurationPageTest, TheStorageTasksActionsFollowTheSelectedDiskOrVolume) {
  ServiceBehindPeer service(ApplianceGreeting());
  LogIn(service, true);
  Show();
  EXPECT_TRUE(page_.appliance_tasks().IsVisible());
  EXPECT_EQ(page_.appliance_tasks().GetRect().top, page_.server_tasks().GetRect().bottom + 30);
  page_.Send(Page::kSelectTaskMessage, uintptr_t{Page::kApplianceStorageTask}, intptr_t{0});
  EXPECT_EQ(page_.header().title(), "Storage");
  struct Case {
    const char* row;
    std::vector<unsigned> actions;
  };
  // The rows come from kDisks and their mounted state from kMounts. Formatting is offered for the
  // volume that is not mounted, and creating a volume just for sda, the one disk without any.
  const Case cases[] = {
      {"sdb1", {Page::kUnmountVolume, Page::kScanStorages}},                    // mounted
      {"sdc1", {Page::kFormatVolume, Page::kMountVolume, Page::kScanStorages}},  // not mounted
      {"sda", {Page::kCreateVolume, Page::kScanStorages}},                       // a disk without volumes
      {"sdb", {Page::kScanStorages}},                                            // a disk with volumes
  };
  for (const Case& c : cases) {
    SelectRow(c.row);
    EXPECT_EQ(page_.ShownActions(), c.actions) << c.row;
  }
  // The rows: a size in whole megabytes, the description as the appliance gave it.
  const int row = page_.storages().FindRowByName("sda");
  // The size is cut down, not rounded: sda has 1572864 bytes, and divided by 1048576 that is 1.5,
  // shown as "1".
  EXPECT_EQ(page_.storages().GetCellLook(row, 3).text, "1");
  EXPECT_EQ(page_.storages().GetCellLook(row, 1).text, "Disk <A>");
  SelectRow("sdb1");
  EXPECT_TRUE(ui::testing::SaveScreenshot(page_, ui::testing::ScreenshotPath("server_pages", "appliance_storages")));
}

TEST_F(HostConfigurationPageTest, ANewVolumeIsFormattedEverySixSecondsUntilTheApplianceTakesIt) {
  ServiceBehindPeer service(ApplianceGreeting());
  LogIn(service, true);
  Show();
  page_.SelectTask(Page::kApplianceStorageTask);
  int formats = 0;
  // The closing quote after sda matters: without it this prefix would also match the lines for
  // sda1, which need replies of their own.
  service.peer->Reply(Match::kPrefix, "vsa -cmd:volume -device:\"sda\" -task:\"create\"", ControlReply::Ok());
  // The counter goes up before it is compared, so attempts 1 and 2 fail and attempt 3 succeeds.
  service.peer->Respond(Match::kPrefix, "vsa -cmd:volume -device:\"sda1\" -task:\"format\"", [&formats](const std::string&) {
    return ++formats < 3 ? ControlReply::Failure(201, "The partition is not ready") : ControlReply::Ok();
  });
  service.peer->Reply(Match::kPrefix, "vsa -cmd:mount", ControlReply::Ok());
  os::ManualClock clock;
  // From here on time passes only when the test advances the clock, so the pauses between attempts
  // take no real time.
  os::ScopedClockOverride use(clock);
  ui::testing::ModalScript script;
  const size_t from = service.peer->Lines().size();
  SelectRow("sda");
  page_.ExecuteCommand(Page::kCreateVolume);
  int pauses = 0;
  // The bound of 30 ends the loop if the format stays pending for good. Advancing the clock only
  // makes the timer due; processing the messages is what delivers it and runs the attempt.
  while (page_.IsFormatPending() && pauses < 30) {
    clock.Advance(Page::kFormatPauseMs);
    ui::ProcessPendingMessages();
    ++pauses;
  }
  // Three pauses for three attempts: the first one also waits for a pause and doesn't follow the
  // creation directly.
  EXPECT_EQ(pauses, 3);
  EXPECT_EQ(ApplianceLines(*service.peer, from),
            (std::vector<std::string>{"vsa -cmd:volume -device:\"sda\" -task:\"create\"",
                                      "vsa -cmd:volume -device:\"sda1\" -task:\"format\"",
                                      "vsa -cmd:volume -device:\"sda1\" -task:\"format\"",
                                      "vsa -cmd:volume -device:\"sda1\" -task:\"format\"",
                                      "vsa -cmd:mount -device:\"sda1\"", "vsa -cmd:disks", "vsa -cmd:disksinfo"}));
  EXPECT_TRUE(script.task_dialogs_shown().empty()) << "no error on the way";
}

TEST_F(HostConfigurationPageTest, AFormatThatNeverSucceedsGivesOneErrorAfterTheTwentyFirstAttempt) {
  ServiceBehindPeer service(ApplianceGreeting());
  LogIn(service, true);
  Show();
  page_.SelectTask(Page::kApplianceStorageTask);
  service.peer->Reply(Match::kPrefix, "vsa -cmd:volume -device:\"sda\"", ControlReply::Ok());
  // Every format of the new volume fails, while creating it on sda succeeds through the reply
  // above, so the command gets as far as its retries and then uses them all up.
  service.peer->Reply(Match::kPrefix, "vsa -cmd:volume -device:\"sda1\"", ControlReply::Failure(201, "No partition"));
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  ui::testing::ModalScript script;
  SelectRow("sda");
  page_.ExecuteCommand(Page::kCreateVolume);
  int pauses = 0;
  while (page_.IsFormatPending() && pauses < 40) {
    // Looked at before each pause, so an error shown after any of the failed attempts in between
    // would be caught at the pause where it came up.
    EXPECT_TRUE(script.task_dialogs_shown().empty()) << "no error before the last attempt, pause " << pauses;
    clock.Advance(Page::kFormatPauseMs);
    ui::ProcessPendingMessages();
    ++pauses;
  }
  // There is one attempt for each pause, so the pauses and the format lines must agree at 21. The
  // loop's own bound of 40 lies well above that and can't be what ended it.
  EXPECT_EQ(pauses, Page::kFormatAttempts);
  EXPECT_EQ(service.peer->CountLines("vsa -cmd:volume -device:\"sda1\" -task:\"format\""), 21u);
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script.task_dialogs_shown()[0].title, "Error executing ZOZ Server Command");
  // A volume that could not be formatted must not be mounted.
  EXPECT_EQ(service.peer->CountLines("vsa -cmd:mount"), 0u);
  EXPECT_GE(service.peer->CountLines("vsa -cmd:disks"), 2u) << "the lists are read again after the failure";
}

TEST_F(HostConfigurationPageTest, ANewVolumesFormatStaysOnItsApplianceWhenThePageShowsAnotherServer) {
  ServiceBehindPeer service(ApplianceGreeting());
  ShowStorageTakingEveryStep(service);
  ServiceBehindPeer other(ApplianceGreeting());
  HostID otherServer;
  SharedPtr<Connection> otherConnection;
  LogIn(other, true, otherServer, otherConnection);
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  ui::testing::ModalScript script;
  // Both positions are taken after the logins, which send "vsa" lines of their own when they
  // refresh the disks.
  const size_t from = service.peer->Lines().size();
  const size_t otherFrom = other.peer->Lines().size();
  SelectRow("sda");
  page_.ExecuteCommand(Page::kCreateVolume);
  // The switch falls between creating the volume and the first format attempt. Both appliances
  // have the same disks, so a format sent by the page's current server would find a plausible
  // target there and go unnoticed without the separate peers.
  page_.SetItem(GetSnapinsStorage().CreateHostItem(otherConnection, 1000), {}, false);
  clock.Advance(Page::kFormatPauseMs);
  ui::ProcessPendingMessages();
  EXPECT_FALSE(page_.IsFormatPending());
  EXPECT_EQ(ApplianceLines(*other.peer, otherFrom), std::vector<std::string>{}) << "nothing reaches the server shown since";
  // Not just the format but also the mount and the two reads after it belong to the appliance
  // where the volume was created.
  EXPECT_EQ(ApplianceLines(*service.peer, from),
            (std::vector<std::string>{"vsa -cmd:volume -device:\"sda\" -task:\"create\"",
                                      "vsa -cmd:volume -device:\"sda1\" -task:\"format\"",
                                      "vsa -cmd:mount -device:\"sda1\"", "vsa -cmd:disks", "vsa -cmd:disksinfo"}));
  GetConnectionsStorage().RemoveConnection(otherServer);
}

TEST_F(HostConfigurationPageTest, AFormatAttemptDueWhileAnotherWaitRunsWaitsForTheNextPause) {
  ServiceBehindPeer service(ApplianceGreeting());
  ShowStorageTakingEveryStep(service);
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  ui::testing::ModalScript script;
  SelectRow("sda");
  page_.ExecuteCommand(Page::kCreateVolume);
  // The pause ends inside another command's wait, whose loop delivers the timer.
  SetTaskProgressDialogFactory([&clock](int, ui::Window*) {
    return std::make_unique<InlineProgressDialog>([&clock] {
      clock.Advance(Page::kFormatPauseMs);
      ui::ProcessPendingMessages();
    });
  });
  const SharedPtr<TaskManagerSession> other = GetTaskManager().CreateSession();
  other->AddTask(SharedPtr<Delegates::DelegateBase>(new RefusedTask));
  EXPECT_TRUE(GetTaskManager().RunSession(other, false));
  // The factory's function refers to this test's clock, so it must not stay installed. Left in
  // place, it would also advance the clock again during the wait of the format attempt below.
  SetTaskProgressDialogFactory({});
  EXPECT_TRUE(page_.IsFormatPending()) << "the attempt is put off, not given up";
  clock.Advance(Page::kFormatPauseMs);
  ui::ProcessPendingMessages();
  EXPECT_FALSE(page_.IsFormatPending());
  // Exactly one format line, sent in the second pause, shows that the attempt which came due
  // during the wait sent nothing.
  EXPECT_EQ(service.peer->CountLines("vsa -cmd:volume -device:\"sda1\" -task:\"format\""), 1u);
  EXPECT_EQ(service.peer->CountLines("vsa -cmd:mount -device:\"sda1\""), 1u);
}

TEST_F(HostConfigurationPageTest, FormattingAMountedVolumeUnmountsFormatsAndMountsItAgain) {
  ServiceBehindPeer service(ApplianceGreeting());
  LogIn(service, true);
  Show();
  page_.SelectTask(Page::kApplianceStorageTask);
  // This prefix also matches the two reading commands, so their documents are scripted again after
  // it. The reads that follow a format need them to fill the list, where sdb1 must be found again.
  service.peer->Reply(Match::kPrefix, "vsa -cmd:", ControlReply::Ok());
  service.peer->Reply(Match::kExact, "vsa -cmd:disks", Document(kDisks));
  service.peer->Reply(Match::kExact, "vsa -cmd:disksinfo", Document(kMounts));
  ui::testing::ModalScript script;
  // No: nothing is sent.
  script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kNo));
  SelectRow("sdb1");
  size_t from = service.peer->Lines().size();
  page_.ExecuteCommand(Page::kFormatVolume);
  EXPECT_TRUE(ApplianceLines(*service.peer, from).empty());
  script.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
  from = service.peer->Lines().size();
  page_.ExecuteCommand(Page::kFormatVolume);
  // A mounted volume is released before it is formatted and mounted afterwards, so it ends in the
  // state it started in. Both lists are read again at the end.
  EXPECT_EQ(ApplianceLines(*service.peer, from),
            (std::vector<std::string>{"vsa -cmd:unmount -device:\"sdb1\"",
                                      "vsa -cmd:volume -device:\"sdb1\" -task:\"format\"",
                                      "vsa -cmd:mount -device:\"sdb1\"", "vsa -cmd:disks", "vsa -cmd:disksinfo"}));
  // One question for the answer No and one for Yes; a third dialog would mean that an error was
  // shown. Index 1 is therefore the question that was confirmed.
  ASSERT_EQ(script.task_dialogs_shown().size(), 2u);
  EXPECT_EQ(script.task_dialogs_shown()[1].content, "Do you want to format selected Volume sdb1?");
  EXPECT_EQ(page_.storages().GetSelectedVolume()->GetLogicalName(), "sdb1") << "the selection kept by its name";
  // Mount and unmount read only the details again.
  SelectRow("sdc1");
  // Mounting doesn't change which disks and volumes exist, so the exact list expects no "vsa
  // -cmd:disks" line here, unlike after a format.
  from = service.peer->Lines().size();
  page_.ExecuteCommand(Page::kMountVolume);
  EXPECT_EQ(ApplianceLines(*service.peer, from),
            (std::vector<std::string>{"vsa -cmd:mount -device:\"sdc1\"", "vsa -cmd:disksinfo"}));
}

}  // namespace
