// One storage service in this process on loopback, for tests that drive the real command
// handlers through the client.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "foundation/values/host_id/host_id.h"
#include "platform/storage_service/config/service_config.h"
#include "platform/storage_service/control/command_table.h"
#include "platform/storage_service/control/commands/control_store.h"
#include "platform/storage_service/control/commands/service_commands.h"
#include "tests/support/control_peer/scripted_control_peer.h"

// The password of the login "root" of the tests' loopback listeners.
inline constexpr char kLoopbackPassword[] = "secret-pw";

// One storage service in this process: its configuration, the commands' settings and the
// control listener (the scripted peer with no rules over the service's whole command table), on
// an ephemeral loopback port, over a data folder that outlives restarts.
class LoopbackService {
 public:
  using CommandServices = storage_service::control::CommandServices;
  using ControlStore = storage_service::control::ControlStore;

  explicit LoopbackService(const std::string& dataFolder) {
    std::string error;
    config_ = storage_service::ServiceConfig::Open(dataFolder, &error);
    EXPECT_TRUE(config_) << error;
    store_ = ControlStore::Open(dataFolder, &error);
    EXPECT_TRUE(store_) << error;
    services_ = std::make_unique<CommandServices>(
        CommandServices{*config_, *store_, dataFolder, nullptr, {}});
    test_support::ControlPeerOptions options;
    options.password = kLoopbackPassword;
    options.data_folder = dataFolder;
    storage_service::control::AddServiceCommands(options.base, *services_);
    listener_ = std::make_unique<test_support::ScriptedControlPeer>(std::move(options));
    EXPECT_TRUE(listener_->Start(&error)) << error;
  }
  ~LoopbackService() { listener_->Stop(); }

  HostID Host() const { return HostID(listener_->address(), std::to_string(listener_->control_port())); }
  storage_service::ServiceConfig& config() { return *config_; }
  // Where the service says it listens from now on; until then it knows nothing of it.
  void SetListenPoints(storage_service::control::ListenPoints points) {
    {
      std::lock_guard<std::mutex> hold(listenLock_);
      listenPoints_ = std::move(points);
    }
    services_->listening = [this] {
      std::lock_guard<std::mutex> hold(listenLock_);
      return listenPoints_;
    };
  }
  ControlStore& store() { return *store_; }

 private:
  std::unique_ptr<storage_service::ServiceConfig> config_;
  std::unique_ptr<ControlStore> store_;
  std::unique_ptr<CommandServices> services_;
  std::unique_ptr<test_support::ScriptedControlPeer> listener_;
  std::mutex listenLock_;
  storage_service::control::ListenPoints listenPoints_;
};
