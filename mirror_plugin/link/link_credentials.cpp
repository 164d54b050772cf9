/*
 * Derives a link's CHAP secrets and its sealing key from one link secret, each as HMAC-SHA-1 over
 * a label of its own. LinkChapParams puts two derived secrets into a login record, while
 * LinkSealingKey joins two outputs into 32 bytes. Nothing is kept between calls.
 */
#include "mirror_plugin/link/link_credentials.h"

#include <string.h>

#include <array>
#include <cstdint>
#include <cstdio>

#include "mirror_plugin/link/transport/record_fields.h"
#include "platform/os/crypto.h"
#include "platform/os/hex_digits.h"

namespace duplane {
namespace {

constexpr size_t kLinkSecretBytes = 32;
constexpr size_t kShaBlock = 64;

// HMAC-SHA-1 (RFC 2104) of `message` under `key`, as hexadecimal digits; empty when the
// system's digest failed.
std::string HmacSha1Hex(const std::string& key, const std::string& message) {
  // Keys up to 64 bytes are used as they are, padded with zeros; a link secret of 64 digits just
  // fits. The digits themselves are the key, not the 32 bytes they spell, so the same value in
  // another letter case gives other results.
  std::array<uint8_t, kShaBlock> block{};
  // One digest object does up to three hashes in turn, so this relies on Final leaving it ready
  // for the next.
  os::Digest digest(os::DigestKind::kSha1);
  if (key.size() > kShaBlock) {
    if (!digest.Update(key.data(), key.size()) || !digest.Final(block.data())) return {};
  } else {
    std::memcpy(block.data(), key.data(), key.size());
  }
  std::array<uint8_t, kShaBlock> pad{};
  std::array<uint8_t, os::kSha1Size> inner{}, outer{};
  for (size_t i = 0; i < kShaBlock; ++i) pad[i] = block[i] ^ 0x36;
  bool done = digest.Update(pad.data(), pad.size()) && digest.Update(message.data(), message.size()) &&
              digest.Final(inner.data());
  for (size_t i = 0; i < kShaBlock; ++i) pad[i] = block[i] ^ 0x5C;
  done = done && digest.Update(pad.data(), pad.size()) && digest.Update(inner.data(), inner.size()) &&
         digest.Final(outer.data());
  const std::string text = done ? os::LowerHexText(outer.data(), outer.size()) : std::string();
  explicit_bzero(block.data(), block.size());
  explicit_bzero(pad.data(), pad.size());
  explicit_bzero(inner.data(), inner.size());
  explicit_bzero(outer.data(), outer.size());
  return text;
}

}  // namespace

bool IsLinkSecret(const std::string& text) {
  if (text.size() != 2 * kLinkSecretBytes) return false;
  for (const char c : text) {
    if (os::HexDigitValue(c) < 0) return false;
  }
  return true;
}

// The line break ends the role, so role and name cannot run together; the differing roles give one
// name two different secrets.
std::string LinkInitiatorSecret(const std::string& link_secret, const std::string& name) {
  return HmacSha1Hex(link_secret, "partner link initiator\n" + name);
}

std::string LinkTargetSecret(const std::string& link_secret, const std::string& name) {
  return HmacSha1Hex(link_secret, "partner link target\n" + name);
}

std::optional<std::array<uint8_t, 32>> LinkSealingKey(const std::string& link_secret) {
  // Two HMAC outputs under labels of their own, the first 32 of their 40 bytes.
  std::array<uint8_t, 32> key{};
  size_t filled = 0;
  bool digested = true;
  for (const char* label : {"partner link sealing key 1", "partner link sealing key 2"}) {
    std::string hex = HmacSha1Hex(link_secret, label);
    digested = digested && hex.size() == 2 * os::kSha1Size;
    // The first label fills 20 bytes, the second the remaining 12. The digits 3f become the byte
    // 0x3F.
    for (size_t i = 0; digested && i + 1 < hex.size() && filled < key.size(); i += 2) {
      key[filled++] = static_cast<uint8_t>(os::HexDigitValue(hex[i]) << 4 | os::HexDigitValue(hex[i + 1]));
    }
    explicit_bzero(hex.data(), hex.size());
  }
  if (digested) return key;
  explicit_bzero(key.data(), key.size());
  return std::nullopt;
}

// For a link from node A to partner B the login name is A with A's initiator secret, and B has to
// answer with B's target secret. B can derive both from the same link secret. The added 1 in each
// length takes in the terminating zero.
CHAPAuthParams LinkChapParams(const std::string& link_secret, const std::string& own_name,
                              const std::string& partner_name) {
  CHAPAuthParams chap{};
  chap.ChapAuthType = kChapMutual;
  std::string initiator = LinkInitiatorSecret(link_secret, own_name);
  std::string target = LinkTargetSecret(link_secret, partner_name);
  CopyField(chap.szChapLogin, own_name.c_str(), own_name.size() + 1);
  CopyField(chap.szChapPassword, initiator.c_str(), initiator.size() + 1);
  CopyField(chap.szMChapInitiatorName, partner_name.c_str(), partner_name.size() + 1);
  CopyField(chap.szMChapInitiatorSecret, target.c_str(), target.size() + 1);
  explicit_bzero(initiator.data(), initiator.size());
  explicit_bzero(target.data(), target.size());
  return chap;
}

}  // namespace duplane
