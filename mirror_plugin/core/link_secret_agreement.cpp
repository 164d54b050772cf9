// How two nodes come to hold the secret of their links: the node whose name sorts first asks
// the other for the public half of a key agreement, hands it its own, and each computes the
// same secret (link_credentials.h); a reader of the link sees only the two public halves. Each
// side then has the other show, over its own link to it, that it holds the secret: the
// receiver of an offer asks the partner at the address its header names, so that whoever
// logged in under the partner's name while the two held nothing cannot slip its own agreement
// in. The other node of a pair asks the first to begin. A mirror made before there were
// secrets per pair has its one secret replaced, pair by pair, the same way over links that
// prove it. Nothing here logs a secret.
#include <string.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "mirror_plugin/commands/partner_commands.h"
#include "mirror_plugin/commands/receiver_fields.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/link_secret_log.h"
#include "mirror_plugin/header/link_secret_values.h"
#include "mirror_plugin/link/ha_notification.h"
#include "mirror_plugin/link/link_credentials.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/refusal_log_limit.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/link/partner_iscsi_channel.h"
#include "platform/os/crypto.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"
#include "platform/os/key_agreement.h"
#include "platform/storage_service/plugin_api/session_info.h"

namespace duplane {
namespace {

// Whether `a` and `b` are the same text, in a time that tells nothing of where they differ.
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char differ = 0;
  for (size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

// How often the node that began an agreement asks whether the partner holds the secret.
constexpr int kLostAnswerChecks = 3;

// The service's number of the session that sent `command` (0 for none).
uint32_t SessionNumberOf(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  const ssc::SessionInfo* session = ssc::FindSessionEntry(command.m_SessionInfo);
  return session != nullptr ? session->SessionId : 0;
}

struct WipedText {
  std::string text;
  ~WipedText() { explicit_bzero(text.data(), text.size()); }
};

}  // namespace

void CHADevice::StartLinkSecretAgreements(const char* why) {
  LogInfo("%s: %s agrees on secrets with the partners that have none of their own with it (%s).",
          kLinkSecretTag, own_target_name_.c_str(), why);
  QueueLinkSecretSharing();
}

void CHADevice::AgreeLinkSecretAtLink(CHAPartnerNode* partner) {
  if (partner == nullptr || !header_) return;
  // The mirror's links prove secrets once any pair holds one; an older mirror gets them at its
  // next synchronisation.
  bool mirror_uses_secrets = false;
  {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    for (const CHAPartnerNode* other : m_PartnerNodes) mirror_uses_secrets |= other->LinkSecretHeld();
  }
  if (mirror_uses_secrets && !PartnerHoldsPairLinkSecret(*header_, partner->Name())) {
    ShareLinkSecret(partner);
  }
}

void CHADevice::AskForLinkSecretIfOfferRefused(CHAPartnerNode* partner) {
  if (partner == nullptr || !partner->TakeUncheckedLinkSecretOffer()) return;
  const uint32_t asked = partner->SendLinkSecretRequest();
  if (asked != os::kErrorSuccess) {
    partner->NoteUncheckedLinkSecretOffer();  // asked again at its next link
    LogAlways("%s: The partner %s was not asked to begin the agreement on a link secret again "
              "(error %u).",
              kLinkSecretTag, partner->Name(), asked);
  }
}

bool CHADevice::PartnerShowsLinkSecret(CHAPartnerNode* partner, const std::string& secret,
                                       uint32_t* asked, const CHAPAuthParams* candidate) {
  uint64_t nonce = 0;
  while (nonce == 0) {
    if (!os::RandomBytes(&nonce, sizeof nonce)) {
      *asked = os::kErrorFunctionFailed;
      return false;
    }
  }
  std::string proof;
  *asked = candidate != nullptr ? partner->SendLinkSecretProofRequestOnce(*candidate, nonce, &proof)
                                : partner->SendLinkSecretProofRequest(nonce, &proof);
  std::string expected = LinkSecretProof(secret, partner->Name(), nonce);
  const bool shown = *asked == os::kErrorSuccess && !expected.empty() && SameText(proof, expected);
  explicit_bzero(expected.data(), expected.size());
  explicit_bzero(proof.data(), proof.size());
  return shown;
}

bool CHADevice::PartnerShowsAgreedSecret(CHAPartnerNode* sender, const std::string& secret, uint32_t* asked,
                                         AgreedSecretChecker checker) {
  if (PartnerShowsLinkSecret(sender, secret, asked)) return true;
  if (sender->IsExistValidConnectionToPartner(1, false) || sender->IsExistValidConnectionToPartner(2, false)) {
    return false;  // a link reaches it, and it did not back the secret
  }
  if (checker == AgreedSecretChecker::kBeginnerWhosePartnerCameBack) {
    // It answered, over a link that went down since: it holds another secret, or none.
    if (*asked == os::kErrorSuccess || *asked == os::kErrorInternalError) return false;
  } else if (!sender->IsAnyLoginRefused()) {
    // The links are not up yet, or it is silent: the receiver's sender offers again once a link
    // is up, and the beginner agrees again when a link between the two comes up.
    return false;
  }
  // The partner's target refuses this node's links, or will once they log in again: it holds a
  // secret this node lost (or kept the one agreed on and started again before its answer came
  // back, while the transport still restores the links' sessions with their old credentials), or
  // asks every initiator for CHAP this node has no credentials for. A beginner that gave the
  // secret up then would leave the two holding different ones until a recovery, half a minute
  // of refused links later. The partner takes logins proving the secret agreed on (the beginner
  // for as long as it waits for the receiver's answer, the receiver once it kept it): one login
  // of this node's own beside the links, made of that secret, has the partner's target prove it
  // back and then show it. Whoever offered a secret under the partner's name without being the
  // partner at the address this node's header names is refused at that login at once, and the
  // links go on as they were: they turn to a secret only once it is kept.
  CHAPAuthParams candidate = LinkChapParams(secret, own_target_name_, sender->Name());
  const bool shown = PartnerShowsLinkSecret(sender, secret, asked, &candidate);
  explicit_bzero(&candidate, sizeof candidate);
  return shown;
}

bool CHADevice::AgreesOnLinkSecretWith(const std::string& partner) {
  {
    std::lock_guard hold(link_agreements_lock_);
    const auto found = link_agreements_.find(partner);
    if (found != link_agreements_.end() && !found->second.agreed.empty()) return true;
  }
  return unproven_requests_.ChecksOfferOf(partner);
}

std::optional<std::string> CHADevice::AgreeWith(CHAPartnerNode* partner) {
  const os::KeyAgreement own;
  std::string peer_text;
  const uint32_t fetched = own.Made() ? partner->SendLinkKeyRequest(&peer_text) : os::kErrorFunctionFailed;
  const std::optional<os::KeyAgreement::PublicKey> peer = PublicKeyFromText(peer_text);
  std::optional<std::string> agreed;
  if (peer) agreed = AgreedLinkSecret(own, own_target_name_, *peer, partner->Name());
  if (!agreed) {
    LogAlways("%s: The partner %s handed no usable key for a link secret (error %u).",
              kLinkSecretTag, partner->Name(), fetched);
    return std::nullopt;
  }
  {
    std::lock_guard hold(link_agreements_lock_);
    link_agreements_[partner->Name()].agreed = *agreed;
  }
  RegisterPartnerLinkLogins();
  const uint64_t proved_before = partner->ProvedSessions();
  const uint32_t sent = partner->SendLinkSecretCommand(PublicKeyText(own.Public()));
  uint32_t asked = sent;
  // A partner that answers that it took its part shows it holds the secret before the links
  // rely on it: one that answers every command alike (or knows no such command) holds nothing.
  // An answer lost with the link may have been a yes, after which the partner holds the secret
  // and takes this node's links only with it: this node asks again over its other links, a
  // probe's time apart, before it gives the agreement up.
  // The last check also goes over links that log in with the secret: a partner that kept it and
  // started again before its answer came back refuses every other login of this node.
  bool shown = false;
  for (int attempt = 0; attempt < kLostAnswerChecks && !shown; ++attempt) {
    if (asked == os::kErrorInternalError) break;  // the partner refused: nothing to ask
    if (attempt > 0) os::Sleep(kProbeMilliseconds);
    const AgreedSecretChecker checker = partner->ProvedSessions() != proved_before
                                            ? AgreedSecretChecker::kBeginnerWhosePartnerCameBack
                                            : AgreedSecretChecker::kBeginner;
    shown = attempt + 1 < kLostAnswerChecks ? PartnerShowsLinkSecret(partner, *agreed, &asked)
                                            : PartnerShowsAgreedSecret(partner, *agreed, &asked, checker);
  }
  bool overtaken = false;
  {
    std::lock_guard hold(link_agreements_lock_);
    LinkAgreement& agreement = link_agreements_[partner->Name()];
    // Gone: this node took the partner's offer meanwhile (TakeLinkSecretOffer), and the partner
    // keeps what it offered.
    overtaken = agreement.agreed.empty();
    explicit_bzero(agreement.agreed.data(), agreement.agreed.size());
    agreement.agreed.clear();
    if (agreement.handed_keys.empty()) link_agreements_.erase(partner->Name());
  }
  if (shown && overtaken) {
    explicit_bzero(agreed->data(), agreed->size());
    RegisterPartnerLinkLogins();
    LogAlways("%s: %s took the offer of its partner %s while its own agreement with it went on: "
              "its own is given up.",
              kLinkSecretTag, own_target_name_.c_str(), partner->Name());
    return std::nullopt;
  }
  if (!shown) {
    explicit_bzero(agreed->data(), agreed->size());
    RegisterPartnerLinkLogins();
    LogAlways("%s: The partner %s did not come to hold a link secret with %s (error %u): its "
              "links go on as before, and the two agree again when a link between them comes up.",
              kLinkSecretTag, partner->Name(), own_target_name_.c_str(), asked);
    return std::nullopt;
  }
  return agreed;
}

void CHADevice::ShareLinkSecret(CHAPartnerNode* partner) {
  if (partner == nullptr || !header_) return;
  const bool asked_again = partner->TakeLinkSecretAgreementAsked();
  if (PartnerHoldsPairLinkSecret(*header_, partner->Name()) && !asked_again) return;
  if (own_target_name_ > partner->Name()) {
    // The partner begins; an older mirror's one secret it replaces at its own link to this node.
    if (!PartnerHoldsLinkSecret(*header_, partner->Name())) {
      const uint32_t asked = partner->SendLinkSecretRequest();
      if (asked != os::kErrorSuccess) {
        LogAlways("%s: The partner %s was not asked to agree on a link secret (error %u); it is "
                  "asked again when a link to it comes up.",
                  kLinkSecretTag, partner->Name(), asked);
      }
    }
    return;
  }
  BeginLinkSecretAgreement(partner);
}

void CHADevice::BeginLinkSecretAgreement(CHAPartnerNode* partner) {
  std::optional<std::string> agreed = AgreeWith(partner);
  if (!agreed) return;
  WipedText wipe{std::move(*agreed)};
  std::lock_guard making(link_secret_making_);
  if (KeepLinkSecret_i(partner, wipe.text) == os::kErrorSuccess) {
    LogAlways("%s: %s and its partner %s agreed on a secret of their links.", kLinkSecretTag,
              own_target_name_.c_str(), partner->Name());
    return;
  }
  // Not kept (its header could not be saved): the target takes the secret no longer, so that the
  // sessions the partner's links logged in with it end, and the partner, which kept it, finds
  // that this node holds none and agrees anew.
  RegisterPartnerLinkLogins();
}

void CHADevice::RecoverLinkSecretAtLink(CHAPartnerNode* partner, CHAPartnerISCSIChannel* channel) {
  if (partner == nullptr || channel == nullptr || !header_ || !partner->LinkSecretHeld() ||
      !PartnerHoldsPairLinkSecret(*header_, partner->Name())) {
    return;
  }
  std::optional<std::string> stored = LinkSecretWith(partner->Name());
  if (!stored) return;
  WipedText secret{std::move(*stored)};
  CHAPAuthParams used{};
  channel->GetDeviceCHAPAuthParams(&used);
  std::string own = LinkInitiatorSecret(secret.text, own_target_name_);
  const bool proving = SameText(std::string(used.szChapPassword, strnlen(used.szChapPassword, sizeof used.szChapPassword)), own);
  explicit_bzero(own.data(), own.size());
  explicit_bzero(&used, sizeof used);
  if (proving) return;  // the partner's target proved the pair's secret to this link
  // Each link that stays logged in so tells it again and again (after pauses that double): one
  // question to the partner stands for them all a while.
  if (!partner->TakeLinkRecoveryTurn()) return;
  // The link came up with the other credentials: the partner's target did not prove the secret.
  // Asked over this node's own link to the address its header names, a partner that still holds
  // it shows it (the record of a login was only late); one that answers that it holds none has
  // lost it (its header's record, or the key that opens it).
  uint32_t asked = os::kErrorSuccess;
  if (PartnerShowsLinkSecret(partner, secret.text, &asked)) return;
  if (asked == os::kErrorSuccess) {
    // It answered with a proof of another secret: the two kept different ones (a header given
    // back an older record, an agreement one side gave up after the other kept it), and each
    // refuses the other's links for good.
    LogAlways("%s: The partner %s shows over the own link of %s to it another secret of their "
              "links than this node holds: the two agree on a new one.",
              kLinkSecretTag, partner->Name(), own_target_name_.c_str());
    BeginLinkSecretAgreement(partner);
    return;
  }
  if (asked != os::kErrorInternalError) return;  // no answer: asked again as the link tells its login again
  LogAlways("%s: The partner %s answers over the own link of %s to it that it holds no secret of "
            "their links: it lost it, and the two agree on a new one.",
            kLinkSecretTag, partner->Name(), own_target_name_.c_str());
  BeginLinkSecretAgreement(partner);
}

uint32_t CHADevice::TakeLinkSecretOffer(CHAPartnerNode* sender, uint32_t session,
                                        const std::string& offered) {
  const std::optional<os::KeyAgreement::PublicKey> peer = PublicKeyFromText(offered);
  if (!peer) {
    // Anyone under the partner's name may send these: their lines are bounded.
    static RefusalLogLimit wrong_form;
    LogRefusal(wrong_form, "%s: The partner %s sent a key for a link secret of the wrong form.",
               kLinkSecretTag, sender->Name());
    return kPartnerResultInvalidParameter;
  }
  std::shared_ptr<const os::KeyAgreement> own;
  bool own_agreement_under_way = false;
  {
    std::lock_guard hold(link_agreements_lock_);
    const auto found = link_agreements_.find(sender->Name());
    if (found != link_agreements_.end()) {
      own = found->second.handed_keys.Take(session);
      own_agreement_under_way = !found->second.agreed.empty();
      if (found->second.agreed.empty() && found->second.handed_keys.empty()) {
        link_agreements_.erase(found);
      }
    }
  }
  std::optional<std::string> agreed;
  if (own) agreed = AgreedLinkSecret(*own, own_target_name_, *peer, sender->Name());
  if (!agreed) {
    static RefusalLogLimit without_key;
    LogRefusal(without_key,
               "%s: An offer of a link secret under the name of %s came without this node's key "
               "for it on its session, or with a key no node could make: refused.",
               kLinkSecretTag, sender->Name());
    return kPartnerResultFailed;
  }
  WipedText wipe{std::move(*agreed)};
  if (own_agreement_under_way && own_target_name_ < sender->Name()) {
    // The two began at once (each at its own link, or one recovering as the other began): the
    // agreement of the node whose name sorts first goes on, and the other takes its offer and
    // gives its own up. Taken here too, each would keep what it was offered, and the two would
    // hold different secrets. An offer under the partner's name holds nothing of this node's
    // own agreement off: that one goes on as it would.
    static RefusalLogLimit crossing;
    LogRefusal(crossing,
               "%s: An offer of a link secret under the name of %s crossed the agreement %s began "
               "with it: refused, the agreement of the name that sorts first goes on.",
               kLinkSecretTag, sender->Name(), own_target_name_.c_str());
    return kPartnerResultFailed;
  }
  // Checked before the secret-making lock: offers under the sender's name are checked side by
  // side (UnprovenRequestGate), so that an impostor's check never holds the partner's own up.
  if (uint32_t asked = os::kErrorSuccess;
      !PartnerShowsAgreedSecret(sender, wipe.text, &asked, AgreedSecretChecker::kReceiver)) {
    // Anyone may log in under a partner's name while the two hold no secret; only the partner
    // at the address the header names, reached over this node's own link, shows that it holds
    // the secret agreed on. An offer it does not back is an impostor's, or came while that link
    // was down: this node asks the partner to begin again once the link is up.
    sender->NoteUncheckedLinkSecretOffer();
    static RefusalLogLimit not_backed;
    LogRefusal(not_backed,
               "%s: A link secret was offered to %s under the name of its partner %s, which did "
               "not show over this node's own link to it that it holds that secret (error %u): "
               "refused.",
               kLinkSecretTag, own_target_name_.c_str(), sender->Name(), asked);
    return kPartnerResultFailed;
  }
  std::lock_guard making(link_secret_making_);
  {
    // An agreement this node began with the sender meanwhile is over: the sender keeps what it
    // offered and takes no other. Left, its secret would stand for the one taken in what the
    // target takes of the sender's links and in what this node shows the sender it holds.
    std::lock_guard hold(link_agreements_lock_);
    const auto found = link_agreements_.find(sender->Name());
    if (found != link_agreements_.end() && !found->second.agreed.empty()) {
      explicit_bzero(found->second.agreed.data(), found->second.agreed.size());
      found->second.agreed.clear();
    }
  }
  if (KeepLinkSecret_i(sender, wipe.text) != os::kErrorSuccess) return kPartnerResultFailed;
  LogAlways("%s: %s took a secret of its links agreed with its partner %s.", kLinkSecretTag,
            own_target_name_.c_str(), sender->Name());
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_LinkSecret(ssc::LUMIVANE_SCSI_COMMAND* command) {
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  uint32_t refusal = kPartnerResultSuccess;
  CHAPartnerNode* sender = LinkCommandSender(*command, &refusal);
  if (sender == nullptr) return refusal;
  const std::optional<PartnerControlCdb> cdb = DecodePartnerControlCdb(command->m_Cdb);
  const uint32_t length = command->m_DataTransferLength;
  if (cdb->parameter != 0) {
    // The sender asks this node to show it holds the secret of their links.
    if (command->m_DirectionFlags != ssc::kDataIn || length != kLinkSecretProofLength) {
      return kPartnerResultBadLength;
    }
    std::optional<std::string> held = LinkSecretWith(sender->Name(), true);
    if (!held) return kPartnerResultFailed;
    std::string proof = LinkSecretProof(*held, own_target_name_, cdb->parameter);
    explicit_bzero(held->data(), held->size());
    if (proof.size() != kLinkSecretProofLength) return kPartnerResultFailed;
    std::memcpy(receiver::Data(*command), proof.data(), proof.size());
    explicit_bzero(proof.data(), proof.size());
    return kPartnerResultSuccess;
  }
  if (command->m_DirectionFlags == ssc::kDataIn) {
    // The sender begins an agreement: this node's public half, the private one kept for the
    // sender's offer on this session (a later request of the session replaces it).
    if (length != kPublicKeyTextLength) return kPartnerResultBadLength;
    auto own = std::make_shared<const os::KeyAgreement>();
    if (!own->Made()) return kPartnerResultFailed;
    const std::string text = PublicKeyText(own->Public());
    {
      std::lock_guard hold(link_agreements_lock_);
      link_agreements_[sender->Name()].handed_keys.Hand(SessionNumberOf(*command), std::move(own));
    }
    std::memcpy(receiver::Data(*command), text.data(), text.size());
    return kPartnerResultSuccess;
  }
  if (length == 0) {
    // The sender asks this node to begin: over its own link to the sender's address, never in
    // a reply to whoever asks. A sender whose session did not prove the secret this node keeps
    // for it has lost it: the two agree on a new one.
    if (header_ && PartnerHoldsPairLinkSecret(*header_, sender->Name())) {
      const ssc::SessionInfo* session = ssc::FindSessionEntry(command->m_SessionInfo);
      if (ProvedPartnerLink(session, sender->Name())) return kPartnerResultSuccess;
      sender->AskLinkSecretAgreement();
    }
    HANotification share;
    share.NotifyNumber = HA_NN_SHARE_LINK_SECRET;
    share.ulPartnerNodeId = sender->GetID();
    AddEventToQueue(share);
    return kPartnerResultSuccess;
  }
  if (command->m_DirectionFlags != ssc::kDataOut) return kPartnerResultInvalidParameter;
  if (length != kPublicKeyTextLength) return kPartnerResultBadLength;
  WipedText offered{std::string(static_cast<const char*>(command->m_DataBuffers.Buffers[0].Ptr), length)};
  return TakeLinkSecretOffer(sender, SessionNumberOf(*command), offered.text);
}

}  // namespace duplane
