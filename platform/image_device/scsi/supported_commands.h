// The commands an image device executes, with the CDB usage data of each (the bits of each CDB
// byte the device evaluates), and the REPORT SUPPORTED OPERATION CODES answer built from them.
// The disk executor's dispatch and this table name the same commands; a test holds them
// together. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/storage_service/plugin_api/command_status.h"

namespace image_device {

struct SupportedCommand {
  uint8_t opcode;
  std::optional<uint16_t> service_action;
  std::vector<uint8_t> usage;  // as long as the CDB; byte 0 is the operation code
};

const std::vector<SupportedCommand>& SupportedCommands();

// MAINTENANCE IN / REPORT SUPPORTED OPERATION CODES (0xA3, service action 0x0C).
inline constexpr uint8_t kMaintenanceIn = 0xA3;
inline constexpr uint16_t kReportSupportedOpcodes = 0x0C;

struct OpcodesAnswer {
  std::vector<uint8_t> data;
  std::optional<uint16_t> refused_byte;  // INVALID FIELD IN CDB at this byte
};

// The parameter data for the CDB (reporting options 0 to 3, with or without timeouts
// descriptors), not yet cut at the allocation length.
OpcodesAnswer ReportSupportedOpcodes(std::span<const uint8_t> cdb);

}  // namespace image_device
