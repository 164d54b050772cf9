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

class LoggedInPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    std::string error;
    ASSERT_TRUE(peer_.Start(&error)) << error;
    host_ = HostID(peer_.address(), std::to_string(peer_.control_port()));
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::Login(host_, &response, "root", peer_.password()), 0);
  }
  void TearDown() override { LumivaneFacade::Shutdown(); }

  ScriptedControlPeer peer_;
  HostID host_;
};

}  // namespace test_support
