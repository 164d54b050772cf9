/*
 * Works bit by bit without a table, carrying one register through both strings.
 */
#include "mirror_plugin/link/transport/session_checksum.h"

namespace duplane {
namespace {

uint16_t Update(uint16_t crc, std::string_view bytes) {
  for (const char byte : bytes) {
    crc = static_cast<uint16_t>(crc ^ (static_cast<uint8_t>(byte) << 8));
    for (int bit = 0; bit < 8; ++bit) {
      // The shift drops a set top bit, so 0x8000 becomes 0x1021.
      crc = (crc & 0x8000) != 0 ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                                : static_cast<uint16_t>(crc << 1);
    }
  }
  return crc;
}

}  // namespace

uint16_t SessionChecksum(std::string_view initiator_name, std::string_view address) {
  // Only the joined bytes count: "ab" with "c" equals "a" with "bc".
  return Update(Update(0, initiator_name), address);
}

}  // namespace duplane
