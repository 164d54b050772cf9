#pragma once

// Secrets at rest: values sealed with AES-256-GCM under a key that lives in a file only its
// owner may read (mode 0600), in place of the machine-key protection of the original platform.
// A sealed value is the text "sealed1:" followed by the hexadecimal nonce, cipher text and tag,
// so it survives any text file format; a value without that prefix is an older clear value.
//
// A SecretBox is immutable once opened, so any thread may seal and unseal with it at once.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/error.h"

namespace os {

class SecretBox {
 public:
  static constexpr std::string_view kSealedPrefix = "sealed1:";

  SecretBox() = default;
  SecretBox(const SecretBox&) = default;
  SecretBox& operator=(const SecretBox&) = default;
  ~SecretBox();  // wipes the key

  // Reads the 32-byte key from `keyPath`, or, when the file does not exist, creates it with a
  // new random key readable and writable by the owner alone. kErrorInvalidData when the file
  // exists but does not hold a key; the file's error otherwise.
  static ErrorCode Open(const std::string& keyPath, SecretBox* box);
  // A box under `key`, which the caller keeps (a key two parties derived from a secret they
  // share, so that what one seals only the other opens).
  static SecretBox WithKey(const std::array<std::uint8_t, 32>& key);

  // The sealed text of `plain`; each call uses a new random nonce. Empty when the system's
  // cipher or random source failed.
  std::string Seal(std::string_view plain) const;

  // The clear value of a sealed text; nullopt when it is not sealed with this key, was altered
  // or is malformed.
  std::optional<std::string> Unseal(std::string_view sealed) const;

  // Whether `value` has the sealed form (says nothing about its key).
  static bool IsSealed(std::string_view value);

 private:
  std::array<std::uint8_t, 32> key_{};
  bool keyed_ = false;
};

}  // namespace os
