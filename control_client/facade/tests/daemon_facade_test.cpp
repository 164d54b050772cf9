// The facade against the storage daemon itself, build/bin/lumivane-storage-service started as
// a process of its own on loopback, in both profiles: an image device made through its
// plug-in, a target with it and CHAP, the lists that show them, a restart of the process that
// keeps them, their removal, and a log downloaded byte for byte.
#include <gtest/gtest.h>

#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "console/model/host_id.h"
#include "control_client/command_builder.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/facade/tests/service_log_check.h"
#include "control_client/logs/dialog_realtime.h"
#include "control_client/logs/wait_for_get_log.h"
#include "control_client/response.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_folder.h"

namespace {

constexpr char kTarget[] = "iqn.2026-12.local.lumivane:daemon-facade";
constexpr char kDevice[] = "imagefile1";
constexpr char kInitiator[] = "iqn.2026-12.local.lumivane:daemon-facade-initiator";
constexpr char kImage[] = "C:\\daemon-facade.img";
constexpr uint32_t kReadyTimeoutMs = 30000;

class DaemonFacadeTest : public ::testing::TestWithParam<Profile> {
 protected:
  static void SetUpTestSuite() { CLVConnectTransformTo::LoadTable(); }
  void SetUp() override {
    ASSERT_FALSE(data_.path().empty());
    LumivaneFacade::Initialise(GetParam());
    StartDaemon();
  }
  void TearDown() override {
    LumivaneFacade::Shutdown();
    if (daemon_.IsRunning()) {
      EXPECT_EQ(daemon_.Stop(SIGTERM), 0) << daemon_.output();
    }
  }

  void StartDaemon() {
    std::string error;
    ASSERT_TRUE(daemon_.Start(test_support::ProgramFolder() + "/lumivane-storage-service",
                              {"--data", data_.path(), "--listen", "127.0.0.1", "--control-port", "0",
                               "--service-port", "0", "--iscsi-port", "0"},
                              &error))
        << error;
    const auto ready = daemon_.WaitForLine("ready ", kReadyTimeoutMs);
    ASSERT_TRUE(ready) << daemon_.output();
    const auto control = ready->find("control=");
    const auto iscsi = ready->find("iscsi=");
    ASSERT_TRUE(control != std::string::npos && iscsi != std::string::npos) << *ready;
    host_ = HostID("127.0.0.1", std::to_string(std::stoul(ready->substr(control + 8))));
    iscsiPort_ = static_cast<uint16_t>(std::stoul(ready->substr(iscsi + 6)));
    // The first start made the default login with a generated password in the data folder.
    std::string password = FileText(data_.Path("control_password"));
    while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
    CLVResponse response = Response();
    ASSERT_EQ(LumivaneFacade::Login(host_, &response, "root", password), 0) << response.GetDescription();
    ASSERT_TRUE(response.IsOK());
  }
  void Restart() {
    CLVResponse response = Response();
    LumivaneFacade::Logoff(host_, &response);
    ASSERT_EQ(daemon_.Stop(SIGTERM), 0) << daemon_.output();
    StartDaemon();
  }

  CLVResponse Response() const { return CLVResponse(GetParam()); }
  bool Console() const { return GetParam() == Profile::kConsole; }
  // Sends a command its caller builds and expects an OK reply.
  void Send(LVCommandBuilder& command, CLVResponse* response) {
    ASSERT_EQ(LumivaneFacade::SendCommand(host_, response, command.GetXml()), 0);
    ASSERT_TRUE(response->IsOK()) << response->GetCode() << " " << response->GetDescription();
  }
  // What the list commands say of the device, its target and its permission.
  void ExpectListed(const std::string& chapName) {
    CLVResponse response = Response();
    ASSERT_EQ(LumivaneFacade::GetListDevice(host_, &response, 0), 0);
    EXPECT_EQ(response.GetParam("Device/DeviceName"), kDevice) << response.GetXmlText();
    EXPECT_EQ(response.GetParam("Device/DeviceType"), "Vorlanset");
    EXPECT_EQ(response.GetParam("Device/TargetName"), kTarget);
    EXPECT_EQ(response.GetParam("Device/Size"), std::to_string(8 << 20));
    ASSERT_EQ(LumivaneFacade::GetListTargets(host_, &response, 0), 0);
    EXPECT_EQ(response.GetParam("Target/TargetName"), kTarget) << response.GetXmlText();
    ASSERT_EQ(LumivaneFacade::GetListPermissions(host_, &response, 0), 0);
    EXPECT_EQ(response.GetParam("Permission/chapName"), chapName) << response.GetXmlText();
    EXPECT_EQ(response.GetXmlText().find("daemonsecret12"), std::string::npos);
  }

