// The controller against a whole storage node on loopback in the test's process, with the views
// replaced by a recorder: the refresh operations fill the connection from the node's real state,
// event rules are added, replaced and removed on the node and read back, and a node that stops
// part way is reported lost once and leaves what was read before.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/refresh_hosts_worker.h"
#include "console/controller/tests/logged_in_node_test.h"
#include "console/model/acl_rules.h"
#include "console/model/advanced_server_options.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/model/events/rules/server_event_rule_action.h"
#include "console/model/events/rules/server_event_rules.h"
#include "console/model/network_interface.h"
#include "console/model/server_control_interface.h"
#include "console/model/server_events.h"
#include "console/model/server_network_interfaces.h"
#include "console/model/testing/logged_in_node.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/logs/logs_info.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/node/storage_node.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/window/window.h"

namespace {

// Both are bit masks. 0x0E is 0x02, 0x04 and 0x08 together, so the 0x0C and 0x08 used below are
// narrower choices from it, while the code mask 0x12 is 0x02 with 0x10 added.
constexpr int32_t kSystemCodes = 0x2;
constexpr int32_t kAllEvents = 0x0E;

// Adds to the logged-in node fixture what the rule tests share: a count of reported losses, the
// rule list as the node has it now, and a short way to build an action.
class RefreshFromServiceTest : public LoggedInNodeTest {
 protected:
  void SetUp() override {
    // The base set-up has to run first, since the line after it needs host_ and its stored
    // connection.
    LoggedInNodeTest::SetUp();
    GetConnectionsStorage().SetConnectionState(host_, 0, "", "");
  }
  // A lost connection shows up as an UpdateHostItem call for this host in the views' recorder, so
  // counting those calls counts the reports.
  std::size_t Lost() const {
    return views_.Count(std::string("UpdateHostItem ").append(host_.GetValueText()));
  }
  static std::string Cookie(const std::string& id) {
    return std::string("<cookie><![CDATA[").append(id).append("]]></cookie>");
  }
  // The cookies of the rules as the node lists them now.
  std::vector<std::string> Cookies() {
    // The rules are refreshed on each call, so the result is the node's list and not an older
    // copy. The check is an EXPECT because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(controller_.RefreshEventRules(host_));
    std::vector<std::string> cookies;
    const SharedPtr<ServerEventRules> rules = connection_->GetEventRules();
    // The cookies keep the order of the list, and the tests compare them in that order.
    for (int32_t i = 0; i < rules->GetCount(); ++i) {
      cookies.push_back(rules->GetRule(i)->GetFilter()->GetCookie());
    }
    return cookies;
  }
  // The action is tied to the connection's storage of notification types. A test that sets
  // properties on it loads those types first.
  ServerEventRuleAction Action(const std::string& type) const {
    return ServerEventRuleAction(type, connection_->GetEventActionsStorage());
  }
};

TEST_F(RefreshFromServiceTest, TheRefreshOperationsFillTheConnectionFromTheNodesState) {
  CLVResponse response;
  // The level is set on the node directly, past the controller, so the 4 found in the connection
  // later can only have been read by RefreshAdvancedOptions.
  ASSERT_EQ(LumivaneFacade::SetSrvOptionsParam(host_, &response, "LogLevel", "4", 0), 0);
  controller_.SetPendingDeviceRescan();
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  ASSERT_TRUE(controller_.RefreshDefaultListenPort(host_));
  ASSERT_TRUE(controller_.RefreshPermissions(host_));
  ASSERT_TRUE(controller_.RefreshControlInterface(host_));
  ASSERT_TRUE(controller_.RefreshControlAuthentication(host_));
  ASSERT_TRUE(controller_.RefreshISNSServers(host_));
  ASSERT_TRUE(controller_.RefreshAdvancedOptions(host_));
  ASSERT_TRUE(controller_.RefreshNetworkInterfaces(host_));
  ASSERT_TRUE(controller_.RefreshPorts(host_));
  ASSERT_TRUE(controller_.RefreshACL(host_));
  ASSERT_TRUE(controller_.RefreshLogFiles(host_));
  std::string error;
  // The rule is added before the rules are refreshed, which gives that refresh exactly one rule to
  // find.
  ASSERT_TRUE(controller_.AddEventRule(host_, ServerEventRuleFilter(kSystemCodes, kAllEvents),
                                       Action("eventlog"), error))
      << error;
  // The events are loaded before the rules are refreshed, as in the other tests that read rules
  // back.
  ASSERT_TRUE(connection_->LoadServerEvents());
  ASSERT_TRUE(controller_.RefreshEventRules(host_));

  EXPECT_EQ(connection_->GetTargetCount(), 1) << "the demo target";
  EXPECT_FALSE(connection_->GetDevices()->empty());
  EXPECT_EQ(connection_->GetAdvancedServerOptions()->GetLogLevel(), 4u);
  EXPECT_EQ(connection_->GetControlInterface()->GetLogin(), "root");
  const SharedPtr<LumivaneServerNetworkInterfaces> interfaces = connection_->GetNetworkInterfaces();
  // The expected port is asked of the node, so the test depends on no fixed port number.
  const std::string iscsi = std::to_string(node_->iscsi_port());
  EXPECT_EQ(interfaces->GetDefaultListenPort().GetPort(), node_->iscsi_port());
  EXPECT_EQ(interfaces->GetListenPortsText(), std::string("127.0.0.1:").append(iscsi));
  // The addresses the node serves iSCSI on, as the interface list reads them.
  ASSERT_EQ(interfaces->GetInterfaceCount(), 1);
  EXPECT_EQ(interfaces->GetInterface(0)->GetText(), "127.0.0.1");
  EXPECT_FALSE(connection_->GetACLRules()->GetRulesReply().empty());
  EXPECT_FALSE(connection_->GetLogsInfo()->Entries().empty());
  EXPECT_TRUE(connection_->GetServerEvents()->IsLoaded());
  EXPECT_EQ(connection_->GetEventRules()->GetCount(), 1);
  EXPECT_EQ(Lost(), 0u);
  EXPECT_TRUE(views_.Calls().empty()) << "no view work without a loss";
}

TEST_F(RefreshFromServiceTest, EventRulesAreAddedChangedAndRemovedOnTheNode) {
  std::string error;
  ASSERT_TRUE(controller_.AddEventRule(host_, ServerEventRuleFilter(kSystemCodes, kAllEvents),
                                       Action("eventlog"), error))
      << error;
  ASSERT_TRUE(connection_->LoadServerEvents());
  // The node numbers its rules from 1, and the tests below name rules by these cookies.
  ASSERT_EQ(Cookies(), std::vector<std::string>{"1"});

  // The change is a new rule with the new masks, and the old one is gone.
  ASSERT_TRUE(controller_.ModifyEventRule(host_, "1", ServerEventRuleFilter(0x12, 0x0C),
                                          Action("eventlog"), error))
      << error;
  // A changed rule gets a new cookie: rule 1 became rule 2. Code that keeps a cookie across a
  // change must read the list again.
  ASSERT_EQ(Cookies(), std::vector<std::string>{"2"});
  const SharedPtr<ServerEventRuleFilter> changed = connection_->GetEventRules()->GetRule(0)->GetFilter();
  EXPECT_EQ(changed->GetMaskCode(), 0x12);
  EXPECT_EQ(changed->GetMaskSeverity(), 0x0C);

  // A change the node refuses leaves the old rule alone: a setting that bears the name of a
  // rule's own field is refused.
  connection_->GetEventActionsStorage()->Load(
      "<response><NotificationPlugin><symlink>odd</symlink><property><name>maskCode</name>"
      "</property></NotificationPlugin></response>");
  // The new rule is added before the old one is removed, so a refused addition ends the change
  // with rule 2 untouched. It uses up no number either: the next accepted rule is 3.
  EXPECT_FALSE(controller_.ModifyEventRule(host_, "2", ServerEventRuleFilter(0x12, 0x0C),
                                           Action("odd"), error));
  EXPECT_EQ(Cookies(), std::vector<std::string>{"2"});

  // Changing a rule the node no longer has adds the new one and says that the old one stays.
  EXPECT_FALSE(controller_.ModifyEventRule(host_, "1", ServerEventRuleFilter(kSystemCodes, 0x08),
                                           Action("eventlog"), error));
  EXPECT_NE(error.find("the rule '1' it replaces could not be removed"), std::string::npos) << error;
  // The extra parentheses keep the preprocessor from splitting the braced list at its comma.
  EXPECT_EQ(Cookies(), (std::vector<std::string>{"2", "3"}));

  for (const char* cookie : {"2", "3"}) {
    EXPECT_TRUE(controller_.RemoveEventRule(host_, cookie, error)) << error;
  }
  // Removing the same rule a second time is an error, not a quiet success.
  EXPECT_FALSE(controller_.RemoveEventRule(host_, "2", error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(Cookies().empty());
  EXPECT_EQ(Lost(), 0u) << "event rules never report a lost connection";
}

// The settings of each kind travel with the rule and come back with it; a text-file rule
// writes the lines of the events it takes into its file.
TEST_F(RefreshFromServiceTest, ARulesSettingsReachTheNodeAndComeBack) {
  ASSERT_TRUE(connection_->LoadServerEvents());
  // The notification types must be known before the actions are built, because the settings below
  // are stored in the properties of each type.
  ASSERT_TRUE(connection_->RefreshNotificationTypes());
  ServerEventRuleAction textFile = Action("textfile");
  textFile.GetPlugin()->SetPropertyValue("filename", "C:\\EventLogs\\rules.log");
  ServerEventRuleAction mail = Action("smtp");
  // The subject holds angle brackets, a semicolon and an equals sign, characters that could be
  // taken for markup or separators on the way. It must come back unchanged.
  const std::vector<std::pair<std::string, std::string>> mailSettings = {
      {"smtpHost", "127.0.0.1"}, {"smtpPort", "2525"}, {"recepient", "ops@local"},
      {"mailFrom", "san@local"}, {"subj", "Lab <A>; a=b"}};
  for (const auto& [name, value] : mailSettings) mail.GetPlugin()->SetPropertyValue(name, value);
  ServerEventRuleAction journal = Action("journal");
  journal.GetPlugin()->SetPropertyValue("tag", "lab");
  journal.GetPlugin()->SetPropertyValue("journalfile", "C:\\EventLogs\\journal.log");
  ServerEventRuleAction escaping = Action("textfile");
  // Drive C is the folder volumes/C under the data folder. Two steps up from there lead to the
  // data folder itself, so a node that followed this path would write escaped.log there.
  escaping.GetPlugin()->SetPropertyValue("filename", "C:\\..\\..\\escaped.log");
  // Named as the image browser names a file: through the folder's alias, in any case.
  ServerEventRuleAction aliased = Action("textfile");
  // The lower-case alias stands for the EventLogs folder on drive C, so the file is expected at
  // volumes/C/EventLogs/aliased.log.
  aliased.GetPlugin()->SetPropertyValue("filename", "event logs\\aliased.log");
  ServerEventRuleAction aliasEscaping = Action("textfile");
  // The alias starts one folder deeper than the drive, so it takes three steps up, not two, to
  // reach the same place outside the volume.
  aliasEscaping.GetPlugin()->SetPropertyValue("filename", "Event Logs\\..\\..\\..\\escaped.log");
  std::string error;
  // The order of this list fixes the indexes used below: 0 is the text file, 1 the mail and 2 the
  // journal.
  for (const ServerEventRuleAction* action : {&textFile, &mail, &journal, &aliased}) {
    ASSERT_TRUE(controller_.AddEventRule(host_, ServerEventRuleFilter(kSystemCodes, kAllEvents),
                                         *action, error))
        << action->GetType() << ": " << error;
  }
  // A file out of its volume could never take a line: the node says so and keeps no rule.
  for (const ServerEventRuleAction* action : {&escaping, &aliasEscaping}) {
    EXPECT_FALSE(controller_.AddEventRule(host_, ServerEventRuleFilter(kSystemCodes, kAllEvents),
                                          *action, error));
    EXPECT_NE(error.find("the event action's file is refused: "), std::string::npos) << error;
  }
  // Four rules remain of the six that were sent, so the two refused ones left nothing behind. The
  // check is fatal because rules are read by index next.
  ASSERT_EQ(Cookies().size(), 4u);
  // This is the list that the call to Cookies just above has refreshed.
  const SharedPtr<ServerEventRules> rules = connection_->GetEventRules();
  EXPECT_EQ(rules->GetRule(0)->GetAction()->GetPlugin()->GetPropertyValue("filename"),
            "C:\\EventLogs\\rules.log");
  for (const auto& [name, value] : mailSettings) {
    EXPECT_EQ(rules->GetRule(1)->GetAction()->GetPlugin()->GetPropertyValue(name), value) << name;
  }
  EXPECT_EQ(rules->GetRule(2)->GetAction()->GetPlugin()->GetPropertyValue("tag"), "lab");

  CLVResponse response;
  // Adding a target makes the node raise an event that the rules' masks take in, which gives the
  // text-file rules something to write.
  ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, "iqn.2026-12.local.lumivane:rules", "rules",
                                      false, "", 0), 0);
  // The call's result and the node's answer are checked separately; the files are worth reading
  // only if both are good.
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  std::ifstream file(data_.path() + "/volumes/C/EventLogs/rules.log");
  std::string line;
  // The file is read straight after the reply with no waiting, so the test relies on the line
  // being written by the time the command has been answered.
  ASSERT_TRUE(std::getline(file, line)) << "the target's event reached the file";
  EXPECT_NE(line.find(";code=270;sev=1;"), std::string::npos) << line;
  EXPECT_NE(line.find("iqn.2026-12.local.lumivane:rules"), std::string::npos) << line;
  std::ifstream aliasedFile(data_.path() + "/volumes/C/EventLogs/aliased.log");
  // Both text-file rules have the same masks, so the one event must appear in each file.
  ASSERT_TRUE(std::getline(aliasedFile, line)) << "the alias names the event logs' folder";
  EXPECT_NE(line.find("iqn.2026-12.local.lumivane:rules"), std::string::npos) << line;
  // The first path is where both refused names lead, and the second catches a climb that stops one
  // folder short.
  for (const char* outside : {"/escaped.log", "/volumes/escaped.log"}) {
    EXPECT_FALSE(std::ifstream(data_.path() + outside).good()) << "no file outside its volume";
  }
}

// A rule's texts never change the command line the node receives.
TEST_F(RefreshFromServiceTest, ARuleTypeWithQuotesCannotRemoveAnotherRule) {
  std::string error;
  ASSERT_TRUE(controller_.AddEventRule(host_, ServerEventRuleFilter(kSystemCodes, kAllEvents),
                                       Action("eventlog"), error));
  // The result is left unchecked because the node may accept or refuse this type. What matters is
  // that its quotes stay part of the text: read as syntax, they would turn the command into a
  // removal of rule 1.
  controller_.AddEventRule(host_, ServerEventRuleFilter(kSystemCodes, kAllEvents),
                           Action("x\" -cmd:\"remove\" -id:\"1"), error);
  // The same trick from the other side: the text after the quote would turn a removal into an
  // addition. Taken whole, it is the cookie of no rule, so the removal fails.
  EXPECT_FALSE(controller_.RemoveEventRule(host_, "1\" -cmd:\"add", error));
  ASSERT_TRUE(connection_->LoadServerEvents());
  const std::vector<std::string> cookies = Cookies();
  // Rule 1 is searched for instead of comparing the whole list, since the oddly named rule may
  // stand beside it.
  EXPECT_NE(std::find(cookies.begin(), cookies.end(), "1"), cookies.end());
}

TEST_F(RefreshFromServiceTest, ANodeThatStopsIsLostOnceAndKeepsWhatWasRead) {
  ASSERT_TRUE(controller_.RefreshAdvancedOptions(host_));
  // The 9 is put into the options the connection holds after they were read. A failed refresh that
  // cleared or replaced them would lose it.
  connection_->GetAdvancedServerOptions()->SetLogLevel(9);
  node_.reset();
  EXPECT_FALSE(controller_.RefreshAdvancedOptions(host_));
  EXPECT_FALSE(controller_.RefreshPorts(host_));
  // Two refreshes failed but the loss is reported once: after the first report, later failures on
  // the same host stay quiet.
  EXPECT_EQ(Lost(), 1u);
  EXPECT_EQ(connection_->GetAdvancedServerOptions()->GetLogLevel(), 9u);
  EXPECT_EQ(script_.task_dialogs_shown().size(), 1u) << "one message for two failures";
  std::string error;
  // A failed rule operation returns false and adds no report, so the count stays at 1.
  EXPECT_FALSE(controller_.AddEventRule(host_, ServerEventRuleFilter(kSystemCodes, kAllEvents),
                                        Action("eventlog"), error));
  EXPECT_EQ(Lost(), 1u);
}

TEST_F(RefreshFromServiceTest, AWorkersRefreshReplacesTheListsWholeAndHandsTheJobToTheMainWindow) {
  ui::Window mainWindow;
  ASSERT_TRUE(mainWindow.Create(nullptr, 0, "MainFrame", "", ui::Rect{}, ui::style::kPopup));
  std::unique_ptr<RefreshHostsJob> received;
  // The job crosses the message queue as a plain integer. The handler turns it back into a pointer
  // and takes ownership, so the job is freed on this side.
  mainWindow.OnMessage(kHostsRefreshedMessage, [&](uintptr_t job, intptr_t) {
    received.reset(reinterpret_cast<RefreshHostsJob*>(job));
    return intptr_t{0};
  });
  views_.mainWindowHandle = mainWindow.handle();
  // The worker function is given no controller, so the one it is to use has to be set before the
  // thread starts.
  SetFrontController(&controller_);
  ASSERT_TRUE(connection_->LoadServerEvents());  // so that a full refresh runs whole
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  // These pointers hold the lists as they are before the worker runs; the checks at the end
  // compare them with what the connection has afterwards.
  const SharedPtr<Connection::Targets> held = connection_->GetTargets();
  const SharedPtr<Connection::Devices> heldDevices = connection_->GetDevices();
  ASSERT_EQ(held->size(), 1u) << "the demo target";
  CLVResponse response;
  // The target is added on the node only, so the connection still lists one target until the
  // worker refreshes it.
  ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, "iqn.2026-12.local.lumivane:second", "",
                                      false, "", 0),
            0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();

