// The controller against a whole storage node on loopback in the test's process, with the views
// replaced by a recorder: the refresh operations fill the connection from the node's real state,
// event rules are added, replaced and removed on the node and read back, and a node that stops
// part way is reported lost once and leaves what was read before.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "console/model/network_interface.h"
#include "console/model/server_control_interface.h"
#include "console/model/server_events.h"
#include "console/model/server_network_interfaces.h"
#include "console/services/notifications/notification_manager.h"
#include "console/model/testing/logged_in_node.h"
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

// The event-log action's plug-in, which has no settings of its own: the rule's command carries
// its three parameters only.
class EventLogPlugin : public ServerEventRulePlugin {
 public:
  void WriteSettings(LVCommandBuilder&) const override {}
};

// The text-file action's plug-in: the file the rule writes to, and a setting of its own name.
class TextFilePlugin : public ServerEventRulePlugin {
 public:
  void WriteSettings(LVCommandBuilder& command) const override {
    command.AddParam("FileName", "/var/log/events of the node.txt");
    command.AddParam("MaxSize", "4096");
  }
};

class RefreshFromServiceTest : public LoggedInNodeTest {
 protected:
  void SetUp() override {
    LoggedInNodeTest::SetUp();
    GetConnectionsStorage().SetConnectionState(host_, 0, "", "");
  }
  std::size_t Lost() const {
    return views_.Count(std::string("UpdateHostItem ").append(host_.GetValueText()));
  }
  static std::string Cookie(const std::string& id) {
    return std::string("<cookie><![CDATA[").append(id).append("]]></cookie>");
  }
  std::string ActionsReply() const { return connection_->GetEventRules()->GetActionsReply(); }
};

TEST_F(RefreshFromServiceTest, TheRefreshOperationsFillTheConnectionFromTheNodesState) {
  CLVResponse response;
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
  ASSERT_TRUE(connection_->LoadServerEvents());
  ASSERT_TRUE(controller_.RefreshEventActions(host_));

  EXPECT_EQ(connection_->GetTargetCount(), 1) << "the demo target";
  EXPECT_FALSE(connection_->GetDevices()->empty());
  EXPECT_EQ(connection_->GetAdvancedServerOptions()->GetValue(27), "4");
  EXPECT_EQ(connection_->GetControlInterface()->GetLogin(), "root");
  const SharedPtr<LumivaneServerNetworkInterfaces> interfaces = connection_->GetNetworkInterfaces();
  const std::string iscsi = std::to_string(node_->iscsi_port());
  EXPECT_EQ(interfaces->GetDefaultListenPort().GetPort(), node_->iscsi_port());
  EXPECT_EQ(interfaces->GetListenPortsText(), std::string("127.0.0.1:").append(iscsi));
  // The addresses the node serves iSCSI on, as the interface list reads them.
  ASSERT_EQ(interfaces->GetInterfaceCount(), 1);
  EXPECT_EQ(interfaces->GetInterface(0)->GetText(), "127.0.0.1");
  EXPECT_FALSE(connection_->GetACLRules()->GetRulesReply().empty());
  EXPECT_FALSE(connection_->GetLogsInfo()->Entries().empty());
  EXPECT_TRUE(connection_->GetServerEvents()->IsLoaded());
  EXPECT_NE(ActionsReply().find("<response"), std::string::npos);
  EXPECT_EQ(Lost(), 0u);
  EXPECT_TRUE(views_.Calls().empty()) << "no view work without a loss";
}

TEST_F(RefreshFromServiceTest, EventRulesAreAddedReplacedAndRemovedOnTheNode) {
  const EventLogPlugin plugin;
  const ServerEventRuleAction action("eventlog", plugin);
  std::string error;
  ASSERT_TRUE(controller_.AddEventRule(host_, ServerEventRuleFilter(14, 2, ""), action, error))
      << error;
  ASSERT_TRUE(connection_->LoadServerEvents());
  ASSERT_TRUE(controller_.RefreshEventActions(host_));
  EXPECT_NE(ActionsReply().find("eventlog"), std::string::npos) << ActionsReply();
  EXPECT_NE(ActionsReply().find(Cookie("1")), std::string::npos) << ActionsReply();

  // The replacement is a new entry, and the old one is gone.
  ASSERT_TRUE(controller_.ReplaceEventRule(host_, ServerEventRuleFilter(3, 1, "1"), action, error))
      << error;
  ASSERT_TRUE(controller_.RefreshEventActions(host_));
  EXPECT_EQ(ActionsReply().find(Cookie("1")), std::string::npos) << ActionsReply();
  EXPECT_NE(ActionsReply().find(Cookie("2")), std::string::npos) << ActionsReply();

  // Replacing a rule the node no longer has adds the new entry and says why it failed.
  EXPECT_FALSE(controller_.ReplaceEventRule(host_, ServerEventRuleFilter(3, 1, "1"), action, error));
  EXPECT_NE(error.find("'1'"), std::string::npos) << error;
  ASSERT_TRUE(controller_.RefreshEventActions(host_));
  EXPECT_NE(ActionsReply().find(Cookie("3")), std::string::npos) << ActionsReply();

  for (const char* id : {"2", "3"}) {
    EXPECT_TRUE(controller_.RemoveEventRule(host_, ServerEventRuleFilter(0, 0, id), error)) << error;
  }
  EXPECT_FALSE(controller_.RemoveEventRule(host_, ServerEventRuleFilter(0, 0, "2"), error));
  EXPECT_FALSE(error.empty());
  ASSERT_TRUE(controller_.RefreshEventActions(host_));
  EXPECT_EQ(ActionsReply().find("<cookie>"), std::string::npos) << ActionsReply();
  EXPECT_EQ(Lost(), 0u) << "event rules never report a lost connection";
}

