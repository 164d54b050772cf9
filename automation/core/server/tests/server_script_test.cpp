// The root object, the server object's connection and its refresh, driven by name as a script
// drives them, against the storage service on loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "automation/core/server/tests/script_checks.h"
#include "control_client/command_builder.h"
#include "platform/os/registry.h"
#include "platform/storage_service/config/service_config.h"
#include "tests/support/freeze.h"

namespace lumivanex::testing {
namespace {

using com::Variant;
using com::testing::LateBoundCaller;

bool IsConnected(IDispatch* server) {
  const Variant connected = Property(server, "Connected");
  return connected->vt == VT_BOOL && connected->boolVal != 0;
}

// The descriptors of this process's TCP connections to `port` on loopback.
std::set<int> ConnectionsTo(uint16_t port) {
  std::set<int> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int descriptor = std::stoi(entry.path().filename().string());
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &size) == 0 && peer.sin_family == AF_INET &&
        ntohl(peer.sin_addr.s_addr) == INADDR_LOOPBACK && ntohs(peer.sin_port) == port) {
      found.insert(descriptor);
    }
  }
  return found;
}

// A server that stops answering (its process stopped) fails a whole call such as Refresh after
// one reply wait, not one per command (before, each of the call's commands waited the time-out
// again: minutes with the library's own), and a second call at once; once the server answers
// again, the late reply is read and dropped and the calls go on with replies of their own. The
// installation's "ReplyTimeout" is 2 attempts here. The library logs each wait that ran out, so
// the waits are counted, not timed.
TEST_F(ScriptTest, AFrozenServerFailsAWholeCallWithinOneReplyTimeOut) {
  os::RegistryKey settings;
  ASSERT_EQ(os::RegistryKey::Create(os::RegistryRoot::kLocalMachine, "Software\\Lumivane\\LumivaneX", &settings),
            os::kErrorSuccess);
  ASSERT_EQ(settings.SetValue("ReplyTimeout", os::RegistryValue::Dword(2)), os::kErrorSuccess);
  // The later tests' connections wait the library's own time-out again, whatever fails here.
  struct Restored {
    os::RegistryKey& key;
    ~Restored() { key.DeleteValue("ReplyTimeout"); }
  } restored{settings};
  EnableLog(1);
  const std::set<int> before = ConnectionsTo(control_port_);
  com::Ptr<IDispatch> server = ConnectedServiceServer();
  std::vector<int> opened;
  std::ranges::set_difference(ConnectionsTo(control_port_), before, std::back_inserter(opened));
  ASSERT_EQ(opened.size(), 1u) << "the library's one connection to the service";
  LateBoundCaller caller(server.get());
  ASSERT_EQ(caller.Method("Refresh", {}), S_OK) << caller.failure().description;
  const std::string waitedOut = "No reply from host 127.0.0.1:" + std::to_string(control_port_) + " within 2 receive attempts";
  ASSERT_EQ(LogCount(waitedOut), 0) << LogText();
  const int sentBefore = LogCount("Send to host");

  ASSERT_TRUE(test_support::FreezeChild(service_.pid()));
  EXPECT_EQ(caller.Method("Refresh", {}), DISP_E_EXCEPTION);
  EXPECT_EQ(caller.failure().description, "Error: \nConnection lost");
  EXPECT_EQ(LogCount(waitedOut), 1) << "one wait for the whole call\n" << LogText();
  EXPECT_EQ(caller.Method("Refresh", {}), DISP_E_EXCEPTION);
  EXPECT_EQ(LogCount(waitedOut), 1) << "no wait for the next call\n" << LogText();
  EXPECT_EQ(LogCount("Send to host"), sentBefore + 1) << "nothing more is sent to a server that has not answered";
  ASSERT_TRUE(test_support::ThawChild(service_.pid()));

  // Answering again, the server sends the late reply; once it has reached the library's
  // connection, the next call reads and drops it and gets the replies of its own commands: a
  // late reply taken for the next command's would leave the lists after the targets one behind.
  pollfd late{opened.front(), POLLIN, 0};
  ASSERT_EQ(poll(&late, 1, 60'000), 1) << "the late reply came";
  EXPECT_EQ(caller.Method("Refresh", {}), S_OK) << caller.failure().description;
  EXPECT_EQ(Names(server.get(), "Devices"), std::vector<std::string>{"demo"});
  EXPECT_EQ(Property(Property(server.get(), "StoragePools")->pdispVal, "Count")->lVal, 1);
  EXPECT_EQ(caller.Method("Refresh", {}), S_OK) << caller.failure().description;
  EXPECT_EQ(Names(server.get(), "Devices"), std::vector<std::string>{"demo"});
  EXPECT_EQ(LogCount(waitedOut), 1) << LogText();
}

TEST_F(ScriptTest, TheRootMakesServersForEveryPortAndRefusesOthers) {
  com::Ptr<IDispatch> first = Root(), second = Root();
  com::Ptr<IUnknown> a, b;
  ASSERT_EQ(first->QueryInterface(IID_IUnknown, a.OutVoid()), S_OK);
  ASSERT_EQ(second->QueryInterface(IID_IUnknown, b.OutVoid()), S_OK);
  EXPECT_EQ(a.get(), b.get()) << "one root object per process";

  LateBoundCaller root(first.get());
  for (LONG port : {0, 65535}) {
    Variant server;
    EXPECT_EQ(root.Method("CreateServer", {Variant::Text("127.0.0.1"), Variant::Int32(port)}, &server), S_OK) << port;
    EXPECT_EQ(server->vt, VT_DISPATCH);
  }
  // A port error after a failed call of another kind carries nothing of that call.
  EXPECT_EQ(root.Method("LogEnable", {Variant::Text("x.log"), Variant::Text(""), Variant::Bool(true)}), S_FALSE);
  for (LONG port : {-1, 65536}) {
    Variant server;
    ExpectFailure(root, root.Method("CreateServer", {Variant::Text("127.0.0.1"), Variant::Int32(port)}, &server),
                  kPortRange, "Incorrect port range\n");
  }

  // A log that cannot be opened says why, as the system words it.
  { std::ofstream file(logs_.Path("not-a-folder")); }
  EXPECT_EQ(root.Method("LogEnable", {Variant::Text("x.log"), Variant::Text(logs_.Path("not-a-folder") + "/"),
                                      Variant::Bool(true)}),
            DISP_E_EXCEPTION);
  EXPECT_EQ(root.failure().scode, kError);
  EXPECT_EQ(root.failure().description.rfind("Error: \n", 0), 0u) << root.failure().description;
  EXPECT_NE(root.failure().description.find("(code: "), std::string::npos) << root.failure().description;

  Variant version;
  VARIANT out;
  VariantInit(&out);
  out.vt = VT_BYREF | VT_VARIANT;
  out.pvarVal = version.get();
  ASSERT_EQ(root.Method("GetVersionEx", {Variant::Adopt(out)}), S_OK);
  unsigned char bytes[8];
  std::memcpy(bytes, &version->ullVal, sizeof bytes);
  EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 8), (std::vector<unsigned char>{1, 0, 0, 0, 0x22, 1, 0, 0}));
}

