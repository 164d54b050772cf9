// A client's ORWRITE(16): the range read, each byte ORed with the client's data, and the result
// written back, a stretch at a time, as the device's own READs and mirrored WRITEs of the
// client's session, so that the result goes to every synchronous partner and passes the filters
// and checks of any write. The storage service keeps the command apart from every other command
// of this node that reaches its blocks until it has ended.
#include <algorithm>
#include <cstring>

#include "mirror_plugin/commands/client_command_fields.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/filters/filter_command.h"
#include "mirror_plugin/runtime/data_buffer.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {

void CHADevice::OnScsiOp_OrWrite(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_OrWrite";
  FunctionTracer trace(kName);
  if (RefuseWriteOnReplica(kName, command, node_type() == ASYNCH_REPLICA)) return;
  if (RefuseProtectionField(kName, command)) return;
  const BlockRange range = *DecodeBlockRange(command->m_Cdb);
  if (RefuseRangeBeyond(kName, command, range, capacity_in_blocks())) return;
  const uint32_t block_size = StorageBlockSize();
  const uint32_t data = TransferRoom(*command);
  // As WRITE takes them: the whole blocks that came with the command.
  const uint32_t blocks = static_cast<uint32_t>(std::min<uint64_t>(range.blocks, data / block_size));
  if (blocks != range.blocks) {
    LogAlways("%s: %u blocks came with %u bytes of data; %u blocks are written.", kName,
              range.blocks, command->m_DataTransferLength, blocks);
  }
  const uint32_t chunk_blocks = std::max<uint32_t>(1, kOwnCommandChunkBytes / block_size);
  DataBuffer chunk;
  if (blocks != 0 && !chunk.Allocate(std::min(blocks, chunk_blocks) * block_size, kOwnCommandAlignmentMask)) {
    LogAlways("%s: Buffer allocation error!", kName);
    SscPort_BuildErrorSense(command, ssc::kSenseNotReady, 0, 0);
    return;
  }
  const uint8_t* mask = FirstDataBuffer(*command);
  for (uint32_t done = 0; done < blocks;) {
    const uint32_t count = std::min(blocks - done, chunk_blocks);
    const uint32_t bytes = count * block_size;
    uint8_t sense[ssc::kFixedSenseLength] = {};
    ssc::LUMIVANE_SCSI_COMMAND own;
    InitClientsOwnCommand(&own, *command, false, range.first_block + done, count, chunk.data(),
                          bytes, sense);
    if (!RunClientsOwnCommand(this, &own, command, kName, bytes)) return;
    const uint8_t* with = mask + size_t{done} * block_size;
    for (uint32_t i = 0; i < bytes; ++i) chunk.data()[i] |= with[i];
    InitClientsOwnCommand(&own, *command, true, range.first_block + done, count, chunk.data(),
                          bytes, sense);
    if (!RunClientsOwnCommand(this, &own, command, kName, bytes)) return;
    done += count;
  }
  command->m_DataTransferLength = blocks * block_size;
  SetGood(command);
}

}  // namespace duplane
