#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/os/crypto.h"

// The RFC 1321 MD5 digest, as the CHAP login, the secure channel's key and the reply parser's
// change check use it. One object belongs to one thread at a time.
class Md5 : private os::Digest {
 public:
  using Value = std::array<std::uint8_t, os::kMd5Size>;

  Md5() : os::Digest(os::DigestKind::kMd5) {}

  // Adds bytes to the digest; false when the system's digest failed.
  using os::Digest::Update;

  // Writes the digest of everything added since the start (or since the last Final) and starts
  // again from the empty input. False when the system's digest failed; `digest` is then left
  // as it was.
  bool Final(Value& digest) { return os::Digest::Final(digest.data()); }
};

// The AES block cipher (FIPS-197) with 128-, 192- and 256-bit keys, one 16-byte block at a time
// in either direction; the secure channel chains the blocks itself.
using AesContext = os::AesBlockCipher;
