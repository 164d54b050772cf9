// A server's settings through the controller: what goes to the scripted peer (its record of the
// lines), and the listen lists a whole node then serves.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/controller/advanced_option_table.h"
#include "console/controller/console_front_controller.h"
#include "console/model/server_options_provider.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/logged_in_node_test.h"
#include "console/controller/tests/scripted_server_test.h"
#include "console/model/advanced_server_options.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/isns_server_descriptor.h"
#include "console/model/server_network_interfaces.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "foundation/values/wwt_ip_address.h"
#include "foundation/values/ziz_port_number.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/storage_service/node/testing/iscsi_client.h"
#include "platform/ui/testing/modal_script.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using storage_service::control::ControlReply;

class MapOptions : public IServerOptionsProvider {
 public:
  explicit MapOptions(std::map<int, std::string> values) : values_(std::move(values)) {}
  std::string GetOptionValue(int index) const override {
    const auto found = values_.find(index);
    return found == values_.end() ? std::string() : found->second;
  }

 private:
  std::map<int, std::string> values_;
};

// Options as a server's replies set them.
AdvancedServerOptions OptionsFrom(const std::map<int, std::string>& values) {
  AdvancedServerOptions options;
  for (const auto& [id, value] : values) {
    options.ParseOptionReply(id, "<response><Value>" + value + "</Value></response>");
  }
  return options;
}

// Every option's text, by identifier.
std::vector<std::string> AllTexts(const AdvancedServerOptions& options) {
  std::vector<std::string> texts;
  for (int id = 1; id <= ServerOptionId::kLast; ++id) texts.push_back(options.GetOptionValue(id));
  return texts;
}

class ScriptedServerSettings : public ScriptedServerTest {
 protected:
  void SetUp() override {
    ScriptedServerTest::SetUp();
    // The server reports back the value it took.
    peer_.Respond(Match::kPrefix, "set ", [](const std::string& line) {
      const std::size_t open = line.find('"');
      return ControlReply::Ok().Field("Value", line.substr(open + 1, line.size() - open - 2));
    });
    // The server keeps the lists it is sent and lists them back (on the peer's connection
    // thread, one line at a time).
    for (const auto& [set, list] : {std::pair{"setlistenports", R"(list -what:"listenports")"},
                                    std::pair{"setnolistenports", R"(list -what:"nolistenports")"}}) {
      const auto kept = std::make_shared<std::string>();
      peer_.Respond(Match::kPrefix, set, [kept](const std::string& line) {
        const std::size_t open = line.find('"');
        *kept = line.substr(open + 1, line.size() - open - 2);
        return ControlReply::Ok();
      });
      peer_.Respond(Match::kExact, list, [kept](const std::string&) { return ControlReply::Ok().Field("Value", *kept); });
    }
    peer_.Reply(Match::kPrefix, "isns -cmd:set", ControlReply::Ok());
  }
  AdvancedServerOptions& Stored() { return *GetConnectionsStorage().FindConnection(host_)->GetAdvancedServerOptions(); }
};

