// The SCSI commands that the target answers itself instead of a LUN backend: REPORT LUNS for
// every LUN address, and commands addressed to a LUN that the target does not map.
// Pure functions over the target's LUN list.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/storage_service/plugin_api/command_status.h"

namespace storage_service::iscsi {

inline constexpr uint8_t kOpReportLuns = 0xa0;

// The LUN number that an 8-byte LUN field addresses (peripheral or flat addressing, single
// level), or none for an address form the target does not use.
std::optional<uint64_t> DecodeLun(const uint8_t* field);

// The 8-byte LUN field for a LUN number (peripheral addressing below 256, flat above).
uint64_t EncodeLun(uint64_t lun);

// The answer to a command the target gives without a backend.
struct TargetAnswer {
  uint8_t status = 0;
  std::array<uint8_t, ssc::kFixedSenseLength> sense{};  // with CHECK CONDITION
  std::vector<uint8_t> data;     // data-in, already cut to the allocation length
  uint32_t transfer_length = 0;  // bytes the command moves by its CDB
};

// REPORT LUNS over the target's LUN numbers (any order; reported ascending).
TargetAnswer ReportLuns(std::span<const uint8_t> cdb, std::vector<uint64_t> luns);

// A command addressed to a LUN the target does not map: INQUIRY answers with peripheral
// qualifier 3, REQUEST SENSE with the LOGICAL UNIT NOT SUPPORTED sense, everything else fails
// with that sense.
TargetAnswer AnswerUnmappedLun(std::span<const uint8_t> cdb);

}  // namespace storage_service::iscsi
