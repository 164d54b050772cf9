#pragma once

#include <cstddef>
#include <cstdint>

// The operating system's cryptographic services: random bytes from the kernel's CSPRNG, the MD5
// and SHA-1 digests, and the RC4 and AES ciphers, computed by libcrypto. Every object belongs to
// one thread at a time; different objects may be used on different threads at once. Functions
// that fail answer false and store the Windows error as the thread's last error (the errno's
// code for random bytes, kErrorInvalidParameter for a refused AES key length,
// kErrorFunctionFailed when libcrypto failed or the object is unusable); nothing throws.
namespace os {

// Fills `size` bytes with unpredictable bytes from the kernel's random source. Returns false
// when the system cannot supply them (the buffer's content is then unspecified).
bool RandomBytes(void* buffer, std::size_t size);

enum class DigestKind { kMd5, kSha1 };

inline constexpr std::size_t kMd5Size = 16;
inline constexpr std::size_t kSha1Size = 20;

// One running digest. After Final the digest starts again from the empty input.
class Digest {
 public:
  explicit Digest(DigestKind kind);
  ~Digest();
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;

  // The size of this kind's digest in bytes (kMd5Size or kSha1Size).
  std::size_t Size() const;

  // Adds `size` bytes. Returns false when the system's digest failed; the digest then stays
  // failed until Final.
  bool Update(const void* data, std::size_t size);

  // Writes Size() bytes of the digest of everything added since the start, and starts again.
  // Returns false (and writes nothing) when a step failed.
  bool Final(std::uint8_t* out);

 private:
  bool Restart();

  DigestKind kind_;
  struct State;
  State* state_;
  bool failed_ = false;
};

// The RC4 stream cipher keyed with 1 to 256 bytes; the same call encrypts and decrypts.
class Rc4 {
 public:
  // Keys the cipher. A key of 0 or more than 256 bytes, or a system without the cipher, leaves
  // it unusable: Process then answers false.
  Rc4(const void* key, std::size_t keySize);
  ~Rc4();
  Rc4(const Rc4&) = delete;
  Rc4& operator=(const Rc4&) = delete;

  bool IsKeyed() const;

  // XORs `size` bytes of key stream into `in`, writing to `out` (which may be `in`). The stream
  // goes on from where the previous call stopped.
  bool Process(const void* in, void* out, std::size_t size);

 private:
  struct State;
  State* state_;
};

// The AES block cipher (FIPS-197) for single 16-byte blocks with a 128-, 192- or 256-bit key;
// one object serves both directions.
class AesBlockCipher {
 public:
  static constexpr std::size_t kBlockSize = 16;

  AesBlockCipher();
  ~AesBlockCipher();
  AesBlockCipher(const AesBlockCipher&) = delete;
  AesBlockCipher& operator=(const AesBlockCipher&) = delete;

  // Sets the key; `keyBits` is 128, 192 or 256. Any other length, or a failure of the system's
  // cipher, answers false and leaves the previous key (or none) in place.
  bool SetKey(const void* key, std::size_t keyBits);
  bool HasKey() const;

  // One block from `in` to `out`, which may be the same buffer. False without a key.
  bool EncryptBlock(const std::uint8_t* in, std::uint8_t* out);
  bool DecryptBlock(const std::uint8_t* in, std::uint8_t* out);

 private:
  struct State;
  State* state_;
};

}  // namespace os
