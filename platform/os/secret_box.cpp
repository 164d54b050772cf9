#include "platform/os/secret_box.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/crypto.h"
#include "platform/os/hex_digits.h"

namespace os {
namespace {

constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::string ToHex(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> FromHex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes(text.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int high = HexDigitValue(text[2 * i]);
    const int low = HexDigitValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return bytes;
}

ErrorCode ReadKey(int fd, std::array<std::uint8_t, 32>* key) {
  std::size_t held = 0;
  std::uint8_t extra = 0;
  while (held < key->size()) {
    const ssize_t got = ::read(fd, key->data() + held, key->size() - held);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return SetThreadErrorFromErrno(errno);
    if (got == 0) return SetThreadError(kErrorInvalidData);
    held += static_cast<std::size_t>(got);
  }
  if (::read(fd, &extra, 1) != 0) return SetThreadError(kErrorInvalidData);
  return kErrorSuccess;
}

// Makes the key file at `path` whole or not at all: the key is written and flushed under a name
// of its own beside it first, and only then linked in, so that a process killed on the way
// leaves no empty key file that every later start refuses. kErrorFileExists when another
// process made the file first (the caller reads that one).
ErrorCode CreateKey(const std::string& path, std::array<std::uint8_t, 32>* key) {
  if (!RandomBytes(key->data(), key->size())) return ThreadError();
  std::uint32_t tag = 0;
  if (!RandomBytes(&tag, sizeof tag)) return ThreadError();
  const std::string written_path = path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(tag);
  const int fd = ::open(written_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return SetThreadErrorFromErrno(errno);
  const bool written = ::write(fd, key->data(), key->size()) ==
                           static_cast<ssize_t>(key->size()) &&
                       ::fsync(fd) == 0;
  int failure = errno;
  ::close(fd);
  const bool linked = written && ::link(written_path.c_str(), path.c_str()) == 0;
  if (written && !linked) failure = errno;
  ::unlink(written_path.c_str());
  return linked ? kErrorSuccess : SetThreadErrorFromErrno(failure);
}

// Whether the key file at `path` is still the empty file `opened` (a process made it and was
// killed before it wrote the key, as keys were once made: nothing was sealed with it), and was
// taken away.
bool RemoveEmptyKeyFile(const std::string& path, const struct stat& opened) {
  struct stat now {};
  return opened.st_size == 0 && ::stat(path.c_str(), &now) == 0 && now.st_dev == opened.st_dev &&
         now.st_ino == opened.st_ino && now.st_size == 0 && ::unlink(path.c_str()) == 0;
}

}  // namespace

ErrorCode SecretBox::Open(const std::string& keyPath, SecretBox* box) {
  box->keyed_ = false;
  ErrorCode result = kErrorSuccess;
  // At most once: an empty key file taken away, then made anew or read as another process made it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::open(keyPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      struct stat opened {};
      const bool stated = ::fstat(fd, &opened) == 0;
      result = ReadKey(fd, &box->key_);
      ::close(fd);
      if (result == kErrorInvalidData && stated && attempt == 0 && RemoveEmptyKeyFile(keyPath, opened)) continue;
    } else if (errno == ENOENT) {
      result = CreateKey(keyPath, &box->key_);
      // Two processes creating the key at once: the loser reads the winner's key.
      if (result == kErrorFileExists && attempt == 0) continue;
    } else {
      result = SetThreadErrorFromErrno(errno);
    }
    break;
  }
  box->keyed_ = result == kErrorSuccess;
  return result;
}

SecretBox SecretBox::WithKey(const std::array<std::uint8_t, 32>& key) {
  SecretBox box;
  box.key_ = key;
  box.keyed_ = true;
  return box;
}

SecretBox::~SecretBox() { explicit_bzero(key_.data(), key_.size()); }

bool SecretBox::IsSealed(std::string_view value) {
  return value.substr(0, kSealedPrefix.size()) == kSealedPrefix;
}

std::string SecretBox::Seal(std::string_view plain) const {
  if (!keyed_) return "";
  std::vector<std::uint8_t> out(kNonceSize + plain.size() + kTagSize);
  if (!RandomBytes(out.data(), kNonceSize)) return "";
  CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int length = 0;
  int final_length = 0;
  if (!context ||
      EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key_.data(), out.data()) != 1 ||
      EVP_EncryptUpdate(context.get(), out.data() + kNonceSize, &length,
                        reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), out.data() + kNonceSize + length, &final_length) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize,
                          out.data() + kNonceSize + plain.size()) != 1) {
    return "";
  }
  return std::string(kSealedPrefix) + ToHex(out.data(), out.size());
}

std::optional<std::string> SecretBox::Unseal(std::string_view sealed) const {
  if (!keyed_ || !IsSealed(sealed)) return std::nullopt;
  const auto bytes = FromHex(sealed.substr(kSealedPrefix.size()));
  if (!bytes || bytes->size() < kNonceSize + kTagSize) return std::nullopt;
  const std::size_t cipher_size = bytes->size() - kNonceSize - kTagSize;
  std::string plain(cipher_size, '\0');
  std::uint8_t tag[kTagSize];
  std::copy(bytes->end() - kTagSize, bytes->end(), tag);
  CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int length = 0;
  int final_length = 0;
  if (!context ||
      EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key_.data(),
                         bytes->data()) != 1 ||
      EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
                        bytes->data() + kNonceSize, static_cast<int>(cipher_size)) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) != 1 ||
      EVP_DecryptFinal_ex(context.get(),
                          reinterpret_cast<unsigned char*>(plain.data()) + length,
                          &final_length) != 1) {
    return std::nullopt;
  }
  return plain;
}

}  // namespace os
