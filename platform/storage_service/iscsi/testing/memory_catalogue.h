// A TargetCatalogue kept in memory, filled by a test before the engine starts.
// Thread-safe for the engine's calls; Add and the setters belong to the test's thread and must
// come before logins that depend on them.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/storage_service/iscsi/target_catalogue.h"

namespace storage_service::iscsi {

class MemoryCatalogue final : public TargetCatalogue {
 public:
  void Add(TargetInfo target);
  // Limits the target to these initiator names; without a call every initiator may log in.
  void SetAccessList(const std::string& target, std::set<std::string> initiators);
  // CHAP names and secrets per target ("" for discovery).
  void AddInitiatorSecret(const std::string& target, const std::string& chap_name,
                          const std::string& secret);
  void SetDiscoveryAuth(AuthPolicy policy);
  // A login of a partner link to the target (a device of it registered it); a second one under
  // the same CHAP name stands beside the first, as another device's.
  void AddPartnerLink(const std::string& target, PartnerLinkLogin login);

  std::shared_ptr<const TargetInfo> FindTarget(std::string_view target_name) override;
  std::vector<std::string> TargetNames() override;
  bool MayAccess(std::string_view target_name, std::string_view initiator_name,
                 std::string_view initiator_address, std::string_view portal_address) override;
  std::optional<std::string> InitiatorSecret(std::string_view target_name,
                                             std::string_view chap_name) override;
  std::vector<PartnerLinkLogin> PartnerLinks(std::string_view target_name,
                                             std::string_view chap_name) override;
  AuthPolicy DiscoveryAuth() override;

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const TargetInfo>, std::less<>> targets_;
  std::map<std::string, std::set<std::string>, std::less<>> access_;
  std::map<std::pair<std::string, std::string>, std::string> secrets_;
  std::map<std::pair<std::string, std::string>, std::vector<PartnerLinkLogin>> partner_links_;
  AuthPolicy discovery_;
};

}  // namespace storage_service::iscsi
