#pragma once

#include <cstddef>
#include <memory>

// A source of random bytes for CHAP challenges, secure-channel frame filler and new secrets.
// Implementations are safe to call from any thread.
class CryptoProvider {
 public:
  virtual ~CryptoProvider() = default;

  // Fills `count` bytes of `buffer`. Returns false when no random bytes could be had; the caller
  // must then not use the buffer.
  virtual bool Fill(void* buffer, std::size_t count) = 0;
};

// A provider that takes its bytes from the operating system's cryptographically secure random
// source. The caller owns it.
std::unique_ptr<CryptoProvider> NewCryptoProvider();
