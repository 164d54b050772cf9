#pragma once

// MD5 sums as the tests compare them: 32 lower-case hex digits.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/crypto.h"

namespace duplane::testing {

// Ends `digest` and spells its sum; empty when it cannot be ended.
inline std::string FinalMd5Text(os::Digest& digest) {
  uint8_t md5[os::kMd5Size];
  if (!digest.Final(md5)) return "";
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : md5) text.append({kHex[byte >> 4], kHex[byte & 15]});
  return text;
}

inline std::string Md5Of(const std::vector<uint8_t>& data) {
  os::Digest digest(os::DigestKind::kMd5);
  digest.Update(data.data(), data.size());
  return FinalMd5Text(digest);
}

}  // namespace duplane::testing
