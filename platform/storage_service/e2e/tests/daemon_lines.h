// What the daemon tests that drive the mirror plug-in over the control port share: the login to
// a node through the console's client and one protocol line on that logged-in connection, for
// the requests no command of the client's transform table spells.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "control_client/command_transform.h"
#include "control_client/connection/lv_socket.h"
#include "control_client/connection/sockets_storage.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/storage_service/node/testing/loopback_node.h"
#include "tests/support/storage_nodes.h"

namespace storage_service::e2e {

// The mirror plug-in's type in a protocol line, quoted as one word.
inline constexpr char kMirrorModule[] = "\"Du Plane\"";

// Logs in to `node`'s control port with the default login its first start made.
inline void LogInToNode(const test_support::StorageNode& node, HostID* host) {
  *host = HostID(node.address, std::to_string(node.control_port));
  const std::string password = storage_service::testing::ReadControlPassword(node.data_folder);
  CLVResponse response;
  ASSERT_EQ(LumivaneFacade::Login(*host, &response, "root", password), 0) << response.GetDescription();
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
}

// Sends `line` on the logged-in connection to `host`: the reply parsed with `resultKey` as its
// result, its text in `*reply`.
inline CLVResponse SendLine(const HostID& host, const std::string& line, const std::string& resultKey,
                            std::string* reply) {
  CLVResponse response;
  response.SetResultKey(resultKey);
  CLVSocket* socket = LumivaneFacade::SocketsStorage().GetSocket(host.GetKey(), 0);
  EXPECT_NE(socket, nullptr);
  if (socket == nullptr || socket->Send(line + "\r\n") != 0) return response;
  reply->clear();
  EXPECT_GT(socket->ReceiveText(*reply, CLVSocket::kModeWholeReply), 0) << line;
  response.Parse(*reply, "control");
  return response;
}

// One node (with its demo image) started and logged in to through the console's client, for
// the tests that drive it by protocol lines.
class LoggedInNodeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CLVConnectTransformTo::LoadTable(); }
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    std::string error;
    ASSERT_TRUE(nodes_.StartAll(&error)) << error;
    ASSERT_NO_FATAL_FAILURE(LogInToNode(nodes_.node(1), &host_));
  }
  void TearDown() override { LumivaneFacade::Shutdown(); }

  // One protocol line on the logged-in connection; its text kept in reply_.
  CLVResponse Line(const std::string& line, const std::string& resultKey = "") {
    return SendLine(host_, line, resultKey, &reply_);
  }

  test_support::StorageNodes nodes_{1};
  HostID host_;
  std::string reply_;
};

}  // namespace storage_service::e2e
