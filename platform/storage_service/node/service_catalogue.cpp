/*
 * Builds the target list that the iSCSI engine serves and answers its questions during login.
 * Rebuild() joins the configuration's target records with the host's open devices and publishes
 * the result under lock_, from which FindTarget() and TargetNames() read. The access and
 * credential answers go to the configuration, the control commands' store or the partner link
 * registry at each call instead. A changed secret or access list therefore counts at the next
 * login, while changed LUNs or CHAP flags wait for the next Rebuild().
 */
#include "platform/storage_service/node/service_catalogue.h"

#include <algorithm>

#include "platform/storage_service/config/service_config.h"
#include "platform/storage_service/control/commands/access_rules.h"
#include "platform/storage_service/control/commands/event_log.h"
#include "platform/storage_service/control/commands/service_commands.h"
#include "platform/storage_service/node/partner_link_registry.h"
#include "platform/storage_service/plugin_api/log_writer.h"
#include "platform/storage_service/plugin_host/device_host.h"
#include "platform/storage_service/plugin_host/hosted_device.h"
#include "platform/storage_service/plugin_host/service_log.h"

namespace storage_service {

ServiceCatalogue::ServiceCatalogue(ServiceConfig& config, DeviceHost& host, ServiceLog& log,
                                   control::CommandServices& commands,
                                   const PartnerLinkRegistry& partner_links)
    : config_(config), host_(host), log_(log), commands_(commands), partner_links_(partner_links) {}

// Works on a local list and takes lock_ only for the final swap, so lookups are not held up while
// devices are searched and log lines written.
void ServiceCatalogue::Rebuild() {
  std::vector<std::shared_ptr<const iscsi::TargetInfo>> targets;
  const std::vector<ChapPermission> permissions = config_.ChapPermissions();
  for (const TargetRecord& record : config_.Targets()) {
    auto info = std::make_shared<iscsi::TargetInfo>();
    info->name = record.name;
    info->alias = record.alias;
    // A CHAP permission of the target, or of every target, makes CHAP a must; the target proves
    // itself under its own credentials, else under the first peer of those permissions.
    const bool permitted = std::any_of(permissions.begin(), permissions.end(),
                                       [&](const ChapPermission& p) { return p.CoversTarget(record.name); });
    info->auth.chap_required = record.initiator_chap.has_value() || permitted;
    // Partner links alone do not make CHAP a must: with no initiator credentials and no covering
    // permission, chap_required stays false and only this flag is set.
    info->auth.chap_when_offered = partner_links_.Has(record.name);
    if (record.target_chap) {
      info->auth.target_credentials =
          iscsi::ChapCredentials{record.target_chap->name, record.target_chap->secret};
    } else {
      // Permissions without a peer are passed over, not taken as an answer. If the first covers
      // the target but has no peer, the second has a peer for another target and the third has a
      // peer and covers this one, the third's peer is used.
      for (const ChapPermission& p : permissions) {
        if (!p.peer || !p.CoversTarget(record.name)) continue;
        info->auth.target_credentials = iscsi::ChapCredentials{p.peer->name, p.peer->secret};
        break;
      }
    }
    for (const auto& [lun, device_name] : record.luns) {
      std::shared_ptr<HostedDevice> device = host_.FindDevice(device_name);
      // Only this LUN is dropped and the others keep their numbers: with LUNs 0, 1 and 2 and the
      // device of 1 closed, the target shows 0 and 2.
      if (!device) {
        log_.Write(ssc::kLogAlways, "target '%s' LUN %llu: device '%s' is not open",
                   record.name.c_str(), static_cast<unsigned long long>(lun), device_name.c_str());
        continue;
      }
      info->luns.push_back({lun, device});
    }
    targets.push_back(std::move(info));
  }
  std::lock_guard<std::mutex> hold(lock_);
  targets_ = std::move(targets);
}

// The returned pointer shares ownership, so a caller may go on using its target after a Rebuild()
// has replaced the list; it then still sees the old LUNs and credentials. Null means no such
// target in the current list.
std::shared_ptr<const iscsi::TargetInfo> ServiceCatalogue::FindTarget(std::string_view target_name) {
  std::lock_guard<std::mutex> hold(lock_);
  for (const auto& target : targets_) {
    if (ssc::EqualsNoCase(target->name, target_name)) return target;
  }
  return nullptr;
}

std::vector<std::string> ServiceCatalogue::TargetNames() {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<std::string> names;
  for (const auto& target : targets_) names.push_back(target->name);
  return names;
}

// An unknown target is refused. The access rules are given the name as configured, not as the
// initiator spelled it.
bool ServiceCatalogue::MayAccess(std::string_view target_name, std::string_view initiator_name,
                                 std::string_view initiator_address, std::string_view portal_address) {
  const auto target = config_.Target(target_name);
  if (!target || !target->Admits(initiator_name)) return false;
  return control::DecideLogin(commands_.store, {initiator_name, initiator_address, target->name, portal_address})
      .allowed;
}

void ServiceCatalogue::LoginRefused(std::string_view target_name, std::string_view initiator_name,
                                    std::string_view initiator_address) {
  control::RecordEvent(commands_, control::EventCode::kSystemError, control::EventSeverity::kWarning,
                       "iSCSI login of '" + std::string(initiator_name) + "' from " +
                           std::string(initiator_address) + " to '" + std::string(target_name) +
                           "' refused");
}

std::optional<std::string> ServiceCatalogue::InitiatorSecret(std::string_view target_name,
                                                             std::string_view chap_name) {
  if (target_name.empty()) return std::nullopt;  // discovery sessions log in without CHAP
  const auto target = config_.Target(target_name);
  if (!target) return std::nullopt;
  // The target's own initiator credentials win over a permission of the same CHAP name.
  // MutualCredentials() tests them in the same order, so secret and proof come from the same
  // source; change both together.
  if (target->initiator_chap && target->initiator_chap->name == chap_name) return target->initiator_chap->secret;
  if (const auto permission = PermissionOf(target->name, chap_name)) return permission->local.secret;
  return std::nullopt;
}

// An initiator that logged in under a CHAP permission with a peer gets that peer's proof, not
// the one the target shows the others: each permission's mutual CHAP holds on its own.
std::optional<iscsi::ChapCredentials> ServiceCatalogue::MutualCredentials(std::string_view target_name,
                                                                          std::string_view chap_name) {
  const auto target = config_.Target(target_name);
  if (!target || (target->initiator_chap && target->initiator_chap->name == chap_name)) return std::nullopt;
  const auto permission = PermissionOf(target->name, chap_name);
  if (!permission || !permission->peer) return std::nullopt;
  return iscsi::ChapCredentials{permission->peer->name, permission->peer->secret};
}

std::optional<ChapPermission> ServiceCatalogue::PermissionOf(std::string_view target_name,
                                                             std::string_view chap_name) const {
  std::vector<ChapPermission> permissions = config_.ChapPermissions();
  // Walks from the back because later entries are newer: with the same name at positions 0 and 2,
  // both covering the target, position 2 is returned. Moving the entry out is fine, as the vector
  // is a local copy.
  for (auto p = permissions.rbegin(); p != permissions.rend(); ++p) {
    if (p->local.name == chap_name && p->CoversTarget(target_name)) return std::move(*p);
  }
  return std::nullopt;
}

std::vector<iscsi::PartnerLinkLogin> ServiceCatalogue::PartnerLinks(std::string_view target_name,
                                                                    std::string_view chap_name) {
  return partner_links_.Find(target_name, chap_name);
}

// A default policy, in step with InitiatorSecret(), which has no secret for an empty target name.
iscsi::AuthPolicy ServiceCatalogue::DiscoveryAuth() { return {}; }

}  // namespace storage_service
