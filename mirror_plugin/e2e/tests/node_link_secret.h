// What a node's header keeps of its links' secrets, read as only the node can: the secret of its
// links with a partner unsealed with the node's own key, and whether the node knows a partner
// holds one. A test takes a secret to play a partner that proves it, and to look for it where it
// must never stand.
#pragma once

#include <cstddef>
#include <string>

#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {

// The secret of node `n`'s links with node `k`; empty when its header holds none (or it cannot
// be read).
std::string NodeLinkSecret(test_support::MirrorNodes& mirror, size_t n, size_t k);

// Rewrites the header of node `n`, which is stopped, as a mirror made before there were secrets
// per pair keeps it: `secret` as the mirror's one secret, each partner marked as holding it, no
// pair's own secret. False when the header or the node's key cannot be had.
bool WriteAsAnOlderMirrorsSecret(test_support::MirrorNodes& mirror, size_t n, const std::string& secret);

// The CHAP secret node `n`'s header keeps for the target of its partner `partner` (the
// administrator's setting, unsealed with the node's own key); empty when it keeps none.
std::string NodePartnerChapSecret(test_support::MirrorNodes& mirror, size_t n, const std::string& partner);

// Whether node `n`'s header holds a secret of its links with `partner`.
bool NodeKnowsPartnerHoldsLinkSecret(test_support::MirrorNodes& mirror, size_t n, const std::string& partner);

}  // namespace duplane::e2e
