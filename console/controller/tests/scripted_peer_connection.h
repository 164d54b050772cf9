// The console's connection to the scripted control peer that the page and controller tests
// speak to: the peer started, logged in to as root on its main connection, and its server in
// the connections store, connected. Header-only; UI thread.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "tests/support/control_peer/scripted_control_peer.h"

// Fails the calling test when the peer cannot start or take the login; `host` is the peer's
// server. The caller removes the connection and shuts the facade down.
inline void ConnectToScriptedPeer(test_support::ScriptedControlPeer& peer, HostID& host) {
  LumivaneFacade::Initialise(Profile::kConsole);
  std::string error;
  ASSERT_TRUE(peer.Start(&error)) << error;
  host = HostID(peer.address(), std::to_string(peer.control_port()));
  CLVResponse response;
  ASSERT_EQ(LumivaneFacade::Login(host, &response, "root", peer.password()), 0);
  ASSERT_TRUE(GetConnectionsStorage().AddConnection(host, {}, "root", {}, false));
  GetConnectionsStorage().SetConnectionState(host, Connection::kConnected, "", "");
}
