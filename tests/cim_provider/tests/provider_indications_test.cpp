// Indication subscriptions in lumivane-cim-server, made with wbemcli in its interop namespace, to
// a CIM-XML listener of the test on loopback: LumivaneProvider's refresh passes over the storage
// service reach the listener as ExportIndication requests (a creation per new volume, a deletion
// after a device goes, nothing once the subscription is deleted); destinations the settings do
// not allow, unauthenticated clients and listeners that close at once or never answer are
// attacked too.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/cim_provider/tests/provider_fixture.h"
#include "tests/support/cim_listener.h"
#include "tests/support/control_line/control_line_session.h"
#include "tests/support/file_lines.h"

namespace cim_provider_e2e {
namespace {

using test_support::CimListener;
using Manner = CimListener::Manner;

// The DeviceID of the source volume of each indication body, prefixed by its class.
std::vector<std::string> SourcesOf(const std::vector<std::string>& bodies) {
  std::vector<std::string> sources;
  for (const std::string& body : bodies) {
    const size_t kind = body.find("<INSTANCE CLASSNAME=\"");
    const std::string name =
        kind == std::string::npos ? "?" : body.substr(kind + 21, body.find('"', kind + 21) - kind - 21);
    const size_t id = body.find("DeviceID");
    std::string device = "?";
    if (id != std::string::npos) {
      const size_t value = body.find("&lt;VALUE&gt;", id);
      if (value != std::string::npos) device = body.substr(value + 13, body.find("&lt;", value + 13) - value - 13);
    }
    sources.push_back(name + ":" + device);
  }
  return sources;
}

class IndicationSubscriptions : public ProviderFixture {
 protected:
  void SetUp() override {
    ProviderFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartStorageServiceAndLogIn(&control_));
    // Deliveries that fail are tried again soon, and an attempt gives up soon.
    std::ofstream(home_.Path("cimserver_planned.conf"), std::ios::app)
        << "indicationRetryAttempts=2\nindicationRetryIntervalMilliseconds=20\n"
           "indicationDeliveryTimeoutMilliseconds=300\nmaxIndicationSubscriptions=4\n";
    ASSERT_NO_FATAL_FAILURE(WriteConfiguration("Node_A1", 3, true, "C:\\images"));
    ASSERT_NO_FATAL_FAILURE(StartCimServer());
    passed_ = WaitForPass(0);
  }

  void OwnDevice(const std::string& name) {
    AddDevice(control_, name, "", "-PoolName:\"gold\" -Eui64Id:\"eui-" + name + "\"");
  }
  void NextPass() { passed_ = WaitForPass(passed_); }

  // wbemcli writes every key of a new instance in its path.
  static std::string Keys(const std::string& class_name, const std::string& name) {
    return "SystemCreationClassName=\"CIM_ComputerSystem\",SystemName=\"test-client\",CreationClassName=\"" +
           class_name + "\",Name=\"" + name + "\"";
  }
  RunResult CreateFilter(const std::string& name, const std::string& query) {
    const std::string keys = Keys("CIM_IndicationFilter", name);
    return Wbemcli({"ci"}, "interop", "CIM_IndicationFilter." + keys,
                   {keys + ",Query=\"" + query + "\",QueryLanguage=\"WQL\",SourceNamespace=\"root/lumivane\""});
  }
  RunResult CreateDestination(const std::string& name, const std::string& url) {
    const std::string keys = Keys("CIM_ListenerDestinationCIMXML", name);
    return Wbemcli({"ci"}, "interop", "CIM_ListenerDestinationCIMXML." + keys, {keys + ",Destination=\"" + url + "\""});
  }
  // The paths wbemcli prints for the instances of `class_name` in the interop namespace.
  std::vector<std::string> Paths(const std::string& class_name) {
    std::vector<std::string> paths;
    for (const std::string& line : test_support::LinesOf(Wbemcli({"ein"}, "interop", class_name).output)) {
      const size_t at = line.find("interop:");
      if (at != std::string::npos) paths.push_back(line.substr(at + 8));
    }
    return paths;
  }
  RunResult Subscribe(const std::string& filter, const std::string& destination) {
    const std::string filter_path = Only(Paths("CIM_IndicationFilter"), filter);
    const std::string destination_path = Only(Paths("CIM_ListenerDestinationCIMXML"), destination);
    return Wbemcli({"ci"}, "interop",
                   "CIM_IndicationSubscription.Filter=" + filter_path + ",Handler=" + destination_path,
                   {"Filter=" + filter_path + ",Handler=" + destination_path});
  }
  static std::string Only(const std::vector<std::string>& paths, const std::string& name) {
    for (const std::string& path : paths) {
      if (path.find("Name=\"" + name + "\"") != std::string::npos) return path;
    }
    ADD_FAILURE() << "no path named " << name;
    return "";
  }