TEST_F(ScriptedServerSettings, OnlyChangedOptionsAreSentAndTheirReportedValuesStored) {
  struct Case {
    const char* name;
    std::map<int, std::string> stored;
    std::map<int, std::string> given;
    std::vector<std::string> lines;
    std::map<int, std::string> after;  // options checked afterwards
  };
  const Case cases[] = {
      {"nothing given", {{19, "100"}}, {}, {}, {{19, "100"}}},
      {"the rotation period in hours goes in seconds", {}, {{18, "2"}}, {R"(set LogRotatePeriod  = "7200")"},
       {{18, "7200"}}},
      {"a period already stored", {{18, "7200"}}, {{18, "2"}}, {}, {{18, "7200"}}},
      {"a period whose seconds pass 32 bits", {}, {{18, "1000000"}}, {R"(set LogRotatePeriod  = "3600000000")"},
       {{18, "3600000000"}}},
      {"a change of letter case only", {{16, "yes"}}, {{16, "YES"}}, {}, {{16, "yes"}}},
      {"in the table's order, the log level before the performance monitor",
       {{2, "1"}},
       {{21, "yes"}, {27, "2"}, {2, "2"}, {26, "C:\\pool"}},
       {R"(set MinBufferSize  = "2")", R"(set LogLevel  = "2")", R"(set PerformanceMonitorEnabled  = "yes")",
        R"(set DefaultStoragePoolPath  = "C:\pool")"},
       {{2, "2"}, {27, "2"}, {21, "yes"}, {26, "C:\\pool"}}},
  };
  for (const Case& c : cases) {
    GetConnectionsStorage().FindConnection(host_)->SetAdvancedServerOptions(OptionsFrom(c.stored));
    const std::size_t before = Sent("set ").size();
    const MapOptions options(c.given);
    controller_.InitiateUpdateServerOptions(host_, &options);
    const std::vector<std::string> all = Sent("set ");
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), c.lines) << c.name;
    for (const auto& [id, value] : c.after) EXPECT_EQ(Stored().GetOptionValue(id), value) << c.name << " " << id;
  }
  EXPECT_FALSE(controller_.IsExclusiveAccessLocked());
}

TEST_F(ScriptedServerSettings, ARefusedOptionKeepsItsValueAndTheOthersGoOn) {
  peer_.Reply(Match::kPrefix, "set MaxPendingRequests", RefusedReply("out of range"));
  const MapOptions options({{2, "8"}, {3, "99999"}, {8, "30"}});
  controller_.InitiateUpdateServerOptions(host_, &options);
  EXPECT_EQ(Sent("set ").size(), 3u);
  EXPECT_EQ(Stored().GetMinBufferSize(), 8u);
  EXPECT_EQ(Stored().GetMaxPendingRequests(), 64u) << "the default it held";
  EXPECT_EQ(Stored().GetTcpKeepAlivePeriod(), 30u);
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
}

TEST_F(ScriptedServerSettings, AConnectionLostAtTheThirdOfFiveChangesKeepsTheConnectionsOptions) {
  const AdvancedServerOptions stored = OptionsFrom({{2, "1"}});
  GetConnectionsStorage().FindConnection(host_)->SetAdvancedServerOptions(stored);
  peer_.CloseAt(Match::kPrefix, "set ", 3);
  const MapOptions options({{2, "2"}, {3, "3"}, {8, "8"}, {10, "1"}, {11, "0"}});
  controller_.InitiateUpdateServerOptions(host_, &options);
  EXPECT_EQ(Sent("set ").size(), 3u) << "two written, the third lost";
  EXPECT_EQ(AllTexts(Stored()), AllTexts(stored));
  EXPECT_EQ(script_.task_dialogs_shown().size(), 1u) << "the lost connection is told once";
  EXPECT_NE(GetConnectionsStorage().FindConnection(host_)->GetState(), 0);
  EXPECT_FALSE(controller_.IsExclusiveAccessLocked());
}

// The no-listen command lets the server close its listeners for 2000 ms before it returns:
// the call runs on a thread of its own while the test moves the clock on.
class ScriptedListenSettings : public ScriptedServerSettings {
 protected:
  // Without a no-listen command on the UI thread itself, which a lost connection needs; with
  // them on a thread of its own, each command's pause passed on the clock.
  void Run(unsigned mode, const std::string& address, const std::string& port, std::size_t noListenCommands) {
    if (noListenCommands == 0) {
      controller_.SetListenInterface(mode, host_, WWTIPAddress(address), ZIZPortNumber(port));
      return;
    }
    os::Event ended(os::EventReset::kManual, false);
    std::thread call([&] {
      controller_.SetListenInterface(mode, host_, WWTIPAddress(address), ZIZPortNumber(port));
      ended.Set();
    });
    for (std::size_t i = 0; i < noListenCommands; ++i) {
      EXPECT_TRUE(clock_.AwaitSleepersUnless(1, ended)) << "the server is left its pause after each no-listen list";
      clock_.Advance(2000);
    }
    call.join();
  }
  LumivaneServerNetworkInterfaces& Lists() { return *GetConnectionsStorage().FindConnection(host_)->GetNetworkInterfaces(); }

