// Tagged header areas for tests: records as the image's start holds them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace duplane::testing {

inline std::string U32(uint32_t value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}
inline std::string U16(uint16_t value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}
inline std::string Text(const std::string& text) { return text + std::string(1, '\0'); }

// "LUMIVANE" and the key, each in 16 NUL-padded bytes, the value's length and the value.
inline std::string AreaRecord(const std::string& key, const std::string& value) {
  std::string record(32, '\0');
  std::memcpy(record.data(), "LUMIVANE", 8);
  std::memcpy(record.data() + 16, key.data(), key.size());
  return record + U32(static_cast<uint32_t>(value.size())) + value;
}

// The configuration records of an older two-node image, after its size record: this node of
// priority 0 (so the partner's is 1), a partner target reached at `address` on port 3260 with one
// heartbeat address, CHAP with a secret, auto-synchronisation on and two sessions.
inline std::string LegacyRecords(const std::string& target, const std::string& address) {
  return AreaRecord("HEADER_TYPE", Text("Vorlanset_HA")) + AreaRecord("HEADER_VER", U32(3)) +
         AreaRecord("NODE_PRIORITY", std::string(1, '\x01')) +
         AreaRecord("P_TARGET_NAME", Text(target)) + AreaRecord("P_IP", Text(address)) +
         AreaRecord("HB_P_IP", Text("127.1.0.9")) + AreaRecord("P_PORT", U16(3260)) +
         AreaRecord("CHAP_TYPE", Text("CHAP")) + AreaRecord("CHAP_LOGIN", Text("legacy-login")) +
         AreaRecord("CHAP_PASSWORD", Text("legacy-secret")) +
         AreaRecord("AUTOSYNCH", std::string(1, '\x01')) +
         AreaRecord("SESSIONS_COUNT", U32(2));
}
inline constexpr uint32_t kLegacyRecordCount = 12;

// A whole area of `size` bytes: the size record and the records above.
inline std::string LegacyArea(uint32_t size, const std::string& target,
                              const std::string& address) {
  return AreaRecord("HEADER_SIZE", U32(size)) + LegacyRecords(target, address);
}

}  // namespace duplane::testing
