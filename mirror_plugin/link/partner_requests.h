// The pass-through requests that carry the two partner commands (their CDBs in partner_wire.h),
// zero-filled first and set as every sender sets them: CDB length 16, 18 sense bytes, time-out 0
// (the partner device's senders put their send time-out there).
#pragma once

#include <cstdint>

#include "platform/iscsi/common/pass_through.h"

namespace duplane {

// A control command. Without a buffer or with a zero length there is no data phase; otherwise
// `to_partner` chooses data out (true) or data in.
initiator::ScsiPassThroughRequest MakeControlRequest(uint8_t lun, uint8_t command, uint16_t version,
                                                     uint64_t parameter, uint8_t* buffer,
                                                     uint32_t length, bool to_partner);

// A data write of `sectors` at `first_sector` from `buffer` (data out, `length` bytes; the two
// are not checked against each other); the write type's low byte is sent, with `stamp` unless 0.
initiator::ScsiPassThroughRequest MakeWriteRequest(uint8_t lun, uint64_t first_sector,
                                                   uint32_t sectors, void* buffer, uint32_t length,
                                                   uint32_t write_type, uint32_t stamp = 0);

}  // namespace duplane
