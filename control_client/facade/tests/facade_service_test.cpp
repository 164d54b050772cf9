// The facade against the storage service's control listener and command handlers on loopback:
// every command's effect is checked on the service's state, which survives a restart.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control_client/command_builder.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/facade/tests/loopback_service.h"
#include "control_client/facade/tests/recorded_progress.h"
#include "control_client/logs/dialog_realtime.h"
#include "control_client/logs/logs_info.h"
#include "control_client/logs/server_logs_receiver.h"
#include "control_client/logs/wait_for_complete.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/file_system.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/config/service_config.h"
#include "platform/storage_service/control/command_table.h"
#include "platform/storage_service/control/commands/control_store.h"
#include "platform/storage_service/control/commands/file_bytes.h"
#include "platform/storage_service/control/commands/service_commands.h"
#include "platform/storage_service/control/control_listener.h"

namespace {


// Runs each test once per client profile against a storage service living in the same process, so
// a test can send a command through the facade and then read the service's own objects. The
// fixture owns a temporary folder that outlasts any one service instance; restarting builds a new
// instance over that folder, and only what was stored there is seen again. Outcomes come on two
// levels: the call's return value is 0 once a reply arrived, even a refusing one, and the reply
// then says whether the service accepted. Responses are reused between commands, so a value needed
// later is copied out first.
constexpr char kServiceTarget[] = "iqn.2026-12.local.lumivane:facade";
// SetUp stores a device under this name before the service starts; attaching a name that was never
// stored, such as "nodisk", is refused.
constexpr char kServiceDevice[] = "disk1";

class FacadeServiceTest : public ::testing::TestWithParam<Profile> {
 protected:
  // The console loads its transform table once at start.
  static void SetUpTestSuite() { CLVConnectTransformTo::LoadTable(); }

  // The order matters: the configuration and the logs folder are on disk before the service opens
  // them, and the facade is initialised before Start logs in. A fatal failure here keeps the test
  // body from running.
  void SetUp() override {
    std::string error;
    {
      // The inner scope closes this configuration before Start builds a service over the same
      // folder, so the two are not open together.
      auto config = storage_service::ServiceConfig::Open(data_.path(), &error);
      ASSERT_TRUE(config) << error;
      // Only the configuration entry is needed; no test here creates an image at that path.
      ASSERT_TRUE(config->PutDevice({kServiceDevice, "Vorlanset", {{"file", "C:\\disk1.img"}}}, &error))
          << error;
    }
    // The log download test writes its file straight into this folder.
    ASSERT_EQ(os::MakeFolders(data_.path() + "/logs"), os::kErrorSuccess);
    LumivaneFacade::Initialise(GetParam());
    Start();
  }
  // Undoes SetUp in reverse: the client shuts down while the service is still there to be
  // disconnected from, then the service goes.
  void TearDown() override {
    LumivaneFacade::Shutdown();
    service_.reset();
  }

  // Used for the first start and for each restart. It takes host_ afresh from the new instance and
  // logs in again, so a test should not keep a copy of the host across a restart.
  void Start() {
    service_ = std::make_unique<LoopbackService>(data_.path());
    host_ = service_->Host();
    CLVResponse response(GetParam());
    ASSERT_EQ(LumivaneFacade::Login(host_, &response, "root", kLoopbackPassword), 0)
        << response.GetCode() << " " << response.GetDescription();
    ASSERT_TRUE(response.IsOK());
  }
  // The folder is left alone, so whatever a test reads afterwards was loaded from disk and not
  // remembered by the old process state. Pointers or references into the old service are invalid
  // once this returns.
  void Restart() {
    CLVResponse response(GetParam());
    LumivaneFacade::Logoff(host_, &response);
    // Releasing the old service first is needed: the assignment in Start would otherwise construct
    // the new one while the old one still ran over the same folder.
    service_.reset();
    Start();
  }
  // Gives the response the profile the facade was initialised with, so both sides of a call agree
  // on it.
  CLVResponse Response() const { return CLVResponse(GetParam()); }
  bool Console() const { return GetParam() == Profile::kConsole; }

