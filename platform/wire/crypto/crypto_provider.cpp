/*
 * Hands out the operating system's random source behind the provider interface; the implementing
 * class holds no state and is reachable only through the factory.
 */
#include "platform/wire/crypto/crypto_provider.h"

#include "platform/os/crypto.h"

namespace {

class SystemCryptoProvider final : public CryptoProvider {
 public:
  bool Fill(void* buffer, std::size_t count) override { return os::RandomBytes(buffer, count); }
};

}  // namespace

std::unique_ptr<CryptoProvider> NewCryptoProvider() {
  return std::make_unique<SystemCryptoProvider>();
}
