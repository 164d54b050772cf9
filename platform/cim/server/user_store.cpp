/*
 * Keeps users as text lines, each with all that is needed to check a password: scheme, iteration
 * count, salt and hash. Adding a user derives a hash under a new random salt and rewrites the
 * whole file with that user's line at the end. Checking one reads the file again, derives a hash
 * with the salt and count of the stored line and compares the two. Nothing is kept in memory
 * between calls.
 */
#include "platform/cim/server/user_store.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/os/crypto.h"
#include "platform/os/file_system.h"
#include "platform/os/hex_digits.h"

namespace cimserver {
namespace {

constexpr const char* kScheme = "pbkdf2-sha256";
// Used for new lines only. verify() takes the count from the stored line, so changing this leaves
// existing users valid.
constexpr int kIterations = 20000;
constexpr size_t kSaltBytes = 16;
// The buffer given to derive() must hold this many bytes, and verify() refuses a stored hash of
// any other length.
constexpr size_t kHashBytes = 32;

std::string hex(const unsigned char* data, size_t size) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

// Reads two digits per byte, the high one first: "1f" gives 1 * 16 + 15 = 31. On false, out may
// hold the bytes read so far.
bool unhex(const std::string& text, std::vector<unsigned char>* out) {
  if (text.size() % 2) return false;
  out->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    int value = 0;
    for (size_t j = i; j < i + 2; ++j) {
      // The store writes lower-case digits only, and reads no other.
      const char c = text[j];
      const int d = c >= 'A' && c <= 'F' ? -1 : os::HexDigitValue(c);
      if (d < 0) return false;
      value = value * 16 + d;
    }
    out->push_back(static_cast<unsigned char>(value));
  }
  return true;
}

bool derive(const std::string& password, const unsigned char* salt, size_t salt_size, int iterations,
            unsigned char* hash) {
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt,
                           static_cast<int>(salt_size), iterations, EVP_sha256(),
                           static_cast<int>(kHashBytes), hash) == 1;
}

// An empty line would give no fields at all; add() calls front() on the result and relies on
// read_lines() leaving empty lines out.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream s(line);
  std::string f;
  while (std::getline(s, f, ':')) out.push_back(f);
  return out;
}

// A file that does not exist gives no lines, so verify() finds nobody and the first add() starts
// the file.
std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace

bool User_Store::add(const std::string& name, const std::string& password, std::string* error) const {
  if (name.empty() || name.find_first_of(":\r\n") != std::string::npos) {
    *error = "user name '" + name + "' is empty or holds ':' or a line break";
    return false;
  }
  if (password.empty()) {
    *error = "the password of user '" + name + "' is empty";
    return false;
  }
  unsigned char salt[kSaltBytes];
  unsigned char hash[kHashBytes];
  if (!os::RandomBytes(salt, sizeof salt) || !derive(password, salt, sizeof salt, kIterations, hash)) {
    *error = "cannot hash the password of user '" + name + "'";
    return false;
  }
  std::string content;
  for (const std::string& line : read_lines(path_)) {
    // Lines of other users are copied as they stand, even those verify() would not accept.
    if (fields(line).front() != name) content += line + "\n";
  }
  content += name + ":" + kScheme + ":" + std::to_string(kIterations) + ":" + hex(salt, sizeof salt) + ":" +
             hex(hash, sizeof hash) + "\n";
  // Owner-only from the temporary file's first byte: the file holds the password hashes.
  os::ErrorCode code = os::ReplaceFileContent(path_, content, os::ReplacementAccess::kOwnerOnly);
  if (code != 0) {
    *error = "cannot write users file '" + path_ + "' (error " + std::to_string(code) + ")";
    return false;
  }
  return true;
}

bool User_Store::verify(const std::string& name, const std::string& password) const {
  for (const std::string& line : read_lines(path_)) {
    std::vector<std::string> f = fields(line);
    // Lines of another shape or scheme are passed over; the first line that fits decides the
    // answer.
    if (f.size() != 5 || f[0] != name || f[1] != kScheme) continue;
    int iterations = 0;
    try {
      // stoi throws when there is no number or it does not fit an int; either way the check fails.
      iterations = std::stoi(f[2]);
    } catch (...) {
      return false;
    }
    std::vector<unsigned char> salt, expected;
    // The upper bound limits how long one line can keep the caller busy. The length of the hash is
    // checked here because the comparison below reads exactly kHashBytes from it.
    if (iterations <= 0 || iterations > 10'000'000 || !unhex(f[3], &salt) || !unhex(f[4], &expected) ||
        expected.size() != kHashBytes) {
      return false;
    }
    unsigned char hash[kHashBytes];
    if (!derive(password, salt.data(), salt.size(), iterations, hash)) return false;
    // The time CRYPTO_memcmp takes does not depend on where the hashes differ.
    return CRYPTO_memcmp(hash, expected.data(), kHashBytes) == 0;
  }
  return false;
}

}  // namespace cimserver
