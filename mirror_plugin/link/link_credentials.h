// The credentials of a mirror's partner links, all made from the mirror's one link secret: every
// node holds it (sealed in its header) and nothing else of it leaves the nodes. A link logs in to
// a partner's target under its own node's name as the CHAP name with that name's initiator
// secret, and has the partner's target prove itself back (mutual CHAP) with the partner's target
// secret; the two secrets of a name differ, so that no answer of one side serves the other.
// Pure functions, any thread; nothing here logs a secret.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "mirror_plugin/link/transport/iscsi_transport.h"

namespace duplane {

// A new link secret from the crypto random source: 32 bytes as 64 hexadecimal digits; none
// when the system has no random bytes.
std::optional<std::string> MakeLinkSecret();

// Whether `text` has the form of a link secret (64 hexadecimal digits).
bool IsLinkSecret(const std::string& text);

// The secret with which node `name`'s links prove themselves to its partners' targets, and the
// one with which node `name`'s target proves itself to its partners' links (40 hexadecimal
// digits each, HMAC-SHA-1 of the link secret over the role and the name).
std::string LinkInitiatorSecret(const std::string& link_secret, const std::string& name);
std::string LinkTargetSecret(const std::string& link_secret, const std::string& name);

inline constexpr size_t kLinkSecretProofLength = 40;

// What node `holder_name` answers to show it holds the link secret, asked with the number
// `nonce` used once (40 hexadecimal digits, HMAC-SHA-1 as above): nothing of it serves another
// question or a login.
std::string LinkSecretProof(const std::string& link_secret, const std::string& holder_name,
                            uint64_t nonce);

// The CHAP record of the links of node `own_name` to the target of partner `partner_name`:
// mutual CHAP, each side proving the link secret. The caller wipes it.
CHAPAuthParams LinkChapParams(const std::string& link_secret, const std::string& own_name,
                              const std::string& partner_name);

}  // namespace duplane
