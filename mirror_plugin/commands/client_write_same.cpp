// A client's WRITE SAME(10) or (16): its one block written over the range as the device's own
// mirrored WRITEs of the client's session, so that every synchronous partner gets the same
// blocks and the range passes the filters and checks of any write. A count of 0 writes to the
// last block of the medium.
#include <algorithm>
#include <cstring>

#include "mirror_plugin/commands/client_command_fields.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/filters/filter_command.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/data_buffer.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

constexpr uint8_t kWriteProtectMask = 0xE0;
constexpr uint8_t kAnchor = 0x10;
constexpr uint8_t kUnmap = 0x08;
constexpr uint8_t kNoDataOut = 0x01;  // WRITE SAME(16) only
constexpr uint8_t kWriteSame16 = 0x93;

}  // namespace

void CHADevice::OnScsiOp_WriteSame(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_WriteSame";
  FunctionTracer trace(kName);
  const uint8_t* cdb = command->m_Cdb;
  const bool sixteen = cdb[0] == kWriteSame16;
  const uint64_t lba = sixteen ? BigEndian(cdb + 2, 8) : BigEndian(cdb + 2, 4);
  const uint64_t named = sixteen ? BigEndian(cdb + 10, 4) : BigEndian(cdb + 7, 2);
  const uint64_t capacity = capacity_in_blocks();
  // No protection information and no anchored blocks; no UNMAP either, which the Logical Block
  // Provisioning page does not offer for WRITE SAME, and always a block of data.
  if ((cdb[1] & (kWriteProtectMask | kAnchor | kUnmap | (sixteen ? kNoDataOut : 0))) != 0) {
    LogAlways("%s: flags 0x%02X are not supported!", kName, cdb[1]);
    SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
    return;
  }
  // The limit holds for the blocks written, those a count of 0 reaches included; then the range.
  const uint64_t count = named != 0 ? named : lba < capacity ? capacity - lba : 0;
  if (count > kMaximumWriteSameBlocks) {
    LogAlways("%s: len 0x%llx is beyond the maximum write same length 0x%x!", kName,
              static_cast<unsigned long long>(count), kMaximumWriteSameBlocks);
    SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
    return;
  }
  if (lba >= capacity || named > capacity - lba) {
    LogAlways("%s: sector 0x%llx, len 0x%llx is beyond the device's 0x%llx sectors!", kName,
              static_cast<unsigned long long>(lba), static_cast<unsigned long long>(named),
              static_cast<unsigned long long>(capacity));
    SscPort_BuildErrorSense(command, ssc::kSenseLbaOutOfRange.key, ssc::kSenseLbaOutOfRange.asc, 0);
    return;
  }
  const uint32_t block_size = StorageBlockSize();
  const ssc::BufferDescriptor* buffer =
      command->m_DataBuffers.Count == 1 ? command->m_DataBuffers.Buffers : nullptr;
  if (command->m_DataTransferLength != block_size || buffer == nullptr || buffer->Ptr == nullptr ||
      buffer->Size < block_size) {
    LogAlways("%s: data of %u bytes is not one block of %u!", kName,
              command->m_DataTransferLength, block_size);
    SscPort_BuildErrorSense(command, ssc::kSenseParameterListLengthError.key,
                            ssc::kSenseParameterListLengthError.asc, 0);
    return;
  }
  const uint32_t chunk_blocks =
      static_cast<uint32_t>(std::min<uint64_t>(count, kOwnCommandChunkBytes / block_size));
  DataBuffer chunk;
  if (!chunk.Allocate(chunk_blocks * block_size, kOwnCommandAlignmentMask)) {
    LogAlways("%s: Buffer allocation error!", kName);
    SscPort_BuildErrorSense(command, ssc::kSenseNotReady, 0, 0);
    return;
  }
  for (uint32_t i = 0; i < chunk_blocks; ++i) {
    std::memcpy(chunk.data() + i * block_size, buffer->Ptr, block_size);
  }
  for (uint64_t done = 0; done < count;) {
    const uint32_t blocks = static_cast<uint32_t>(std::min<uint64_t>(count - done, chunk_blocks));
    uint8_t sense[ssc::kFixedSenseLength] = {};
    ssc::LUMIVANE_SCSI_COMMAND write;
    InitClientsOwnCommand(&write, *command, true, lba + done, blocks, chunk.data(),
                          blocks * block_size, sense);
    if (!RunClientsOwnCommand(this, &write, command, kName, blocks * block_size)) return;
    done += blocks;
  }
  LogDetail("%s: sector 0x%llx, len 0x%llx written.", kName, static_cast<unsigned long long>(lba),
            static_cast<unsigned long long>(count));
  SetGood(command);
}

}  // namespace duplane