  test_support::ControlLineSession control_;
  size_t passed_ = 0;
};

TEST_F(IndicationSubscriptions, AListenerGetsACreationPerVolumeAndADeletionAndNothingOnceUnsubscribed) {
  CimListener listener;
  // Creations and deletions; the pools' free space, which changes all the time, is not asked for.
  RunResult made = CreateFilter("created", "SELECT * FROM LUMIVANE_InstCreation");
  ASSERT_EQ(made.exit_status, 0) << made.output;
  made = CreateFilter("deleted", "select *  from cim_instdeletion");
  ASSERT_EQ(made.exit_status, 0) << made.output;
  made = CreateDestination("listener", listener.Url());
  ASSERT_EQ(made.exit_status, 0) << made.output;
  for (const char* filter : {"created", "deleted"}) {
    made = Subscribe(filter, "listener");
    ASSERT_EQ(made.exit_status, 0) << made.output;
  }
  ASSERT_EQ(Paths("CIM_IndicationSubscription").size(), 2u);

  OwnDevice("vol1");
  OwnDevice("vol2");
  NextPass();
  std::vector<std::string> bodies = listener.WaitForRequests(2);
  EXPECT_EQ(SourcesOf(bodies), (std::vector<std::string>{"LUMIVANE_InstCreation:vol1", "LUMIVANE_InstCreation:vol2"}));
  ASSERT_FALSE(bodies.empty());
  EXPECT_NE(bodies[0].find("CIMExport: MethodRequest"), std::string::npos) << bodies[0];
  EXPECT_NE(bodies[0].find("CIMExportMethod: ExportIndication"), std::string::npos);
  EXPECT_NE(bodies[0].find("<EXPMETHODCALL NAME=\"ExportIndication\"><EXPPARAMVALUE NAME=\"NewIndication\">"),
            std::string::npos);
  EXPECT_NE(bodies[0].find("POST /indications HTTP/1.1"), std::string::npos);

  EXPECT_EQ(control_.Line("remove vol2").rfind("200", 0), 0u);
  NextPass();
  bodies = listener.WaitForRequests(3);
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_EQ(SourcesOf({bodies[2]}), std::vector<std::string>{"LUMIVANE_InstDeletion:vol2"});

  // In use: neither a filter nor the destination goes while a subscription lasts.
  EXPECT_NE(Wbemcli({"di"}, "interop", Paths("CIM_IndicationFilter")[0]).exit_status, 0);
  EXPECT_NE(Wbemcli({"di"}, "interop", Paths("CIM_ListenerDestinationCIMXML")[0]).exit_status, 0);
  for (const std::string& subscription : Paths("CIM_IndicationSubscription")) {
    made = Wbemcli({"di"}, "interop", subscription);
    ASSERT_EQ(made.exit_status, 0) << made.output;
  }
  EXPECT_TRUE(Paths("CIM_IndicationSubscription").empty());
  OwnDevice("vol3");
  EXPECT_EQ(control_.Line("remove vol1").rfind("200", 0), 0u);
  NextPass();
  NextPass();
  EXPECT_EQ(listener.requests().size(), 3u) << "nothing after the subscription was deleted";
  for (const std::string& filter : Paths("CIM_IndicationFilter")) {
    EXPECT_EQ(Wbemcli({"di"}, "interop", filter).exit_status, 0);
  }
  EXPECT_EQ(Wbemcli({"di"}, "interop", Paths("CIM_ListenerDestinationCIMXML")[0]).exit_status, 0);
  EXPECT_TRUE(Paths("CIM_IndicationFilter").empty());
  EXPECT_TRUE(Paths("CIM_ListenerDestinationCIMXML").empty());
}

TEST_F(IndicationSubscriptions, DestinationsTheSettingsDoNotAllowAreRefused) {
  const std::string refused[] = {
      "ftp://127.0.0.1:21/x",
      "file:///etc/passwd",
      "http://10.0.0.1:5990/",
      "http://192.168.1.1/",
      "https://8.8.8.8/",
      "http://listener.example/",
      "http://user:pw@127.0.0.1/",
      "http://127.0.0.1:0/",
      "http://127.0.0.1:70000/",
      "http://0x7f.0.0.1/",
      "http://127.1/",
      "http://[::1]:5990/",
      "http://127.0.0.1/" + std::string(3000, 'a'),
      "",
  };
  for (const std::string& url : refused) {
    const RunResult made = CreateDestination("bad", url);
    EXPECT_NE(made.exit_status, 0) << url.substr(0, 80) << ":\n" << made.output;
  }
  // A part larger than the server keeps, whichever property carries the bulk.
  EXPECT_NE(Wbemcli({"ci"}, "interop", "CIM_ListenerDestinationCIMXML." + Keys("CIM_ListenerDestinationCIMXML", "big"),
                    {Keys("CIM_ListenerDestinationCIMXML", "big") +
                     ",Destination=\"http://127.0.0.1:5994/\",ElementName=\"" + std::string(20000, 'e') + "\""})
                .exit_status,
            0);
  EXPECT_TRUE(Paths("CIM_ListenerDestinationCIMXML").empty());
  for (const char* url : {"http://127.0.0.1:5990/", "https://127.0.0.2:5991/x", "HTTP://localhost/"}) {
    EXPECT_EQ(
        CreateDestination(std::string("good") + std::to_string(Paths("CIM_ListenerDestinationCIMXML").size()), url)
            .exit_status,
        0)
        << url;
  }
  EXPECT_EQ(Paths("CIM_ListenerDestinationCIMXML").size(), 3u);
  // At most four of a kind: the fifth is refused.
  EXPECT_EQ(CreateDestination("good3", "http://127.0.0.1:5992/").exit_status, 0);
  EXPECT_NE(CreateDestination("good4", "http://127.0.0.1:5993/").exit_status, 0);
  EXPECT_EQ(Paths("CIM_ListenerDestinationCIMXML").size(), 4u);
  // Filters the server cannot serve.
  EXPECT_NE(CreateFilter("where", "SELECT * FROM LUMIVANE_InstCreation WHERE SourceInstance ISA CIM_StorageVolume")
                .exit_status,
            0);
  EXPECT_NE(CreateFilter("nothing", "SELECT * FROM LUMIVANE_StorageVolume").exit_status, 0);
  EXPECT_NE(CreateFilter("unknown", "SELECT * FROM NO_SuchClass").exit_status, 0);
  EXPECT_TRUE(Paths("CIM_IndicationFilter").empty());
}

TEST_F(IndicationSubscriptions, AClientThatDoesNotAuthenticateTouchesNothing) {
  ASSERT_EQ(CreateFilter("volumes", "SELECT * FROM LUMIVANE_InstCreation").exit_status, 0);
  const std::string anonymous = "http://127.0.0.1:" + std::to_string(http_port_) + "/interop";
  const std::string wrong = "http://smis:wrong@127.0.0.1:" + std::to_string(http_port_) + "/interop";
  for (const std::string& base : {anonymous, wrong}) {
    EXPECT_NE(ChildProcess::Run("/usr/bin/wbemcli", {"ein", base + ":CIM_IndicationFilter"}).exit_status, 0) << base;
    EXPECT_NE(ChildProcess::Run("/usr/bin/wbemcli", {"ci", base + ":CIM_ListenerDestinationCIMXML.Name=\"x\"",
                                                     "Name=\"x\",Destination=\"http://127.0.0.1:5990/\""})
                  .exit_status,
              0)
        << base;
  }
  EXPECT_EQ(Paths("CIM_IndicationFilter").size(), 1u);
  EXPECT_TRUE(Paths("CIM_ListenerDestinationCIMXML").empty());
}

TEST_F(IndicationSubscriptions, AListenerThatClosesOrHangsIsTriedAgainThenDroppedAndHoldsUpNoOther) {
  CimListener closing({Manner::kCloseAtOnce});
  CimListener hanging({Manner::kHang});
  CimListener good;
  ASSERT_EQ(CreateFilter("volumes", "SELECT * FROM LUMIVANE_InstCreation").exit_status, 0);
  ASSERT_EQ(CreateDestination("closing", closing.Url()).exit_status, 0);
  ASSERT_EQ(CreateDestination("hanging", hanging.Url()).exit_status, 0);
  ASSERT_EQ(CreateDestination("good", good.Url()).exit_status, 0);
  for (const char* destination : {"closing", "hanging", "good"}) {
    const RunResult made = Subscribe("volumes", destination);
    ASSERT_EQ(made.exit_status, 0) << destination << ":\n" << made.output;
  }
  OwnDevice("vol1");
  NextPass();
  EXPECT_EQ(SourcesOf(good.WaitForRequests(1)), std::vector<std::string>{"LUMIVANE_InstCreation:vol1"});
  // One attempt and two more each, then the indication is dropped with a line that says why.
  EXPECT_TRUE(closing.WaitForConnections(3));
  EXPECT_TRUE(hanging.WaitForConnections(3));
  // The server's standard error, where it says so, is the provider's log once the module runs.
  const size_t first = WaitForLog("was dropped after 3 attempts", 0);
  WaitForLog("was dropped after 3 attempts", first);
  std::ifstream file(LogPath());
  const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  for (const auto& [name, port] : {std::pair{"closing", closing.port()}, std::pair{"hanging", hanging.port()}}) {
    EXPECT_NE(log.find(std::string("lumivane-cim-server: an indication to listener ") + name +
                       " (127.0.0.1:" + std::to_string(port) +
                       ") was dropped after 3 attempts: the listener closed the connection "
                       "or answered nothing within 300 ms"),
              std::string::npos)
        << name << ":\n"
        << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
  }
  EXPECT_EQ(closing.connections(), 3u);
  EXPECT_EQ(hanging.connections(), 3u);
}

TEST_F(IndicationSubscriptions, TheServerStopsCleanlyWhileADeliveryWaitsOnAListenerThatNeverAnswers) {
  // An attempt may wait a minute for an answer; a stop must not.
  ASSERT_EQ(server_->Stop(SIGTERM), 0);
  std::ofstream(home_.Path("cimserver_planned.conf"), std::ios::app) << "indicationDeliveryTimeoutMilliseconds=60000\n";
  ASSERT_NO_FATAL_FAILURE(StartCimServer());
  CimListener hanging({Manner::kHang});
  ASSERT_EQ(CreateFilter("volumes", "SELECT * FROM LUMIVANE_InstCreation").exit_status, 0);
  ASSERT_EQ(CreateDestination("hanging", hanging.Url()).exit_status, 0);
  ASSERT_EQ(Subscribe("volumes", "hanging").exit_status, 0);
  OwnDevice("vol1");
  ASSERT_TRUE(hanging.WaitForConnections(1));
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(server_->Stop(SIGTERM), 0) << server_->output();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(30)) << "the attempt under way was cut";
}

