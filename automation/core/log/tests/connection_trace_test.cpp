// The library log as the control-protocol client's log in the automation profile: a login and a
// command against a control listener on loopback are traced into the file, masked.
#include <gtest/gtest.h>

#include <string>

#include "automation/core/log/library_log.h"
#include "automation/core/log/tests/log_fixture.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using lumivanex::LogManager;

TEST_F(LogFileTest, TheClientTracesCommandsIntoTheLogWithoutSecrets) {
  CLVConnectTransformTo::LoadTable();
  test_support::ScriptedControlPeer listener;
  std::string error;
  ASSERT_TRUE(listener.Start(&error)) << error;

  LogManager& log = LogManager::Instance();
  // Level 1 is enough: the commands and replies looked for below are INFO lines, which the level
  // does not hold back.
  log.Enable("client.log", Folder(), false, 1);
  // The facade is handed the log's address, so its Shutdown below has to come before
  // LogManager::Destroy.
  LumivaneFacade::Initialise(Profile::kAutomation, &log);
  const HostID host(listener.address(), std::to_string(listener.control_port()));
  CLVResponse response(Profile::kAutomation);
  ASSERT_EQ(LumivaneFacade::Login(host, &response, "root", listener.password()), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  LumivaneFacade::Logoff(host, &response);
  LumivaneFacade::Shutdown();
  // Closes the file, so that the read below sees the whole text.
  LogManager::Destroy();
  listener.Stop();

  const std::string text = Read(Path("client.log"));
  // Each argument, "root" and the password, shows as six stars whatever its length. The line feed
  // that Info adds directly after the stars proves that nothing follows them.
  EXPECT_NE(text.find(Info("Send to host " + host.GetValueText() + ":\r\nlogin ****** ******")),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("INFO   : Response from host " + host.GetValueText()), std::string::npos)
      << text;
  // Searches the whole file, so a reply that echoed the password would fail as well.
  EXPECT_EQ(text.find(listener.password()), std::string::npos) << text;
}

}  // namespace
