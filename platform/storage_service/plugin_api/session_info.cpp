#include "platform/storage_service/plugin_api/session_info.h"

#include <cstring>

namespace ssc {

const SessionInfo* FindSessionEntry(const void* session_info_list) {
  if (session_info_list == nullptr) return nullptr;
  const auto* base = static_cast<const uint8_t*>(session_info_list);
  uint32_t total = 0;
  std::memcpy(&total, base, sizeof total);
  // Entries begin at byte 8 and follow each other by their own size.
  for (uint32_t at = 8; at + 4 <= total;) {
    uint16_t size = 0;
    uint16_t kind = 0;
    std::memcpy(&size, base + at, sizeof size);
    std::memcpy(&kind, base + at + 2, sizeof kind);
    if (size < 4) return nullptr;
    if (kind == kSessionEntry && at + sizeof(SessionInfo) <= total) {
      return reinterpret_cast<const SessionInfo*>(base + at);
    }
    at += size;
  }
  return nullptr;
}

}  // namespace ssc
