/*
 * Holds the CHAP logins of partner links by target, then device, then the partner's CHAP name. Set
 * replaces the logins of one device as a whole, and Find collects matches across the devices of a
 * target. Key folds target names to lower case for storing and looking up alike, and lock_ guards
 * the map they share.
 */
#include "platform/storage_service/node/partner_link_registry.h"

#include <string.h>

#include <cctype>

namespace storage_service {

PartnerLinkRegistry::~PartnerLinkRegistry() {
  for (auto& [key, devices] : targets_) {
    for (auto& [device, logins] : devices) Wipe(logins);
  }
}

// Does not lock: Set calls it with lock_ already held.
bool PartnerLinkRegistry::Takes(const DeviceLogins& devices, const std::string& name) {
  for (const auto& [device, logins] : devices) {
    if (logins.partners.count(name) != 0) return true;
  }
  return false;
}

void PartnerLinkRegistry::Wipe(Logins& logins) {
  for (auto& [name, login] : logins.partners) {
    // A plain memset of memory about to be freed may be optimised away; explicit_bzero is not.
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
    // If a CHAP name comes twice, the later secrets win.
    fresh.partners[partner.chap_name] = {partner.chap_secret, partner.target_chap_secret};
  }
  std::vector<std::string> taken_out;
  std::lock_guard hold(lock_);
  // Creates the target's entry when it is new, so an empty one has to be erased at the end or Has
  // would report a target without logins.
  DeviceLogins& devices = targets_[Key(logins.target_name)];
  std::vector<std::string> before;
  const auto held = devices.find(logins.device);
  if (held != devices.end()) {
    for (const auto& [name, login] : held->second.partners) before.push_back(name);
    Wipe(held->second);
    devices.erase(held);
  }
  if (!fresh.partners.empty()) {
    devices.emplace(logins.device, std::move(fresh));
  } else {
    Wipe(fresh);
  }
  // If a device held p1 and p2 and now gets p1 alone, p2 is returned unless another device of this
  // target still takes it.
  for (const std::string& name : before) {
    if (!Takes(devices, name)) taken_out.push_back(name);
  }
  if (devices.empty()) targets_.erase(Key(logins.target_name));
  return taken_out;
}

std::vector<iscsi::PartnerLinkLogin> PartnerLinkRegistry::Find(std::string_view target_name,
                                                               std::string_view chap_name) const {
  std::vector<iscsi::PartnerLinkLogin> found;
  std::lock_guard hold(lock_);
  const auto target = targets_.find(Key(target_name));
  if (target == targets_.end()) return found;
  for (const auto& [device, logins] : target->second) {
    const auto partner = logins.partners.find(chap_name);
    if (partner == logins.partners.end()) continue;
    // Devices may hold different secrets for one name, so each match is added, as copies that
    // outlast the lock.
    found.push_back({{partner->first, partner->second.secret},
                     {logins.target_chap_name, partner->second.target_secret}});
  }
  return found;
}

bool PartnerLinkRegistry::Has(std::string_view target_name) const {
  std::lock_guard hold(lock_);
  return targets_.count(Key(target_name)) != 0;
}

}  // namespace storage_service
