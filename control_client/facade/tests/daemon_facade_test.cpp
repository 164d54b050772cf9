// The facade against the storage daemon itself, build/bin/lumivane-storage-service started as
// a process of its own on loopback, in both profiles: an image device made through its
// plug-in, a target with it and CHAP, the lists that show them, a restart of the process that
// keeps them, their removal, and a log downloaded byte for byte.
#include <gtest/gtest.h>

#include <signal.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control_client/command_builder.h"
#include "control_client/command_transform.h"
#include "control_client/connection/sockets_storage.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/facade/tests/service_log_check.h"
#include "control_client/logs/dialog_realtime.h"
#include "control_client/logs/logs_info.h"
#include "control_client/logs/server_logs_receiver.h"
#include "control_client/logs/wait_for_get_log.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "platform/storage_service/node/testing/loopback_node.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_folder.h"

namespace {

// The test names the target, device and initiator itself and compares them with what the daemon
// lists, so a name changed here changes both the command and the expected answer.
constexpr char kDaemonTarget[] = "iqn.2026-12.local.lumivane:daemon-facade";
constexpr char kDaemonDevice[] = "imagefile1";
constexpr char kInitiator[] = "iqn.2026-12.local.lumivane:daemon-facade-initiator";
constexpr char kImage[] = "C:\\daemon-facade.img";
// Upper limit for the wait on the ready line. It bounds each start, so a test that restarts twice
// can wait up to three times this long.
constexpr uint32_t kReadyTimeoutMs = 30000;

// Fixture that gives each test its own data folder and daemon process. SetUp picks the profile and
// starts the daemon, whose ready line supplies the ports for host_ and the channel calls. The
// tests then speak to it through the facade and, for iSCSI, through a session of their own.
// Restart replaces the process but keeps the folder, so whatever is still listed afterwards was
// read back from disk.
class DaemonFacadeTest : public ::testing::TestWithParam<Profile> {
 protected:
  // GoogleTest runs this once before the suite's first SetUp, so the table is loaded before the
  // first login builds a command.
  static void SetUpTestSuite() { CLVConnectTransformTo::LoadTable(); }
  // The facade is initialised before the daemon starts because StartDaemon ends with a login
  // through the facade. A fatal failure in here makes GoogleTest skip the test body, but TearDown
  // still runs.
  void SetUp() override {
    ASSERT_FALSE(data_.path().empty());
    LumivaneFacade::Initialise(GetParam());
    StartDaemon();
  }
  void TearDown() override {
    LumivaneFacade::Shutdown();
    // A start that failed leaves no process to stop, so the exit status is checked only for a
    // started one. The expected 0 makes a clean end on SIGTERM part of each test.
    if (daemon_.IsStarted()) {
      EXPECT_EQ(daemon_.Stop(SIGTERM), 0) << daemon_.output();
    }
  }

  // Starts the process on the fixture's folder and logs in to it; SetUp and Restart share it. All
  // three ports are given as 0, so the daemon binds free ones and tests can run beside each other.
  // The ports can differ after each start, which is why host_, servicePort_ and iscsiPort_ are
  // written anew here.
  void StartDaemon() {
    std::string error;
    ASSERT_TRUE(daemon_.Start(test_support::ProgramFolder() + "/lumivane-storage-service",
                              {"--data", data_.path(), "--listen", "127.0.0.1", "--control-port", "0",
                               "--service-port", "0", "--iscsi-port", "0"},
                              &error))
        << error;
    // The ready line is the one source of the bound ports, so nothing can connect before it has
    // arrived. The output is printed on failure because a daemon that ends early tells its reason
    // there.
    const auto ready = daemon_.WaitForLine("ready ", kReadyTimeoutMs);
    ASSERT_TRUE(ready) << daemon_.output();
    const auto control = ready->find("control=");
    const auto service = ready->find("service=");
    const auto iscsi = ready->find("iscsi=");
    // Checked before the offsets are added: npos is the largest size_t, so npos + 8 wraps to 7 and
    // the port would be parsed from the wrong place in the line.
    ASSERT_TRUE(control != std::string::npos && service != std::string::npos &&
                iscsi != std::string::npos)
        << *ready;
    // The 8 is the length of "service=" and of "control=", the 6 below that of "iscsi=".
    // std::stoul stops at the first character that is no digit, so from "service=40002
    // iscsi=40003" it takes 40002 and ignores the rest.
    servicePort_ = static_cast<uint16_t>(std::stoul(ready->substr(service + 8)));
    // HostID takes its port as text. Going through a number and back cuts off whatever follows the
    // digits in the ready line.
    host_ = HostID("127.0.0.1", std::to_string(std::stoul(ready->substr(control + 8))));
    iscsiPort_ = static_cast<uint16_t>(std::stoul(ready->substr(iscsi + 6)));
    // The first start made the default login with a generated password in the data folder.
    password_ = storage_service::testing::ReadControlPassword(data_.path());
    CLVResponse response = Response();
    // The return value and the reply are checked apart: a call can return 0 because an answer
    // came, while that answer is an error.
    ASSERT_EQ(LumivaneFacade::Login(host_, &response, "root", password_), 0) << response.GetDescription();
    ASSERT_TRUE(response.IsOK());
  }
  // Ends the process and starts a new one on the same data folder, so a test can tell saved state
  // from state held in memory.
  void Restart() {
    CLVResponse response = Response();
    // The logoff has to come first, while host_ still names the old control port; StartDaemon
    // overwrites it with the new one.
    LumivaneFacade::Logoff(host_, &response);
    // The exit status must be 0 before the next start, so a daemon that fails while shutting down
    // is caught here and not as missing data later.
    ASSERT_EQ(daemon_.Stop(SIGTERM), 0) << daemon_.output();
    StartDaemon();
  }

