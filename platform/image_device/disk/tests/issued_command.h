// A SCSI command with its own data and sense buffers, as the tests of the disk issue it to an
// executor, and the CDBs of 10 and 16 bytes they build.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/image_device/scsi/block_cdb.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace image_device {

// The constructor wires the command to buffers held in the same object, so one Issued carries a
// request to the executor and its status, sense and data back. The command keeps plain pointers to
// `sense`, `descriptor` and the storage of `data`: keep the object in place and alive, and `data`
// at its size, while the command is in use.
struct Issued {
  ssc::LUMIVANE_SCSI_COMMAND command{};
  std::vector<uint8_t> data;
  uint8_t sense[32] = {};
  ssc::BufferDescriptor descriptor{};

  Issued(std::vector<uint8_t> cdb, std::vector<uint8_t> buffer) : data(std::move(buffer)) {
    command.m_Length = ssc::kScsiCommandLength;
    command.CdbLength = uint8_t(cdb.size());
    std::copy(cdb.begin(), cdb.end(), command.m_Cdb);
    command.m_SenseInfoBuffer = sense;
    command.m_SenseInfoBufferLength = sizeof sense;
    command.m_DataTransferLength = uint32_t(data.size());
    // Taken from `data`, as `buffer` has been moved from by now.
    descriptor = {uint32_t(data.size()), 0, data.data()};
    command.m_DataBuffers.Count = 1;
    command.m_DataBuffers.Buffers = &descriptor;
  }
  bool good() const { return command.m_ScsiStatus == ssc::kScsiGood; }
  ssc::SenseCode sense_code() const { return ssc::ReadSenseCode(command); }
};

// The address fills bytes 2 to 5 and the count bytes 7 and 8, high byte first: 256 blocks give 01
// 00.
inline std::vector<uint8_t> Cdb10(uint8_t opcode, uint32_t lba, uint16_t blocks, uint8_t flags = 0) {
  std::vector<uint8_t> cdb(10, 0);
  cdb[0] = opcode;
  cdb[1] = flags;
  WriteBigEndian(cdb, 2, 4, lba);
  WriteBigEndian(cdb, 7, 2, blocks);
  return cdb;
}

// Here the address takes bytes 2 to 9 and the count bytes 10 to 13.
inline std::vector<uint8_t> Cdb16(uint8_t opcode, uint64_t lba, uint32_t blocks, uint8_t flags = 0) {
  std::vector<uint8_t> cdb(16, 0);
  cdb[0] = opcode;
  cdb[1] = flags;
  WriteBigEndian(cdb, 2, 8, lba);
  WriteBigEndian(cdb, 10, 4, blocks);
  return cdb;
}

}  // namespace image_device
