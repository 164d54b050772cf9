// The REPORT SUPPORTED OPERATION CODES answer of a device, built from the table of the commands
// it executes with the CDB usage data of each (the bits of each CDB byte the device evaluates).
// Every device plug-in answers the command from its own table this one way. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ssc {

struct SupportedCommand {
  uint8_t opcode;
  std::optional<uint16_t> service_action;
  std::vector<uint8_t> usage;  // as long as the CDB; byte 0 is the operation code
};

// Usage data of the block commands' three forms with `flags` in byte 1 (protection, DPO and FUA
// or BYTCHK), the LBA and the transfer length. Group numbers and the control byte are not
// evaluated.
std::vector<uint8_t> BlockUsage10(uint8_t opcode, uint8_t flags);
std::vector<uint8_t> BlockUsage12(uint8_t opcode, uint8_t flags);
std::vector<uint8_t> BlockUsage16(uint8_t opcode, uint8_t flags);

// `commands` with the entries of the reservation commands of a device that keeps its unit's
// reservations added, all in order of operation code and service action: RESERVE(6/10) and
// RELEASE(6/10) (the extent bit, and in the 10-byte forms the third-party bit: evaluated, and
// refused), PERSISTENT RESERVE IN (READ KEYS to READ FULL STATUS: the service action and the
// ALLOCATION LENGTH) and OUT (REGISTER to REGISTER AND IGNORE EXISTING KEY: the service action,
// SCOPE and TYPE, the PARAMETER LIST LENGTH).
std::vector<SupportedCommand> WithReservationCommands(std::vector<SupportedCommand> commands);

// MAINTENANCE IN / REPORT SUPPORTED OPERATION CODES (0xA3, service action 0x0C).
inline constexpr uint8_t kMaintenanceIn = 0xA3;
inline constexpr uint16_t kReportSupportedOpcodes = 0x0C;

struct OpcodesAnswer {
  std::vector<uint8_t> data;
  std::optional<uint16_t> refused_byte;  // INVALID FIELD IN CDB at this byte
};

// The parameter data for the CDB (reporting options 0 to 3, with or without timeouts
// descriptors) from `commands`, not yet cut at the allocation length.
OpcodesAnswer ReportSupportedOpcodes(std::span<const SupportedCommand> commands,
                                     std::span<const uint8_t> cdb);

}  // namespace ssc