  test_support::TemporaryFolder data_{"daemon-facade"};
  test_support::ChildProcess daemon_;
  HostID host_;
  uint16_t iscsiPort_ = 0;
};

// Whether an initiator logs in to the target with these CHAP credentials and reads its first
// block, as the daemon serves it now.
bool ServesTarget(uint16_t port, const std::string& chapName, const std::string& chapSecret) {
  storage_service::e2e::IscsiSession session;
  const storage_service::e2e::IscsiSession::Chap chap{chapName, chapSecret, "", ""};
  std::string error;
  std::vector<uint8_t> block;
  return session.Connect(port, kTarget, kInitiator, &error, &chap) &&
         session.Read(0, 512, &block);
}

TEST_P(DaemonFacadeTest, DeviceTargetAndChapLiveInTheProcessAcrossARestart) {
  CLVResponse response = Response();
  LVCommandBuilder image("createVorlanset");
  image.AddParam("pluginname", "Vorlanset");
  image.AddParam("CreateImage", kImage);
  image.AddParam("Size", "8");
  response.SetResultKey("CreateImage");
  Send(image, &response);

  LVCommandBuilder device("add");
  device.SetModuleId("Vorlanset");
  device.AddParam("DeviceName", kDevice);
  device.AddParam("fileName", kImage);
  device.AddParam("asyncmode", "yes");
  device.AddParam("buffering", "no");
  response = Response();
  Send(device, &response);

  LVCommandBuilder target("addTarget");
  target.AddParam("TargetName", kTarget);
  target.AddParam("TargetAlias", "daemon");
  target.AddParam("clustered", "no");
  target.AddParam("Devices", kDevice);
  Send(target, &response);

  LVCommandBuilder permission("addPermission");
  permission.AddParam("TargetName", kTarget);
  permission.AddParam("initiator", "*");
  permission.AddParam("chapName", "daemonuser");
  permission.AddParam("chapSecret", "daemonsecret12");
  Send(permission, &response);
  const std::string permissionId = response.GetParam("Id");
  ASSERT_FALSE(permissionId.empty());
  ExpectListed("daemonuser");
  // The running daemon serves what the commands made, with the CHAP they set.
  EXPECT_TRUE(ServesTarget(iscsiPort_, "daemonuser", "daemonsecret12"));
  EXPECT_FALSE(ServesTarget(iscsiPort_, "daemonuser", "wrongsecret12"));
  {
    // A logged-in initiator shows in the target's statistic, its reads in the counters.
    storage_service::e2e::IscsiSession session;
    const storage_service::e2e::IscsiSession::Chap chap{"daemonuser", "daemonsecret12", "", ""};
    std::string error;
    ASSERT_TRUE(session.Connect(iscsiPort_, kTarget, kInitiator, &error, &chap)) << error;
    ASSERT_EQ(LumivaneFacade::GetTargetStatistic(host_, &response, kTarget), 0);
    EXPECT_EQ(response.GetParam("InitiatorName"), kInitiator) << response.GetXmlText();
    if (Console()) {
      ASSERT_EQ(LumivaneFacade::GetPerformanceCounters(host_, &response, 3, 0), 0);
      ASSERT_TRUE(response.IsOK()) << response.GetDescription();
      EXPECT_GE(std::stoull(response.GetParam("Value")), 512u) << "the first login read a block";
    }
  }

  Restart();
  ExpectListed("daemonuser");
  EXPECT_TRUE(ServesTarget(iscsiPort_, "daemonuser", "daemonsecret12"));
  if (Console()) {
    // The device's own description and control requests reach its plug-in in the new process.
    ASSERT_EQ(LumivaneFacade::GetDeviceInfo(host_, &response, kDevice), 0);
    EXPECT_EQ(response.GetParam("Device/DataPath"), kImage) << response.GetXmlText();
    ASSERT_EQ(LumivaneFacade::GetDeviceInfoInXML(host_, &response, kDevice, 0), 0);
    EXPECT_NE(response.GetXmlText().find("<device_info>"), std::string::npos) << response.GetXmlText();
    ASSERT_EQ(LumivaneFacade::GetHADisksInfo(host_, &response, kDevice, 0), 0);
    EXPECT_EQ(response.GetCode(), 101);
    EXPECT_NE(response.GetDescription().find("GetHADisksInfo"), std::string::npos);
    ASSERT_EQ(LumivaneFacade::GetEvents(host_, &response), 0);
    EXPECT_NE(response.GetRawBody().find(";code=259;"), std::string::npos) << response.GetRawBody();
  }

  LVCommandBuilder removal("removePermission");
  removal.AddParam("Id", permissionId);
  Send(removal, &response);
  LVCommandBuilder unmap("removeDeviceFromTarget");
  unmap.AddParam("TargetID", kTarget);
  unmap.AddParam("Device", kDevice);
  Send(unmap, &response);
  LVCommandBuilder remove("remove");
  remove.AddParam("deviceID", kDevice);
  remove.AddParam("force", "yes");
  Send(remove, &response);
  EXPECT_FALSE(ServesTarget(iscsiPort_, "daemonuser", "daemonsecret12"));

  Restart();
  ASSERT_EQ(LumivaneFacade::GetListDevice(host_, &response, 0), 0);
  EXPECT_TRUE(response.IsOK());
  EXPECT_EQ(response.GetXmlText().find(kDevice), std::string::npos) << response.GetXmlText();
  ASSERT_EQ(LumivaneFacade::GetListPermissions(host_, &response, 0), 0);
  EXPECT_EQ(response.GetXmlText().find("daemonuser"), std::string::npos) << response.GetXmlText();
}

TEST_P(DaemonFacadeTest, TheServiceLogDownloadsByteForByte) {
  if (!Console()) GTEST_SKIP() << "the automation library's facade downloads no logs";
  ExpectServiceLogDownloads(host_, data_.path(), data_.Path("console/"));

  // The console's wait download of the current log, whose last line has no empty line after it.
  CLVWaitForGetLog wait(host_, nullptr, data_.Path("waits/"));
  ASSERT_TRUE(wait.Start(false));
  EXPECT_EQ(wait.GetState(), kWaitCompleted);
  const std::string waited = FileText(wait.LocalPath());
  ASSERT_FALSE(waited.empty());
  EXPECT_EQ(waited, FileText(data_.Path("logs/service.log"), waited.size()));
}

INSTANTIATE_TEST_SUITE_P(BothProfiles, DaemonFacadeTest,
                         ::testing::Values(Profile::kConsole, Profile::kAutomation),
                         [](const auto& info) {
                           return info.param == Profile::kConsole ? "Console" : "Automation";
                         });

}  // namespace
