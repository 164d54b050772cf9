/*
 * Wraps libcrypto contexts and the kernel's getrandom behind calls that report failure by a bool
 * and the thread's last error. Each class keeps its libcrypto pointers in a heap-allocated State,
 * so its header needs no OpenSSL types. A constructor that fails leaves a null context or a set
 * failed_ flag, which later calls turn into false. Digest restarts itself after Final, Rc4 carries
 * its key stream from one Process call to the next, and AesBlockCipher needs SetKey before it can
 * handle a block.
 */
#include "platform/os/crypto.h"

#include "platform/os/error.h"

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <sys/random.h>

#include <cerrno>

namespace os {

namespace {

// RC4 lives in libcrypto's legacy provider; a library context of its own loads it beside the
// default provider without changing what the rest of the process gets from libcrypto.
OSSL_LIB_CTX* LegacyContext() {
  // Built once, on the first call, and kept for the life of the process; a failure is remembered
  // as null and not tried again.
  static OSSL_LIB_CTX* context = [] {
    OSSL_LIB_CTX* created = OSSL_LIB_CTX_new();
    if (created == nullptr) return created;
    // Loading a provider explicitly stops libcrypto from adding the default one by itself, so both
    // are named here.
    if (OSSL_PROVIDER_load(created, "default") == nullptr ||
        OSSL_PROVIDER_load(created, "legacy") == nullptr) {
      OSSL_LIB_CTX_free(created);
      return static_cast<OSSL_LIB_CTX*>(nullptr);
    }
    return created;
  }();
  return context;
}

const EVP_CIPHER* AesEcbCipher(std::size_t keyBits) {
  switch (keyBits) {
    case 128:
      return EVP_aes_128_ecb();
    case 192:
      return EVP_aes_192_ecb();
    case 256:
      return EVP_aes_256_ecb();
    default:
      return nullptr;
  }
}

// A cipher context keyed for one direction, with padding off so that each block goes through on
// its own.
EVP_CIPHER_CTX* NewBlockContext(const EVP_CIPHER* cipher, const void* key, bool encrypt) {
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  if (context == nullptr) return nullptr;
  // Padding is turned off after the init that selects the cipher. With it on, decryption would
  // hold back the last full block and RunBlock would see 0 bytes written instead of 16.
  if (EVP_CipherInit_ex(context, cipher, nullptr, static_cast<const unsigned char*>(key), nullptr,
                        encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(context, 0) != 1) {
    EVP_CIPHER_CTX_free(context);
    return nullptr;
  }
  return context;
}

bool RunBlock(EVP_CIPHER_CTX* context, const std::uint8_t* in, std::uint8_t* out) {
  if (context == nullptr) return false;
  // The result goes through a local block, so out may overlap in and stays untouched when the step
  // fails.
  unsigned char block[AesBlockCipher::kBlockSize];
  int written = 0;
  if (EVP_CipherUpdate(context, block, &written, in, static_cast<int>(sizeof block)) != 1 ||
      written != static_cast<int>(sizeof block)) {
    return false;
  }
  for (std::size_t i = 0; i < sizeof block; ++i) out[i] = block[i];
  return true;
}

// Stores kErrorFunctionFailed as the thread's last error when a step of libcrypto failed.
bool Succeeded(bool ok) {
  if (!ok) SetThreadError(kErrorFunctionFailed);
  return ok;
}

}  // namespace

bool RandomBytes(void* buffer, std::size_t size) {
  auto* next = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    const ssize_t got = getrandom(next, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      SetThreadErrorFromErrno(errno);
      return false;
    }
    // getrandom may deliver less than was asked: after 600 of 1000 bytes, the next round asks for
    // the other 400.
    next += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

struct Digest::State {
  EVP_MD_CTX* context = nullptr;
};

Digest::Digest(DigestKind kind) : kind_(kind), state_(new State) {
  state_->context = EVP_MD_CTX_new();
  failed_ = !Restart();
}

Digest::~Digest() {
  EVP_MD_CTX_free(state_->context);
  delete state_;
}

std::size_t Digest::Size() const { return kind_ == DigestKind::kMd5 ? kMd5Size : kSha1Size; }

bool Digest::Restart() {
  const EVP_MD* md = kind_ == DigestKind::kMd5 ? EVP_md5() : EVP_sha1();
  return state_->context != nullptr && EVP_DigestInit_ex(state_->context, md, nullptr) == 1;
}

bool Digest::Update(const void* data, std::size_t size) {
  // A failure sticks: later updates are skipped, since a digest with a gap would be wrong. Size 0
  // does not reach libcrypto.
  if (!failed_ && size > 0) failed_ = EVP_DigestUpdate(state_->context, data, size) != 1;
  return Succeeded(!failed_);
}

bool Digest::Final(std::uint8_t* out) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const bool ok = !failed_ && EVP_DigestFinal_ex(state_->context, digest, &length) == 1 &&
                  length == Size();
  if (ok) {
    for (unsigned int i = 0; i < length; ++i) out[i] = digest[i];
  }
  // Finalizing leaves the context unusable until it is initialised again. Restarting after a
  // failure too keeps one bad message from spoiling the next.
  failed_ = !Restart();
  return Succeeded(ok);
}

struct Rc4::State {
  EVP_CIPHER* cipher = nullptr;
  EVP_CIPHER_CTX* context = nullptr;
};

Rc4::Rc4(const void* key, std::size_t keySize) : state_(new State) {
  if (keySize == 0 || keySize > 256 || LegacyContext() == nullptr) return;
  state_->cipher = EVP_CIPHER_fetch(LegacyContext(), "RC4", nullptr);
  state_->context = EVP_CIPHER_CTX_new();
  // The order matters: the first init selects RC4 without a key, then the key length is set, and
  // the last init reads the key. Given the key earlier, libcrypto would read RC4's default 16
  // bytes whatever keySize says.
  if (state_->cipher == nullptr || state_->context == nullptr ||
      EVP_CipherInit_ex2(state_->context, state_->cipher, nullptr, nullptr, 1, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_key_length(state_->context, static_cast<int>(keySize)) != 1 ||
      EVP_CipherInit_ex2(state_->context, nullptr, static_cast<const unsigned char*>(key), nullptr,
                         1, nullptr) != 1) {
    // A null context is what marks the object unkeyed; the fetched cipher stays for the destructor
    // to release.
    EVP_CIPHER_CTX_free(state_->context);
    state_->context = nullptr;
  }
}

Rc4::~Rc4() {
  EVP_CIPHER_CTX_free(state_->context);
  EVP_CIPHER_free(state_->cipher);
  delete state_;
}

bool Rc4::IsKeyed() const { return state_->context != nullptr; }

bool Rc4::Process(const void* in, void* out, std::size_t size) {
  if (state_->context == nullptr) return Succeeded(false);
  const auto* from = static_cast<const unsigned char*>(in);
  auto* to = static_cast<unsigned char*>(out);
  // libcrypto takes int lengths; feed large buffers in pieces.
  constexpr std::size_t kPiece = 1 << 30;
  // 2.5 GiB, for example, goes through as 1, 1 and 0.5 GiB; the context keeps its place in the key
  // stream between pieces.
  while (size > 0) {
    const std::size_t piece = size < kPiece ? size : kPiece;
    int written = 0;
    if (EVP_CipherUpdate(state_->context, to, &written, from, static_cast<int>(piece)) != 1 ||
        written != static_cast<int>(piece)) {
      return Succeeded(false);
    }
    from += piece;
    to += piece;
    size -= piece;
  }
  return true;
}

struct AesBlockCipher::State {
  EVP_CIPHER_CTX* encrypt = nullptr;
  EVP_CIPHER_CTX* decrypt = nullptr;
};

AesBlockCipher::AesBlockCipher() : state_(new State) {}

AesBlockCipher::~AesBlockCipher() {
  EVP_CIPHER_CTX_free(state_->encrypt);
  EVP_CIPHER_CTX_free(state_->decrypt);
  delete state_;
}

bool AesBlockCipher::SetKey(const void* key, std::size_t keyBits) {
  const EVP_CIPHER* cipher = AesEcbCipher(keyBits);
  if (cipher == nullptr) {
    SetThreadError(kErrorInvalidParameter);
    return false;
  }
  // Both directions are built before the old contexts are freed, so a failure cannot leave the
  // object with half a key.
  EVP_CIPHER_CTX* encrypt = NewBlockContext(cipher, key, true);
  EVP_CIPHER_CTX* decrypt = NewBlockContext(cipher, key, false);
  if (encrypt == nullptr || decrypt == nullptr) {
    EVP_CIPHER_CTX_free(encrypt);
    EVP_CIPHER_CTX_free(decrypt);
    return Succeeded(false);
  }
  EVP_CIPHER_CTX_free(state_->encrypt);
  EVP_CIPHER_CTX_free(state_->decrypt);
  state_->encrypt = encrypt;
  state_->decrypt = decrypt;
  return true;
}

bool AesBlockCipher::HasKey() const { return state_->encrypt != nullptr; }

bool AesBlockCipher::EncryptBlock(const std::uint8_t* in, std::uint8_t* out) {
  return Succeeded(RunBlock(state_->encrypt, in, out));
}

bool AesBlockCipher::DecryptBlock(const std::uint8_t* in, std::uint8_t* out) {
  return Succeeded(RunBlock(state_->decrypt, in, out));
}

}  // namespace os
