// The storage service's command handlers behind the scripted control-protocol peer, over a
// data folder of their own: a peer that answers like a node and records every line.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/config/service_config.h"
#include "platform/storage_service/control/commands/control_store.h"
#include "platform/storage_service/control/commands/service_commands.h"
#include "tests/support/control_peer/scripted_control_peer.h"

struct ServiceBehindPeer {
  // `greeting`: the first line of each connection (empty: the service's), which LogIn hands the
  // connection as the server's identification.
  explicit ServiceBehindPeer(std::string greeting = "") : greeting_(std::move(greeting)) {
    std::string error;
    config = storage_service::ServiceConfig::Open(data.path(), &error);
    EXPECT_TRUE(config) << error;
    store = storage_service::control::ControlStore::Open(data.path(), &error);
    EXPECT_TRUE(store) << error;
    services = std::make_unique<storage_service::control::CommandServices>(
        storage_service::control::CommandServices{*config, *store, data.path(), nullptr, {}});
    services->listening = [] {
      return storage_service::control::ListenPoints{"127.0.0.1", 3260, "127.0.0.1", 3261, {"127.0.0.1", "10.1.1.1"}};
    };
    test_support::ControlPeerOptions options;
    options.data_folder = data.path();
    options.greeting = greeting_;
    storage_service::control::AddServiceCommands(options.base, *services);
    peer = std::make_unique<test_support::ScriptedControlPeer>(std::move(options));
    EXPECT_TRUE(peer->Start(&error)) << error;
  }

  os::testing::TempFolder data;
  std::unique_ptr<storage_service::ServiceConfig> config;
  std::unique_ptr<storage_service::control::ControlStore> store;
  std::unique_ptr<storage_service::control::CommandServices> services;
  std::unique_ptr<test_support::ScriptedControlPeer> peer;

  // The facade (initialised here) logged in as root on the peer's main connection, and the
  // server's connection in the store, not yet marked connected.
  ::testing::AssertionResult LogIn(HostID& host, SharedPtr<Connection>& connection) const {
    LumivaneFacade::Initialise(Profile::kConsole);
    host = HostID(peer->address(), std::to_string(peer->control_port()));
    CLVResponse response;
    if (LumivaneFacade::Login(host, &response, "root", peer->password()) != 0 || !response.IsOK()) {
      return ::testing::AssertionFailure() << "no login on " << host.GetValueText();
    }
    if (!GetConnectionsStorage().AddConnection(host, {}, "root", {}, false)) {
      return ::testing::AssertionFailure() << "the store refused " << host.GetValueText();
    }
    connection = GetConnectionsStorage().FindConnection(host);
    if (!greeting_.empty()) connection->SetIdentificationText(greeting_);
    return ::testing::AssertionSuccess();
  }

 private:
  std::string greeting_;
};
