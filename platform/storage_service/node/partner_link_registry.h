// The partner link logins that devices registered for the targets they serve on
// (LV_SET_PARTNER_LINK_LOGINS), by target and by device: who may log in as a partner and how the
// target proves itself to it. Each device's logins are its own: two mirrored devices on one
// target, each with a partner of the same initiator name, keep both secrets, and a login proving
// either is that partner's link. Kept in memory only, since the plug-ins give them again whenever they open their
// devices. Safe from any thread; secrets never reach a log.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage_service/iscsi/target_catalogue.h"
#include "platform/storage_service/plugin_host/service_hooks.h"

namespace storage_service {

class PartnerLinkRegistry {
 public:
  PartnerLinkRegistry() = default;
  PartnerLinkRegistry(const PartnerLinkRegistry&) = delete;
  PartnerLinkRegistry& operator=(const PartnerLinkRegistry&) = delete;
  ~PartnerLinkRegistry();

  // Replaces the device's logins to the target (none: it has no partner links there any more).
  // Returns the CHAP names that no device of the target takes any more: the sessions that proved
  // them prove nothing the target takes.
  std::vector<std::string> Set(const PartnerLinkLogins& logins);
  // The logins of CHAP name `chap_name` to the target (names compared exactly), one for each
  // device that registered one.
  std::vector<iscsi::PartnerLinkLogin> Find(std::string_view target_name, std::string_view chap_name) const;
  // Whether the target has partner links.
  bool Has(std::string_view target_name) const;

 private:
  struct Login {
    std::string secret, target_secret;  // the partner's, and the target's towards it
  };
  struct Logins {
    std::string target_chap_name;
    std::map<std::string, Login, std::less<>> partners;  // by CHAP name
  };
  using DeviceLogins = std::map<std::string, Logins, std::less<>>;  // by device
  static void Wipe(Logins& logins);
  // Whether a device of `devices` takes CHAP name `name`.
  static bool Takes(const DeviceLogins& devices, const std::string& name);
  // The key of a target: its name in lower case, as the service compares target names.
  static std::string Key(std::string_view target_name);

  mutable std::mutex lock_;
  std::map<std::string, DeviceLogins, std::less<>> targets_;  // guarded by lock_
};

}  // namespace storage_service
