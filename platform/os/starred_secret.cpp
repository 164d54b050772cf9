/*
 * Masks a secret by counting its UTF-8 characters.
 */
#include "platform/os/starred_secret.h"

namespace os {

std::string StarredSecret(std::string_view secret) {
  std::string stars;
  for (const char c : secret) {
    // "é" is C3 A9; A9 & C0 gives 80, so it adds one star.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) stars += '*';
  }
  return stars;
}

}  // namespace os