  // Declared before the service because members are destroyed in reverse order: the folder must
  // outlive whatever still uses it.
  os::testing::TempFolder data_;
  std::unique_ptr<LoopbackService> service_;
  HostID host_;
};

// Sends a command that callers build themselves and expects an OK reply.
void SendBuilt(const HostID& host, CLVResponse* response, LVCommandBuilder& command) {
  // The reply replaces the content of the caller's response, which can then be read for values
  // such as a new Id.
  ASSERT_EQ(LumivaneFacade::SendCommand(host, response, command.GetXml()), 0);
  ASSERT_TRUE(response->IsOK()) << response->GetDescription();
}

TEST_P(FacadeServiceTest, TargetsDevicesAndChapChangeTheServiceAndSurviveARestart) {
  if (!Console()) GTEST_SKIP() << "the automation library's facade does not create targets";
  CLVResponse response = Response();
  ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, kServiceTarget, "facade", false, "", 0), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  ASSERT_EQ(LumivaneFacade::AddDeviceToTarget(host_, &response, kServiceTarget, kServiceDevice, 0), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  // Fatal, because the next line dereferences the result.
  ASSERT_TRUE(service_->config().Target(kServiceTarget));
  // The first device attached to a target takes LUN 0.
  EXPECT_EQ(service_->config().Target(kServiceTarget)->luns.at(0), kServiceDevice);

  LVCommandBuilder permission("addPermission");
  permission.AddParam("TargetName", kServiceTarget);
  permission.AddParam("initiator", "iqn.2026-12.local.lumivane:host1");
  permission.AddParam("access", "allow");
  permission.AddParam("chapName", "chapuser");
  permission.AddParam("chapSecret", "chapsecret12");
  SendBuilt(host_, &response, permission);
  // The service chooses the Id and returns it in the reply. It is copied here because the same
  // response object receives the later replies.
  const std::string permissionId = response.GetParam("Id");
  ASSERT_FALSE(permissionId.empty());
  const auto held = service_->config().FindChapPermission(permissionId);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->target, kServiceTarget);
  // The service's own state holds the secret in full; the list further down must not.
  EXPECT_EQ(held->local.secret, "chapsecret12");

  Restart();
  ASSERT_EQ(LumivaneFacade::GetListTargets(host_, &response, 0), 0);
  ASSERT_TRUE(response.IsOK());
  EXPECT_EQ(response.GetParam("Target/TargetName"), kServiceTarget);
  // Searches the raw reply text, so the check holds whichever element carries the device name.
  EXPECT_NE(response.GetXmlText().find(kServiceDevice), std::string::npos) << response.GetXmlText();
  ASSERT_EQ(LumivaneFacade::GetListPermissions(host_, &response, 0), 0);
  EXPECT_EQ(response.GetParam("Permission/chapName"), "chapuser");
  EXPECT_EQ(response.GetXmlText().find("chapsecret12"), std::string::npos)
      << "a list never shows a CHAP secret";
  ASSERT_EQ(LumivaneFacade::GetListDevice(host_, &response, false, 0), 0);
  EXPECT_EQ(response.GetParam("Device/DeviceName"), kServiceDevice);
  // The link is visible from both ends: the target lists its device and the device names its
  // target.
  EXPECT_EQ(response.GetParam("Device/TargetName"), kServiceTarget);

  LVCommandBuilder removal("removePermission");
  // The Id was issued before the restart, so this also proves that Ids are stored with their
  // permissions and not handed out anew.
  removal.AddParam("Id", permissionId);
  SendBuilt(host_, &response, removal);
  EXPECT_FALSE(service_->config().FindChapPermission(permissionId));
  ASSERT_EQ(LumivaneFacade::RemoveDeviceFromTarget(host_, &response, kServiceTarget, kServiceDevice, 0), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  // Detaching the last device leaves the target itself in place, with no LUNs.
  EXPECT_TRUE(service_->config().Target(kServiceTarget)->luns.empty());

  // Refusals name what failed.
  ASSERT_EQ(LumivaneFacade::AddDeviceToTarget(host_, &response, kServiceTarget, "nodisk", 0), 0);
  // The call above returned 0 because a reply came; the refusal is found only in the reply.
  EXPECT_FALSE(response.IsOK());
  EXPECT_NE(response.GetDescription().find("nodisk"), std::string::npos);
  // A target is made once: a creation under its name is refused and changes nothing; a
  // redefinition changes its alias, devices and connection mode.
  ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, kServiceTarget, "again", true, "", 0), 0);
  EXPECT_FALSE(response.IsOK());
  EXPECT_NE(response.GetDescription().find("exists already"), std::string::npos) << response.GetDescription();
  // The refused creation carried the alias "again", so the old alias shows that nothing of it was
  // applied.
  EXPECT_EQ(service_->config().Target(kServiceTarget)->alias, "facade");
  // The same arguments as the refused creation, now accepted: the alias turns from "facade" to
  // "again" and the true flag makes the target clustered.
  ASSERT_EQ(LumivaneFacade::RedefineTarget(host_, &response, kServiceTarget, "again", true, "", 0), 0);
  EXPECT_TRUE(response.IsOK()) << response.GetDescription();
  EXPECT_EQ(service_->config().Target(kServiceTarget)->alias, "again");
  EXPECT_TRUE(service_->config().Target(kServiceTarget)->clustered);
}