TEST_F(IndicationSubscriptions, AServerWithoutAuthenticationKeepsNoSubscriptionAtAll) {
  ASSERT_EQ(server_->Stop(SIGTERM), 0);
  std::ofstream(home_.Path("cimserver_planned.conf"), std::ios::app) << "enableAuthentication=false\n";
  ASSERT_NO_FATAL_FAILURE(StartCimServer());
  const RunResult made = CreateFilter("volumes", "SELECT * FROM LUMIVANE_InstCreation");
  EXPECT_NE(made.exit_status, 0);
  EXPECT_NE(made.output.find("authenticated clients only"), std::string::npos) << made.output;
  EXPECT_NE(Wbemcli({"ein"}, "interop", "CIM_IndicationFilter").exit_status, 0);
  // The class itself may be read: a client learns what it would have to send.
  EXPECT_EQ(Wbemcli({"gc"}, "interop", "CIM_IndicationSubscription").exit_status, 0);
}

TEST_F(IndicationSubscriptions, SubscriptionsMadeAndDeletedFromManyClientsWhilePassesDeliverKeepTheServerWhole) {
  CimListener listener;
  ASSERT_EQ(CreateFilter("created", "SELECT * FROM LUMIVANE_InstCreation").exit_status, 0);
  ASSERT_EQ(CreateFilter("deleted", "SELECT * FROM LUMIVANE_InstDeletion").exit_status, 0);
  ASSERT_EQ(CreateDestination("listener", listener.Url()).exit_status, 0);
  const std::string filters[] = {Only(Paths("CIM_IndicationFilter"), "created"),
                                 Only(Paths("CIM_IndicationFilter"), "deleted")};
  const std::string handler = Paths("CIM_ListenerDestinationCIMXML")[0];
  std::atomic<int> failures{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 4; ++c) {
    clients.emplace_back([&, c] {
      const std::string& filter = filters[c % 2];
      const std::string path = "CIM_IndicationSubscription.Filter=" + filter + ",Handler=" + handler;
      for (int round = 0; round < 8; ++round) {
        // Two clients race for each subscription: one of them makes it, and one deletes it.
        Wbemcli({"ci"}, "interop", path, {"Filter=" + filter + ",Handler=" + handler});
        Wbemcli({"di"}, "interop", path);
        if (Wbemcli({"ecn"}, "root/lumivane", "").exit_status != 0) ++failures;
      }
    });
  }
  // The passes meanwhile deliver a creation and a deletion of each device.
  for (int device = 0; device < 4; ++device) {
    OwnDevice("churn" + std::to_string(device));
    NextPass();
    EXPECT_EQ(control_.Line("remove churn" + std::to_string(device)).rfind("200", 0), 0u);
    NextPass();
  }
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_TRUE(Paths("CIM_IndicationSubscription").empty()) << "every subscription made was deleted";
  // The server still subscribes and delivers as before.
  const size_t before = listener.requests().size();
  ASSERT_EQ(Subscribe("created", "listener").exit_status, 0);
  OwnDevice("last");
  NextPass();
  const std::vector<std::string> after = listener.WaitForRequests(before + 1);
  ASSERT_EQ(after.size(), before + 1);
  EXPECT_EQ(SourcesOf({after.back()}), std::vector<std::string>{"LUMIVANE_InstCreation:last"});
}

}  // namespace
}  // namespace cim_provider_e2e
