// What the iSCSI target engine asks of the host about its targets: which exist, their LUNs,
// who may log in to them and with which CHAP secrets; and what it tells the host of the
// logins it refused for want of access.
//
// The host implements TargetCatalogue; the engine calls it from its connection threads during
// logins and discovery (several at once), never on the command path. A session keeps the
// TargetInfo of its login until it ends, so LUN changes reach the sessions that log in later.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace storage_service::iscsi {

class LunBackend;

// A CHAP name and secret. The secret never reaches a log or an error text.
struct ChapCredentials {
  std::string name;
  std::string secret;
};

// How an initiator must authenticate for one target or for discovery.
struct AuthPolicy {
  // The initiator must pass CHAP; without it, CHAP is used only when the initiator offers
  // nothing else.
  bool chap_required = false;
  // The target's own credentials, for initiators that ask the target to authenticate itself
  // (mutual CHAP). Without them such a login is refused.
  std::optional<ChapCredentials> target_credentials;
  // CHAP is chosen whenever the initiator offers it, also beside None: the target has partner
  // links, whose logins offer CHAP to prove themselves.
  bool chap_when_offered = false;
};

// The login of one partner link of a device the target holds: the initiator of that name logs
// in under the same CHAP name with `initiator.secret`, and asks the target back, which proves
// itself under `target`. Secrets never reach a log or an error text.
struct PartnerLinkLogin {
  ChapCredentials initiator;
  ChapCredentials target;
};

struct LunEntry {
  uint64_t lun = 0;  // 0..16383
  std::shared_ptr<LunBackend> backend;
};

struct TargetInfo {
  std::string name;   // iSCSI name, as initiators give it in TargetName
  std::string alias;  // TargetAlias sent at login; empty sends none
  AuthPolicy auth;
  std::vector<LunEntry> luns;
};

class TargetCatalogue {
 public:
  virtual ~TargetCatalogue() = default;

  // The target of that name (compared as the host keeps it), or none.
  virtual std::shared_ptr<const TargetInfo> FindTarget(std::string_view target_name) = 0;

  // Names of every target, in the order SendTargets lists them.
  virtual std::vector<std::string> TargetNames() = 0;

  // Whether the initiator may see and log in to the target. initiator_address is the peer's
  // numeric address ("127.0.0.1"), portal_address the engine's own address it reached. Asked at
  // the start of a login and again as its session is admitted (a change in between refuses it
  // then), and by the host of every session after a change of who may log in.
  virtual bool MayAccess(std::string_view target_name, std::string_view initiator_name,
                         std::string_view initiator_address, std::string_view portal_address) = 0;

  // The engine refused a login to the target because MayAccess said no.
  virtual void LoginRefused(std::string_view /*target_name*/, std::string_view /*initiator_name*/,
                            std::string_view /*initiator_address*/) {}

  // The secret that an initiator logging in under CHAP name chap_name must prove it knows,
  // for that target (empty target_name: a discovery session), or none when that name has no
  // secret there.
  virtual std::optional<std::string> InitiatorSecret(std::string_view target_name,
                                                     std::string_view chap_name) = 0;

  // The credentials the target proves itself under to an initiator that passed CHAP under
  // chap_name and asks for mutual CHAP, when that name has credentials of its own; none: the
  // target's (AuthPolicy::target_credentials).
  virtual std::optional<ChapCredentials> MutualCredentials(std::string_view /*target_name*/,
                                                           std::string_view /*chap_name*/) {
    return std::nullopt;
  }

  // The partner link logins of CHAP name chap_name to the target, one for each device of the
  // target that registered one under that name (two mirrored devices of one target with
  // partners of one name each have their own secret); none when no device did. Such a name
  // takes no CHAP permission's secret.
  virtual std::vector<PartnerLinkLogin> PartnerLinks(std::string_view /*target_name*/,
                                                     std::string_view /*chap_name*/) {
    return {};
  }

  // How discovery sessions authenticate.
  virtual AuthPolicy DiscoveryAuth() = 0;
};

}  // namespace storage_service::iscsi
