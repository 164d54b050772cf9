#include "foundation/security/stored_password.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/security/installation_settings.h"
#include "platform/os/crypto.h"
#include "platform/wire/crypto/base64_0b.h"

namespace {

constexpr std::size_t kMaxPasswordBytes = 255;
constexpr std::size_t kMaxStoredBytes = 256;
// The provider keys RC4 with the 5 bytes of a 40-bit key and 11 zero salt bytes.
constexpr std::size_t kKeyBytes = 5;
constexpr std::size_t kKeyWithSaltBytes = 16;

std::optional<std::array<std::uint8_t, kKeyWithSaltBytes>> DeriveKey(std::string_view passPhrase) {
  os::Digest sha1(os::DigestKind::kSha1);
  std::array<std::uint8_t, os::kSha1Size> digest{};
  if (!sha1.Update(passPhrase.data(), passPhrase.size()) || !sha1.Final(digest.data())) {
    return std::nullopt;
  }
  std::array<std::uint8_t, kKeyWithSaltBytes> key{};
  std::copy_n(digest.begin(), kKeyBytes, key.begin());
  return key;
}

// RC4 over `bytes` in place; false when the cipher could not be keyed or run.
bool Crypt(std::string_view passPhrase, std::uint8_t* bytes, std::size_t count) {
  const auto key = DeriveKey(passPhrase);
  if (!key) return false;
  os::Rc4 cipher(key->data(), key->size());
  return cipher.IsKeyed() && cipher.Process(bytes, bytes, count);
}

}  // namespace

std::string EncryptStoredPassword(std::string_view password, std::string_view passPhrase) {
  if (password.empty() || passPhrase.empty() || password.size() > kMaxPasswordBytes) return {};
  std::vector<std::uint8_t> bytes(password.begin(), password.end());
  if (!Crypt(passPhrase, bytes.data(), bytes.size())) return {};
  return Base64Encode0b(bytes.data(), bytes.size());
}

std::string DecryptStoredPassword(std::string_view storedText, std::string_view passPhrase) {
  if (storedText.empty() || passPhrase.empty()) return {};
  // Room for every whole group of the text, so that an over-long text is seen, not cut short.
  const std::size_t groups = storedText.size() > 2 ? (storedText.size() - 2) / 4 : 0;
  std::vector<std::uint8_t> bytes(groups * 3 + 1);
  const std::size_t count = Base64Decode0b(storedText, bytes.data(), bytes.size());
  if (count > kMaxStoredBytes) return {};
  if (!Crypt(passPhrase, bytes.data(), count)) return {};
  std::size_t length = 0;
  while (length < count && bytes[length] != 0) ++length;
  return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

std::string GetStoredPasswordPassPhrase(StoredPasswordKind kind) {
  const char* name = "ConnectionPasswordPassPhrase";
  if (kind == StoredPasswordKind::kBackupServer) name = "BackupServerPasswordPassPhrase";
  if (kind == StoredPasswordKind::kEsxHost) name = "EsxHostPasswordPassPhrase";
  return GetInstallationSettings().Get(name).value_or("");
}
