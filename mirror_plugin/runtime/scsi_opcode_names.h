// Names of SCSI operation codes for log lines. Safe from any thread.
#pragma once

#include <cstdint>

namespace duplane {

// "SCSIOP_READ16" and the like; other codes as "SCSI opcode 0x%X" in a buffer of the calling
// thread that stays valid until that thread's next call.
const char* ScsiOpcodeName(uint8_t operation_code);

}  // namespace duplane
