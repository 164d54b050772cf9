// The link secrets on one node: one per partner, given to both nodes of the pair through the
// administrator's control sessions (at the mirror's creation, or when the administrator pairs
// the two again) and kept sealed in the header, the proof of every login between the two both
// ways. The service learns the logins it takes for the partners' links to this node's target; a
// partner's session counts as the partner's only when it proved them (or when the partner holds
// no secret and need not prove one, as in a mirror made before there were link secrets, until
// the administrator pairs its nodes). No secret is ever set by what a link or a session sends.
// Nothing here logs a secret.
#include <string.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mirror_plugin/commands/partner_commands.h"
#include "mirror_plugin/commands/receiver_fields.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/link_secret_log.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/header_node_ref.h"
#include "mirror_plugin/header/header_records.h"
#include "mirror_plugin/header/header_secrets.h"
#include "mirror_plugin/header/link_secret_values.h"
#include "mirror_plugin/link/ha_notification.h"
#include "mirror_plugin/link/link_credentials.h"
#include "mirror_plugin/link/link_pacing.h"
#include "mirror_plugin/link/partner_iscsi_channel.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/link/transport/record_fields.h"
#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/crypto.h"
#include "platform/os/error.h"
#include "platform/os/hex_digits.h"
#include "platform/storage_service/plugin_api/service_callback.h"
#include "platform/storage_service/plugin_api/session_info.h"

