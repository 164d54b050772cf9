// The administrator's CHAP settings of partners' targets as one node of a pair hands them to the
// other over their link (COMMAND_HA_PARTNER_CHAP_SETTINGS): a node added to a mirror gets from
// its partners the credentials of the targets the console could not give it (it sees them
// starred only). The settings travel sealed (AES-256-GCM) under a key made from the pair's link
// secret, so that only the two open them, a reader of the link learns nothing, and a sealed
// text that opens is known to come from the other of the pair; it names its sender and its
// receiver, so that it serves no other pair nor the other direction. The one home of the
// form; pure functions, any thread; nothing here logs a secret.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace duplane {

// A setting of this type is no CHAP setting but the first secret of the links between the
// receiver and the node of `target` (in `password`): the sender, paired by the administrator with
// one of the two, introduces them to each other (CHADevice::IntroducePartners).
inline constexpr uint32_t kPairLinkSecretSetting = 3;

struct PartnerChapSetting {
  std::string target;  // the partner target the credentials log in to
  uint32_t type = 0;   // 1 CHAP, 2 mutual CHAP, kPairLinkSecretSetting
  std::string login, password, mutual_name, mutual_secret;

  PartnerChapSetting() = default;
  PartnerChapSetting(const PartnerChapSetting&) = default;
  PartnerChapSetting& operator=(const PartnerChapSetting&) = default;
  ~PartnerChapSetting();  // wipes the secrets
};

// The most settings one hand-over carries (a mirror has at most four nodes: the other three
// targets' CHAP settings and as many introductions) and the longest text of a setting (the
// 260-byte fields of a CHAP record, their zero byte left out).
inline constexpr size_t kMaxPartnerChapSettings = 6;
inline constexpr size_t kMaxPartnerChapText = 259;
// The longest sealed text: the settings' texts with their lengths and the names, as hexadecimal
// digits with the nonce and tag.
inline constexpr size_t kMaxSealedPartnerChapSettings = 16384;

// The sealed text of `settings` that node `sender` hands node `receiver` under their link
// secret; empty when a setting does not fit the form (too many, a text too long, a type that is
// no CHAP) or the system's cipher failed.
std::string SealPartnerChapSettings(const std::string& link_secret, const std::string& sender,
                                    const std::string& receiver,
                                    const std::vector<PartnerChapSetting>& settings);

// The settings of a sealed text that node `sender` handed node `receiver` under their link
// secret; none when it was sealed under another secret, for another pair or direction, altered,
// cut, or holds anything that does not fit the form.
std::optional<std::vector<PartnerChapSetting>> OpenPartnerChapSettings(const std::string& link_secret,
                                                                       const std::string& sender,
                                                                       const std::string& receiver,
                                                                       const std::string& sealed);

}  // namespace duplane
