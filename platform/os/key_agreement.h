#pragma once

// Key agreement between two parties over a channel others may read: each makes a key pair, they
// trade the public halves, and each computes the same key from its own private half and the
// other's public one (X25519, RFC 7748, by libcrypto). A reader of the trade learns nothing of
// the key. One object per exchange, owned by one thread at a time; the private half never leaves
// it and is wiped with it. Failures answer false with kErrorFunctionFailed as the thread's last
// error; nothing throws.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace os {

class KeyAgreement {
 public:
  static constexpr std::size_t kPublicKeySize = 32;
  static constexpr std::size_t kAgreedKeySize = 32;
  using PublicKey = std::array<std::uint8_t, kPublicKeySize>;
  using AgreedKey = std::array<std::uint8_t, kAgreedKeySize>;

  // A new key pair from the kernel's random source; Made() says whether it could be had.
  KeyAgreement();
  ~KeyAgreement();
  KeyAgreement(const KeyAgreement&) = delete;
  KeyAgreement& operator=(const KeyAgreement&) = delete;

  bool Made() const { return made_; }
  // The public half to hand to the other party (all zero when not made).
  const PublicKey& Public() const { return public_; }

  // The key agreed with the holder of `peer`, bound to `context` (both parties must give the same
  // text, such as both public halves and both names): SHA-256 over the shared X25519 value and
  // `context`. False when not made, or for a public key no party could have made (one that
  // yields the all-zero shared value).
  bool Agree(const PublicKey& peer, std::string_view context, AgreedKey* key) const;

 private:
  std::array<std::uint8_t, 32> private_{};
  PublicKey public_{};
  bool made_ = false;
};

}  // namespace os