  // Builds an empty response for the profile under test. Tests take a fresh one where an earlier
  // reply or setting must not carry over into the next check.
  CLVResponse Response() const { return CLVResponse(GetParam()); }
  // Guards the checks on functions that the automation library's facade does not carry; there such
  // a call sends nothing and returns 1.
  bool Console() const { return GetParam() == Profile::kConsole; }
  // Sends a command its caller builds and expects an OK reply.
  void Send(LVCommandBuilder& command, CLVResponse* response) {
    // The 0 says that an answer came back, and IsOK then judges the answer. GetHADisksInfo further
    // down shows the difference: it returns 0 with code 101.
    ASSERT_EQ(LumivaneFacade::SendCommand(host_, response, command.GetXml()), 0);
    ASSERT_TRUE(response->IsOK()) << response->GetCode() << " " << response->GetDescription();
  }
  // What the list commands say of the device, its target and its permission.
  void ExpectListed(const std::string& chapName) {
    // One response serves all three lists, so the checks on each list have to stand before the
    // next call replaces its content.
    CLVResponse response = Response();
    ASSERT_EQ(LumivaneFacade::GetListDevice(host_, &response, 0), 0);
    EXPECT_EQ(response.GetParam("Device/DeviceName"), kDaemonDevice) << response.GetXmlText();
    EXPECT_EQ(response.GetParam("Device/DeviceType"), "Vorlanset");
    // The device entry names its target, which proves the mapping from the device's side; the
    // target list below proves that the target itself exists.
    EXPECT_EQ(response.GetParam("Device/TargetName"), kDaemonTarget);
    // The image was created with Size "8" and is listed in bytes: 8 << 20 is 8 * 1048576 =
    // 8388608.
    EXPECT_EQ(response.GetParam("Device/Size"), std::to_string(8 << 20));
    ASSERT_EQ(LumivaneFacade::GetListTargets(host_, &response, 0), 0);
    EXPECT_EQ(response.GetParam("Target/TargetName"), kDaemonTarget) << response.GetXmlText();
    ASSERT_EQ(LumivaneFacade::GetListPermissions(host_, &response, 0), 0);
    EXPECT_EQ(response.GetParam("Permission/chapName"), chapName) << response.GetXmlText();
    // The permission list names the CHAP user but must not give away the secret. The whole text is
    // searched, so it may not appear under another field name either.
    EXPECT_EQ(response.GetXmlText().find("daemonsecret12"), std::string::npos);
  }

