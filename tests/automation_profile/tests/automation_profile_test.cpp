// The control-protocol client and the foundation in the automation profile, in a program that
// holds no console code: the client logs in and runs a command of the automation library's set,
// and its trace, like the foundation's lines, goes to the automation's own log sink.
#include <gtest/gtest.h>

#include <string>

#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/logging/testing/recording_log_sink.h"
#include "foundation/network/icmp_echo.h"
#include "foundation/values/host_id/host_id.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using storage_service::control::ControlReply;
using test_support::ScriptedControlPeer;

constexpr char kPassword[] = "automation-pw";

TEST(AutomationProfile, TheClientWorksAndLogsWithoutTheConsole) {
  CLVConnectTransformTo::LoadTable();
  ScriptedControlPeer listener(test_support::ControlPeerOptions::WithPassword(kPassword));
  listener.Reply(ScriptedControlPeer::Match::kExact, "get CacheSize",
                 ControlReply::Ok().Field("CacheSize", "128"));
  std::string error;
  ASSERT_TRUE(listener.Start(&error)) << error;

  // The automation library's log: installed as the process's sink and handed to the client.
  InstalledRecordingLogSink automationLog;
  LumivaneFacade::Initialise(Profile::kAutomation, &automationLog);
  const HostID host(listener.address(), std::to_string(listener.control_port()));
  CLVResponse response(Profile::kAutomation);
  ASSERT_EQ(LumivaneFacade::Login(host, &response, "root", kPassword), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  ASSERT_EQ(LumivaneFacade::GetSrvOptionsParam(host, &response, "CacheSize"), 0);
  EXPECT_EQ(response.GetParam("CacheSize"), "128");
  LumivaneFacade::Logoff(host, &response);
  LumivaneFacade::Shutdown();

  EXPECT_EQ(PingHost("not an address"), PingOutcome::kUnknown);
  const std::string lines = automationLog.All();
  EXPECT_NE(lines.find("get CacheSize"), std::string::npos) << "the client's trace:\n" << lines;
  EXPECT_EQ(lines.find(kPassword), std::string::npos) << lines;
  EXPECT_NE(lines.find("error: >>IsComputerPing failed! usage not an address IP address"),
            std::string::npos)
      << lines;
  listener.Stop();
}

}  // namespace
