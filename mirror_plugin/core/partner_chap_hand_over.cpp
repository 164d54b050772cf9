// The administrator's CHAP settings of partners' targets, handed from node to node: a node added
// to a mirror is given its partners' settings by the console with their secrets left out (the
// nodes show them starred to every console), so each node that comes to hold a link secret with
// a partner hands it the settings it keeps for its other partners' targets, sealed under the two
// nodes' secret (partner_chap_settings.h). The receiver takes only what opens under the secret it
// holds with the sender, for targets of its own partners, and only where its header holds no
// secret for that target: a setting it has is the administrator's word on this node. Nothing
// here logs a secret.
#include <string.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mirror_plugin/commands/partner_commands.h"
#include "mirror_plugin/commands/receiver_fields.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/device_records.h"
#include "mirror_plugin/core/link_secret_log.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/header_node_ref.h"
#include "mirror_plugin/header/header_records.h"
#include "mirror_plugin/header/link_secret_values.h"
#include "mirror_plugin/link/ha_notification.h"
#include "mirror_plugin/link/partner_chap_settings.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/crypto.h"
#include "platform/os/error.h"
#include "platform/os/hex_digits.h"

namespace duplane {
namespace {

bool IsChapSetting(const AuthenticationInfo& settings) {
  return (settings.type == kAuthenticationChap || settings.type == kAuthenticationMutualChap) &&
         !settings.passwd.empty() && (settings.type == kAuthenticationChap || !settings.secret.empty());
}

void Wipe(AuthenticationInfo& settings) {
  explicit_bzero(settings.passwd.data(), settings.passwd.size());
  explicit_bzero(settings.secret.data(), settings.secret.size());
}

void CopyCredential(char (&field)[kCredentialLength], const std::string& text) {
  const size_t length = std::min(text.size(), sizeof field - 1);
  std::memcpy(field, text.data(), length);
  field[length] = 0;
}

std::string TargetList(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

void CHADevice::IntroducePartners(CHAPartnerNode* paired) {
  for (CHAPartnerNode* other : m_PartnerNodes) {
    if (other == paired) continue;
    uint8_t bytes[32] = {};
    if (!os::RandomBytes(bytes, sizeof bytes)) return;
    std::string secret = os::LowerHexText(bytes, sizeof bytes);
    explicit_bzero(bytes, sizeof bytes);
    // Each of the two takes it only while it holds no secret with the other, and only as this
    // node hands it, sealed under the secret this node holds with it.
    paired->NotePairSecretToHand(other->Name(), secret);
    other->NotePairSecretToHand(paired->Name(), secret);
    explicit_bzero(secret.data(), secret.size());
    for (CHAPartnerNode* told : {paired, other}) {
      HANotification hand_over;
      hand_over.NotifyNumber = HA_NN_HAND_OVER_PARTNER_CHAP;
      hand_over.ulPartnerNodeId = told->GetID();
      AddEventToQueue(hand_over);
    }
  }
}

bool CHADevice::TakeIntroducedPairSecret(CHAPartnerNode* sender, CHAPartnerNode* target, const std::string& text) {
  std::optional<std::string> secret = LinkSecretOfRequest(text.c_str());
  if (!secret) return false;
  struct Wiped {
    std::string& text;
    ~Wiped() { explicit_bzero(text.data(), text.size()); }
  } wiped{*secret};
  std::lock_guard making(link_secret_making_);
  if (PartnerHoldsPairLinkSecret(*header_, target->Name())) {
    // The administrator's pairing, or the creation, gave the two theirs: it stands.
    LogAlways("%s: %s keeps its own secret of its links with %s; the one its partner %s handed it "
              "is not taken.",
              kLinkSecretTag, own_target_name_.c_str(), target->Name(), sender->Name());
    return false;
  }
  if (KeepLinkSecret_i(target, *secret) != os::kErrorSuccess) return false;
  LogAlways("%s: %s took from its partner %s, which the administrator paired with both, a first "
            "secret of its links with %s.",
            kLinkSecretTag, own_target_name_.c_str(), sender->Name(), target->Name());
  return true;
}

void CHADevice::HandOverPartnerChap(CHAPartnerNode* partner) {
  if (partner == nullptr || !header_) return;
  std::vector<PartnerChapSetting> settings;
  std::vector<std::string> targets;
  {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    for (const CHAPartnerNode* other : m_PartnerNodes) {
      if (other == partner) continue;
      std::unique_ptr<AuthenticationInfo> kept =
          header_->GetNamedNode(other->Name(), true).GetFirstNodeStorage().GetAuthentication();
      if (!kept) continue;
      if (IsChapSetting(*kept)) {
        PartnerChapSetting& setting = settings.emplace_back();
        setting.target = other->Name();
        setting.type = kept->type;
        setting.login = kept->login;
        setting.password = kept->passwd;
        if (kept->type == kAuthenticationMutualChap) {
          setting.mutual_name = kept->name;
          setting.mutual_secret = kept->secret;
        }
        targets.push_back(other->Name());
      }
      Wipe(*kept);
    }
  }
  // The first secrets of the partner's links with this node's other partners, which this node's
  // pairing with it made (IntroducePartners).
  std::vector<std::pair<std::string, std::string>> introductions = partner->TakePairSecretsToHand();
  for (auto& [target, pair_secret] : introductions) {
    PartnerChapSetting& setting = settings.emplace_back();
    setting.target = target;
    setting.type = kPairLinkSecretSetting;
    setting.password = pair_secret;
    explicit_bzero(pair_secret.data(), pair_secret.size());
    targets.push_back(target);
  }
  if (settings.empty()) return;  // nothing the partner could lack
  // Noted again for the next link to it when this hand-over does not go.
  const auto note_again = [&] {
    partner->NotePartnerChapHandOver();
    for (const PartnerChapSetting& setting : settings) {
      if (setting.type == kPairLinkSecretSetting) partner->NotePairSecretToHand(setting.target, setting.password);
    }
  };
  std::optional<std::string> secret = LinkSecretWith(partner->Name());
  if (!secret) {
    note_again();
    return;
  }
  std::string sealed = SealPartnerChapSettings(*secret, own_target_name_, partner->Name(), settings);
  explicit_bzero(secret->data(), secret->size());
  const uint32_t sent = sealed.empty() ? os::kErrorFunctionFailed : partner->SendPartnerChapSettings(sealed);
  if (sent != os::kErrorSuccess) {
    note_again();  // again at the next link to it
    LogAlways("%s: %s did not hand its partner %s the CHAP settings of the targets %s (error %u); "
              "they go at its next link to it.",
              kLinkSecretTag, own_target_name_.c_str(), partner->Name(), TargetList(targets).c_str(), sent);
    return;
  }
  LogAlways("%s: %s handed its partner %s the CHAP settings of the targets %s, sealed under the "
            "secret of their links.",
            kLinkSecretTag, own_target_name_.c_str(), partner->Name(), TargetList(targets).c_str());
}

uint32_t CHADevice::OnScsiOp_CustomControl_PartnerChapSettings(ssc::LUMIVANE_SCSI_COMMAND* command) {
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  uint32_t refusal = kPartnerResultSuccess;
  CHAPartnerNode* sender = LinkCommandSender(*command, &refusal);
  if (sender == nullptr) return refusal;
  const uint32_t length = command->m_DataTransferLength;
  if (command->m_DirectionFlags != ssc::kDataOut || DecodePartnerControlCdb(command->m_Cdb)->parameter != 0) {
    return kPartnerResultInvalidParameter;
  }
  if (length == 0 || length > kMaxSealedPartnerChapSettings) return kPartnerResultBadLength;
  const std::string sealed(static_cast<const char*>(command->m_DataBuffers.Buffers[0].Ptr), length);
  // Only the other node of the pair can have sealed what opens under their secret: the session
  // it came on may be any that the sender rule takes.
  std::optional<std::string> secret = LinkSecretWith(sender->Name());
  std::optional<std::vector<PartnerChapSetting>> settings;
  if (secret) settings = OpenPartnerChapSettings(*secret, sender->Name(), own_target_name_, sealed);
  if (secret) explicit_bzero(secret->data(), secret->size());
  if (!settings) {
    LogAlways("%s: CHAP settings of partners' targets came to %s under the name of its partner %s "
              "not sealed under the secret of their links: refused.",
              kLinkSecretTag, own_target_name_.c_str(), sender->Name());
    return kPartnerResultFailed;
  }
  std::vector<std::string> taken;
  for (const PartnerChapSetting& setting : *settings) {
    CHAPartnerNode* target = PartnerNamed(setting.target);
    if (target == nullptr || target == sender || !header_) continue;
    if (setting.type == kPairLinkSecretSetting) {
      TakeIntroducedPairSecret(sender, target, setting.password);
      continue;
    }
    std::unique_ptr<AuthenticationInfo> kept =
        header_->GetNamedNode(setting.target.c_str(), true).GetFirstNodeStorage().GetAuthentication();
    const bool has_secret = kept && IsChapSetting(*kept);
    if (kept) Wipe(*kept);
    if (has_secret) continue;  // the administrator's word on this node stands
    ChapRecord record;
    record.type = setting.type;
    CopyCredential(record.login, setting.login);
    CopyCredential(record.password, setting.password);
    CopyCredential(record.mutual_name, setting.mutual_name);
    CopyCredential(record.mutual_secret, setting.mutual_secret);
    const uint32_t kept_now = SetCHAPAuthParamsForPartner(setting.target, record);
    explicit_bzero(&record, sizeof record);
    if (kept_now != os::kErrorSuccess) {
      LogAlways("%s: %s could not keep the CHAP settings of the target %s its partner %s handed it "
                "(error %u).",
                kLinkSecretTag, own_target_name_.c_str(), setting.target.c_str(), sender->Name(), kept_now);
      return kPartnerResultFailed;
    }
    taken.push_back(setting.target);
  }
  LogAlways("%s: %s took from its partner %s the CHAP settings of the targets %s.", kLinkSecretTag,
            own_target_name_.c_str(), sender->Name(), taken.empty() ? "(none it lacked)" : TargetList(taken).c_str());
  return kPartnerResultSuccess;
}

}  // namespace duplane