TEST_F(ScriptTest, ConnectFailuresSayWhatFailedAndAnEmptyAddressSendsNothing) {
  EnableLog(1);
  com::Ptr<IDispatch> empty = Server("", control_port_, password_);
  LateBoundCaller noAddress(empty.get());
  ExpectFailure(noAddress, noAddress.Method("Connect", {}), kError, "Error: \nThe IP address is empty.");
  EXPECT_EQ(LogText().find("Send to host"), std::string::npos) << LogText();

  LateBoundCaller never(ServiceServer().get());
  ExpectFailure(never, never.Method("Disconnect", {}), kNotConnected, "Connection has not been initialized\n");
  ExpectFailure(never, never.Method("Refresh", {}), kNotConnected, "Connection has not been initialized\n");

  LateBoundCaller wrong(Server("127.0.0.1", control_port_, "not-the-password").get());
  const HRESULT refused = wrong.Method("Connect", {});
  EXPECT_EQ(refused, DISP_E_EXCEPTION);
  EXPECT_EQ(wrong.failure().scode, kError);
  EXPECT_EQ(wrong.failure().description.rfind("Error: \n104 ", 0), 0u) << wrong.failure().description;

  // A password the protocol's line cannot carry (a line break: a blank or a double quote it
  // carries to its end) is refused before it is sent, and not shown.
  const std::string quoted = "pass\r\nword";
  LateBoundCaller unsendable(Server("127.0.0.1", control_port_, quoted).get());
  EXPECT_EQ(unsendable.Method("Connect", {}), DISP_E_EXCEPTION);
  EXPECT_EQ(unsendable.failure().scode, kError);
  EXPECT_EQ(unsendable.failure().description.rfind("Error: \n106 ", 0), 0u) << unsendable.failure().description;
  EXPECT_EQ(unsendable.failure().description.find(quoted), std::string::npos) << unsendable.failure().description;
  EXPECT_EQ(SentCount("login "), 1) << "only the wrong password's login went out";

  LateBoundCaller nobody(Server("127.0.0.1", 1, password_).get());
  ExpectFailure(nobody, nobody.Method("Connect", {}), kError, "Error: \nLumivane service not found on 127.0.0.1:1");
  EXPECT_EQ(LogText().find(password_), std::string::npos) << "no password in the library log";
}

