#include "platform/image_device/scsi/supported_commands.h"

#include <algorithm>

#include "platform/image_device/scsi/block_cdb.h"

namespace image_device {
namespace {

// Usage data of the block commands' three forms: protection, DPO and FUA (or BYTCHK), the LBA
// and the transfer length. Group numbers and the control byte are not evaluated.
std::vector<uint8_t> Usage10(uint8_t opcode, uint8_t flags) {
  return {opcode, flags, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0x00};
}
std::vector<uint8_t> Usage12(uint8_t opcode, uint8_t flags) {
  return {opcode, flags, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
}
std::vector<uint8_t> Usage16(uint8_t opcode, uint8_t flags) {
  return {opcode, flags, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
          0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
}

constexpr uint8_t kReadWriteFlags = 0xF8;  // RDPROTECT/WRPROTECT, DPO, FUA
constexpr uint8_t kVerifyFlags = 0xF6;     // VRPROTECT/WRPROTECT, DPO, BYTCHK
constexpr uint8_t kWriteSameFlags = 0xF8;  // WRPROTECT, ANCHOR, UNMAP

constexpr uint8_t kSupportedAsTheStandardSays = 0x03;
constexpr uint8_t kNotSupported = 0x01;
constexpr size_t kTimeoutsDescriptorLength = 12;

void AppendTimeouts(std::vector<uint8_t>& data) {
  // Length 0x0A; no command-specific value and no timeouts given.
  const uint8_t timeouts[kTimeoutsDescriptorLength] = {0x00, 0x0A};
  data.insert(data.end(), std::begin(timeouts), std::end(timeouts));
}

const SupportedCommand* Find(uint8_t opcode, std::optional<uint16_t> service_action) {
  for (const SupportedCommand& command : SupportedCommands()) {
    if (command.opcode == opcode && command.service_action == service_action) return &command;
  }
  return nullptr;
}

bool HasServiceActions(uint8_t opcode) {
  for (const SupportedCommand& command : SupportedCommands()) {
    if (command.opcode == opcode && command.service_action) return true;
  }
  return false;
}

std::vector<uint8_t> OneCommand(const SupportedCommand* command, bool timeouts) {
  if (command == nullptr) return {0x00, kNotSupported, 0x00, 0x00};
  std::vector<uint8_t> data(4 + command->usage.size(), 0);
  data[1] = uint8_t((timeouts ? 0x80 : 0x00) | kSupportedAsTheStandardSays);
  WriteBigEndian(data, 2, 2, command->usage.size());
  std::copy(command->usage.begin(), command->usage.end(), data.begin() + 4);
  if (timeouts) AppendTimeouts(data);
  return data;
}

std::vector<uint8_t> AllCommands(bool timeouts) {
  std::vector<uint8_t> data(4, 0);
  for (const SupportedCommand& command : SupportedCommands()) {
    uint8_t descriptor[8] = {command.opcode, 0, 0, 0, 0, 0, 0, 0};
    if (command.service_action) {
      descriptor[2] = uint8_t(*command.service_action >> 8);
      descriptor[3] = uint8_t(*command.service_action);
      descriptor[5] |= 0x01;  // SERVACTV
    }
    if (timeouts) descriptor[5] |= 0x02;  // CTDP
    descriptor[6] = uint8_t(command.usage.size() >> 8);
    descriptor[7] = uint8_t(command.usage.size());
    data.insert(data.end(), std::begin(descriptor), std::end(descriptor));
    if (timeouts) AppendTimeouts(data);
  }
  WriteBigEndian(data, 0, 4, data.size() - 4);
  return data;
}

}  // namespace

const std::vector<SupportedCommand>& SupportedCommands() {
  static const std::vector<SupportedCommand> commands = {
      {0x00, std::nullopt, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},  // TEST UNIT READY
      {0x03, std::nullopt, {0x03, 0x01, 0x00, 0x00, 0xFF, 0x00}},  // REQUEST SENSE
      {0x08, std::nullopt, {0x08, 0x1F, 0xFF, 0xFF, 0xFF, 0x00}},  // READ(6)
      {0x0A, std::nullopt, {0x0A, 0x1F, 0xFF, 0xFF, 0xFF, 0x00}},  // WRITE(6)
      {0x12, std::nullopt, {0x12, 0x01, 0xFF, 0xFF, 0xFF, 0x00}},  // INQUIRY
      {0x1A, std::nullopt, {0x1A, 0x08, 0xFF, 0xFF, 0xFF, 0x00}},  // MODE SENSE(6)
      {0x25, std::nullopt, {0x25, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
      {0x28, std::nullopt, Usage10(0x28, kReadWriteFlags)},   // READ(10)
      {0x2A, std::nullopt, Usage10(0x2A, kReadWriteFlags)},   // WRITE(10)
      {0x2E, std::nullopt, Usage10(0x2E, kVerifyFlags)},      // WRITE AND VERIFY(10)
      {0x2F, std::nullopt, Usage10(0x2F, kVerifyFlags)},      // VERIFY(10)
      {0x35, std::nullopt, Usage10(0x35, 0x02)},              // SYNCHRONIZE CACHE(10)
      {0x41, std::nullopt, Usage10(0x41, kWriteSameFlags)},   // WRITE SAME(10)
      {0x42, std::nullopt, {0x42, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00}},  // UNMAP
      {0x5A, std::nullopt, {0x5A, 0x18, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00}},
      {0x88, std::nullopt, Usage16(0x88, kReadWriteFlags)},   // READ(16)
      {0x8A, std::nullopt, Usage16(0x8A, kReadWriteFlags)},   // WRITE(16)
      {0x8E, std::nullopt, Usage16(0x8E, kVerifyFlags)},      // WRITE AND VERIFY(16)
      {0x8F, std::nullopt, Usage16(0x8F, kVerifyFlags)},      // VERIFY(16)
      {0x91, std::nullopt, Usage16(0x91, 0x02)},              // SYNCHRONIZE CACHE(16)
      {0x93, std::nullopt, Usage16(0x93, uint8_t(kWriteSameFlags | 0x01))},  // WRITE SAME(16)
      {0x9E, 0x10,  // READ CAPACITY(16)
       {0x9E, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {kMaintenanceIn, kReportSupportedOpcodes,
       {kMaintenanceIn, 0x1F, 0x87, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {0xA8, std::nullopt, Usage12(0xA8, kReadWriteFlags)},   // READ(12)
      {0xAA, std::nullopt, Usage12(0xAA, kReadWriteFlags)},   // WRITE(12)
      {0xAE, std::nullopt, Usage12(0xAE, kVerifyFlags)},      // WRITE AND VERIFY(12)
      {0xAF, std::nullopt, Usage12(0xAF, kVerifyFlags)},      // VERIFY(12)
      // The vendor shadow-copy command: its sub-code and signature.
      {0xF1, std::nullopt,
       {0xF1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
  };
  return commands;
}

OpcodesAnswer ReportSupportedOpcodes(std::span<const uint8_t> cdb) {
  const uint8_t options = cdb[2] & 0x07;
  const bool timeouts = cdb[2] & 0x80;
  const uint8_t opcode = cdb[3];
  const uint16_t service_action = uint16_t(ReadBigEndian(cdb, 4, 2));
  switch (options) {
    case 0:
      return {AllCommands(timeouts), std::nullopt};
    case 1:  // by operation code alone, which must have no service actions
      if (HasServiceActions(opcode)) return {{}, 2};
      return {OneCommand(Find(opcode, std::nullopt), timeouts), std::nullopt};
    case 2:  // by operation code and service action, which the code must have
      if (!HasServiceActions(opcode)) return {{}, 2};
      return {OneCommand(Find(opcode, service_action), timeouts), std::nullopt};
    case 3:  // the service action counts only for a code that has them
      return {OneCommand(Find(opcode, HasServiceActions(opcode) ? std::optional(service_action)
                                                              : std::nullopt),
                         timeouts),
              std::nullopt};
    default:
      return {{}, 2};
  }
}

}  // namespace image_device
