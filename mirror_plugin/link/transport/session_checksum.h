// The 16-bit checksum that tells a partner session's ISID apart: CRC-16 with polynomial 0x1021,
// initial value 0, most significant bit first and no final inversion, over the initiator name
// followed by the partner's address (terminators excluded).
#pragma once

#include <cstdint>
#include <string_view>

namespace duplane {

uint16_t SessionChecksum(std::string_view initiator_name, std::string_view address);

}  // namespace duplane