TEST_F(ScriptTest, PlainAndChapLoginsWorkAndASecondConnectIsRefused) {
  EnableLog(1);
  for (bool chap : {false, true}) {
    com::Ptr<IDispatch> server = ServiceServer();
    com::Ptr<IDispatch> credentials(Property(server.get(), "AuthentificationInfo")->pdispVal);
    ASSERT_EQ(LateBoundCaller(credentials.get()).Put("IsChap", Variant::Bool(chap)), S_OK);
    LateBoundCaller caller(server.get());
    ASSERT_EQ(caller.Method("Connect", {}), S_OK) << chap << ": " << caller.failure().description;
    EXPECT_TRUE(IsConnected(server.get()));
    EXPECT_FALSE(TextProperty(server.get(), "ServerInformation").empty());
    ExpectFailure(caller, caller.Method("Connect", {}), kAlreadyConnected, "You are already connected to the server\n");
    ASSERT_EQ(caller.Method("Disconnect", {}), S_OK);
    EXPECT_FALSE(IsConnected(server.get()));
  }
  EXPECT_EQ(SentCount("login "), 1) << "the plain login once, the CHAP login by its own lines";
  EXPECT_EQ(LogText().find(password_), std::string::npos);
}

TEST_F(ScriptTest, AWrongSecretIsARefusedLoginWithEitherLoginNotAMissingService) {
  EnableLog(3);
  const std::string wrong = "not-the-Secret-42";
  for (bool chap : {false, true}) {
    com::Ptr<IDispatch> server = Server("127.0.0.1", control_port_, wrong);
    com::Ptr<IDispatch> credentials(Property(server.get(), "AuthentificationInfo")->pdispVal);
    ASSERT_EQ(LateBoundCaller(credentials.get()).Put("IsChap", Variant::Bool(chap)), S_OK);
    LateBoundCaller caller(server.get());
    EXPECT_EQ(caller.Method("Connect", {}), DISP_E_EXCEPTION) << chap;
    EXPECT_EQ(caller.failure().scode, kError) << chap;
    const std::string& text = caller.failure().description;
    EXPECT_EQ(text.rfind("Error: \n", 0), 0u) << chap << ": " << text;
    EXPECT_EQ(text.find("not found"), std::string::npos) << chap << ": " << text;
    EXPECT_FALSE(IsConnected(server.get())) << chap;

    // The service is still there for the right secret, and no service still is no service.
    ASSERT_EQ(LateBoundCaller(credentials.get()).Put("Password", Variant::Text(password_)), S_OK);
    ASSERT_EQ(caller.Method("Connect", {}), S_OK) << chap << ": " << caller.failure().description;
    ASSERT_EQ(caller.Method("Disconnect", {}), S_OK);
    ASSERT_EQ(caller.Put("Port", Variant::Int32(1)), S_OK);
    ExpectFailure(caller, caller.Method("Connect", {}), kError, "Error: \nLumivane service not found on 127.0.0.1:1");
  }
  EXPECT_EQ(LogText().find(wrong), std::string::npos) << "no secret in the library log";
  EXPECT_EQ(LogText().find(password_), std::string::npos) << "no secret in the library log";
}

