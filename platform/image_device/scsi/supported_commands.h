// The commands an image device executes, with the CDB usage data of each, and the REPORT
// SUPPORTED OPERATION CODES answer built from them and from the reservation commands its unit's
// reservations answer. The disk executor's dispatch and the first table name the same commands;
// a test holds them together. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/storage_service/plugin_api/supported_opcodes.h"

namespace image_device {

using ssc::SupportedCommand;
using ssc::OpcodesAnswer;
using ssc::kMaintenanceIn;
using ssc::kReportSupportedOpcodes;

// The disk executor's commands.
const std::vector<SupportedCommand>& SupportedCommands();
// Those and the reservation commands, as the device reports them.
const std::vector<SupportedCommand>& ReportedCommands();

// The parameter data for the CDB (reporting options 0 to 3, with or without timeouts
// descriptors), not yet cut at the allocation length.
OpcodesAnswer ReportSupportedOpcodes(std::span<const uint8_t> cdb);

}  // namespace image_device