// The settings its plug-in writes travel with the rule; the node keeps them with it.
TEST_F(RefreshFromServiceTest, ARulesSettingsReachTheNode) {
  const TextFilePlugin plugin;
  std::string error;
  ASSERT_TRUE(controller_.AddEventRule(host_, ServerEventRuleFilter(2, 1, ""),
                                       ServerEventRuleAction("textfile", plugin), error))
      << error;
  ASSERT_TRUE(connection_->LoadServerEvents());
  ASSERT_TRUE(controller_.RefreshEventActions(host_));
  EXPECT_NE(ActionsReply().find("FileName=/var/log/events of the node.txt;MaxSize=4096"),
            std::string::npos)
      << ActionsReply();
}

// A rule's texts never change the command line the node receives.
TEST_F(RefreshFromServiceTest, ARuleTypeWithQuotesCannotRemoveAnotherRule) {
  const EventLogPlugin plugin;
  std::string error;
  ASSERT_TRUE(controller_.AddEventRule(host_, ServerEventRuleFilter(1, 1, ""),
                                       ServerEventRuleAction("eventlog", plugin), error));
  const ServerEventRuleAction hostile("x\" -cmd:\"remove\" -id:\"1", plugin);
  controller_.AddEventRule(host_, ServerEventRuleFilter(1, 1, ""), hostile, error);
  EXPECT_FALSE(controller_.RemoveEventRule(host_, ServerEventRuleFilter(0, 0, "1\" -cmd:\"add"),
                                           error));
  ASSERT_TRUE(connection_->LoadServerEvents());
  ASSERT_TRUE(controller_.RefreshEventActions(host_));
  EXPECT_NE(ActionsReply().find(Cookie("1")), std::string::npos) << ActionsReply();
}

TEST_F(RefreshFromServiceTest, ANodeThatStopsIsLostOnceAndKeepsWhatWasRead) {
  ASSERT_TRUE(controller_.RefreshAdvancedOptions(host_));
  connection_->GetAdvancedServerOptions()->SetValue(27, "kept");
  node_.reset();
  EXPECT_FALSE(controller_.RefreshAdvancedOptions(host_));
  EXPECT_FALSE(controller_.RefreshPorts(host_));
  EXPECT_EQ(Lost(), 1u);
  EXPECT_EQ(connection_->GetAdvancedServerOptions()->GetValue(27), "kept");
  EXPECT_EQ(script_.task_dialogs_shown().size(), 1u) << "one message for two failures";
  std::string error;
  const EventLogPlugin plugin;
  EXPECT_FALSE(controller_.AddEventRule(host_, ServerEventRuleFilter(1, 1, ""),
                                        ServerEventRuleAction("eventlog", plugin), error));
  EXPECT_EQ(Lost(), 1u);
}

TEST_F(RefreshFromServiceTest, AWorkersRefreshReplacesTheListsWholeAndHandsTheJobToTheMainWindow) {
  ui::Window mainWindow;
  ASSERT_TRUE(mainWindow.Create(nullptr, 0, "MainFrame", "", ui::Rect{}, ui::style::kPopup));
  std::unique_ptr<RefreshHostsJob> received;
  mainWindow.OnMessage(kHostsRefreshedMessage, [&](uintptr_t job, intptr_t) {
    received.reset(reinterpret_cast<RefreshHostsJob*>(job));
    return intptr_t{0};
  });
  views_.mainWindowHandle = mainWindow.handle();
  SetFrontController(&controller_);
  ASSERT_TRUE(connection_->LoadServerEvents());  // so that a full refresh runs whole
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  const SharedPtr<Connection::Targets> held = connection_->GetTargets();
  const SharedPtr<Connection::Devices> heldDevices = connection_->GetDevices();
  ASSERT_EQ(held->size(), 1u) << "the demo target";
  CLVResponse response;
  ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, "iqn.2026-12.local.lumivane:second", "",
                                      false, "", 0),
            0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();

  auto job = std::make_unique<RefreshHostsJob>();
  job->connections = {connection_, SharedPtr<Connection>()};
  job->full = {true, true};
  bool posted = false;
  std::thread worker([&] { posted = RefreshHostsWorker(std::move(job)); });
  // This thread reads the lists while the worker replaces them.
  std::size_t largest = 0;
  ui::WaitRunningHandedWork([&] {
    for (const SharedPtr<Target>& target : *connection_->GetTargets()) {
      largest = std::max(largest, target->GetName().size());
    }
    return received != nullptr;
  });
  worker.join();
  SetFrontController(nullptr);
  mainWindow.Destroy();
  EXPECT_TRUE(posted);
  ASSERT_NE(received, nullptr);
  EXPECT_EQ(received->results, (std::vector<bool>{true, false}))
      << "an empty entry refreshes nothing";
  EXPECT_EQ(connection_->GetTargetCount(), 2);
  EXPECT_EQ(held->size(), 1u) << "a held list stays as it was";
  EXPECT_EQ(heldDevices->size(), connection_->GetDevices()->size());
  EXPECT_NE(heldDevices.Get(), connection_->GetDevices().Get()) << "replaced, not refilled";
  EXPECT_GT(largest, 0u);
}

TEST_F(RefreshFromServiceTest, AJobWithoutAMainWindowIsNotPosted) {
  SetFrontController(&controller_);
  auto job = std::make_unique<RefreshHostsJob>();
  job->connections = {connection_};
  job->full = {false};
  EXPECT_FALSE(RefreshHostsWorker(std::move(job)));
  SetFrontController(nullptr);
}

}  // namespace