  os::ManualClock clock_;
  os::ScopedClockOverride useClock_{clock_};
};

TEST_F(ScriptedListenSettings, EachModeChangesItsListAndSendsIt) {
  Run(ConsoleFrontController::kListen, "127.0.0.5", "3260", 0);
  Run(ConsoleFrontController::kListen, "127.0.0.6", "3261", 0);
  Run(ConsoleFrontController::kDoNotListen, "127.0.0.6", "3261", 1);
  EXPECT_EQ(Sent("set"), (std::vector<std::string>{R"(setlistenports -ports:"127.0.0.5:3260")",
                                                   R"(setlistenports -ports:"127.0.0.5:3260,127.0.0.6:3261")",
                                                   R"(setnolistenports -ports:"127.0.0.6:3261")"}));
  // Out of both lists: both commands.
  Run(ConsoleFrontController::kStopListening, "127.0.0.6", "3261", 1);
  EXPECT_EQ(Lists().GetListenPortsText(), "127.0.0.5:3260");
  EXPECT_EQ(Lists().GetNoListenPortsText(), "");
  EXPECT_EQ(Sent("set").back(), R"(setnolistenports -ports:"")");
  EXPECT_EQ(Sent("set").size(), 5u);
  // A mode that has no meaning sends nothing.
  Run(4, "127.0.0.7", "3260", 0);
  EXPECT_EQ(Sent("set").size(), 5u);
  EXPECT_FALSE(controller_.IsExclusiveAccessLocked());
}

TEST_F(ScriptedListenSettings, ALostFirstCommandOfStopListeningKeepsTheNoListenEntry) {
  Run(ConsoleFrontController::kDoNotListen, "127.0.0.6", "3261", 1);
  Run(ConsoleFrontController::kListen, "127.0.0.6", "3261", 0);
  peer_.CloseAt(Match::kPrefix, "setlistenports", 2);
  Run(ConsoleFrontController::kStopListening, "127.0.0.6", "3261", 0);
  EXPECT_EQ(Lists().GetNoListenPortsText(), "127.0.0.6:3261");
  EXPECT_EQ(Lists().GetListenPortsText(), "") << "the model changed before the command went";
  EXPECT_EQ(script_.task_dialogs_shown().size(), 1u);
}

TEST_F(ScriptedServerSettings, ISNSServersAreSentAsOneList) {
  using Entry = SharedPtr<iSNSServerDescriptor>;
  using List = SharedPtr<Connection::ISNSServers>;
  struct Case {
    const char* name;
    List servers;
    std::string line;
  };
  const Case cases[] = {
      {"none", List(new Connection::ISNSServers()), R"(isns -cmd:set -servers:"")"},
      {"no list", List(), R"(isns -cmd:set -servers:"")"},
      {"a name and an address",
       List(new Connection::ISNSServers{Entry(new iSNSServerDescriptor("isns.example.org", "3205")),
                                        Entry(new iSNSServerDescriptor("127.0.0.9", "3300"))}),
       R"(isns -cmd:set -servers:"isns.example.org:3205,127.0.0.9:3300")"},
  };
  for (const Case& c : cases) {
    const std::size_t before = Sent("isns").size();
    controller_.SetISNSServers(host_, c.servers);
    ASSERT_EQ(Sent("isns").size(), before + 1) << c.name;
    EXPECT_EQ(Sent("isns").back(), c.line) << c.name;
  }
  EXPECT_FALSE(controller_.IsExclusiveAccessLocked());
}

