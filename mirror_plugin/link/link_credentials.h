// The credentials of a mirror's partner links, made from the link secret of each pair of nodes:
// the two agree on it over the link (a key agreement, so that a reader of the link learns
// nothing of it), each keeps it sealed in its header, and nothing of it leaves the two. A link
// logs in to
// a partner's target under its own node's name as the CHAP name with that name's initiator
// secret, and has the partner's target prove itself back (mutual CHAP) with the partner's target
// secret; the two secrets of a name differ, so that no answer of one side serves the other.
// Pure functions, any thread; nothing here logs a secret.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "mirror_plugin/link/transport/iscsi_transport.h"
#include "platform/os/key_agreement.h"

namespace duplane {

// A new link secret from the crypto random source: 32 bytes as 64 hexadecimal digits; none
// when the system has no random bytes.
std::optional<std::string> MakeLinkSecret();

// Whether `text` has the form of a link secret (64 hexadecimal digits).
bool IsLinkSecret(const std::string& text);

// A public half of a key agreement as it crosses the link: 64 hexadecimal digits, and back
// (none for any other text).
std::string PublicKeyText(const os::KeyAgreement::PublicKey& key);
std::optional<os::KeyAgreement::PublicKey> PublicKeyFromText(const std::string& text);
inline constexpr size_t kPublicKeyTextLength = 2 * os::KeyAgreement::kPublicKeySize;

// The link secret that node `own_name`, holding `own`, and node `peer_name`, which handed over
// `peer`, agree on (both get the same whichever side computes it): bound to both names and both
// public halves. None when the agreement fails (a public half no node could have made).
std::optional<std::string> AgreedLinkSecret(const os::KeyAgreement& own, const std::string& own_name,
                                            const os::KeyAgreement::PublicKey& peer,
                                            const std::string& peer_name);

// The secret with which node `name`'s links prove themselves to its partners' targets, and the
// one with which node `name`'s target proves itself to its partners' links (40 hexadecimal
// digits each, HMAC-SHA-1 of the link secret over the role and the name).
std::string LinkInitiatorSecret(const std::string& link_secret, const std::string& name);
std::string LinkTargetSecret(const std::string& link_secret, const std::string& name);

inline constexpr size_t kLinkSecretProofLength = 40;

// The sense with which a node refuses a request of the agreement for room that other sessions
// hold for a moment (NOT READY, LOGICAL UNIT NOT READY, OPERATION IN PROGRESS): its sender asks
// again shortly, where any other refusal ends the agreement.
struct AgreementSense {
  uint8_t key, asc, ascq;
};
inline constexpr AgreementSense kAgreementBusySense{0x02, 0x04, 0x07};

// What node `holder_name` answers to show it holds the link secret, asked with the number
// `nonce` used once (40 hexadecimal digits, HMAC-SHA-1 as above): nothing of it serves another
// question or a login.
std::string LinkSecretProof(const std::string& link_secret, const std::string& holder_name,
                            uint64_t nonce);

// The key under which the two nodes of a pair seal what one hands the other over the link
// (partner_chap_settings.h): 32 bytes of HMAC-SHA-1 of the link secret over a label of its own,
// so that it opens nothing a login proves; none when the system's digest failed. The caller
// wipes it.
std::optional<std::array<uint8_t, 32>> LinkSealingKey(const std::string& link_secret);

// The CHAP record of the links of node `own_name` to the target of partner `partner_name`:
// mutual CHAP, each side proving the link secret. The caller wipes it.
CHAPAuthParams LinkChapParams(const std::string& link_secret, const std::string& own_name,
                              const std::string& partner_name);

}  // namespace duplane
