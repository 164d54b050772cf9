/*
 * Checks that two key holders derive the same key from each other's public half, that the key
 * depends on both the peer and the context string, and that degenerate peer keys are refused.
 */
#include "platform/os/key_agreement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using os::KeyAgreement;

TEST(KeyAgreement, TwoPartiesAgreeOnAKeyNoThirdPartyOrOtherContextGets) {
  const KeyAgreement a, b, c;
  ASSERT_TRUE(a.Made() && b.Made() && c.Made());
  EXPECT_NE(a.Public(), b.Public());
  KeyAgreement::AgreedKey ab{}, ba{}, ac{}, other_context{};
  ASSERT_TRUE(a.Agree(b.Public(), "a b", &ab));
  ASSERT_TRUE(b.Agree(a.Public(), "a b", &ba));
  EXPECT_EQ(ab, ba);
  ASSERT_TRUE(a.Agree(c.Public(), "a b", &ac));
  EXPECT_NE(ab, ac) << "another peer";
  // Same pair of keys as `ba`, so only the context string can make the result differ.
  ASSERT_TRUE(b.Agree(a.Public(), "a c", &other_context));
  EXPECT_NE(ab, other_context) << "another context";
  // Nothing of the trade is the key.
  const std::string key(ab.begin(), ab.end());
  for (const auto& half : {a.Public(), b.Public()}) {
    // Looks for just the first 8 key bytes, so even a partial copy inside a public half is caught.
    EXPECT_EQ(std::search(half.begin(), half.end(), key.begin(), key.begin() + 8), half.end());
  }
}

// Public keys of small order would make the shared value known to anyone (all zero).
TEST(KeyAgreement, APeerKeyOfSmallOrderIsRefused) {
  const KeyAgreement a;
  ASSERT_TRUE(a.Made());
  KeyAgreement::PublicKey zero{}, one{};
  one[0] = 1;
  for (const auto& peer : {zero, one}) {
    KeyAgreement::AgreedKey key{};
    // Filled with a non-zero pattern so that the all-zero result proves the refusal cleared it.
    key.fill(0x55);
    EXPECT_FALSE(a.Agree(peer, "a b", &key));
    EXPECT_EQ(key, KeyAgreement::AgreedKey{}) << "no partial key left";
  }
}

}  // namespace
