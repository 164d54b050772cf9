// CRC32C (Castagnoli), the checksum of iSCSI header and data digests.
// Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace storage_service::iscsi {

// Continues a CRC32C over more bytes: start with kCrc32cInitial, finish with Crc32cFinal.
inline constexpr uint32_t kCrc32cInitial = 0xffffffff;
uint32_t Crc32cUpdate(uint32_t state, const void* data, size_t length);
inline uint32_t Crc32cFinal(uint32_t state) { return ~state; }

// The digest of one buffer.
inline uint32_t Crc32c(const void* data, size_t length) {
  return Crc32cFinal(Crc32cUpdate(kCrc32cInitial, data, length));
}

}  // namespace storage_service::iscsi
