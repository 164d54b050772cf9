/*
 * Pairs each reference taken in Add with one dereference, in the destructor or, after Release, by
 * the caller.
 */
#include "mirror_plugin/core/held_partners.h"

#include <algorithm>
#include <utility>

#include "mirror_plugin/link/partner_node.h"

namespace duplane {

HeldPartners::~HeldPartners() {
  for (CHAPartnerNode* partner : partners_) partner->dereference();
}

void HeldPartners::Add(CHAPartnerNode* partner) {
  partner->reference();
  partners_.push_back(partner);
}

bool HeldPartners::Holds(const CHAPartnerNode* partner) const {
  return std::find(partners_.begin(), partners_.end(), partner) != partners_.end();
}

// The exchange empties the list, so the destructor then dereferences nothing.
std::vector<CHAPartnerNode*> HeldPartners::Release() { return std::exchange(partners_, {}); }

}  // namespace duplane