TEST_F(ScriptTest, ServerObjectsOfOneServerShareOneLoginWithTheSameCredentials) {
  EnableLog(1);
  com::Ptr<IDispatch> first = ServiceServer(), second = ServiceServer();
  LateBoundCaller one(first.get()), two(second.get());
  ASSERT_EQ(one.Method("Connect", {}), S_OK) << one.failure().description;
  ASSERT_EQ(two.Method("Connect", {}), S_OK) << two.failure().description;
  EXPECT_EQ(TextProperty(second.get(), "ServerInformation"), TextProperty(first.get(), "ServerInformation"));

  LateBoundCaller other(Server("127.0.0.1", control_port_, "another-password").get());
  ExpectFailure(other, other.Method("Connect", {}), kWrongLogin,
                "Cannot connect to the server: authenfication parameters are invalid\n");
  ASSERT_EQ(one.Method("Disconnect", {}), S_OK);
  EXPECT_TRUE(IsConnected(second.get())) << "the second object keeps the login";
  ASSERT_EQ(two.Method("Disconnect", {}), S_OK);
  EXPECT_EQ(SentCount("login "), 1);
  EXPECT_EQ(SentCount("logoff"), 1);

  // Destroying a connected object logs off.
  ASSERT_EQ(one.Method("Connect", {}), S_OK);
  first = {};
  one = LateBoundCaller(nullptr);
  held_.clear();
  EXPECT_EQ(SentCount("logoff"), 2) << LogText();
}

TEST_F(ScriptTest, AStoppedServiceEndsTheSharedLogin) {
  com::Ptr<IDispatch> first = ServiceServer(), second = ServiceServer();
  LateBoundCaller one(first.get()), two(second.get());
  ASSERT_EQ(one.Method("Connect", {}), S_OK);
  ASSERT_EQ(two.Method("Connect", {}), S_OK);
  StopService();
  // Every list command fails now, and so does the refresh, over the lists it could not read.
  ExpectFailure(one, one.Method("Refresh", {}), kError, "Error: \nConnection lost");
  EXPECT_FALSE(IsConnected(first.get()));
  // The identity's entry was reset: the other object finds itself unconnected too, and a new
  // Connect has to log in for real (which finds no service).
  EXPECT_FALSE(IsConnected(second.get()));
  ExpectFailure(two, two.Method("Connect", {}), kError,
                "Error: \nLumivane service not found on 127.0.0.1:" + std::to_string(control_port_));

  // The service back on a new port: the object follows the port and logs in anew.
  StartService();
  ASSERT_EQ(two.Put("Port", Variant::Int32(control_port_)), S_OK);
  ASSERT_EQ(two.Method("Connect", {}), S_OK) << two.failure().description;
  EXPECT_TRUE(IsConnected(second.get()));
  EXPECT_EQ(Names(second.get(), "Devices"), std::vector<std::string>{"demo"});
}

TEST_F(ScriptTest, AnAddressChangedBeforeConnectIsWhereTheLoginGoes) {
  com::Ptr<IDispatch> server = Server("127.0.0.1", 1, password_);
  LateBoundCaller caller(server.get());
  ASSERT_EQ(caller.Put("Port", Variant::Int32(control_port_)), S_OK);
  ASSERT_EQ(caller.Method("Connect", {}), S_OK) << caller.failure().description;
  EXPECT_TRUE(IsConnected(server.get()));
  EXPECT_FALSE(Names(server.get(), "Targets").empty()) << "the refresh reached the same server";
  ExpectFailure(caller, caller.Put("Port", Variant::Int32(70000)), kPortRange, "Incorrect port range\n");
}

