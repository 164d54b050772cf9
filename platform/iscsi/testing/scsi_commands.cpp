#include "platform/iscsi/testing/scsi_commands.h"

#include "platform/iscsi/testing/target_site.h"

namespace initiator::testing {
namespace {

void Store64(uint8_t* at, uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = uint8_t(value >> (56 - 8 * i));
}
void Store32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (24 - 8 * i));
}

void Prepare(ScsiCommand* command, uint8_t direction, size_t bytes, uint8_t cdb_length) {
  command->request = EmptyPassThroughRequest();
  command->data.assign(bytes, 0);
  command->request.DataIn = direction;
  command->request.DataTransferLength = uint32_t(bytes);
  command->request.DataBuffer = bytes == 0 ? nullptr : command->data.data();
  command->request.CdbLength = cdb_length;
  command->request.TimeOutValue = 30;
}

}  // namespace

void MakeRead(ScsiCommand* command, uint64_t lba, uint32_t blocks) {
  Prepare(command, kDataIn, size_t(blocks) * kBlockSize, 16);
  command->request.Cdb[0] = 0x88;
  Store64(command->request.Cdb + 2, lba);
  Store32(command->request.Cdb + 10, blocks);
}

void MakeWrite(ScsiCommand* command, uint64_t lba, uint32_t blocks, uint8_t fill) {
  Prepare(command, kDataOut, size_t(blocks) * kBlockSize, 16);
  command->data.assign(command->data.size(), fill);
  command->request.Cdb[0] = 0x8A;
  Store64(command->request.Cdb + 2, lba);
  Store32(command->request.Cdb + 10, blocks);
}

void MakeReportLuns(ScsiCommand* command) {
  constexpr uint32_t kLength = 8 + 16 * 8;
  Prepare(command, kDataIn, kLength, 12);
  command->request.Cdb[0] = 0xA0;
  Store32(command->request.Cdb + 6, kLength);
}

void MakeTestUnitReady(ScsiCommand* command) {
  Prepare(command, kNoData, 0, 6);
}

std::vector<uint64_t> ReportedLuns(const ScsiCommand& command) {
  std::vector<uint64_t> luns;
  if (command.data.size() < 8) return luns;
  const uint32_t length = uint32_t(command.data[0]) << 24 | uint32_t(command.data[1]) << 16 |
                          uint32_t(command.data[2]) << 8 | command.data[3];
  for (size_t at = 8; at + 8 <= command.data.size() && at < 8 + length; at += 8) {
    luns.push_back(uint64_t(command.data[at] & 0x3F) << 8 | command.data[at + 1]);
  }
  return luns;
}

}  // namespace initiator::testing