// Against a whole node: the lists it is given decide where its target engine admits logins.
class NodeListenSettings : public LoggedInNodeTest {
 protected:
  bool LogsIn() const {
    return storage_service::testing::LoggedIn(node_->iscsi_port(), node_->demo()->target_name,
                                              "iqn.2026-12.local.lumivane:listen-test") != nullptr;
  }
  // The no-listen list as the console's facade sends it, without the pause the console then
  // leaves the server.
  int SendNoListen(const std::string& ports, CLVResponse* reply) {
    return LumivaneFacade::SendCommand(host_, reply, "<cmd name=\"setNoListenPorts\"><paramValue>" + ports +
                                                         "</paramValue></cmd>");
  }
  std::string Portal() const { return "127.0.0.1:" + std::to_string(node_->iscsi_port()); }
};

TEST_F(NodeListenSettings, TheTargetEngineAdmitsLoginsOnlyWhereTheServiceListens) {
  ASSERT_TRUE(node_->demo().has_value());
  ASSERT_TRUE(LogsIn());
  const ZIZPortNumber port(static_cast<int>(node_->iscsi_port()));
  controller_.SetListenInterface(ConsoleFrontController::kListen, host_, WWTIPAddress("127.0.0.1"), port);
  EXPECT_EQ(connection_->GetNetworkInterfaces()->GetListenPortsText(), Portal()) << "read back from the service";
  EXPECT_TRUE(LogsIn());

  CLVResponse reply;
  ASSERT_EQ(SendNoListen(Portal(), &reply), 0);
  ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
  EXPECT_FALSE(LogsIn()) << "no longer served on 127.0.0.1";
  ASSERT_TRUE(controller_.RefreshPorts(host_));
  EXPECT_EQ(connection_->GetNetworkInterfaces()->GetListenPortsText(), "");
  // Every interface is now without a listener: 127.0.0.1 by the no-listen list, the others by
  // the listen list that names 127.0.0.1 alone.
  EXPECT_EQ(connection_->GetNetworkInterfaces()->GetNoListenPortsText().rfind(Portal(), 0), 0u)
      << connection_->GetNetworkInterfaces()->GetNoListenPortsText();

  ASSERT_EQ(SendNoListen("", &reply), 0);
  ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
  EXPECT_TRUE(LogsIn());
}

TEST_F(NodeListenSettings, EntriesTheServiceCannotServeAreRefused) {
  const std::string port = std::to_string(node_->iscsi_port());
  const std::string otherPort = std::to_string(node_->iscsi_port() == 1 ? 2 : node_->iscsi_port() - 1);
  struct Case {
    std::string entry;
    std::string why;
  };
  const Case cases[] = {
      {"no-address:" + port, "names no IPv4 address"},
      {"127.0.0.1:" + otherPort, "names another port"},
  };
  for (const Case& c : cases) {
    CLVResponse reply;
    ASSERT_EQ(SendNoListen(c.entry, &reply), 0);
    EXPECT_FALSE(reply.IsOK()) << c.entry;
    EXPECT_NE(reply.GetDescription().find(c.why), std::string::npos) << c.entry << ": " << reply.GetDescription();
  }
  EXPECT_TRUE(LogsIn()) << "a refused list changes nothing";

  // An address no interface has (one gone since the console read the list) is served nowhere:
  // taken, and not kept.
  CLVResponse reply;
  ASSERT_EQ(SendNoListen("127.0.0.2:" + port, &reply), 0);
  EXPECT_TRUE(reply.IsOK()) << reply.GetDescription();
  ASSERT_TRUE(controller_.RefreshPorts(host_));
  EXPECT_EQ(connection_->GetNetworkInterfaces()->GetNoListenPortsText().find("127.0.0.2"), std::string::npos);
  EXPECT_TRUE(LogsIn());
}

}  // namespace
