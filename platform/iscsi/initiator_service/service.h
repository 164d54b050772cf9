// The initiator service of this process: started and stopped by its host with the node's
// state folder, it keeps the node's state, the targets that discovery found, the sessions
// with their devices and the port numbers of those devices.
//
// One instance per process (Instance()); every member may be called from any thread. The
// service's lock guards its tables and is never held while a login, a discovery or a request
// is on the network.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/iscsi/common/login_settings.h"
#include "platform/iscsi/initiator_service/initiator_api.h"
#include "platform/iscsi/initiator_service/node_state.h"
#include "platform/os/error.h"

namespace initiator::service {

class ServiceLog;
class ServiceSession;

// What a pass-through handle stands for.
struct PortBinding {
  std::weak_ptr<ServiceSession> session;
  ScsiAddress address;
};

class InitiatorService {
 public:
  static InitiatorService& Instance();

  uint32_t Start(const std::string& folder);
  void Stop();
  uint32_t WaitForLogins(uint32_t timeout_ms);
  void SetTestHooks(const TestHooks& hooks);
  // Sessions made from now on pause at most this long between two logins after a loss.
  void SetRetryLimit(uint32_t longest_pause_ms);
  // The ISID qualifier that the next session or discovery tries first (a test seam: tests set it
  // near the wrap).
  void SetNextIsidQualifier(uint16_t qualifier);

  // kErrorSuccess while the service runs; else kStatusServiceNotRunning. Every initiator and
  // device call passes here first (and so uses up a test hook's not-running answer).
  uint32_t Gate();

  std::string NodeName();
  uint32_t SetNodeName(const char* name);
  uint32_t SetMutualSecret(std::optional<std::string> secret);

  uint32_t AddSendTargetPortal(const SendTargetPortal& portal);
  uint32_t RefreshSendTargetPortal(const std::optional<Portal>& portal);
  std::vector<SendTargetPortal> SendTargetPortals();
  uint32_t AddStaticTarget(const StaticTarget& target, bool persist);
  // Target names that discovery found or that were added statically, refreshed first on request.
  std::vector<std::string> Targets(bool refresh);
  // The alias and the portals of a known target; false when unknown.
  bool TargetFacts(const std::string& target_name, std::string* alias,
                   std::vector<std::pair<Portal, std::string>>* portals_with_mechanism);

  uint32_t Login(const LoginRecipe& recipe, bool persistent, UniqueId* session_id, UniqueId* connection_id);
  uint32_t Logout(const UniqueId& session_id);
  std::vector<std::shared_ptr<ServiceSession>> Sessions();
  std::shared_ptr<ServiceSession> FindSession(const UniqueId& session_id);
  // The devices of a session as the test hooks let them be seen.
  std::vector<PortBinding> Devices(const std::shared_ptr<ServiceSession>& session);
  std::vector<LoginRecipe> PersistentLogins();
  uint32_t RemovePersistentTarget(const std::string& target_name, const std::optional<Portal>& portal);

  std::optional<PortBinding> Port(uint8_t port_number);

 private:
  InitiatorService() = default;
  struct Known {
    std::string alias;
    std::vector<std::pair<Portal, std::string>> portals;  // with the discovery mechanism
  };
  uint32_t Discover(const SendTargetPortal& portal);
  std::shared_ptr<ServiceSession> NewSession(const LoginRecipe& recipe, const Portal& portal, std::string* error,
                                             uint32_t* result);
  void AssignPorts(ServiceSession& session, const std::vector<uint8_t>& luns);
  std::optional<Portal> PortalFor(const std::string& target_name);
  // With lock_ held: the ISID of a new session, discovery or login, or nullopt when every
  // qualifier is held. Each gets a qualifier of its own, never one that a live session or one
  // being logged in holds, also once the counter has wrapped: a target takes a login with a live
  // session's ISID for that session's reinstatement and ends the live one.
  std::optional<Isid> NextIsid();

  std::mutex lock_;
  bool running_ = false;
  std::unique_ptr<NodeState> state_;
  std::shared_ptr<ServiceLog> log_;
  TestHooks hooks_{};
  uint32_t retry_limit_ms_ = kDefaultRetryLimitMs;
  std::map<std::string, Known> known_;  // target name -> what discovery and static entries say
  std::map<std::pair<uint64_t, uint64_t>, std::shared_ptr<ServiceSession>> sessions_;
  std::set<std::shared_ptr<ServiceSession>> logging_in_;  // made by Login, not yet in sessions_
  std::map<uint8_t, PortBinding> ports_;
  std::vector<std::shared_ptr<ServiceSession>> replayed_;
  uint64_t adapter_unique_ = 0;
  uint64_t next_session_ = 1;
  uint16_t next_isid_qualifier_ = 1;
};

}  // namespace initiator::service