TEST_F(ScriptTest, TheRefreshFillsTheCollectionsFromTheService) {
  EnableLog(1);
  com::Ptr<IDispatch> server = ServiceServer();
  LateBoundCaller caller(server.get());
  ASSERT_EQ(caller.Method("Connect", {}), S_OK) << caller.failure().description;
  const std::vector<std::string> targets = Names(server.get(), "Targets");
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].rfind("iqn.2026-12.local.lumivane", 0), 0u) << targets[0];

  LVCommandBuilder permission("addPermission");
  permission.AddParam("TargetName", targets[0]);
  permission.AddParam("initiator", "iqn.2026-12.local.lumivane:host1");
  permission.AddParam("access", "allow");
  permission.AddParam("chapName", "targetuser");
  permission.AddParam("chapSecret", "targetsecret12");
  Prepare(permission.GetXml());
  LVCommandBuilder rule("addACLPolicy");
  rule.AddParam("ruleName", "office");
  rule.GetGroup("sources")->AddItem("10.1.1.5");
  rule.GetGroup("interfaces")->AddItem("127.0.0.1");
  rule.AddParam("action", "deny");
  Prepare(rule.GetXml());
  ASSERT_EQ(caller.Method("Refresh", {}), S_OK);

  EXPECT_EQ(Names(server.get(), "Devices"), std::vector<std::string>{"demo"});
  // Target permissions are not among the server-wide ones.
  EXPECT_EQ(Property(Property(server.get(), "CHAPPermissions")->pdispVal, "Count")->lVal, 0);
  EXPECT_EQ(Names(server.get(), "ACLRules"), std::vector<std::string>{"office"});
  EXPECT_FALSE(TextProperty(Property(server.get(), "ACLDefaultRule")->pdispVal, "Name").empty());

  com::Ptr<IDispatch> interfaces(Property(server.get(), "ActiveInterfaces")->pdispVal);
  ASSERT_EQ(Property(interfaces.get(), "Count")->lVal, 1);
  LateBoundCaller list(interfaces.get());
  Variant nic;
  ASSERT_EQ(list.Default({Variant::Int32(0)}, &nic), S_OK);
  EXPECT_EQ(TextProperty(nic->pdispVal, "IPAddress"), "127.0.0.1");
  EXPECT_EQ(TextProperty(nic->pdispVal, "Port"), std::to_string(iscsi_port_));
  EXPECT_EQ(TextProperty(nic->pdispVal, "SubnetMask"), "255.0.0.0");
  EXPECT_EQ(TextProperty(nic->pdispVal, "MACAddress"), "00:00:00:00:00:00");

  com::Ptr<IDispatch> pools(Property(server.get(), "StoragePools")->pdispVal);
  ASSERT_EQ(Property(pools.get(), "Count")->lVal, 1);
  Variant pool;
  ASSERT_EQ(LateBoundCaller(pools.get()).Default({Variant::Int32(0)}, &pool), S_OK);
  com::Ptr<IDispatch> poolObject;
  ASSERT_EQ(pool->punkVal->QueryInterface(IID_IDispatch, poolObject.OutVoid()), S_OK);
  EXPECT_EQ(TextProperty(poolObject.get(), "Name"), "images");
  EXPECT_EQ(TextProperty(poolObject.get(), "Path"), "C:\\images");
  const LONG size = Property(poolObject.get(), "SizeMB")->lVal;
  EXPECT_GT(size, 0);
  EXPECT_LE(Property(poolObject.get(), "AvailSpaceMB")->lVal, size);

  // The plug-ins the node loaded came back to the plug-in refresh.
  const std::string log = LogText();
  EXPECT_NE(log.find("symlink=Vorlanset"), std::string::npos) << log;
  EXPECT_NE(log.find("symlink=Duplane"), std::string::npos) << log;

  // A collection the script holds shows the next refresh's contents.
  com::Ptr<IDispatch> held(Property(server.get(), "Targets")->pdispVal);
  LVCommandBuilder target("addTarget");
  target.AddParam("TargetName", "iqn.2026-12.local.lumivane:second");
  target.AddParam("TargetAlias", "second");
  target.AddParam("clustered", "no");
  target.AddParam("Devices", "");
  Prepare(target.GetXml());
  ASSERT_EQ(caller.Method("Refresh", {}), S_OK);
  EXPECT_EQ(Property(held.get(), "Count")->lVal, 2);
}

// Devices of kinds the node has no plug-in for: listed by the service with their type texts.
class DeviceKindsTest : public ScriptTest {
 protected:
  void PrepareData() override {
    std::string error;
    auto config = storage_service::ServiceConfig::Open(data_.path(), &error);
    ASSERT_TRUE(config) << error;
    for (const auto& [name, type] : std::vector<std::pair<std::string, std::string>>{
             {"passthrough", "Disk SPTI"}, {"lowercase", "spti disk"}, {"mirror", "Du Plane"}, {"othercase", "Du plane"},
             {"library", "VTL"}, {"deduplicated", "LSFS Disk"}}) {
      ASSERT_TRUE(config->PutDevice({name, type, {}}, &error)) << error;
    }
  }

