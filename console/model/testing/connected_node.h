#pragma once

// A whole storage node in the test's process that the console knows as a connected server: the
// facade initialised, the node started on loopback and logged in to as root, and its connection
// in the console's connections storage. Stop (or the destructor) undoes it in reverse order.
// Header-only.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/testing/logged_in_node.h"
#include "control_client/facade/facade.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/node/storage_node.h"

namespace console_testing {

class ConnectedNode {
 public:
  ConnectedNode() = default;
  ConnectedNode(const ConnectedNode&) = delete;
  ConnectedNode& operator=(const ConnectedNode&) = delete;
  ~ConnectedNode() { Stop(); }

  ::testing::AssertionResult Start() {
    LumivaneFacade::Initialise(Profile::kConsole);
    started_ = true;
    const ::testing::AssertionResult logged_in = StartLoggedInNode(data_.path(), node_, host_);
    if (!logged_in) return logged_in;
    if (!GetConnectionsStorage().AddConnection(host_, {}, "root", {}, false)) {
      return ::testing::AssertionFailure() << "no connection to " << host_.GetValueText();
    }
    GetConnectionsStorage().SetConnectionState(host_, Connection::kConnected, "", "");
    return ::testing::AssertionSuccess();
  }

  void Stop() {
    if (!started_) return;
    started_ = false;
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
    node_.reset();
  }

  const HostID& host() const { return host_; }
  const std::string& data_folder() const { return data_.path(); }
  storage_service::StorageNode& node() const { return *node_; }
  // The console's record of the server.
  SharedPtr<Connection> Server() const { return GetConnectionsStorage().FindConnection(host_); }

 private:
  os::testing::TempFolder data_;
  std::unique_ptr<storage_service::StorageNode> node_;
  HostID host_;
  bool started_ = false;
};

}  // namespace console_testing
