// A scripted control-protocol peer on 127.0.0.1 that the facade (initialised here, console
// profile) is logged in to as root on its main connection, for the controller's tests that
// prove what was sent; and the refusal such a peer gives. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "tests/support/control_peer/scripted_control_peer.h"

// A refusal with `why` as its description.
inline storage_service::control::ControlReply RefusedReply(const std::string& why) {
  storage_service::control::ControlReply reply = storage_service::control::ControlReply::Failure(400, "Failed");
  reply.description = why;
  return reply;
}

struct ScriptedServer {
  ::testing::AssertionResult Start() {
    LumivaneFacade::Initialise(Profile::kConsole);
    std::string error;
    if (!peer.Start(&error)) return ::testing::AssertionFailure() << error;
    host = HostID(peer.address(), std::to_string(peer.control_port()));
    CLVResponse login;
    if (LumivaneFacade::Login(host, &login, "root", peer.password()) != 0 || !login.IsOK()) {
      return ::testing::AssertionFailure() << "no login on " << host.GetValueText();
    }
    return ::testing::AssertionSuccess();
  }

  test_support::ScriptedControlPeer peer;
  HostID host;
};