// The client never writes a double quote into a value, so the protocol has no escape for one:
// a line whose quoted value holds a quote, or never closes, is refused whole and nothing of it is
// kept; a value without one is taken whole.
TEST_P(FacadeServiceTest, AQuotedValueIsTakenWholeOrTheLineIsRefused) {
  if (!Console()) GTEST_SKIP() << "the automation library's facade does not create targets";
  CLVResponse response = Response();
  // The permission lines below name this target, so it has to exist or they would fail for another
  // reason than their quoting.
  ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, kServiceTarget, "facade", false, "", 0), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  // Written as a raw line because the command builder's route refuses a quote before sending.
  // Everything in this part is well formed and each case appends only the CHAP name, so a refusal
  // can come from that option alone.
  const std::string head = std::string("permission -cmd:add -TargetName:\"") + kServiceTarget +
                           "\" -initiator:\"iqn.2026-12.local.lumivane:host1\" -chapSecret:\"chapsecret12\" ";
  struct Case {
    std::string line;
    const char* stored;  // the CHAP name the target then has; null: none
  };
  // Without the C++ escapes the values arrive as "u\"1", where the backslash escapes nothing,
  // "u"1" with a quote inside, "u1"x with text after the closing quote, "u1 without an end, and "u
  // 1", which is valid. The accepted case stays last because the refused ones expect the target to
  // have no permission yet.
  const Case cases[] = {
      {head + "-chapName:\"u\\\"1\"", nullptr},
      {head + "-chapName:\"u\"1\"", nullptr},
      {head + "-chapName:\"u1\"x", nullptr},
      {head + "-chapName:\"u1", nullptr},
      {head + "-chapName:\"u 1\"", "u 1"},
  };
  // The CHAP names the target's permissions hold.
  const auto names = [this] {
    // Read from the live configuration at each call, so every case sees the state its own command
    // left.
    std::vector<std::string> held;
    for (const auto& permission : service_->config().ChapPermissions()) {
      if (permission.CoversTarget(kServiceTarget)) held.push_back(permission.local.name);
    }
    return held;
  };
  for (const Case& c : cases) {
    ASSERT_EQ(LumivaneFacade::SendCommand(host_, &response, c.line), 0) << c.line;
    if (c.stored == nullptr) {
      // The reply has to carry code 103 and name the option at fault, not merely fail.
      EXPECT_EQ(response.GetCode(), 103) << c.line;
      EXPECT_NE(response.GetDescription().find("'-chapName'"), std::string::npos) << response.GetDescription();
      // The message is built only when the check fails, that is when the list has an entry, so
      // front() is never called on an empty one.
      EXPECT_TRUE(names().empty()) << c.line << " kept " << names().front();
    } else {
      EXPECT_TRUE(response.IsOK()) << c.line << ": " << response.GetDescription();
      // Compares the whole list, so a second permission or a name cut at the blank would both
      // fail.
      EXPECT_EQ(names(), std::vector<std::string>{c.stored}) << c.line;
    }
  }
  // The client itself sends no such value: it refuses the command before anything goes out.
  LVCommandBuilder quoted("addPermission");
  quoted.AddParam("TargetName", kServiceTarget);
  quoted.AddParam("initiator", "iqn.2026-12.local.lumivane:host2");
  quoted.AddParam("chapName", "u\"1");
  quoted.AddParam("chapSecret", "chapsecret12");
  // A return value of its own, different from the 0 of a refusing server: here no reply exists to
  // look at. The next check confirms that the service still holds just the earlier name.
  EXPECT_EQ(LumivaneFacade::SendCommand(host_, &response, quoted.GetXml()), LumivaneFacade::kResponseRefused);
  EXPECT_EQ(names(), std::vector<std::string>{"u 1"});
}

