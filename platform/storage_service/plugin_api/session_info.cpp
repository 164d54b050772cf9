#include "platform/storage_service/plugin_api/session_info.h"

#include <cstring>

namespace ssc {
namespace {

// The first entry of `kind` that lies whole inside the list, or null.
const uint8_t* FindEntry(const void* session_info_list, uint16_t wanted, size_t entry_size) {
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
    if (kind == wanted && size >= entry_size && at + entry_size <= total) return base + at;
    at += size;
  }
  return nullptr;
}

}  // namespace

const SessionInfo* FindSessionEntry(const void* session_info_list) {
  return reinterpret_cast<const SessionInfo*>(
      FindEntry(session_info_list, kSessionEntry, sizeof(SessionInfo)));
}

const SessionAuthentication* FindAuthenticationEntry(const void* session_info_list) {
  return reinterpret_cast<const SessionAuthentication*>(
      FindEntry(session_info_list, kAuthenticationEntry, sizeof(SessionAuthentication)));
}

}  // namespace ssc