  // Declared before daemon_ and so destroyed after it: members go in reverse order, and the folder
  // outlasts the process object that works in it.
  test_support::TemporaryFolder data_{"daemon-facade"};
  test_support::ChildProcess daemon_;
  // Address and control port of the current process. It changes with every start, so it must not
  // be copied and used across a Restart.
  HostID host_;
  // Read from the data folder at each start, after the ready line, by which time the daemon has
  // written it.
  std::string password_;
  uint16_t servicePort_ = 0;
  uint16_t iscsiPort_ = 0;
};

// Whether an initiator logs in to the target with these CHAP credentials and reads its first
// block, as the daemon serves it now.
bool ServesTarget(uint16_t port, const std::string& chapName, const std::string& chapSecret) {
  // The session is local, so it does not outlive the call. A check that needs a logged-in
  // initiator has to hold a session of its own.
  storage_service::e2e::IscsiSession session;
  const storage_service::e2e::IscsiSession::Chap chap{chapName, chapSecret, "", ""};
  std::string error;
  std::vector<uint8_t> block;
  // The read runs only after a successful login. A false result does not say which of the two
  // failed, and the error text is dropped, so callers learn just whether the target is served.
  return session.Connect(port, kDaemonTarget, kInitiator, &error, &chap) &&
         session.Read(0, 512, &block);
}

// Builds the storage in the order its parts depend on each other: the image file, the device on
// it, the target with the device, then the permission on the target. It checks the result over
// iSCSI and in the lists, restarts, checks again, removes the parts and restarts once more, so
// that both the creation and the removal are shown to be saved.
TEST_P(DaemonFacadeTest, DeviceTargetAndChapLiveInTheProcessAcrossARestart) {
  CLVResponse response = Response();
  LVCommandBuilder image("createVorlanset");
  image.AddParam("pluginname", "Vorlanset");
  // The same path is given to the add command below as fileName; the two have to match for the
  // device to find its image.
  image.AddParam("CreateImage", kImage);
  image.AddParam("Size", "8");
  // Set before sending, on this response alone. The add command gets a fresh response, so its
  // reply is read without this key.
  response.SetResultKey("CreateImage");
  Send(image, &response);

  // The module id addresses the command to the plug-in. No target is named here, and that matters:
  // the event looked for after the restart is the one for a device added without a target.
  LVCommandBuilder device("add");
  device.SetModuleId("Vorlanset");
  device.AddParam("DeviceName", kDaemonDevice);
  device.AddParam("fileName", kImage);
  device.AddParam("asyncmode", "yes");
  device.AddParam("buffering", "no");
  response = Response();
  Send(device, &response);

  // The Devices parameter maps the device while the target is made, so no separate mapping command
  // follows. The removal at the end undoes this mapping by itself.
  LVCommandBuilder target("addTarget");
  target.AddParam("TargetName", kDaemonTarget);
  target.AddParam("TargetAlias", "daemon");
  target.AddParam("clustered", "no");
  target.AddParam("Devices", kDaemonDevice);
  Send(target, &response);

  // The initiator is given as "*", so the login under kInitiator is let in without being named,
  // and the CHAP pair decides.
  LVCommandBuilder permission("addPermission");
  permission.AddParam("TargetName", kDaemonTarget);
  permission.AddParam("initiator", "*");
  permission.AddParam("chapName", "daemonuser");
  permission.AddParam("chapSecret", "daemonsecret12");
  Send(permission, &response);
  // The id is used again only after the restart, to remove the permission, so the daemon has to
  // keep ids stable across processes. An empty id would make that removal meaningless, hence the
  // fatal check.
  const std::string permissionId = response.GetParam("Id");
  ASSERT_FALSE(permissionId.empty());
  ExpectListed("daemonuser");
  // The running daemon serves what the commands made, with the CHAP they set.
  EXPECT_TRUE(ServesTarget(iscsiPort_, "daemonuser", "daemonsecret12"));
  // The counterpart of the check above: without it, a daemon that ignored CHAP and let everyone in
  // would pass too.
  EXPECT_FALSE(ServesTarget(iscsiPort_, "daemonuser", "wrongsecret12"));
  {
    // A logged-in initiator shows in the target's statistic, its reads in the counters.
    storage_service::e2e::IscsiSession session;
    // ServesTarget has dropped its session by the time it returns, so a session is held open in
    // this block while the statistic is asked for.
    const storage_service::e2e::IscsiSession::Chap chap{"daemonuser", "daemonsecret12", "", ""};
    std::string error;
    ASSERT_TRUE(session.Connect(iscsiPort_, kDaemonTarget, kInitiator, &error, &chap)) << error;
    ASSERT_EQ(LumivaneFacade::GetTargetStatistic(host_, &response, kDaemonTarget), 0);
    EXPECT_EQ(response.GetParam("InitiatorName"), kInitiator) << response.GetXmlText();
    if (Console()) {
      ASSERT_EQ(LumivaneFacade::GetPerformanceCounters(host_, &response, 3, 0), 0);
      ASSERT_TRUE(response.IsOK()) << response.GetDescription();
      // This session reads nothing itself; the 512 bytes come from the first ServesTarget call, as
      // the one with the wrong secret got no login. The comparison is a lower bound, so further
      // reads would not break it.
      EXPECT_GE(std::stoull(response.GetParam("Value")), 512u) << "the first login read a block";
    }
  }

  // The held session's block has ended, so no initiator of the test is connected when the daemon
  // stops.
  Restart();
  ExpectListed("daemonuser");
  // iscsiPort_ was replaced by the restart, so this login reaches the new process, which must have
  // loaded the target, the image and the CHAP pair from the folder.
  EXPECT_TRUE(ServesTarget(iscsiPort_, "daemonuser", "daemonsecret12"));
  if (Console()) {
    // The device's own description and control requests reach its plug-in in the new process.
    ASSERT_EQ(LumivaneFacade::GetDeviceInfo(host_, &response, kDaemonDevice), 0);
    // The add command is not repeated after the restart, so the path shows that the device's
    // settings were saved along with its name.
    EXPECT_EQ(response.GetParam("Device/DataPath"), kImage) << response.GetXmlText();
    ASSERT_EQ(LumivaneFacade::GetDeviceInfoInXML(host_, &response, kDaemonDevice, 0), 0);
    EXPECT_NE(response.GetXmlText().find("<device_info>"), std::string::npos) << response.GetXmlText();
    ASSERT_EQ(LumivaneFacade::GetHADisksInfo(host_, &response, kDaemonDevice, 0), 0);
    // The call returns 0 because an answer came, while the answer carries code 101. The
    // description has to name the request, which shows that the refusal concerns this request and
    // not the connection.
    EXPECT_EQ(response.GetCode(), 101);
    EXPECT_NE(response.GetDescription().find("GetHADisksInfo"), std::string::npos);
    ASSERT_EQ(LumivaneFacade::GetEvents(host_, &response), 0);
    // The device was added without a target, which its event says.
    EXPECT_NE(response.GetRawBody().find(";code=274;"), std::string::npos) << response.GetRawBody();
  }

  // The parts go in reverse order: permission, mapping, device. The permission is addressed by the
  // id from the first process. The target is not removed, so the checks after the last restart
  // look for the device and the permission only.
  LVCommandBuilder removal("removePermission");
  removal.AddParam("Id", permissionId);
  Send(removal, &response);
  LVCommandBuilder unmap("removeDeviceFromTarget");
  // The parameter names differ from those of addTarget: TargetID and Device here, TargetName and
  // Devices there.
  unmap.AddParam("TargetID", kDaemonTarget);
  unmap.AddParam("Device", kDaemonDevice);
  Send(unmap, &response);
  LVCommandBuilder remove("remove");
  remove.AddParam("deviceID", kDaemonDevice);
  remove.AddParam("force", "yes");
  Send(remove, &response);
  // The old credentials were accepted a moment ago, so this failure comes from the removals.
  EXPECT_FALSE(ServesTarget(iscsiPort_, "daemonuser", "daemonsecret12"));

  // Repeats the proof for the removal: an entry deleted in memory but left in the folder would
  // come back in the new process.
  Restart();
  ASSERT_EQ(LumivaneFacade::GetListDevice(host_, &response, 0), 0);
  // A refused list would hold no device name either, so the answer must be OK for the missing name
  // to mean anything.
  EXPECT_TRUE(response.IsOK());
  EXPECT_EQ(response.GetXmlText().find(kDaemonDevice), std::string::npos) << response.GetXmlText();
  ASSERT_EQ(LumivaneFacade::GetListPermissions(host_, &response, 0), 0);
  EXPECT_EQ(response.GetXmlText().find("daemonuser"), std::string::npos) << response.GetXmlText();
}

// Downloads the log in two ways and compares each with the file that the daemon writes in its data
// folder. The copies go to separate folders, console/ and waits/, so that one cannot pass for the
// other.
TEST_P(DaemonFacadeTest, TheServiceLogDownloadsByteForByte) {
  if (!Console()) GTEST_SKIP() << "the automation library's facade downloads no logs";
  ExpectServiceLogDownloads(host_, data_.path(), data_.Path("console/"));

  // The console's wait download of the current log, whose last line has no empty line after it.
  CLVWaitForGetLog wait(host_, nullptr, data_.Path("waits/"));
  ASSERT_TRUE(wait.Start(false));
  // The state is read right after Start with no waiting in between, so Start(false) has to return
  // with the download already finished.
  EXPECT_EQ(wait.GetState(), kWaitCompleted);
  const std::string waited = FileText(wait.LocalPath());
  // An empty download would match any log when just its own length is compared, so it is ruled out
  // first.
  ASSERT_FALSE(waited.empty());
  // The daemon may have logged more since the download, so its file is compared up to the
  // downloaded length. With 900 bytes downloaded and 1000 in the file by now, the first 900 must
  // agree.
  EXPECT_EQ(waited, FileText(data_.Path("logs/service.log"), waited.size()));
}

// The daemon reports where it listens and its control interface's own settings: the iSCSI
// listener on the address it was given with its bound port, the control login and the CHAP
// login with the generated password (to the logged-in client only) and no mutual CHAP pair,
// its NUMA nodes, and no experimental feature or iSNS server. The password never reaches the service's log.
TEST_P(DaemonFacadeTest, ListenPointsAndControlSettingsAreTheDaemonsOwn) {
  if (!Console()) GTEST_SKIP() << "the automation library's facade carries these lists on no line";
  using namespace LumivaneFacade;
  const std::string iscsi = std::to_string(iscsiPort_);
  // One query and the reply field that proves it. The value is a std::string because several are
  // known only at run time: the bound ports and the generated password.
  struct Case {
    const char* name;
    std::function<int(CLVResponse*)> call;
    // Mostly Value. For the authentication mode the entry's Name is compared, so that case shows
    // which setting was answered and leaves its value open.
    const char* field;
    std::string value;
  } cases[] = {
      {"listen", [&](CLVResponse* r) { return GetListenPorts(host_, r); }, "Value", "127.0.0.1:" + iscsi},
      {"active", [&](CLVResponse* r) { return GetActivePorts(host_, r); }, "Value", "127.0.0.1:" + iscsi},
      {"default", [&](CLVResponse* r) { return GetDefaultListenPort(host_, r); }, "Value", iscsi},
      {"isns", [&](CLVResponse* r) { return GetISNSServers(host_, r); }, "Value", ""},
      {"login", [&](CLVResponse* r) { return GetSrvCtrlLogin(host_, r); }, "Value", "root"},
      {"password", [&](CLVResponse* r) { return GetSrvCtrlPassword(host_, r); }, "Value", password_},
      {"mode", [&](CLVResponse* r) { return GetSrvCtrlAuthMode(host_, r); }, "Name", "CtlAuthMode"},
      {"CHAP name", [&](CLVResponse* r) { return GetSrvCtrlCHAPServerName(host_, r); }, "Value", "root"},
      {"CHAP secret", [&](CLVResponse* r) { return GetSrvCtrlCHAPServerSecret(host_, r); }, "Value", password_},
      {"no mutual CHAP", [&](CLVResponse* r) { return GetSrvCtrlCHAPClientName(host_, r); }, "Value", ""},
      {"interface", [&](CLVResponse* r) { return GetSrvCtrlInterface(host_, r); }, "Value", "127.0.0.1"},
      {"port", [&](CLVResponse* r) { return GetSrvCtrlInterfacePort(host_, r); }, "Value", host_.GetPort().GetValueText()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh response per case, so that a Value left by the query before cannot satisfy this one.
    CLVResponse response = Response();
    ASSERT_EQ(c.call(&response), 0);
    // Two cases expect an empty value, which an error reply without the field could match as well;
    // the answer has to be OK before the field is compared.
    ASSERT_TRUE(response.IsOK()) << response.GetCode() << " " << response.GetDescription();
    EXPECT_EQ(response.GetParam(c.field), c.value) << response.GetXmlText();
  }

  CLVResponse response = Response();
  ASSERT_EQ(GetNoListenPorts(host_, &response), 0);
  ASSERT_TRUE(response.IsOK());
  const std::string others = response.GetParam("Value");
  // The counterpart of the listen case: the address that the daemon was told to listen on must not
  // turn up among the remaining ones.
  EXPECT_EQ(others.find("127.0.0.1:"), std::string::npos) << others;
  ASSERT_EQ(QueryNumaInfo(host_, &response), 0);
  // rfind with position 0 can match only at the start, so this tests a prefix. The number of cores
  // after it depends on the machine and is left open.
  EXPECT_EQ(response.GetParam("NumaNode").rfind("NodeNumber:0,Valid:1,CoresCount:", 0), 0u)
      << response.GetXmlText();
  ASSERT_EQ(GetExpFeaturesList(host_, &response), 0);
  EXPECT_TRUE(response.IsOK());
  EXPECT_EQ(response.GetXmlText().find("<expfeature>"), std::string::npos) << response.GetXmlText();
  ASSERT_EQ(GetListNotificationTypes(host_, &response), 0);
  EXPECT_TRUE(response.IsOK()) << response.GetDescription();
  // The service's own kind, with its two settings under it.
  EXPECT_NE(response.GetXmlText().find("<NotificationPlugin><symlink><![CDATA[journal]]></symlink>"),
            std::string::npos)
      << response.GetXmlText();
  EXPECT_NE(response.GetXmlText().find("<property><name><![CDATA[journalfile]]></name>"),
            std::string::npos)
      << response.GetXmlText();

  // A second connection that has not logged in gets no secret.
  unsigned channel = 0;
  // The fixture's login belongs to the connection that StartDaemon opened. The new channel goes to
  // the same host without a login, and its number comes back in channel.
  ASSERT_EQ(OpenChannel(host_, &response, &channel), 0);
  // The refusal is itself an answer, so 0 is expected here and the error shows in the response.
  ASSERT_EQ(SendCommandOnChannel(host_, &response, LVCommandBuilder("getSrvCtrlPassword").GetXml(), channel), 0);
  EXPECT_FALSE(response.IsOK());
  EXPECT_EQ(response.GetXmlText().find(password_), std::string::npos);
  RemoveConnection(host_, channel);

  // Read last, after a login with the password and two queries that returned it, so that the log
  // has had every chance in this test to show it.
  EXPECT_EQ(FileText(data_.Path("logs/service.log")).find(password_), std::string::npos);
}

// Every command function reaches a handler of the daemon: the answer is OK or the error form
// with a description, never the unknown-command answer and never silence. The automation
// library's facade carries only some of them; the others send nothing there.
TEST_P(DaemonFacadeTest, EveryCommandFunctionIsAnswered) {
  using namespace LumivaneFacade;
  // Used for the service channel alone. Each function in the table gets a response of its own.
  CLVResponse login = Response();
  if (Console()) {
    ASSERT_EQ(ConnectServiceChannel(host_, &login, servicePort_), 0);
    // The service channel is a second connection with its own login; the one made in StartDaemon
    // does not cover it. The automation library has no such channel.
    ASSERT_EQ(LoginServiceChannel(host_, &login, "root", password_, "", "", false, false), 0);
    ASSERT_TRUE(login.IsOK()) << login.GetDescription();
  }
  SharedPtr<LVLog> entry(new LVLog);
  entry->fileName = "service.log";
  SharedPtr<ServerLogsReceiver> receiver(
      new ServerLogsReceiver(host_, entry, false, data_.Path("console/"), logs::LogKind::kService));
  // Short names for the table. The lambdas capture by reference, so these and the receiver have to
  // live until the loop has finished.
  const HostID& h = host_;
  // The data folder is new, so neither of the two exists when the table starts. Many calls are
  // therefore answered with an error, which this test accepts as long as it has a description.
  const std::string d = kDaemonDevice, t = kDaemonTarget;
  struct Function {
    const char* name;
    bool automation;  // carried by the automation library's facade too
    std::function<int(CLVResponse*)> call;
  };
  // The rows run in order against one daemon and share its state: AddTarget comes before the calls
  // that use the target, the removals stand at the end, and SetSrvCtrlLogin writes back "root",
  // the name already in use. A new row that changes the login or the listen address would affect
  // the rows after it.
  const std::vector<Function> functions = {
      {"GetListDevice(rescan)", false, [&](CLVResponse* r) { return GetListDevice(h, r, true, 0); }},
      {"GetListDevice", true, [&](CLVResponse* r) { return GetListDevice(h, r, 0); }},
      {"GetDeviceInfo", false, [&](CLVResponse* r) { return GetDeviceInfo(h, r, d); }},
      {"GetDeviceInfoInXML", false, [&](CLVResponse* r) { return GetDeviceInfoInXML(h, r, d, 0); }},
      {"GetDDDeviceStatistic", false, [&](CLVResponse* r) { return GetDDDeviceStatistic(h, r, d, 0); }},
      {"GetDeviceOperationStatus", false, [&](CLVResponse* r) { return GetDeviceOperationStatus(h, r, d, "1"); }},
      {"GetStorageConstraints", false, [&](CLVResponse* r) { return GetStorageConstraints(h, r, d, 0); }},
      {"ListScheduledTasks", false, [&](CLVResponse* r) { return ListScheduledTasks(h, r, d); }},
      {"GetListTargets", true, [&](CLVResponse* r) { return GetListTargets(h, r, 0); }},
      {"AddTarget", false, [&](CLVResponse* r) { return AddTarget(h, r, t, "all", false, "", 0); }},
      {"AddDeviceToTarget", false, [&](CLVResponse* r) { return AddDeviceToTarget(h, r, t, d, 0); }},
      {"GetTargetStatistic", true, [&](CLVResponse* r) { return GetTargetStatistic(h, r, t); }},
      {"DisconnectInitiator", true, [&](CLVResponse* r) { return DisconnectInitiator(h, r, t, "iqn.x"); }},
      {"GetListPermissions", true, [&](CLVResponse* r) { return GetListPermissions(h, r, 0); }},
      {"GetOneTimeAuthToPartner", false, [&](CLVResponse* r) { return GetOneTimeAuthToPartner(h, r, d, t); }},
      {"GetOneTimeAuthToPartner(channel)", false, [&](CLVResponse* r) { return GetOneTimeAuthToPartner(h, r, d, t, 0); }},
      {"RemovePartner", false, [&](CLVResponse* r) { return RemovePartner(h, r, d, t, 0); }},
      {"GetHADisksInfo", false, [&](CLVResponse* r) { return GetHADisksInfo(h, r, d, 0); }},
      {"GetOwnAndPartnersControlInterfaces", false, [&](CLVResponse* r) { return GetOwnAndPartnersControlInterfaces(h, r, d, 0); }},
      {"GetOwnAndPartnersInterfaces", false, [&](CLVResponse* r) { return GetOwnAndPartnersInterfaces(h, r, d, 0); }},
      {"GetSnapshotsInfo", true, [&](CLVResponse* r) { return GetSnapshotsInfo(h, r, "", d, true, true, 0); }},
      {"GetSnapshotCreationStatus", false, [&](CLVResponse* r) { return GetSnapshotCreationStatus(h, r, "lsfs", d, "1", 0); }},
      {"DeleteSnapshot", true, [&](CLVResponse* r) { return DeleteSnapshot(h, r, d, "no", "1", "Vorlanset", 0); }},
      {"DeleteAllSnapshots", false, [&](CLVResponse* r) { return DeleteAllSnapshots(h, r, "", d, 0); }},
      {"MergeSnapshots", false, [&](CLVResponse* r) { return MergeSnapshots(h, r, d, "1", "2", 0); }},
      {"RecoverSSReg", false, [&](CLVResponse* r) { return RecoverSSReg(h, r, "C:\\ss.reg", 0); }},
      {"GetACL", true, [&](CLVResponse* r) { return GetACL(h, r, 0); }},
      {"GetDefaultACLPolicy", true, [&](CLVResponse* r) { return GetDefaultACLPolicy(h, r); }},
      {"SetDefaultACLPolicy", true, [&](CLVResponse* r) { return SetDefaultACLPolicy(h, r, "allow"); }},
      {"RemoveACLPolicy", true, [&](CLVResponse* r) { return RemoveACLPolicy(h, r, "1", 0); }},
      {"OrderACLPolicy", true, [&](CLVResponse* r) { return OrderACLPolicy(h, r, "1", "1"); }},
      {"GetEvents", false, [&](CLVResponse* r) { return GetEvents(h, r, "", nullptr); }},
      {"GetEvents(all)", false, [&](CLVResponse* r) { return GetEvents(h, r); }},
      {"GetListNotificationTypes", false, [&](CLVResponse* r) { return GetListNotificationTypes(h, r); }},
      {"GetEventActionsList", false, [&](CLVResponse* r) { return GetEventActionsList(h, r, 0); }},
      // The plug-in's setting travels as an option of its own name.
      {"AddEventAction", false, [&](CLVResponse* r) {
         // Here that setting is filename: it is the child element of params, with the value e.txt.
         return AddEventAction(h, r, "textfile", "14", "2", "<params><filename>e.txt</filename></params>");
       }},
      {"RemoveEventAction", false, [&](CLVResponse* r) { return RemoveEventAction(h, r, "1"); }},
      {"GetLogList", false, [&](CLVResponse* r) { return GetLogList(h, r); }},
      {"GetLog", false, [&](CLVResponse* r) { return GetLog(h, r, "service.log", 0, receiver); }},
      {"VSAReboot", false, [&](CLVResponse* r) { return VSAReboot(h, r); }},
      {"GetVSALogsList", false, [&](CLVResponse* r) { return GetVSALogsList(h, r); }},
      {"GetVSALogFile", false, [&](CLVResponse* r) { return GetVSALogFile(h, r, "x.log", receiver); }},
      {"GetVSAStorageDisks", false, [&](CLVResponse* r) { return GetVSAStorageDisks(h, r); }},
      {"GetVSAStorageDisksInfo", false, [&](CLVResponse* r) { return GetVSAStorageDisksInfo(h, r); }},
      {"GetVSAInterfacesList", false, [&](CLVResponse* r) { return GetVSAInterfacesList(h, r); }},
      {"FormatVSAHardDriveVolume", false, [&](CLVResponse* r) { return FormatVSAHardDriveVolume(h, r, "sdb"); }},
      {"CreateVSAHardDriveVolume", false, [&](CLVResponse* r) { return CreateVSAHardDriveVolume(h, r, "sdb"); }},
      {"MountVSAHardDrive", false, [&](CLVResponse* r) { return MountVSAHardDrive(h, r, "sdb"); }},
      {"UnmountVSAHardDrive", false, [&](CLVResponse* r) { return UnmountVSAHardDrive(h, r, "sdb"); }},
      {"GetServerInformation", false, [&](CLVResponse* r) { return GetServerInformation(h, r, 0); }},
      {"GetListPlugins", true, [&](CLVResponse* r) { return GetListPlugins(h, r, 0); }},
      {"GetSrvOptionsParam", true, [&](CLVResponse* r) { return GetSrvOptionsParam(h, r, "CacheSize"); }},
      {"SetSrvOptionsParam", true, [&](CLVResponse* r) { return SetSrvOptionsParam(h, r, "CacheSize", "64", 0); }},
      {"QueryNumaInfo", false, [&](CLVResponse* r) { return QueryNumaInfo(h, r); }},
      {"GetExpFeaturesList", false, [&](CLVResponse* r) { return GetExpFeaturesList(h, r); }},
      {"SetExpFeaturesTouse", false, [&](CLVResponse* r) { return SetExpFeaturesTouse(h, r, "add", {"lsfs"}); }},
      {"GetDHCPConfig", false, [&](CLVResponse* r) { return GetDHCPConfig(h, r, 0); }},
      {"GetNetworkInterfacesWithMask", true, [&](CLVResponse* r) { return GetNetworkInterfacesWithMask(h, r, 0); }},
      {"GetNetworkInterfaces", false, [&](CLVResponse* r) { return GetNetworkInterfaces(h, r, 0); }},
      {"GetISNSServers", false, [&](CLVResponse* r) { return GetISNSServers(h, r); }},
      {"SetISNSServer", false, [&](CLVResponse* r) { return SetISNSServer(h, r, "10.0.0.1:3205"); }},
      {"GetDefaultListenPort", false, [&](CLVResponse* r) { return GetDefaultListenPort(h, r); }},
      {"GetActivePorts", true, [&](CLVResponse* r) { return GetActivePorts(h, r); }},
      {"GetListenPorts", false, [&](CLVResponse* r) { return GetListenPorts(h, r); }},
      {"GetNoListenPorts", false, [&](CLVResponse* r) { return GetNoListenPorts(h, r); }},
      {"SetListenPorts", false, [&](CLVResponse* r) { return SetListenPorts(h, r, "127.0.0.1", true); }},
      {"GetSrvCtrlLogin", false, [&](CLVResponse* r) { return GetSrvCtrlLogin(h, r); }},
      {"SetSrvCtrlLogin", false, [&](CLVResponse* r) { return SetSrvCtrlLogin(h, r, "root"); }},
      {"GetSrvCtrlPassword", false, [&](CLVResponse* r) { return GetSrvCtrlPassword(h, r); }},
      {"GetSrvCtrlAuthMode", false, [&](CLVResponse* r) { return GetSrvCtrlAuthMode(h, r); }},
      {"GetSrvCtrlCHAPServerName", false, [&](CLVResponse* r) { return GetSrvCtrlCHAPServerName(h, r); }},
      {"GetSrvCtrlCHAPClientName", false, [&](CLVResponse* r) { return GetSrvCtrlCHAPClientName(h, r); }},
      {"GetSrvCtrlInterface", false, [&](CLVResponse* r) { return GetSrvCtrlInterface(h, r); }},
      {"GetSrvCtrlInterfacePort", false, [&](CLVResponse* r) { return GetSrvCtrlInterfacePort(h, r); }},
      {"GetListDir", false, [&](CLVResponse* r) { return GetListDir(h, r, "C:\\", 0); }},
      {"GetFilePathInfo", false, [&](CLVResponse* r) { return GetFilePathInfo(h, r, "", "C:\\", 0); }},
      {"DetectDefaultStoragePoolPath", false, [&](CLVResponse* r) { return DetectDefaultStoragePoolPath(h, r, 0); }},
      {"GetVorlansetSize", true, [&](CLVResponse* r) { return GetVorlansetSize(h, r, kImage, "Vorlanset", 0); }},
      {"GetDiskSize", false, [&](CLVResponse* r) { return GetDiskSize(h, r, kImage, 0); }},
      {"GetFreeSpace", false, [&](CLVResponse* r) { return GetFreeSpace(h, r, kImage, 0); }},
      {"GetLumiPackContainer", false, [&](CLVResponse* r) { return GetLumiPackContainer(h, r, "C:\\c"); }},
      {"GetPerformance", true, [&](CLVResponse* r) { return GetPerformance(h, r, "1", "0", "10", "0", nullptr); }},
      {"GetPerformanceCounters(id)", false, [&](CLVResponse* r) { return GetPerformanceCounters(h, r, 1, 0); }},
      {"GetPerformanceCounters", false, [&](CLVResponse* r) { return GetPerformanceCounters(h, r); }},
      {"RemoveDeviceFromTarget", false, [&](CLVResponse* r) { return RemoveDeviceFromTarget(h, r, t, d, 0); }},
      {"Remove", false, [&](CLVResponse* r) { return Remove(h, r, d, false); }},
      {"RemoveDevice", false, [&](CLVResponse* r) { return RemoveDevice(h, r, d, true); }},
  };
  for (const Function& function : functions) {
    SCOPED_TRACE(function.name);
    CLVResponse response = Response();
    const int result = function.call(&response);
    if (!Console() && !function.automation) {
      // Nothing was sent, so there is no reply to check and the loop goes on. If the function is
      // later carried there too, this fails and its automation flag has to be turned on.
      EXPECT_EQ(result, 1) << "not carried by the automation library's facade";
      continue;
    }
    // Fatal, so the first function left without an answer ends the test.
    ASSERT_EQ(result, 0) << "no answer";
    // The daemon's answer to a command it does not know carries this entry; in other replies the
    // lookup gives an empty text.
    EXPECT_EQ(response.GetParam("Unknown_command"), "") << "no handler";
    // An error is accepted if it explains itself: code 101 with a text passes, the same code with
    // an empty description does not.
    EXPECT_TRUE(response.IsOK() || !response.GetDescription().empty())
        << response.GetCode() << " without a description";
  }
  // The storage pools are the automation library's alone.
  CLVResponse pools = Response();
  // Stands outside the table because the automation flag can say only that the automation library
  // carries a function too, not that the console lacks it.
  const int listed = GetListStoragePools(h, &pools);
  if (Console()) {
    EXPECT_EQ(listed, 1) << "not carried by the console's facade";
  } else {
    ASSERT_EQ(listed, 0) << "no answer";
    EXPECT_TRUE(pools.IsOK()) << pools.GetDescription();
    EXPECT_NE(pools.GetXmlText().find("<StoragePoolPath>C:\\images</StoragePoolPath>"), std::string::npos)
        << pools.GetXmlText();
  }
}

// The console's keep-alive of the service channel sends a NOP without reading its reply; the
// commands after it still get their own replies, and the exit closes the channel cleanly.
TEST_P(DaemonFacadeTest, TheKeepAliveReplyIsNotTakenForTheNextCommands) {
  if (!Console()) GTEST_SKIP() << "the automation library has no service channel";
  using namespace LumivaneFacade;
  // Number of the service channel for the calls that send on it or look up its socket.
  // ConnectServiceChannel takes no such number, so this has to agree with the one the facade gives
  // that channel.
  constexpr unsigned kService = 1000;
  CLVResponse response = Response();
  ASSERT_EQ(ConnectServiceChannel(host_, &response, servicePort_), 0);
  ASSERT_EQ(LoginServiceChannel(host_, &response, "root", password_, "", "", false, false), 0);
  const std::string nop = LVCommandBuilder("NOP").GetXml();
  // A command no server knows: its own reply is the unknown-command answer, where the
  // keep-alive's reply would be a plain OK.
  const std::string list = LVCommandBuilder("noSuchCommand").GetXml();
  // Each round leaves one reply unread. If it were taken for the next command's reply,
  // noSuchCommand would get the OK and the following NOP the code 101, and the shift would grow
  // with each round.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // No response object is passed because this call does not wait for a reply.
    ASSERT_EQ(SendCommandNoReply(host_, nullptr, nop, kService), 0);
    response = Response();
    ASSERT_EQ(SendCommandRaw(host_, &response, list, kCommandTimeout, kService), 0);
    EXPECT_EQ(response.GetCode(), 101) << response.GetXmlText();
    // The description repeats the command word, which ties the reply to this very command.
    EXPECT_EQ(response.GetDescription(), "noSuchCommand");
    response = Response();
    // The same NOP sent the ordinary way must get its own success, which shows that the unread
    // reply was dropped once and no further reply with it.
    ASSERT_EQ(SendCommandRaw(host_, &response, nop, kCommandTimeout, kService), 0);
    EXPECT_TRUE(response.IsSucceeded()) << response.GetXmlText();
  }
  // Leaves one more reply unread, so that the exit has to get past it as well.
  ASSERT_EQ(SendCommandNoReply(host_, nullptr, nop, kService), 0);
  response = Response();
  EXPECT_EQ(Exit(host_, &response), 0);
  EXPECT_EQ(response.GetCode(), 200) << "the exit's own answer";
  // The lookup finds no socket, so the exit has also taken the channel out of the storage.
  EXPECT_EQ(SocketsStorage().GetSocket(host_.GetKey(), kService), nullptr);
}

// Runs each test once per profile. Tests of functions that only the console carries skip
// themselves in the automation run.
INSTANTIATE_TEST_SUITE_P(BothProfiles, DaemonFacadeTest,
                         ::testing::Values(Profile::kConsole, Profile::kAutomation),
                         [](const auto& info) {
                           // The text becomes the end of the test's name, so a filter can pick one
                           // profile, as with a pattern ending in /Console.
                           return info.param == Profile::kConsole ? "Console" : "Automation";
                         });

}  // namespace
