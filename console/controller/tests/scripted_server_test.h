// The suite base of the controller's tests against the scripted control-protocol peer: the
// console's set-up once per suite, and per test the peer logged in on the facade's main
// connection with its server in the store, marked connected, and the lines it received.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/scripted_server.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "platform/ui/testing/modal_script.h"

class ScriptedServerTest : public ::testing::Test {
 protected:
  using Match = test_support::ScriptedControlPeer::Match;

  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, {}, "root", {}, false));
    GetConnectionsStorage().SetConnectionState(host_, Connection::kConnected, "", "");
  }
  void TearDown() override {
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
  }
  // The lines received so far that begin with `prefix`, in order.
  std::vector<std::string> Sent(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : peer_.Lines()) {
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  ScriptedServer server_;
  test_support::ScriptedControlPeer& peer_ = server_.peer;
  const HostID& host_ = server_.host;
  ConsoleFrontController controller_;
  ui::testing::ModalScript script_;
};
