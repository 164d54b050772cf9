// How the windows' tests over live mirrors put the console in front of the nodes: the control
// client logged in to each node as root, and the first node listed as a connected server, as
// it is once a user has connected to it. The test's thread.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"

namespace live_console_login {

// `hostOf(n)` and `passwordOf(n)` give node n's control address and password, n from 1.
template <typename HostOf, typename PasswordOf>
void LogInAndConnectFirst(size_t count, const HostOf& hostOf, const PasswordOf& passwordOf) {
  for (size_t n = 1; n <= count; ++n) {
    CLVResponse reply;
    ASSERT_EQ(LumivaneFacade::Login(hostOf(n), &reply, "root", passwordOf(n)), 0);
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
  }
  ASSERT_TRUE(GetConnectionsStorage().AddConnection(hostOf(1), {}, "root", {}, false));
  GetConnectionsStorage().SetConnectionState(hostOf(1), Connection::kConnected, "", "");
}

}  // namespace live_console_login
