// The mirror's link secret on one node: kept sealed in the header, made by the node that first
// synchronises the mirror when no node has one, handed to each partner once over the link, and
// from then on the proof of every partner login both ways. The service learns the logins it
// takes for the partners' links to this node's target; a partner's session counts as the
// partner's only when it proved them (or when the partner holds no secret yet, as in a mirror
// made before there were link secrets, until its next synchronisation). Nothing here logs a
// secret.
#include <string.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mirror_plugin/commands/partner_commands.h"
#include "mirror_plugin/commands/receiver_fields.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/header_node_ref.h"
#include "mirror_plugin/header/header_records.h"
#include "mirror_plugin/header/link_secret_values.h"
#include "mirror_plugin/link/ha_notification.h"
#include "mirror_plugin/link/link_credentials.h"
#include "mirror_plugin/link/partner_iscsi_channel.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/link/transport/record_fields.h"
#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/crypto.h"
#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/service_callback.h"
#include "platform/storage_service/plugin_api/session_info.h"

namespace duplane {
namespace {

constexpr char kLinkSecretTag[] = "PartnerLinkSecret";
// How long a session that logged in by a partner's name alone stays the partner's once the
// partner holds the secret: its links log in again at once, each after at most a probe's wait
// for the requests it has in flight.
constexpr uint64_t kNameOnlyGraceMilliseconds = 3 * kProbeMilliseconds;

// Whether `a` and `b` are the same text, in a time that tells nothing of where they differ.
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char differ = 0;
  for (size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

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

bool CHADevice::HoldsLinkSecret() {
  std::lock_guard hold(link_secret_lock_);
  return !link_secret_.empty();
}

std::optional<std::string> CHADevice::LinkSecretCopy() {
  std::lock_guard hold(link_secret_lock_);
  if (link_secret_.empty()) return std::nullopt;
  return link_secret_;
}

void CHADevice::LoadLinkSecret_i() {
  if (!header_) return;
  std::optional<std::string> secret = ReadLinkSecret(*header_);
  if (!secret) {
    if (errno == errno_value::kAccessDenied) {
      LogAlways("%s: The link secret of %s cannot be opened with this node's key: no partner "
                "that holds it can log in to this node, nor this node to it.",
                kLinkSecretTag, own_target_name_.c_str());
    }
    return;
  }
  if (!IsLinkSecret(*secret)) {
    LogAlways("%s: The header of %s holds a link secret of the wrong form; it is not used.",
              kLinkSecretTag, own_target_name_.c_str());
    explicit_bzero(secret->data(), secret->size());
    return;
  }
  std::lock_guard hold(link_secret_lock_);
  link_secret_ = std::move(*secret);
}

std::optional<CHAPAuthParams> CHADevice::LinkChapFor(const std::string& partner) {
  if (!header_ || !PartnerHoldsLinkSecret(*header_, partner)) return std::nullopt;
  return LinkChapTowards(partner);
}

std::optional<CHAPAuthParams> CHADevice::LinkChapTowards(const std::string& partner) {
  std::optional<std::string> secret = LinkSecretCopy();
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

void CHADevice::SetOtherLinkCredentials(CHAPartnerNode* partner) {
  std::optional<CHAPAuthParams> other;
  if (partner->LinkSecretHeld()) {
    other = AdministeredChapFor(partner->Name());
  } else {
    other = LinkChapTowards(partner->Name());
  }
  partner->SetAlternativeCHAPAuthParamsForAllChannels(other ? &*other : nullptr);
  if (other) explicit_bzero(&*other, sizeof *other);
}

uint32_t CHADevice::RegisterPartnerLinkLogins() {
  ssc::ServiceCallback callback = service_callback();
  if (callback == nullptr) return os::kErrorSuccess;
  std::optional<std::string> secret = LinkSecretCopy();
  std::vector<ssc::PartnerLinkLoginRecord> logins;
  ssc::PartnerLinkLoginsRequest request{};
  request.Size = sizeof request;
  CopyText(request.TargetName, own_target_name_);
  if (secret) {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    for (const CHAPartnerNode* partner : m_PartnerNodes) {
      if (logins.size() == ssc::kMaxPartnerLinkLogins) break;
      ssc::PartnerLinkLoginRecord& login = logins.emplace_back();
      std::string proof = LinkInitiatorSecret(*secret, partner->Name());
      CopyText(login.ChapName, partner->Name());
      CopyText(login.ChapSecret, proof);
      explicit_bzero(proof.data(), proof.size());
    }
    std::string own = LinkTargetSecret(*secret, own_target_name_);
    CopyText(request.TargetChapName, own_target_name_);
    CopyText(request.TargetChapSecret, own);
    explicit_bzero(own.data(), own.size());
    explicit_bzero(secret->data(), secret->size());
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

uint32_t CHADevice::KeepLinkSecret_i(const std::string& secret) {
  if (!header_ || WriteLinkSecret(*header_, secret) != 0) {
    LogAlways("%s: The link secret of %s cannot be kept in its header (errno %d).",
              kLinkSecretTag, own_target_name_.c_str(), errno);
    return os::kErrorFunctionFailed;
  }
  {
    std::lock_guard hold(link_secret_lock_);
    link_secret_ = secret;
  }
  RegisterPartnerLinkLogins();
  {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    for (CHAPartnerNode* partner : m_PartnerNodes) SetOtherLinkCredentials(partner);
  }
  QueueLinkSecretSharing();
  return os::kErrorSuccess;
}

uint32_t CHADevice::MakeLinkSecretIfNone(const char* why) {
  std::lock_guard making(link_secret_making_);
  if (HoldsLinkSecret()) return os::kErrorSuccess;
  std::optional<std::string> secret = MakeLinkSecret();
  if (!secret) {
    LogAlways("%s: The system gave no random bytes for the link secret of %s.", kLinkSecretTag,
              own_target_name_.c_str());
    return os::kErrorFunctionFailed;
  }
  const uint32_t kept = KeepLinkSecret_i(*secret);
  explicit_bzero(secret->data(), secret->size());
  if (kept == os::kErrorSuccess) {
    LogAlways("%s: %s has a link secret of its own now (%s); its partners get it over the link.",
              kLinkSecretTag, own_target_name_.c_str(), why);
  }
  return kept;
}

void CHADevice::MarkLinkSecretHeld(CHAPartnerNode* partner) {
  if (!partner->TakeLinkSecretHeld()) return;  // marked already (by another of this node's threads)
  if (!header_ || MarkPartnerHoldsLinkSecret(*header_, partner->Name()) != 0) {
    LogAlways("%s: That %s holds the link secret cannot be kept in the header of %s (errno %d).",
              kLinkSecretTag, partner->Name(), own_target_name_.c_str(), errno);
  }
  // The links log in again with the link's credentials, on the device's event thread: a
  // receiver of the partner's offer changing them in place would hold its answer behind the
  // channels' requests in flight, which may wait for the partner, which waits for the answer.
  HANotification links;
  links.NotifyNumber = HA_NN_LINKS_PROVE_LINK_SECRET;
  links.ulPartnerNodeId = partner->GetID();
  AddEventToQueue(links);
  LogAlways("%s: The partner %s holds the link secret: its links and this node's prove it both "
            "ways from now on.",
            kLinkSecretTag, partner->Name());
}

void CHADevice::LogLinksInProvingLinkSecret(CHAPartnerNode* partner) {
  // A session the initiator recovered after a loss would log in with the credentials of its
  // first login, which the partner takes no longer: every link logs in again. The partner's
  // sessions of before stay its own a while (LoggedInBeforeLinkSecret).
  if (std::optional<CHAPAuthParams> chap = LinkChapFor(partner->Name())) {
    partner->SetCHAPAuthParamsForAllChannels(&*chap);
    explicit_bzero(&*chap, sizeof *chap);
    SetOtherLinkCredentials(partner);
    partner->LogInAllChannelsAgain();
  }
}

void CHADevice::QueueLinkSecretSharing() {
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  for (const CHAPartnerNode* partner : m_PartnerNodes) {
    if (partner->LinkSecretHeld()) continue;
    HANotification share;
    share.NotifyNumber = HA_NN_SHARE_LINK_SECRET;
    share.ulPartnerNodeId = partner->GetID();
    AddEventToQueue(share);
  }
}

bool CHADevice::PartnerShowsLinkSecret(CHAPartnerNode* partner, const std::string& secret,
                                       uint32_t* asked) {
  uint64_t nonce = 0;
  while (nonce == 0) {
    if (!os::RandomBytes(&nonce, sizeof nonce)) {
      *asked = os::kErrorFunctionFailed;
      return false;
    }
  }
  std::string proof;
  *asked = partner->SendLinkSecretProofRequest(nonce, &proof);
  std::string expected = LinkSecretProof(secret, partner->Name(), nonce);
  const bool shown = *asked == os::kErrorSuccess && !expected.empty() && SameText(proof, expected);
  explicit_bzero(expected.data(), expected.size());
  explicit_bzero(proof.data(), proof.size());
  return shown;
}

void CHADevice::AskForLinkSecretIfOfferRefused(CHAPartnerNode* partner) {
  if (partner == nullptr || HoldsLinkSecret() || !partner->TakeUncheckedLinkSecretOffer()) return;
  const uint32_t asked = partner->SendLinkSecretRequest();
  if (asked != os::kErrorSuccess) {
    partner->NoteUncheckedLinkSecretOffer();  // asked again at its next link
    LogAlways("%s: The partner %s was not asked to offer the link secret again (error %u).",
              kLinkSecretTag, partner->Name(), asked);
  }
}

void CHADevice::ShareLinkSecret(CHAPartnerNode* partner) {
  if (partner == nullptr || partner->LinkSecretHeld()) return;
  std::optional<std::string> secret = LinkSecretCopy();
  if (!secret) return;
  const uint32_t sent = partner->SendLinkSecretCommand(*secret);
  if (sent != os::kErrorSuccess) {
    explicit_bzero(secret->data(), secret->size());
    LogAlways("%s: The partner %s did not take the link secret (error %u): its links go on as "
              "before, and it is offered the secret again when a link to it comes up.",
              kLinkSecretTag, partner->Name(), sent);
    return;
  }
  // A partner that answers that it took the secret shows it holds it before the links rely on
  // it: one that answers every command alike (or knows no such command) holds nothing.
  uint32_t asked = os::kErrorSuccess;
  const bool shown = PartnerShowsLinkSecret(partner, *secret, &asked);
  explicit_bzero(secret->data(), secret->size());
  if (!shown) {
    LogAlways("%s: The partner %s answered that it took the link secret but did not show it "
              "holds it (error %u): its links go on as before, and it is offered the secret "
              "again when a link to it comes up.",
              kLinkSecretTag, partner->Name(), asked);
    return;
  }
  MarkLinkSecretHeld(partner);
}

uint32_t CHADevice::OnScsiOp_CustomControl_LinkSecret(ssc::LUMIVANE_SCSI_COMMAND* command) {
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CHAPartnerNode* sender = PartnerNamed(receiver::SenderName(*command));
  if (sender == nullptr) return kPartnerResultAccessDenied;
  const std::optional<PartnerControlCdb> cdb = DecodePartnerControlCdb(command->m_Cdb);
  if (cdb->version != 1) return kPartnerResultVersionNotSupported;
  const uint32_t length = command->m_DataTransferLength;
  if (cdb->parameter != 0) {
    // The sender asks this node to show it holds the secret.
    if (command->m_DirectionFlags != ssc::kDataIn || length != kLinkSecretProofLength) {
      return kPartnerResultBadLength;
    }
    std::optional<std::string> held = LinkSecretCopy();
    if (!held) return kPartnerResultFailed;
    std::string proof = LinkSecretProof(*held, own_target_name_, cdb->parameter);
    explicit_bzero(held->data(), held->size());
    if (proof.size() != kLinkSecretProofLength) return kPartnerResultFailed;
    std::memcpy(receiver::Data(*command), proof.data(), proof.size());
    explicit_bzero(proof.data(), proof.size());
    return kPartnerResultSuccess;
  }
  if (length == 0 && command->m_DirectionFlags != ssc::kDataIn) {
    // The sender holds no secret and refused an offer it could not check: this node offers it
    // again, over its own link to the sender's address, never in a reply to whoever asks.
    if (!sender->LinkSecretHeld() && HoldsLinkSecret()) QueueLinkSecretSharing();
    return kPartnerResultSuccess;
  }
  if (command->m_DirectionFlags != ssc::kDataOut) return kPartnerResultInvalidParameter;
  if (length > 2 * kCredentialLength) return kPartnerResultBadLength;
  std::string offered(static_cast<const char*>(command->m_DataBuffers.Buffers[0].Ptr), length);
  struct Wipe {
    std::string& text;
    ~Wipe() { explicit_bzero(text.data(), text.size()); }
  } wipe{offered};
  if (!IsLinkSecret(offered)) {
    LogAlways("%s: The partner %s sent a link secret of the wrong form.", kLinkSecretTag,
              sender->Name());
    return kPartnerResultInvalidParameter;
  }
  std::lock_guard making(link_secret_making_);
  if (std::optional<std::string> held = LinkSecretCopy()) {
    const bool same = *held == offered;
    explicit_bzero(held->data(), held->size());
    if (!same) {
      // A secret is never replaced over the link: whoever sends another one proves nothing.
      LogAlways("%s: The partner %s sent another link secret than the one %s holds: refused. "
                "Its links cannot log in to this node, nor this node's to it, until the two "
                "nodes hold the same one.",
                kLinkSecretTag, sender->Name(), own_target_name_.c_str());
      return kPartnerResultFailed;
    }
  } else if (uint32_t asked = os::kErrorSuccess; !PartnerShowsLinkSecret(sender, offered, &asked)) {
    // Anyone may log in under a partner's name while this node holds no secret; only the
    // partner at the address the header names, reached over this node's own link, shows that
    // it holds the secret offered. An offer it does not back is an impostor's, or came while
    // that link was down: this node asks the partner to offer it again once the link is up.
    sender->NoteUncheckedLinkSecretOffer();
    LogAlways("%s: A link secret was offered to %s under the name of its partner %s, which did "
              "not show over this node's own link to it that it holds that secret (error %u): "
              "refused.",
              kLinkSecretTag, own_target_name_.c_str(), sender->Name(), asked);
    return kPartnerResultFailed;
  } else if (KeepLinkSecret_i(offered) != os::kErrorSuccess) {
    return kPartnerResultFailed;
  } else {
    LogAlways("%s: %s took the link secret of its partner %s.", kLinkSecretTag,
              own_target_name_.c_str(), sender->Name());
  }
  MarkLinkSecretHeld(sender);
  return kPartnerResultSuccess;
}

bool CHADevice::ProvedPartnerLink(const ssc::SessionInfo* session, const char* partner) {
  const ssc::SessionAuthentication* login = AuthenticationOf(session);
  return login != nullptr && (login->Flags & ssc::kAuthenticationPartnerLink) != 0 &&
         (login->Flags & ssc::kAuthenticationMutual) != 0 && login->ChapUser != nullptr &&
         std::strcmp(login->ChapUser, partner) == 0;
}

bool CHADevice::LoggedInBeforeLinkSecret(const ssc::SessionInfo* session, uint64_t held_since_ms) {
  std::lock_guard hold(name_only_sessions_lock_);
  const auto found = name_only_sessions_.find(session->SessionId);
  if (found == name_only_sessions_.end()) return false;
  if (os::MonotonicMilliseconds() - held_since_ms < kNameOnlyGraceMilliseconds) return true;
  // Whoever logged in by the partner's name alone while the mirror had no secret (anyone could)
  // keeps no partner's rights for ever: the partner's own links have logged in again by now.
  name_only_sessions_.erase(found);
  LogAlways("%s: The session %u of '%s', which logged in by that partner's name alone before it "
            "held the link secret, is no longer taken for it: the partner's links prove the "
            "secret by now.",
            kLinkSecretTag, session->SessionId, session->InitiatorName);
  return false;
}

void CHADevice::RememberSessionBeforeLinkSecret(const ssc::SessionInfo* session, bool remember) {
  std::lock_guard hold(name_only_sessions_lock_);
  if (remember) {
    name_only_sessions_.insert(session->SessionId);
  } else {
    name_only_sessions_.erase(session->SessionId);
  }
}

}  // namespace duplane