namespace duplane {
namespace {

// The authentication entry of the list that `session` opens: the service hands the devices
// the session entry at the head of its list.
const ssc::SessionAuthentication* AuthenticationOf(const ssc::SessionInfo* session) {
  if (session == nullptr || session->EntryKind != ssc::kSessionEntry) return nullptr;
  return ssc::FindAuthenticationEntry(reinterpret_cast<const uint8_t*>(session) -
                                      offsetof(ssc::SessionInfoList, Session));
}

void CopyText(char (&field)[260], const std::string& text) {
  CopyField(field, text.c_str(), text.size() + 1);
}

}  // namespace

std::optional<std::string> CHADevice::LinkSecretWith(const std::string& partner) {
  if (!header_) return std::nullopt;
  std::optional<LinkSecretValue> stored = ReadLinkSecret(*header_, partner);
  if (!stored) {
    if (errno == errno_value::kAccessDenied) {
      LogAlways("%s: The secret of the links of %s with %s cannot be opened with this node's key: "
                "neither can log in to the other.",
                kLinkSecretTag, own_target_name_.c_str(), partner.c_str());
    }
    return std::nullopt;
  }
  if (!IsLinkSecret(stored->secret)) {
    LogAlways("%s: The header of %s holds a secret of the links with %s of the wrong form; it is "
              "not used.",
              kLinkSecretTag, own_target_name_.c_str(), partner.c_str());
    explicit_bzero(stored->secret.data(), stored->secret.size());
    return std::nullopt;
  }
  return std::move(stored->secret);
}

std::optional<CHAPAuthParams> CHADevice::LinkChapFor(const std::string& partner) {
  std::optional<std::string> secret = LinkSecretWith(partner);
  if (!secret) return std::nullopt;
  CHAPAuthParams chap = LinkChapParams(*secret, own_target_name_, partner);
  explicit_bzero(secret->data(), secret->size());
  return chap;
}

CHAPAuthParams CHADevice::AdministeredChapFor(const std::string& partner) {
  CHAPAuthParams chap{};
  if (!header_) return chap;
  HeaderNodeRef storage = header_->GetNamedNode(partner.c_str(), true).GetFirstNodeStorage();
  std::unique_ptr<AuthenticationInfo> settings = storage.GetAuthentication();
  if (!settings || (settings->type != kAuthenticationChap && settings->type != kAuthenticationMutualChap)) {
    return chap;
  }
  chap.ChapAuthType = settings->type == kAuthenticationChap ? kChapOneWay : kChapMutual;
  CopyText(chap.szChapLogin, settings->login);
  CopyText(chap.szChapPassword, settings->passwd);
  CopyText(chap.szMChapInitiatorName, settings->name);
  CopyText(chap.szMChapInitiatorSecret, settings->secret);
  explicit_bzero(settings->passwd.data(), settings->passwd.size());
  explicit_bzero(settings->secret.data(), settings->secret.size());
  return chap;
}

bool CHADevice::KeepsUsableLinkSecret_i(const std::string& name) {
  if (std::optional<std::string> secret = LinkSecretWith(name)) {
    explicit_bzero(secret->data(), secret->size());
    return true;
  }
  // Kept, this node would take its links as proving a secret it cannot prove; the partner must
  // prove one all the same, and the administrator's pairing gives the two a new one.
  if (ForgetLinkSecret(*header_, name) != 0) {
    LogAlways("%s: The secret of the links of %s with %s that this node cannot open cannot be "
              "taken out of its header (errno %d).",
              kLinkSecretTag, own_target_name_.c_str(), name.c_str(), errno);
  } else {
    LogAlways("%s: The secret of the links of %s with %s that this node cannot open is taken out "
              "of its header: the partner is refused until the administrator pairs the two again.",
              kLinkSecretTag, own_target_name_.c_str(), name.c_str());
  }
  return false;
}

void CHADevice::MarkMustProveLink_i(CHAPartnerNode* partner) {
  partner->SetMustProveLink(true);
  if (!header_ || PartnerMustProveLink(*header_, partner->Name())) return;
  if (MarkPartnerMustProveLink(*header_, partner->Name()) != 0) {
    // Kept in memory all the same; after a restart the partner's stored secret says it again.
    LogAlways("%s: The header of %s does not keep that its partner %s must prove a link secret "
              "(errno %d).",
              kLinkSecretTag, own_target_name_.c_str(), partner->Name(), errno);
  }
}

CHAPAuthParams CHADevice::UnprovableLinkChapFor(const std::string& partner) {
  uint8_t bytes[32] = {};
  // Without random bytes, none at all: a zero key is as unknown to whoever answers.
  os::RandomBytes(bytes, sizeof bytes);
  std::string nobodys = os::LowerHexText(bytes, sizeof bytes);
  explicit_bzero(bytes, sizeof bytes);
  CHAPAuthParams chap = LinkChapParams(nobodys, own_target_name_, partner);
  explicit_bzero(nobodys.data(), nobodys.size());
  return chap;
}

void CHADevice::HoldLinksUntilPaired(CHAPartnerNode* partner) {
  CHAPAuthParams chap = UnprovableLinkChapFor(partner->Name());
  partner->SetCHAPAuthParamsForAllChannels(&chap);
  explicit_bzero(&chap, sizeof chap);
}

uint32_t CHADevice::RegisterPartnerLinkLogins() {
  ssc::ServiceCallback callback = service_callback();
  if (callback == nullptr) return os::kErrorSuccess;
  std::vector<ssc::PartnerLinkLoginRecord> logins;
  ssc::PartnerLinkLoginsRequest request{};
  request.Size = sizeof request;
  CopyText(request.TargetName, own_target_name_);
  CopyText(request.TargetChapName, own_target_name_);
  // Another mirrored device on the same target keeps its own logins.
  CopyText(request.DeviceKey, header_path_);
  {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    for (const CHAPartnerNode* partner : m_PartnerNodes) {
      if (logins.size() == ssc::kMaxPartnerLinkLogins) break;
      std::optional<std::string> secret = LinkSecretWith(partner->Name());
      if (!secret) continue;
      ssc::PartnerLinkLoginRecord& login = logins.emplace_back();
      std::string proof = LinkInitiatorSecret(*secret, partner->Name());
      std::string own = LinkTargetSecret(*secret, own_target_name_);
      CopyText(login.ChapName, partner->Name());
      CopyText(login.ChapSecret, proof);
      CopyText(login.TargetChapSecret, own);
      explicit_bzero(proof.data(), proof.size());
      explicit_bzero(own.data(), own.size());
      explicit_bzero(secret->data(), secret->size());
    }
  }
  request.Count = static_cast<uint32_t>(logins.size());
  request.Logins = logins.empty() ? nullptr : logins.data();
  uint32_t returned = 0;
  const uint32_t result = callback(service_context(), ssc::LV_SET_PARTNER_LINK_LOGINS, &request,
                                   sizeof request, nullptr, 0, &returned);
  explicit_bzero(&request, sizeof request);
  if (!logins.empty()) explicit_bzero(logins.data(), logins.size() * sizeof logins.front());
  if (result != 0) {
    LogAlways("%s: The service did not take the partner link logins of %s (error %u).",
              kLinkSecretTag, own_target_name_.c_str(), result);
  }
  return result;
}

uint32_t CHADevice::KeepLinkSecret_i(CHAPartnerNode* partner, const std::string& secret) {
  if (!header_ || WriteLinkSecret(*header_, partner->Name(), secret) != 0) {
    LogAlways("%s: The secret of the links of %s with %s cannot be kept in its header (errno %d).",
              kLinkSecretTag, own_target_name_.c_str(), partner->Name(), errno);
    return os::kErrorFunctionFailed;
  }
  RegisterPartnerLinkLogins();
  MarkLinkSecretHeld(partner);
  // Only now: marked before it holds the secret, the sessions an older mirror's partner logged in
  // with by its name alone would be refused for that moment, its requests in flight with them.
  MarkMustProveLink_i(partner);
  // What the partner cannot have had from the console: the credentials of the targets of this
  // node's other partners, now that the two can seal them for each other.
  partner->NotePartnerChapHandOver();
  HANotification hand_over;
  hand_over.NotifyNumber = HA_NN_HAND_OVER_PARTNER_CHAP;
  hand_over.ulPartnerNodeId = partner->GetID();
  AddEventToQueue(hand_over);
  return os::kErrorSuccess;
}

void CHADevice::MarkLinkSecretHeld(CHAPartnerNode* partner) {
  if (partner->TakeLinkSecretHeld()) {
    LogAlways("%s: %s and its partner %s hold a secret of their links: the links between them "
              "prove it both ways from now on.",
              kLinkSecretTag, own_target_name_.c_str(), partner->Name());
  }
  // The links take the new credentials here and now, not on the device's event thread: that
  // thread may be held a long while (a failure resolution, a shutdown of this node), and a link
  // logging in meanwhile kept offering the old credentials, which the partner takes no longer.
  // Neither step waits: a login in flight works on its own copy, and each link logs in again
  // on its own thread, after its requests in flight.
  //
  // A session the initiator recovered after a loss would log in with the credentials of its
  // first login, which the partner takes no longer: every link logs in again. The partner's
  // sessions of before stay its own a while (SessionBeforeLinkSecret).
  if (std::optional<CHAPAuthParams> chap = LinkChapFor(partner->Name())) {
    partner->SetCHAPAuthParamsForAllChannels(&*chap);
    explicit_bzero(&*chap, sizeof *chap);
    partner->LogInAllChannelsAgain();
  }
}

uint32_t CHADevice::PairWithPartner(const std::string& name, const std::string& secret) {
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CHAPartnerNode* partner = PartnerNamed(name);
  if (partner == nullptr) {
    LogAlways("%s: %s has no partner %s to pair with.", kLinkSecretTag, own_target_name_.c_str(),
              name.c_str());
    return os::kErrorNotFound;
  }
  std::lock_guard making(link_secret_making_);
  // A key file that is there but cannot be read would keep every secret of this node out for
  // good: what it sealed is lost already, and the administrator's pairing is how the node
  // recovers.
  if (!RenewUnreadableHeaderKey()) {
    LogAlways("%s: %s cannot be paired with %s: it has no usable key for its header secrets.",
              kLinkSecretTag, own_target_name_.c_str(), name.c_str());
    return os::kErrorFunctionFailed;
  }
  if (KeepLinkSecret_i(partner, secret) != os::kErrorSuccess) return os::kErrorFunctionFailed;
  LogAlways("%s: %s and its partner %s were paired by the administrator: a new secret of their "
            "links.",
            kLinkSecretTag, own_target_name_.c_str(), partner->Name());
  IntroducePartners(partner);
  return os::kErrorSuccess;
}

CHAPartnerNode* CHADevice::LinkCommandSender(const ssc::LUMIVANE_SCSI_COMMAND& command, uint32_t* refusal) {
  CHAPartnerNode* sender = PartnerNamed(receiver::SenderName(command));
  if (sender == nullptr) {
    *refusal = kPartnerResultAccessDenied;
    return nullptr;
  }
  if (DecodePartnerControlCdb(command.m_Cdb)->version != 1) {
    *refusal = kPartnerResultVersionNotSupported;
    return nullptr;
  }
  return sender;
}

bool CHADevice::ProvedPartnerLink(const ssc::SessionInfo* session, const char* partner) {
  const ssc::SessionAuthentication* login = AuthenticationOf(session);
  return login != nullptr && (login->Flags & ssc::kAuthenticationPartnerLink) != 0 &&
         (login->Flags & ssc::kAuthenticationMutual) != 0 && login->ChapUser != nullptr &&
         std::strcmp(login->ChapUser, partner) == 0;
}

SessionKind CHADevice::SessionBeforeLinkSecret(const ssc::SessionInfo* session, uint64_t held_since_ms) {
  std::lock_guard hold(name_only_sessions_lock_);
  const auto found = name_only_sessions_.find(session->SessionId);
  if (found == name_only_sessions_.end()) return SessionKind::kImpostor;
  // How long: its links log in again at once, each after at most a probe's wait for the requests
  // it has in flight (LinkPacing::name_only_grace_ms, three probes by default).
  if (os::MonotonicMilliseconds() - held_since_ms < CurrentLinkPacing().name_only_grace_ms) {
    return SessionKind::kPartner;
  }
  // Whoever logged in by the partner's name alone while the two had no secret (anyone could)
  // keeps no partner's rights for ever: the partner's own links have logged in again by now.
  name_only_sessions_.erase(found);
  LogAlways("%s: The session %u of '%s', which logged in by that partner's name alone before it "
            "held the link secret, is no longer taken for it: the partner's links prove the "
            "secret by now.",
            kLinkSecretTag, session->SessionId, session->InitiatorName);
  return SessionKind::kImpostor;
}

void CHADevice::RememberNameOnlySession(const ssc::SessionInfo* session) {
  std::lock_guard hold(name_only_sessions_lock_);
  name_only_sessions_.insert(session->SessionId);
}

void CHADevice::ForgetNameOnlySession(const ssc::SessionInfo* session) {
  std::lock_guard hold(name_only_sessions_lock_);
  name_only_sessions_.erase(session->SessionId);
}

}  // namespace duplane
