#include "platform/storage_service/node/partner_link_registry.h"

#include <string.h>

#include <cctype>

namespace storage_service {

PartnerLinkRegistry::~PartnerLinkRegistry() {
  for (auto& [key, logins] : targets_) Wipe(logins);
}

void PartnerLinkRegistry::Wipe(Logins& logins) {
  for (auto& [name, login] : logins.partners) {
    explicit_bzero(login.secret.data(), login.secret.size());
    explicit_bzero(login.target_secret.data(), login.target_secret.size());
  }
}

std::string PartnerLinkRegistry::Key(std::string_view target_name) {
  std::string key(target_name);
  for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

std::vector<std::string> PartnerLinkRegistry::Set(const PartnerLinkLogins& logins) {
  Logins fresh;
  fresh.target_chap_name = logins.target_chap_name;
  for (const auto& partner : logins.partners) {
    fresh.partners[partner.chap_name] = {partner.chap_secret, partner.target_chap_secret};
  }
  std::vector<std::string> taken_out;
  std::lock_guard hold(lock_);
  const auto held = targets_.find(Key(logins.target_name));
  if (held != targets_.end()) {
    for (const auto& [name, login] : held->second.partners) {
      if (fresh.partners.count(name) == 0) taken_out.push_back(name);
    }
    Wipe(held->second);
    targets_.erase(held);
  }
  if (fresh.partners.empty()) {
    Wipe(fresh);
    return taken_out;
  }
  targets_.emplace(Key(logins.target_name), std::move(fresh));
  return taken_out;
}

std::optional<iscsi::PartnerLinkLogin> PartnerLinkRegistry::Find(std::string_view target_name,
                                                                 std::string_view chap_name) const {
  std::lock_guard hold(lock_);
  const auto target = targets_.find(Key(target_name));
  if (target == targets_.end()) return std::nullopt;
  const auto partner = target->second.partners.find(chap_name);
  if (partner == target->second.partners.end()) return std::nullopt;
  return iscsi::PartnerLinkLogin{{partner->first, partner->second.secret},
                                 {target->second.target_chap_name, partner->second.target_secret}};
}

bool PartnerLinkRegistry::Has(std::string_view target_name) const {
  std::lock_guard hold(lock_);
  return targets_.count(Key(target_name)) != 0;
}

}  // namespace storage_service
