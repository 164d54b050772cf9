#pragma once

// Console tests against a whole storage node in their own process start it here: on loopback
// with ephemeral ports, keeping its state in a folder of the test's, and logged in as root on
// the node's main connection (the facade initialised by the test). Header-only.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/storage_service/node/storage_node.h"
#include "platform/storage_service/node/testing/loopback_node.h"

namespace console_testing {

// `password` and `greeting`, when given, receive the node's login password and its greeting;
// `shape`, when given, changes the node's settings before it starts.
inline ::testing::AssertionResult StartLoggedInNode(
    const std::string& dataFolder, std::unique_ptr<storage_service::StorageNode>& node,
    HostID& host, std::string* password = nullptr, std::string* greeting = nullptr,
    const std::function<void(storage_service::NodeSettings&)>& shape = {}) {
  storage_service::NodeSettings settings = storage_service::testing::LoopbackNodeSettings(dataFolder);
  if (shape) shape(settings);
  node = std::make_unique<storage_service::StorageNode>(settings);
  std::string error;
  if (!node->Start(&error)) return ::testing::AssertionFailure() << "the node: " << error;
  host = HostID("127.0.0.1", std::to_string(node->control_port()));
  const std::string secret = storage_service::testing::ReadControlPassword(dataFolder);
  if (password != nullptr) *password = secret;
  CLVResponse response;
  if (LumivaneFacade::Login(host, &response, "root", secret, 0, greeting) != 0) {
    return ::testing::AssertionFailure() << "no login exchange with " << host.GetValueText();
  }
  if (!response.IsOK()) return ::testing::AssertionFailure() << response.GetDescription();
  return ::testing::AssertionSuccess();
}

// The reply code of a login as `name` with `password` on a channel of its own, which is logged
// off again; -1 when no channel opens.
inline int LoginCodeOnOwnChannel(const HostID& host, const std::string& name, const std::string& password) {
  CLVResponse reply;
  unsigned channel = 0;
  if (LumivaneFacade::OpenChannel(host, &reply, &channel) != 0) return -1;
  LumivaneFacade::Login(host, &reply, name, password, channel);
  const int code = reply.GetCode();
  LumivaneFacade::Logoff(host, &reply, channel);
  return code;
}

}  // namespace console_testing
