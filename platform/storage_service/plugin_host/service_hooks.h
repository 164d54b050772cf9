// What the service callback needs beyond devices, supplied by whoever runs the host (the
// storage node): targets and their CHAP credentials, the iSCSI sessions, the access lists and
// the machine's network interfaces. Each operation returns a Windows error code (0 success);
// the defaults answer kCallbackNotSupported, so a host without a node still answers every code.
// Called from plug-in threads at any time; implementations guard themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/storage_service/plugin_api/service_callback.h"

namespace storage_service {

struct TargetChap {
  std::string name;  // empty: no CHAP
  std::string secret;
  std::string mutual_name;  // empty: no mutual CHAP
  std::string mutual_secret;
};

// The logins of a device's partner links to the target it serves on (LV_SET_PARTNER_LINK_LOGINS):
// each partner's initiator name, which is its CHAP name, with its secret, and the target's own
// CHAP name and secret for the links' mutual CHAP. No partners: the device has none there any
// more. `device` is the device's own key for itself, one per device on the node.
struct PartnerLinkLogins {
  std::string target_name;
  std::string device;
  std::string target_chap_name;
  struct Partner {
    std::string chap_name, chap_secret, target_chap_secret;
  };
  std::vector<Partner> partners;
};

struct NetworkInterface {
  uint8_t address[4] = {};
  uint8_t net_mask[4] = {};
  uint8_t gateway[4] = {};
  uint8_t dns[4] = {};
  uint8_t dhcp[4] = {};
  bool from_dhcp = false;
  uint32_t mtu = 0;
  uint64_t speed = 0;  // bits per second, 0 when unknown
  std::string mac;     // "aa:bb:cc:dd:ee:ff" as the system gives it, empty when unknown
};

class ServiceHooks {
 public:
  virtual ~ServiceHooks() = default;

  virtual std::string HostName() { return {}; }
  virtual std::vector<NetworkInterface> Interfaces() { return {}; }
  // The iSCSI port served on an interface address; none when the service serves none there.
  virtual std::optional<uint16_t> IscsiPortFor(std::string_view) { return std::nullopt; }
  virtual uint16_t ControlPort() { return 0; }

  // The CHAP credentials with which a target accepts logins (of several permissions, the latest
  // of the target itself, else the latest of every target); none for an unknown target.
  virtual std::optional<TargetChap> ChapForTarget(std::string_view) { return std::nullopt; }
  // The target that holds a device as a LUN; empty when none does.
  virtual std::string TargetOfDevice(std::string_view) { return {}; }

  virtual uint32_t CloseTargetSessions(std::string_view /*target*/,
                                       const std::vector<std::string>& /*kept_initiators*/) {
    return ssc::kCallbackNotSupported;
  }
  virtual uint32_t AbortTasks(std::string_view /*target*/, uint64_t /*lun*/,
                              const std::vector<std::string>& /*excepted_initiators*/,
                              uint8_t /*lun_number*/) {
    return ssc::kCallbackNotSupported;
  }
  virtual uint32_t CreateOneTimeLogin(std::string* /*login*/, std::string* /*password*/) {
    return ssc::kCallbackNotSupported;
  }
  virtual uint32_t RemoveTarget(std::string_view /*target*/, bool /*target_too*/,
                                bool /*devices*/, bool /*stored_data*/, bool /*service_data*/) {
    return ssc::kCallbackNotSupported;
  }
  // Serves snapshot `snapshot_id` of the image of `device` as a LUN of `target` (see
  // ExposeSnapshotRequest).
  virtual uint32_t ExposeSnapshot(std::string_view /*type*/, std::string_view /*device*/,
                                  std::string_view /*storage_path*/, uint32_t /*snapshot_id*/,
                                  std::string_view /*target*/) {
    return ssc::kCallbackNotSupported;
  }
  // Stops serving snapshot `snapshot_id` of the image of `device` (see HideSnapshotRequest).
  virtual uint32_t HideSnapshot(std::string_view /*device*/, std::string_view /*storage_path*/,
                                uint32_t /*snapshot_id*/) {
    return ssc::kCallbackNotSupported;
  }
  // Replaces the partner link logins of `logins.target_name`.
  virtual uint32_t SetPartnerLinkLogins(const PartnerLinkLogins& /*logins*/) {
    return ssc::kCallbackNotSupported;
  }
  // Adds the initiators to the access record named `record` of the target (creating it).
  virtual uint32_t AllowInitiators(std::string_view /*record*/, std::string_view /*target*/,
                                   const std::vector<std::string>& /*initiators*/) {
    return ssc::kCallbackNotSupported;
  }
  virtual uint32_t DisallowInitiators(std::string_view /*record*/, std::string_view /*target*/,
                                      const std::vector<std::string>& /*initiators*/) {
    return ssc::kCallbackNotSupported;
  }
};

}  // namespace storage_service