// The library's CHAP permission, of one target or of every one: the service checks its values
// itself, keeps the permission over a restart and lists its secrets as stars.
TEST_P(FacadeServiceTest, ACHAPPermissionOfEveryTargetIsCheckedKeptAndListedMasked) {
  CLVResponse response = Response();
  const std::string add = "permission -cmd:add ";
  ASSERT_EQ(LumivaneFacade::SendCommand(host_, &response,
                                        add + "-target:\"\" -chapName:\"user1\" -chapSecret:\"secret123456\""),
            0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  struct Refused {
    std::string options;
    const char* reason;
  };
  // Each entry breaks one rule: a name without its secret, a peer name without the peer's secret,
  // and a target the service does not have. The expected text is a fragment of the reply's
  // description.
  const Refused refusals[] = {
      {"-target:\"\" -chapName:\"user2\"", "needs its CHAP name and secret"},
      {"-target:\"\" -chapName:\"user2\" -chapSecret:\"secret123456\" -peerName:\"peer\"",
       "a peer name needs its secret"},
      {"-target:\"iqn.2026-12.local.lumivane:none\" -chapName:\"user2\" -chapSecret:\"secret123456\"",
       "no target 'iqn.2026-12.local.lumivane:none'"},
  };
  for (const Refused& r : refusals) {
    ASSERT_EQ(LumivaneFacade::SendCommand(host_, &response, add + r.options), 0) << r.options;
    EXPECT_FALSE(response.IsOK()) << r.options;
    EXPECT_NE(response.GetDescription().find(r.reason), std::string::npos) << response.GetDescription();
  }
  // One permission was added before the loop, so a count of 1 shows that none of the three refused
  // commands left anything behind.
  ASSERT_EQ(service_->config().ChapPermissions().size(), 1u);

  Restart();
  const auto kept = service_->config().ChapPermissions();
  // Fatal, because the lines below index the first element.
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept[0].target.empty());
  // The stored secret survives in full, so the stars belong to the listing and not to what is
  // kept.
  EXPECT_EQ(kept[0].local.secret, "secret123456");
  ASSERT_EQ(LumivaneFacade::GetListPermissions(host_, &response, 0), 0);
  const std::string listed = response.GetXmlText();
  // The secret has 12 characters and the search wants 12 stars in a row; a longer run would match
  // as well.
  EXPECT_NE(listed.find("************"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("secret123456"), std::string::npos) << listed;

  LVCommandBuilder removal("removePermission");
  removal.AddParam("Id", kept[0].id);
  SendBuilt(host_, &response, removal);
  EXPECT_TRUE(service_->config().ChapPermissions().empty());
}

TEST_P(FacadeServiceTest, AccessRulesAndOptionsPersist) {
  CLVResponse response = Response();
  ASSERT_EQ(LumivaneFacade::SetDefaultACLPolicy(host_, &response, "deny"), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  LVCommandBuilder rule("addACLPolicy");
  rule.AddParam("ruleName", "office");
  rule.AddParam("action", "allow");
  SendBuilt(host_, &response, rule);
  // Option values travel as text, and "128" is expected back in the same form after the restart.
  ASSERT_EQ(LumivaneFacade::SetSrvOptionsParam(host_, &response, "CacheSize", "128", 0), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();

  Restart();
  ASSERT_EQ(LumivaneFacade::GetDefaultACLPolicy(host_, &response), 0);
  // The automation library reads the rules' fields and the default as attributes.
  if (Console()) {
    EXPECT_EQ(response.GetParam("defaultAction"), "deny");
  } else {
    EXPECT_EQ(response.GetElement("/response").GetAttribute("Value", ""), "deny");
  }
  ASSERT_EQ(LumivaneFacade::GetACL(host_, &response, 0), 0);
  // Fetched under both profiles, though only the automation branch reads its attributes.
  const xml::XmlElement listed = response.GetElement("ACLRule");
  EXPECT_EQ(Console() ? response.GetParam("ACLRule/name") : listed.GetAttribute("name", ""), "office");
  // The rule's id is taken from the list and copied, since the removal and the move below both
  // need it while the response is overwritten.
  const std::string ruleId =
      Console() ? response.GetParam("ACLRule/aclId") : listed.GetAttribute("aclId", "");
  ASSERT_EQ(LumivaneFacade::GetSrvOptionsParam(host_, &response, "CacheSize"), 0);
  EXPECT_EQ(response.GetParam("Name"), "CacheSize");
  EXPECT_EQ(response.GetParam("Value"), "128");

  ASSERT_EQ(LumivaneFacade::RemoveACLPolicy(host_, &response, ruleId, 0), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  // The rule was the only row of this table; the default action set earlier is not kept as one, or
  // the table would not be empty.
  EXPECT_TRUE(service_->store().Rows("acl").empty());
  // Uses the id of the rule just removed, so the service has to look it up and refuse.
  ASSERT_EQ(LumivaneFacade::OrderACLPolicy(host_, &response, ruleId, "1"), 0);
  EXPECT_FALSE(response.IsOK()) << "a removed rule cannot be moved";
}

TEST_P(FacadeServiceTest, LogListAndDownloadGiveTheServerFilesBytes) {
  if (!Console()) GTEST_SKIP() << "the automation library's facade downloads no logs";
  std::string content;
  // Numbered lines make a missing, repeated or misplaced part show up in the comparison. Each line
  // is 18 bytes plus its digits, 64890 bytes in all, and the \r\n endings would expose any
  // text-mode conversion on the way.
  for (int line = 0; line < 3000; ++line) content += "line " + std::to_string(line) + " of the log\r\n";
  ASSERT_EQ(os::ReplaceFileContent(data_.path() + "/logs/service.log.1", content), os::kErrorSuccess);

  CLVResponse response = Response();
  ASSERT_EQ(LumivaneFacade::GetLogList(host_, &response), 0);
  ASSERT_TRUE(response.IsOK());
  LVLogsInfo list(data_.path() + "/console/", logs::LogKind::kService);
  list.Load(response.GetXmlText());
  // Looked up by name, because the service may list other logs besides the one written here.
  SharedPtr<LVLog> rotated;
  for (const auto& entry : list.Entries()) {
    if (entry->fileName == "service.log.1") rotated = entry;
  }
  ASSERT_TRUE(rotated.Get() != nullptr) << response.GetXmlText();
  // The index agrees with the number at the end of "service.log.1".
  EXPECT_EQ(rotated->index, 1);
  EXPECT_EQ(rotated->size, content.size());

  // The receiver shares the list entry, and the finished download's path is read back from that
  // entry below.
  SharedPtr<ServerLogsReceiver> receiver(new ServerLogsReceiver(
      host_, rotated, false, data_.path() + "/console/", logs::LogKind::kService));
  // Offset 0 asks for the file from its beginning.
  ASSERT_EQ(LumivaneFacade::GetLog(host_, &response, rotated->fileName, 0, receiver), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  std::string downloaded;
  // The largest possible length means reading to the end, so surplus bytes in the copy would be
  // noticed too.
  ASSERT_EQ(storage_service::control::ReadFileBytes(rotated->localPath, 0, UINT64_MAX, &downloaded),
            os::kErrorSuccess);
  EXPECT_EQ(downloaded, content);

  // A name that would leave the logs folder is refused, and the connection stays usable.
  SharedPtr<ServerLogsReceiver> outside(new ServerLogsReceiver(
      host_, rotated, false, data_.path() + "/console/", logs::LogKind::kService));
  ASSERT_EQ(LumivaneFacade::GetLog(host_, &response, "../config/targets.conf", 0, outside), 0);
  EXPECT_FALSE(response.IsOK());
  // Leftover bytes of the refused download would be taken for this reply, so an OK list shows the
  // connection is in step.
  ASSERT_EQ(LumivaneFacade::GetLogList(host_, &response), 0);
  EXPECT_TRUE(response.IsOK());
}

TEST_P(FacadeServiceTest, FeaturesTheServiceLacksAnswerTheErrorForm) {
  CLVResponse response = Response();
  // The target was never created, yet the answer is about the missing feature and not about the
  // name.
  ASSERT_EQ(LumivaneFacade::DisconnectInitiator(host_, &response, kServiceTarget, "iqn.x"), 0);
  EXPECT_EQ(response.GetCode(), 101);
  EXPECT_NE(response.GetDescription().find("not supported"), std::string::npos);
}

TEST_P(FacadeServiceTest, TheDhcpConfigurationComesAsItsDocument) {
  // Returns instead of skipping, so the automation run counts as passed.
  if (!Console()) return;  // the automation library carries no DHCP command
  CLVResponse response = Response();
  ASSERT_EQ(LumivaneFacade::GetDHCPConfig(host_, &response, 0), 0);
  EXPECT_TRUE(response.IsOK()) << response.GetDescription();
  EXPECT_EQ(response.GetElement("configuration").GetXml(), "<configuration/>") << "empty until the first change";
}

TEST_P(FacadeServiceTest, CommandsWithoutResponseOrConnectionSendNothing) {
  // Without a response object there is nowhere to put a reply, and the call gives 1.
  EXPECT_EQ(LumivaneFacade::GetListTargets(host_, nullptr, 0), 1);
  CLVResponse response = Response();
  EXPECT_EQ(LumivaneFacade::GetListTargets(host_, &response, 7), 1) << "no connection on channel 7";
  // Connections belong to a host and port pair: the address alone is not enough, and nobody logged
  // in on port 1.
  EXPECT_EQ(LumivaneFacade::GetListTargets(HostID("127.0.0.1", "1"), &response, 0), 1);
  // The automation library's facade carries no target creation: nothing reaches the server.
  const int created = LumivaneFacade::AddTarget(host_, &response, kServiceTarget, "", false, "", 0);
  EXPECT_EQ(created, Console() ? 0 : 1);
  // Checks the service as well as the return value: the target exists exactly when the profile can
  // create one.
  EXPECT_EQ(service_->config().Target(kServiceTarget).has_value(), Console());
}

TEST_P(FacadeServiceTest, AWaitForAnOperationTheServerDoesNotKnowFails) {
  if (!Console()) GTEST_SKIP() << "the automation library has no waits";
  // Declared before the wait that holds its address, so it is destroyed after it.
  RecordedProgress progress;
  CLVWaitForComplete wait(host_, "Vorlanset", "42", "", &progress, 0);
  // Starting succeeds even though the operation is unknown; the failure appears in the state. The
  // state is read straight away, so the wait must be over when this call returns.
  ASSERT_TRUE(wait.Start(false));
  EXPECT_EQ(wait.GetState(), kWaitFailed);
  // The observer has to be told of the failure too, not only the object that waited.
  EXPECT_EQ(progress.lastState.load(), static_cast<unsigned>(kWaitFailed));
  EXPECT_FALSE(wait.GetReply().IsOK());
}

// The iSCSI listen points as the service reports them: on every interface, on one of them, with
// no iSCSI listener, and not known at all (the error form names what is missing).
TEST_P(FacadeServiceTest, ListenPortsFollowWhereTheIscsiListenerListens) {
  if (!Console()) GTEST_SKIP() << "the automation library's facade carries no port lists";
  using storage_service::control::ListenPoints;
  // The interfaces the service is told it has; the expected lists are worked out from these two,
  // in this order.
  const std::vector<std::string> interfaces = {"10.0.0.5", "127.0.0.1"};
  struct Case {
    const char* name;
    // In order: iSCSI address and port, control address and port, then the interfaces.
    ListenPoints points;
    const char* listen;
    const char* noListen;
    // Follows the configured iSCSI port; port 0 stands for no listener and is answered as "0".
    const char* defaultPort;
  } cases[] = {
      {"every interface", {"0.0.0.0", 3260, "0.0.0.0", 3261, interfaces}, "10.0.0.5:3260,127.0.0.1:3260", "", "3260"},
      {"one interface", {"127.0.0.1", 13260, "127.0.0.1", 3261, interfaces}, "127.0.0.1:13260", "10.0.0.5:13260", "13260"},
      {"an address no interface has", {"10.9.9.9", 3260, "", 3261, interfaces}, "10.9.9.9:3260",
       "10.0.0.5:3260,127.0.0.1:3260", "3260"},
      {"no iSCSI listener", {"0.0.0.0", 0, "0.0.0.0", 3261, interfaces}, "", "", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the points of the running service, so each case takes effect without a restart or a
    // new login.
    service_->SetListenPoints(c.points);
    CLVResponse response = Response();
    ASSERT_EQ(LumivaneFacade::GetListenPorts(host_, &response), 0);
    EXPECT_EQ(response.GetParam("Value"), c.listen) << response.GetXmlText();
    ASSERT_EQ(LumivaneFacade::GetActivePorts(host_, &response), 0);
    // Active ports and listen ports are expected to be equal in every case.
    EXPECT_EQ(response.GetParam("Value"), c.listen) << response.GetXmlText();
    ASSERT_EQ(LumivaneFacade::GetNoListenPorts(host_, &response), 0);
    EXPECT_EQ(response.GetParam("Value"), c.noListen) << response.GetXmlText();
    ASSERT_EQ(LumivaneFacade::GetDefaultListenPort(host_, &response), 0);
    EXPECT_EQ(response.GetParam("Value"), c.defaultPort) << response.GetXmlText();
  }
  // The iSCSI and control endpoints differ here, so an answer taken from the wrong pair would be
  // caught.
  service_->SetListenPoints({"0.0.0.0", 3260, "127.0.0.7", 4000, interfaces});
  CLVResponse response = Response();
  ASSERT_EQ(LumivaneFacade::GetSrvCtrlInterface(host_, &response), 0);
  EXPECT_EQ(response.GetParam("Name"), "CtlInterface");
  EXPECT_EQ(response.GetParam("Value"), "127.0.0.7");
  ASSERT_EQ(LumivaneFacade::GetSrvCtrlInterfacePort(host_, &response), 0);
  EXPECT_EQ(response.GetParam("Name"), "CtlPort");
  EXPECT_EQ(response.GetParam("Value"), "4000");
}

TEST_P(FacadeServiceTest, ListsAndSettingsTheServiceCannotKnowOrTakeAnswerTheErrorForm) {
  if (!Console()) GTEST_SKIP() << "the automation library's facade carries none of these";
  using namespace LumivaneFacade;
  struct Case {
    const char* name;
    // Wrapping each call lets commands with different arguments share one loop. The lambdas
    // capture by reference and run only inside this test.
    std::function<int(CLVResponse*)> call;
    const char* description;
  } cases[] = {
      {"listen ports", [&](CLVResponse* r) { return GetListenPorts(host_, r); }, "listening addresses are not known"},
      {"control address", [&](CLVResponse* r) { return GetSrvCtrlInterface(host_, r); }, "address is not known"},
      {"an empty control login", [&](CLVResponse* r) { return SetSrvCtrlLogin(host_, r, ""); }, "cannot be empty"},
      {"an iSNS server without a port", [&](CLVResponse* r) { return SetISNSServer(host_, r, "10.0.0.1"); },
       "iSNS server '10.0.0.1'"},
  };
  // This test never sets listen points, and each test has a service of its own, so the first two
  // cases meet a service that does not know its addresses.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CLVResponse response = Response();
    // Even what the service cannot answer comes back as a proper reply, hence 0 here and the
    // failure in the response.
    ASSERT_EQ(c.call(&response), 0);
    EXPECT_FALSE(response.IsOK());
    EXPECT_NE(response.GetDescription().find(c.description), std::string::npos) << response.GetDescription();
  }
}

INSTANTIATE_TEST_SUITE_P(BothProfiles, FacadeServiceTest,
                         ::testing::Values(Profile::kConsole, Profile::kAutomation),
                         [](const auto& info) {
                           // Becomes the last part of each test's name, so a failure shows its
                           // profile. The names have to be distinct and free of blanks and
                           // punctuation.
                           return info.param == Profile::kConsole ? "Console" : "Automation";
                         });

}  // namespace
