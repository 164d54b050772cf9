// A test against the scripted control peer with the command facade logged in to it: before each
// test the peer starts on 127.0.0.1, the facade starts in the console's profile and logs in as
// root; after it the facade shuts down and the peer stops. The test scripts the peer's replies
// through peer_ and reaches it through host_. Tests that also keep the server in the console's
// connection table add it in their own SetUp, after this one's.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace test_support {

// Starts `peer`, sets `host` to its control address and logs the facade, already started, in
// to it as root.
inline void StartAndLogIn(ScriptedControlPeer& peer, HostID& host) {
  std::string error;
  ASSERT_TRUE(peer.Start(&error)) << error;
  host = HostID(peer.address(), std::to_string(peer.control_port()));
  CLVResponse response;
  ASSERT_EQ(LumivaneFacade::Login(host, &response, "root", peer.password()), 0);
}

class LoggedInPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    ASSERT_NO_FATAL_FAILURE(StartAndLogIn(peer_, host_));
  }
  void TearDown() override { LumivaneFacade::Shutdown(); }

  ScriptedControlPeer peer_;
  HostID host_;
};

}  // namespace test_support
