/*
 * Builds the parameter data of REPORT SUPPORTED OPERATION CODES from a caller's command table, and
 * helps to build such tables. ReportSupportedOpcodes decodes the CDB and answers either with a
 * descriptor for each table entry or with the usage data of a single command. A refusal comes back
 * as empty data plus the number of the offending CDB byte. The BlockUsage functions and
 * WithReservationCommands prepare table entries beforehand. Everything works on its arguments
 * alone, so no state is shared between calls.
 */
#include "platform/storage_service/plugin_api/supported_opcodes.h"

#include <algorithm>

namespace ssc {
namespace {

// Values of the SUPPORT field in byte 1 of a one-command answer, where they share the byte with
// the 0x80 bit that announces a timeouts descriptor.
constexpr uint8_t kSupportedAsTheStandardSays = 0x03;
constexpr uint8_t kNotSupported = 0x01;
constexpr size_t kTimeoutsDescriptorLength = 12;

// The length field counts the bytes that follow its own two: 12 - 2 = 0x0A. The initialiser leaves
// the other ten bytes zero.
void AppendTimeouts(std::vector<uint8_t>& data) {
  // Length 0x0A; no command-specific value and no timeouts given.
  const uint8_t timeouts[kTimeoutsDescriptorLength] = {0x00, 0x0A};
  data.insert(data.end(), std::begin(timeouts), std::end(timeouts));
}

// The service action must match exactly: std::nullopt finds only an entry without one. The result
// points into the caller's table and is valid only as long as that is; of duplicates the first
// wins.
const SupportedCommand* Find(std::span<const SupportedCommand> commands, uint8_t opcode,
                             std::optional<uint16_t> service_action) {
  for (const SupportedCommand& command : commands) {
    if (command.opcode == opcode && command.service_action == service_action) return &command;
  }
  return nullptr;
}

bool HasServiceActions(std::span<const SupportedCommand> commands, uint8_t opcode) {
  for (const SupportedCommand& command : commands) {
    if (command.opcode == opcode && command.service_action) return true;
  }
  return false;
}

// A null command means "not in the table" and gives four bytes without a timeouts descriptor, even
// if one was asked for. A 10-byte command gives 4 + 10 = 14 bytes with 0x03 in byte 1, or 26 bytes
// with 0x83 when timeouts are wanted.
std::vector<uint8_t> OneCommand(const SupportedCommand* command, bool timeouts) {
  if (command == nullptr) return {0x00, kNotSupported, 0x00, 0x00};
  std::vector<uint8_t> data(4 + command->usage.size(), 0);
  data[1] = uint8_t((timeouts ? 0x80 : 0x00) | kSupportedAsTheStandardSays);
  data[2] = uint8_t(command->usage.size() >> 8);
  data[3] = uint8_t(command->usage.size());
  std::copy(command->usage.begin(), command->usage.end(), data.begin() + 4);
  if (timeouts) AppendTimeouts(data);
  return data;
}

std::vector<uint8_t> AllCommands(std::span<const SupportedCommand> commands, bool timeouts) {
  // Room for the length, which is known only once all descriptors are appended.
  std::vector<uint8_t> data(4, 0);
  for (const SupportedCommand& command : commands) {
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
  // The length does not count itself: two commands take 16 bytes, or 40 with timeouts (8 + 12
  // each).
  const size_t length = data.size() - 4;
  for (int i = 0; i < 4; ++i) data[size_t(i)] = uint8_t(length >> (24 - 8 * i));
  return data;
}

}  // namespace

// LBA in bytes 2 to 5, transfer length in bytes 7 and 8; the zeros are the group number and the
// control byte.
std::vector<uint8_t> BlockUsage10(uint8_t opcode, uint8_t flags) {
  return {opcode, flags, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0x00};
}

std::vector<uint8_t> BlockUsage12(uint8_t opcode, uint8_t flags) {
  return {opcode, flags, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
}

// LBA in bytes 2 to 9, transfer length in bytes 10 to 13.
std::vector<uint8_t> BlockUsage16(uint8_t opcode, uint8_t flags) {
  return {opcode, flags, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
          0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
}

std::vector<SupportedCommand> WithReservationCommands(std::vector<SupportedCommand> commands) {
  const std::vector<uint8_t> reserve_in = {0x5E, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00};
  const std::vector<uint8_t> reserve_out = {0x5F, 0x1F, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  commands.push_back({0x16, std::nullopt, {0x16, 0x01, 0x00, 0x00, 0x00, 0x00}});
  commands.push_back({0x17, std::nullopt, {0x17, 0x01, 0x00, 0x00, 0x00, 0x00}});
  commands.push_back({0x56, std::nullopt, {0x56, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}});
  commands.push_back({0x57, std::nullopt, {0x57, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}});
  // One entry per service action, all with the same usage data: four for 0x5E and seven for 0x5F.
  for (uint16_t action = 0; action <= 0x03; ++action) commands.push_back({0x5E, action, reserve_in});
  for (uint16_t action = 0; action <= 0x06; ++action) commands.push_back({0x5F, action, reserve_out});
  // An entry without a service action sorts as if it had 0, and equal keys keep their order.
  // Duplicates are not removed, so the table passed in should not already hold these commands.
  std::stable_sort(commands.begin(), commands.end(), [](const SupportedCommand& a, const SupportedCommand& b) {
    if (a.opcode != b.opcode) return a.opcode < b.opcode;
    return a.service_action.value_or(0) < b.service_action.value_or(0);
  });
  return commands;
}

// The CDB must hold at least six bytes, since bytes 2 to 5 are read whatever the reporting option.
OpcodesAnswer ReportSupportedOpcodes(std::span<const SupportedCommand> commands,
                                     std::span<const uint8_t> cdb) {
  const uint8_t options = cdb[2] & 0x07;
  const bool timeouts = cdb[2] & 0x80;
  const uint8_t opcode = cdb[3];
  const uint16_t service_action = uint16_t(cdb[4] << 8 | cdb[5]);
  switch (options) {
    case 0:
      return {AllCommands(commands, timeouts), std::nullopt};
    case 1:  // by operation code alone, which must have no service actions
      // Byte 2 holds the reporting options, the field that does not fit the code. An unknown code
      // passes this check and is answered as not supported.
      if (HasServiceActions(commands, opcode)) return {{}, 2};
      return {OneCommand(Find(commands, opcode, std::nullopt), timeouts), std::nullopt};
    case 2:  // by operation code and service action, which the code must have
      // An unknown code has no service actions either, so here it is refused, unlike under options
      // 1 and 3.
      if (!HasServiceActions(commands, opcode)) return {{}, 2};
      return {OneCommand(Find(commands, opcode, service_action), timeouts), std::nullopt};
    case 3:  // the service action counts only for a code that has them
      // With 0x5E an unlisted action such as 9 is answered as not supported; with 0x16 the action
      // in the CDB is ignored.
      return {OneCommand(Find(commands, opcode,
                              HasServiceActions(commands, opcode) ? std::optional(service_action)
                                                                  : std::nullopt),
                         timeouts),
              std::nullopt};
    default:
      return {{}, 2};
  }
}

}  // namespace ssc
