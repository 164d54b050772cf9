// What one initiator node keeps in its state folder: its name and ISID base, the node-wide
// mutual-CHAP secret, the send-target portals, the static targets and the persistent logins.
// Secrets are sealed at rest under the folder's own owner-only key (os::SecretBox); values an
// older file holds in the clear are still read.
//
// Not thread-safe: the service's lock guards every use. A change that cannot be saved leaves
// the files as they were and returns the file's error.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/iscsi/initiator_service/initiator_api.h"
#include "platform/os/error.h"
#include "platform/os/secret_box.h"

namespace initiator::service {

struct Portal {
  std::string address;
  uint16_t port = 3260;
  std::string symbolic_name;
  // Same address (without regard to case) and port.
  bool SameAs(const Portal& other) const;
};

// Everything a login needs but the ISID: what LoginTarget was given, kept for persistent logins.
struct LoginRecipe {
  std::string target_name;
  bool informational = false;
  std::string initiator_instance;
  uint32_t initiator_port = kAllInitiatorPorts;
  std::optional<Portal> portal;  // none: a discovered one
  uint32_t information_specified = 0;
  uint32_t login_flags = 0;
  uint32_t auth_type = kAuthNone;
  uint32_t maximum_connections = 0;
  uint32_t time2wait = 0;
  uint32_t time2retain = 0;
  std::string username;
  std::string password;                      // secret
  std::string initiator_name;                // "": the node's name
  std::optional<std::string> mutual_secret;  // none: the node's secret
  std::string mutual_name;                   // "": any name the target proves the secret under
};

struct SendTargetPortal {
  std::string initiator_instance;
  uint32_t initiator_port = kAllInitiatorPorts;
  Portal portal;
  uint64_t security_flags = 0;
  uint32_t auth_type = kAuthNone;
  std::string username;
  std::string password;  // secret
};

struct StaticTarget {
  std::string name;
  std::string alias;
  Portal portal;
};

class NodeState {
 public:
  // Reads (or starts) the state of the folder, which is created as needed.
  static os::ErrorCode Open(const std::string& folder, std::unique_ptr<NodeState>* state,
                            std::string* error);
  NodeState(const NodeState&) = delete;
  NodeState& operator=(const NodeState&) = delete;

  const std::string& folder() const { return folder_; }
  // The node name: the one set, else "<the project's naming authority>:initiator.<host name>".
  std::string NodeName() const;
  uint32_t isid_random() const { return isid_random_; }
  const std::optional<std::string>& mutual_secret() const { return mutual_secret_; }
  const std::vector<SendTargetPortal>& portals() const { return portals_; }
  const std::vector<StaticTarget>& static_targets() const { return static_targets_; }
  const std::vector<LoginRecipe>& persistent_logins() const { return persistent_; }

  // Each saves at once.
  os::ErrorCode SetNodeName(std::optional<std::string> name);
  os::ErrorCode SetMutualSecret(std::optional<std::string> secret);
  os::ErrorCode PutPortal(const SendTargetPortal& portal);  // replaces one at the same portal
  os::ErrorCode PutStaticTarget(const StaticTarget& target);
  os::ErrorCode PutPersistentLogin(const LoginRecipe& login);  // replaces one to the same target
                                                              // at the same portal
  // Removes the persistent logins to the target (at `portal` when given); false when none.
  bool RemovePersistentLogins(const std::string& target_name, const std::optional<Portal>& portal,
                              os::ErrorCode* saved);

 private:
  NodeState() = default;
  os::ErrorCode Load();
  os::ErrorCode SaveNode() const;
  os::ErrorCode SavePortals(const std::vector<SendTargetPortal>& portals) const;
  os::ErrorCode SaveStaticTargets(const std::vector<StaticTarget>& targets) const;
  os::ErrorCode SavePersistent(const std::vector<LoginRecipe>& logins) const;
  std::string Seal(const std::string& secret) const;
  std::string Reveal(const std::string& stored) const;
  std::string PathOf(const char* file) const;

  std::string folder_;
  os::SecretBox box_;
  std::optional<std::string> node_name_;
  uint32_t isid_random_ = 0;
  std::optional<std::string> mutual_secret_;
  std::vector<SendTargetPortal> portals_;
  std::vector<StaticTarget> static_targets_;
  std::vector<LoginRecipe> persistent_;
};

}  // namespace initiator::service
