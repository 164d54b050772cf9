/*
 * Makes an X25519 key pair at construction and later hashes the shared value with a context into
 * the agreed key. The object keeps raw bytes, not libcrypto objects, so each agreement rebuilds
 * its keys from them. Secret intermediates are wiped before a call returns.
 */
#include "platform/os/key_agreement.h"

#include <openssl/evp.h>
#include <string.h>

#include "platform/os/crypto.h"
#include "platform/os/error.h"

namespace os {
namespace {

// Frees the key on every return path; libcrypto accepts null here, so a failed creation needs no
// check.
struct KeyHolder {
  EVP_PKEY* key = nullptr;
  ~KeyHolder() { EVP_PKEY_free(key); }
};

struct DeriveHolder {
  EVP_PKEY_CTX* context = nullptr;
  ~DeriveHolder() { EVP_PKEY_CTX_free(context); }
};

bool Failed() {
  SetThreadError(kErrorFunctionFailed);
  return false;
}

}  // namespace

KeyAgreement::KeyAgreement() {
  if (!RandomBytes(private_.data(), private_.size())) return;
  KeyHolder own;
  // X25519 takes any 32 bytes as a private key, so the random bytes need no further test.
  own.key = EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, private_.data(), private_.size());
  size_t length = public_.size();
  made_ = own.key != nullptr && EVP_PKEY_get_raw_public_key(own.key, public_.data(), &length) == 1 &&
          length == public_.size();
  if (!made_) {
    explicit_bzero(private_.data(), private_.size());
    public_.fill(0);
    Failed();
  }
}

// explicit_bzero, unlike a plain memset, is not removed by the optimizer as a dead store.
KeyAgreement::~KeyAgreement() { explicit_bzero(private_.data(), private_.size()); }

bool KeyAgreement::Agree(const PublicKey& peer, std::string_view context, AgreedKey* key) const {
  if (!made_) return Failed();
  KeyHolder own, other;
  own.key = EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, private_.data(), private_.size());
  other.key = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peer.data(), peer.size());
  if (own.key == nullptr || other.key == nullptr) return Failed();
  DeriveHolder derive;
  derive.context = EVP_PKEY_CTX_new(own.key, nullptr);
  std::array<std::uint8_t, 32> shared{};
  size_t length = shared.size();
  // libcrypto refuses a peer key of small order (the all-zero shared value) in the derivation.
  const bool derived = derive.context != nullptr && EVP_PKEY_derive_init(derive.context) == 1 &&
                       EVP_PKEY_derive_set_peer(derive.context, other.key) == 1 &&
                       EVP_PKEY_derive(derive.context, shared.data(), &length) == 1 &&
                       length == shared.size();
  unsigned int written = 0;
  // Stays null when the derivation failed, which skips the hashing below; freeing null does
  // nothing.
  EVP_MD_CTX* digest = derived ? EVP_MD_CTX_new() : nullptr;
  const bool done = digest != nullptr && EVP_DigestInit_ex(digest, EVP_sha256(), nullptr) == 1 &&
                    EVP_DigestUpdate(digest, shared.data(), shared.size()) == 1 &&
                    EVP_DigestUpdate(digest, context.data(), context.size()) == 1 &&
                    EVP_DigestFinal_ex(digest, key->data(), &written) == 1 && written == key->size();
  EVP_MD_CTX_free(digest);
  // Runs on success and failure alike, before the result is looked at.
  explicit_bzero(shared.data(), shared.size());
  if (!done) {
    // A failed digest leaves zeros in the caller's key, while the earlier returns do not touch it.
    explicit_bzero(key->data(), key->size());
    return Failed();
  }
  return true;
}

}  // namespace os