  // Whether the device object of that name answers interface `iid`.
  bool Answers(IDispatch* server, const std::string& name, REFIID iid) {
    com::Ptr<IDispatch> devices(Property(server, "Devices")->pdispVal);
    bool answers = false;
    LateBoundCaller(devices.get()).ForEach([&](const VARIANT& element) {
      if (TextProperty(element.pdispVal, "Name") != name) return;
      com::Ptr<IUnknown> found;
      answers = element.pdispVal->QueryInterface(iid, found.OutVoid()) == S_OK;
    });
    return answers;
  }
};

TEST_F(DeviceKindsTest, PassThroughDevicesAreNeverShownAndTheTypeTextPicksTheObject) {
  com::Ptr<IDispatch> server = ServiceServer();
  LateBoundCaller caller(server.get());
  ASSERT_EQ(caller.Method("Connect", {}), S_OK) << caller.failure().description;
  std::vector<std::string> names = Names(server.get(), "Devices");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"deduplicated", "demo", "library", "lowercase", "mirror", "othercase"}))
      << "a type text with \"SPTI\" in it is dropped; the same letters in lower case are not";
  struct Case {
    const char* device;
    const IID& iid;
    bool answers;
  } cases[] = {
      {"mirror", IID_IHADevice, true},         {"othercase", IID_IHADevice, false},
      {"library", IID_IVTLDevice, true},       {"deduplicated", IID_ILSFSDevice, true},
      {"demo", IID_IHADevice, false},          {"demo", IID_IDevice, true},
  };
  for (const Case& c : cases) EXPECT_EQ(Answers(server.get(), c.device, c.iid), c.answers) << c.device;
}

TEST_F(ScriptTest, TheCredentialsObjectKeepsWhatAScriptGivesIt) {
  com::Ptr<IDispatch> server = ServiceServer();
  com::Ptr<IDispatch> credentials(Property(server.get(), "AuthentificationInfo")->pdispVal);
  LateBoundCaller info(credentials.get());
  ASSERT_EQ(info.Put("Login", Variant::Text(std::u16string_view(u"ab\0cd", 5))), S_OK);
  EXPECT_EQ(TextProperty(credentials.get(), "Login"), "ab") << "copied up to the first NUL";
  ASSERT_EQ(info.Put("IsChap", Variant::Int16(-1)), S_OK);
  EXPECT_EQ(Property(credentials.get(), "IsChap")->boolVal, -1);
  com::Ptr<IAuthentificationInfo> direct;
  ASSERT_EQ(credentials->QueryInterface(IID_IAuthentificationInfo, direct.OutVoid()), S_OK);
  EXPECT_EQ(direct->get_Password(nullptr), E_POINTER);
  BSTR password = nullptr;
  ASSERT_EQ(direct->get_Password(&password), S_OK);
  EXPECT_EQ(com::ToUtf8(password), password_);
  SysFreeString(password);
}

TEST_F(ScriptTest, AtLevelThreeEveryMemberTracesItsEntryAndExit) {
  EnableLog(3);
  LateBoundCaller caller(ServiceServer().get());
  ASSERT_EQ(caller.Method("Connect", {}), S_OK);
  ASSERT_EQ(caller.Method("Disconnect", {}), S_OK);
  const std::string log = LogText();
  for (const char* line : {"FUNC   : >>> CLumivaneX::CreateServer", "FUNC   : <<< CLumivaneX::CreateServer",
                           "FUNC   : >>> CLumivaneServer::Connect", "FUNC   : <<< CLumivaneServer::Connect",
                           "FUNC   : >>> CLumivaneServer::Refresh", "FUNC   : >>> CLumivaneServer::Disconnect"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  EXPECT_EQ(log.find(password_), std::string::npos);
}

TEST_F(ScriptTest, AtLevelOneNoMemberTraces) {
  EnableLog(1);
  EnableLog(3);  // while the log is on, a second switch changes nothing
  LateBoundCaller caller(ServiceServer().get());
  ASSERT_EQ(caller.Method("Connect", {}), S_OK);
  const std::string log = LogText();
  EXPECT_NE(log.find("Trying to connect to"), std::string::npos) << log;
  EXPECT_EQ(log.find("FUNC"), std::string::npos) << log;
}

}  // namespace
}  // namespace lumivanex::testing
