// The client commands that carry the blocks they write, by operation code. Safe from any thread.
#pragma once

#include <cstdint>

namespace duplane {

// WRITE(6/10/12/16) and WRITE AND VERIFY(10/12/16). WRITE SAME, ORWRITE and the copy commands
// write through other paths and are not among them.
inline bool IsDataWriteCommand(uint8_t operation_code) {
  switch (operation_code) {
    case 0x0A:  // WRITE(6)
    case 0x2A:  // WRITE(10)
    case 0x2E:  // WRITE AND VERIFY(10)
    case 0xAA:  // WRITE(12)
    case 0xAE:  // WRITE AND VERIFY(12)
    case 0x8A:  // WRITE(16)
    case 0x8E:  // WRITE AND VERIFY(16)
      return true;
    default:
      return false;
  }
}

// Whether a client's write must be on stable storage before GOOD: FUA (byte 1, bit 3, of every
// form but WRITE(6)), and every WRITE AND VERIFY, whose verification means the medium.
inline bool ForcesUnitAccess(const uint8_t* cdb) {
  switch (cdb[0]) {
    case 0x0A: return false;
    case 0x2E:
    case 0xAE:
    case 0x8E: return true;
    default: return (cdb[1] & 0x08) != 0;
  }
}

}  // namespace duplane
