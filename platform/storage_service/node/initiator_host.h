// The operating system's initiator service as a node hosts it: loaded from the lib folder and
// started on the node's own state folder (DIR/initiator) before the plug-ins load, so that
// their partner links log in through it; stopped after the plug-ins are gone. A node whose
// service cannot load logs that and runs without it (the plug-ins' initiator then waits for a
// service that never comes, and its mounts fail).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/os/dynamic_library.h"
#include "platform/iscsi/initiator_service/initiator_api.h"

namespace storage_service {

class ServiceLog;

class InitiatorHost {
 public:
  InitiatorHost() = default;
  ~InitiatorHost();  // Stop
  InitiatorHost(const InitiatorHost&) = delete;
  InitiatorHost& operator=(const InitiatorHost&) = delete;

  // Loads the service from `library_folder` and starts it on `state_folder`, its sessions
  // pausing at most `retry_limit_ms` between their logins after a loss when given; false
  // (logged) when it cannot load or start.
  bool Start(const std::string& library_folder, const std::string& state_folder,
             std::optional<uint32_t> retry_limit_ms, ServiceLog& log);
  // Logs the service's sessions out and stops it; the state stays in its folder.
  void Stop();
  bool running() const { return stop_ != nullptr; }

 private:
  os::DynamicLibrary library_;
  initiator::service::ServiceStopFunction stop_ = nullptr;
};

}  // namespace storage_service
