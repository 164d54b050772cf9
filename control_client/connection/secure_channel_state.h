#pragma once

#include <cstdint>
#include <memory>

#include "platform/wire/crypto/md5.h"

// The secure channel of one connection, filled during a CHAP login and copied whole into the
// connection. Once `secure` is set every command and reply on the connection is a secure frame
// under `aes`, which holds the session key and nothing else does. A plain value; copies share
// the cipher.
struct SecureChannelState {
  bool secure = false;
  std::uint8_t serverChallenge[32] = {};
  std::int32_t serverChallengeLength = 0;
  std::uint8_t clientChallenge[16] = {};
  std::shared_ptr<AesContext> aes;
};
