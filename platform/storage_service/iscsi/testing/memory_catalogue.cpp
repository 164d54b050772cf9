/*
 * Answers target lookups, access checks and CHAP queries from maps that the setters fill. One
 * mutex guards all the maps and the discovery policy, and answers are handed out as copies or
 * shared pointers, so that callers use them after the lock is gone.
 */
#include "platform/storage_service/iscsi/testing/memory_catalogue.h"

namespace storage_service::iscsi {

void MemoryCatalogue::Add(TargetInfo target) {
  std::lock_guard lock(mutex_);
  // The name is copied first because the assignment below evaluates its right side, which moves
  // target away, before the key.
  std::string name = target.name;
  // Adding a name again replaces the entry; holders of the earlier pointer keep the earlier
  // TargetInfo.
  targets_[name] = std::make_shared<const TargetInfo>(std::move(target));
}

void MemoryCatalogue::SetAccessList(const std::string& target, std::set<std::string> initiators) {
  std::lock_guard lock(mutex_);
  access_[target] = std::move(initiators);
}

void MemoryCatalogue::AddInitiatorSecret(const std::string& target, const std::string& chap_name,
                                         const std::string& secret) {
  std::lock_guard lock(mutex_);
  secrets_[{target, chap_name}] = secret;
}

void MemoryCatalogue::SetDiscoveryAuth(AuthPolicy policy) {
  std::lock_guard lock(mutex_);
  discovery_ = std::move(policy);
}

std::shared_ptr<const TargetInfo> MemoryCatalogue::FindTarget(std::string_view target_name) {
  std::lock_guard lock(mutex_);
  auto it = targets_.find(target_name);
  return it == targets_.end() ? nullptr : it->second;
}

std::vector<std::string> MemoryCatalogue::TargetNames() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& [name, target] : targets_) names.push_back(name);
  return names;
}

// Only the names count here; the two addresses are ignored.
bool MemoryCatalogue::MayAccess(std::string_view target_name, std::string_view initiator_name,
                                std::string_view, std::string_view) {
  std::lock_guard lock(mutex_);
  auto it = access_.find(target_name);
  // No list admits everyone, whereas a list that is present but empty admits no one.
  return it == access_.end() || it->second.count(std::string(initiator_name)) > 0;
}

std::optional<std::string> MemoryCatalogue::InitiatorSecret(std::string_view target_name,
                                                            std::string_view chap_name) {
  std::lock_guard lock(mutex_);
  // This map has no transparent comparison, so the lookup has to build a pair of strings.
  auto it = secrets_.find({std::string(target_name), std::string(chap_name)});
  if (it == secrets_.end()) return std::nullopt;
  return it->second;
}

void MemoryCatalogue::AddPartnerLink(const std::string& target, PartnerLinkLogin login) {
  std::lock_guard lock(mutex_);
  // Logins under the same key are appended, so PartnerLinks returns them in the order they were
  // added.
  partner_links_[{target, login.initiator.name}].push_back(std::move(login));
}

std::vector<PartnerLinkLogin> MemoryCatalogue::PartnerLinks(std::string_view target_name,
                                                            std::string_view chap_name) {
  std::lock_guard lock(mutex_);
  auto it = partner_links_.find({std::string(target_name), std::string(chap_name)});
  if (it == partner_links_.end()) return {};
  return it->second;
}

AuthPolicy MemoryCatalogue::DiscoveryAuth() {
  std::lock_guard lock(mutex_);
  return discovery_;
}

}  // namespace storage_service::iscsi
