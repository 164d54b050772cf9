// Pass-through requests that the initiators' tests send: READ(16), WRITE(16), REPORT LUNS and
// TEST UNIT READY, each with its data buffer kept beside the request.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/iscsi/common/pass_through.h"

namespace initiator::testing {

struct ScsiCommand {
  ScsiPassThroughRequest request = EmptyPassThroughRequest();
  std::vector<uint8_t> data;

  ScsiCommand() = default;
  ScsiCommand(const ScsiCommand&) = delete;
  ScsiCommand& operator=(const ScsiCommand&) = delete;

  uint8_t sense_key() const { return request.SenseInfo[2] & 0x0F; }
  uint8_t asc() const { return request.SenseInfo[12]; }
};

// READ(16) of `blocks` 512-byte blocks at `lba` into the command's buffer.
void MakeRead(ScsiCommand* command, uint64_t lba, uint32_t blocks);
// WRITE(16) of `blocks` blocks at `lba`, each byte `fill`.
void MakeWrite(ScsiCommand* command, uint64_t lba, uint32_t blocks, uint8_t fill);
// REPORT LUNS with room for 16 LUNs.
void MakeReportLuns(ScsiCommand* command);
void MakeTestUnitReady(ScsiCommand* command);

// The LUNs of a REPORT LUNS answer (flat addressing).
std::vector<uint64_t> ReportedLuns(const ScsiCommand& command);

}  // namespace initiator::testing
