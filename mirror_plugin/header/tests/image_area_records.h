// Header areas of older images for tests: named records as the image's start holds them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace duplane::testing {

inline std::string U32(uint32_t value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// "LUMIVANE" and the name, each in 16 zero-padded bytes, the value's length and the value.
inline std::string AreaRecord(const std::string& name, const std::string& value) {
  std::string record(32, '\0');
  std::memcpy(record.data(), "LUMIVANE", 8);
  std::memcpy(record.data() + 16, name.data(), name.size());
  return record + U32(static_cast<uint32_t>(value.size())) + value;
}

// An area of `size` bytes: the local node of priority 1, a partner reached through `addresses`
// on port 3260 with one heartbeat address, CHAP, auto-sync on and two sessions.
inline std::string LegacyArea(uint32_t size, const std::string& target,
                              const std::string& addresses) {
  return AreaRecord("HEADER_SIZE", U32(size)) + AreaRecord("HEADER_TYPE", U32(1)) +
         AreaRecord("PRIORITY", U32(1)) + AreaRecord("TARGET_NAME", target) +
         AreaRecord("PARTNER_ADDRS", addresses) + AreaRecord("HEARTBEAT_ADDRS", "127.1.0.9") +
         AreaRecord("PORT", U32(3260)) + AreaRecord("PARTNER_PRIORITY", U32(2)) +
         AreaRecord("AUTH_TYPE", U32(1)) + AreaRecord("PASSWORD", "legacy-secret") +
         AreaRecord("AUTO_SYNC", U32(1)) + AreaRecord("SESSIONS", U32(2));
}

}  // namespace duplane::testing