  auto job = std::make_unique<RefreshHostsJob>();
  // The entries of connections, full and results belong together by index. The second connection
  // is empty on purpose, and its result must be false without disturbing the first.
  job->connections = {connection_, SharedPtr<Connection>()};
  job->full = {true, true};
  bool posted = false;
  // The thread takes the job over and writes posted, so this thread leaves both alone until the
  // join.
  std::thread worker([&] { posted = RefreshHostsWorker(std::move(job)); });
  // This thread reads the lists while the worker replaces them.
  std::size_t largest = 0;
  // The wait keeps running work handed to this thread and ends once the window's handler has
  // received the job.
  ui::WaitRunningHandedWork([&] {
    for (const SharedPtr<Target>& target : *connection_->GetTargets()) {
      largest = std::max(largest, target->GetName().size());
    }
    return received != nullptr;
  });
  // The join comes before posted is read and before the controller is cleared, since the worker
  // may still be returning after its message has arrived.
  worker.join();
  // The controller belongs to the fixture, so the global pointer to it is cleared before the test
  // ends.
  SetFrontController(nullptr);
  mainWindow.Destroy();
  EXPECT_TRUE(posted);
  ASSERT_NE(received, nullptr);
  EXPECT_EQ(received->results, (std::vector<bool>{true, false}))
      << "an empty entry refreshes nothing";
  // The demo target and the one added above make two, while the list held from before still has
  // one.
  EXPECT_EQ(connection_->GetTargetCount(), 2);
  EXPECT_EQ(held->size(), 1u) << "a held list stays as it was";
  // The devices did not change, so equal sizes alone would say nothing about a refresh; the
  // different address is what shows that a new list was put in place.
  EXPECT_EQ(heldDevices->size(), connection_->GetDevices()->size());
  EXPECT_NE(heldDevices.Get(), connection_->GetDevices().Get()) << "replaced, not refilled";
  // At least one read made during the wait found a target with a name.
  EXPECT_GT(largest, 0u);
}

TEST_F(RefreshFromServiceTest, AJobWithoutAMainWindowIsNotPosted) {
  SetFrontController(&controller_);
  auto job = std::make_unique<RefreshHostsJob>();
  job->connections = {connection_};
  job->full = {false};
  // The recorder is given no main window handle here, so there is nowhere to post the job and the
  // worker function returns false. It can run on this thread because no message has to be waited
  // for.
  EXPECT_FALSE(RefreshHostsWorker(std::move(job)));
  SetFrontController(nullptr);
}

}  // namespace
