/*
 * Turns fresh random bytes into hexadecimal text.
 */
#include "control_client/link_secret.h"

#include <string.h>

#include <cstdint>

#include "platform/os/crypto.h"
#include "platform/os/hex_digits.h"

std::string NewLinkSecret() {
  uint8_t bytes[32] = {};
  if (!os::RandomBytes(bytes, sizeof bytes)) return {};
  std::string secret = os::LowerHexText(bytes, sizeof bytes);
  // A plain memset here could be optimised away, leaving the raw bytes on the stack.
  explicit_bzero(bytes, sizeof bytes);
  return secret;
}
