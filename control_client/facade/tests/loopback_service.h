// One storage service in this process on loopback, for tests that drive the real command
// handlers through the client.
#pragma once

#include <memory>
#include <string>

#include "control_client/facade/tests/loopback_listener.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/storage_service/config/service_config.h"
#include "platform/storage_service/control/command_table.h"
#include "platform/storage_service/control/commands/control_store.h"
#include "platform/storage_service/control/commands/service_commands.h"
#include "platform/storage_service/control/control_listener.h"

// One storage service in this process: its configuration, the commands' settings and the
// control listener, on an ephemeral loopback port, over a data folder that outlives restarts.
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
    auto table = storage_service::control::MakeServiceCommandTable();
    storage_service::control::AddServiceCommands(table, *services_);
    listener_ = StartLoopbackListener(dataFolder, std::move(table), kLoopbackPassword);
  }
  ~LoopbackService() { listener_->Stop(); }

  HostID Host() const { return HostID("127.0.0.1", std::to_string(listener_->ControlPort())); }
  storage_service::ServiceConfig& config() { return *config_; }
  ControlStore& store() { return *store_; }

 private:
  std::unique_ptr<storage_service::ServiceConfig> config_;
  std::unique_ptr<ControlStore> store_;
  std::unique_ptr<CommandServices> services_;
  std::unique_ptr<storage_service::control::ControlListener> listener_;
};
