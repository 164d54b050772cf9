// What a node's header keeps of its mirror's link secret, read as only the node can: the secret
// unsealed with the node's own key, and whether the node knows a partner holds it. A test takes
// the secret to play a partner that proves it, and to look for it where it must never stand.
#pragma once

#include <cstddef>
#include <string>

#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {

// Node `n`'s link secret; empty when its header holds none (or it cannot be read).
std::string NodeLinkSecret(test_support::MirrorNodes& mirror, size_t n);

// Whether node `n`'s header records that its partner `partner` holds the link secret.
bool NodeKnowsPartnerHoldsLinkSecret(test_support::MirrorNodes& mirror, size_t n, const std::string& partner);

}  // namespace duplane::e2e
