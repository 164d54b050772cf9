// The iSCSI engine's view of the service's targets (iscsi::TargetCatalogue), built from the
// configuration and the devices the host has open. Rebuild() takes a new snapshot after any
// change; the engine's threads read the current one. A login passes when the target's access
// list and the control commands' access rules admit it; a refused one becomes an event of the
// control commands' event log. Safe from any thread.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/storage_service/iscsi/target_catalogue.h"

namespace storage_service {

class DeviceHost;
class PartnerLinkRegistry;
class ServiceConfig;
struct ChapPermission;
class ServiceLog;
namespace control {
struct CommandServices;
}

class ServiceCatalogue final : public iscsi::TargetCatalogue {
 public:
  ServiceCatalogue(ServiceConfig& config, DeviceHost& host, ServiceLog& log,
                   control::CommandServices& commands, const PartnerLinkRegistry& partner_links);

  // Takes the targets of the configuration again; a LUN whose device is not open is left out
  // (and logged).
  void Rebuild();

  std::shared_ptr<const iscsi::TargetInfo> FindTarget(std::string_view target_name) override;
  std::vector<std::string> TargetNames() override;
  bool MayAccess(std::string_view target_name, std::string_view initiator_name,
                 std::string_view initiator_address, std::string_view portal_address) override;
  void LoginRefused(std::string_view target_name, std::string_view initiator_name,
                    std::string_view initiator_address) override;
  std::optional<std::string> InitiatorSecret(std::string_view target_name,
                                             std::string_view chap_name) override;
  std::optional<iscsi::ChapCredentials> MutualCredentials(std::string_view target_name,
                                                          std::string_view chap_name) override;
  std::vector<iscsi::PartnerLinkLogin> PartnerLinks(std::string_view target_name,
                                                    std::string_view chap_name) override;
  iscsi::AuthPolicy DiscoveryAuth() override;

 private:
  // The newest CHAP permission of that name that covers the target, if any: an edit's new
  // credentials count from the moment they are added, before the old permission is removed.
  std::optional<ChapPermission> PermissionOf(std::string_view target_name, std::string_view chap_name) const;

  ServiceConfig& config_;
  DeviceHost& host_;
  ServiceLog& log_;
  control::CommandServices& commands_;
  const PartnerLinkRegistry& partner_links_;

  std::mutex lock_;
  std::vector<std::shared_ptr<const iscsi::TargetInfo>> targets_;  // guarded by lock_
};

}  // namespace storage_service
