// The credentials of a mirror's partner links, made from the link secret of each pair of nodes:
// the administrator gives it to both through their control sessions, each keeps it sealed in
// its header, and no link carries it. A link logs in to a partner's target under its own
// node's name as the CHAP name with that name's initiator secret, and has the partner's target prove itself back (mutual CHAP) with the partner's target
// secret; the two secrets of a name differ, so that no answer of one side serves the other.
// Pure functions, any thread; nothing here logs a secret.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "mirror_plugin/link/transport/iscsi_transport.h"

namespace duplane {

// Whether `text` has the form of a link secret (64 hexadecimal digits).
bool IsLinkSecret(const std::string& text);

// The secret with which node `name`'s links prove themselves to its partners' targets, and the
// one with which node `name`'s target proves itself to its partners' links (40 hexadecimal
// digits each, HMAC-SHA-1 of the link secret over the role and the name).
std::string LinkInitiatorSecret(const std::string& link_secret, const std::string& name);
std::string LinkTargetSecret(const std::string& link_secret, const std::string& name);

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
