#include "platform/storage_service/node/partner_link_registry.h"

#include <string.h>

#include <cctype>

namespace storage_service {

PartnerLinkRegistry::~PartnerLinkRegistry() {
  for (auto& [key, logins] : targets_) Wipe(logins);
}

void PartnerLinkRegistry::Wipe(Logins& logins) {
  explicit_bzero(logins.target.secret.data(), logins.target.secret.size());
  for (auto& [name, secret] : logins.partners) explicit_bzero(secret.data(), secret.size());
}

std::string PartnerLinkRegistry::Key(std::string_view target_name) {
  std::string key(target_name);
  for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

void PartnerLinkRegistry::Set(const PartnerLinkLogins& logins) {
  Logins fresh;
  fresh.target = {logins.target_chap_name, logins.target_chap_secret};
  for (const auto& [name, secret] : logins.partners) fresh.partners[name] = secret;
  std::lock_guard hold(lock_);
  const auto held = targets_.find(Key(logins.target_name));
  if (held != targets_.end()) {
    Wipe(held->second);
    targets_.erase(held);
  }
  if (fresh.partners.empty()) {
    Wipe(fresh);
    return;
  }
  targets_.emplace(Key(logins.target_name), std::move(fresh));
}

std::optional<iscsi::PartnerLinkLogin> PartnerLinkRegistry::Find(std::string_view target_name,
                                                                 std::string_view chap_name) const {
  std::lock_guard hold(lock_);
  const auto target = targets_.find(Key(target_name));
  if (target == targets_.end()) return std::nullopt;
  const auto partner = target->second.partners.find(chap_name);
  if (partner == target->second.partners.end()) return std::nullopt;
  return iscsi::PartnerLinkLogin{{partner->first, partner->second}, target->second.target};
}

bool PartnerLinkRegistry::Has(std::string_view target_name) const {
  std::lock_guard hold(lock_);
  return targets_.count(Key(target_name)) != 0;
}

}  // namespace storage_service
