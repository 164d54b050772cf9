// MODE SELECT(6) and (10) of a device whose one changeable mode parameter is the volatile write
// cache (WCE of the Caching page): the parameter list read against the pages the device reports,
// every bit but WCE held to its current value. Every device plug-in reads the command this one
// way. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/storage_service/plugin_api/command_status.h"

namespace ssc {

inline constexpr uint8_t kModeSelect6 = 0x15;
inline constexpr uint8_t kModeSelect10 = 0x55;
inline constexpr uint8_t kCachingPageCode = 0x08;
inline constexpr uint8_t kCachingPageWce = 0x04;  // byte 2 of the Caching page

// The pages a device reports in their current form, each with its code in byte 0 and its
// length in byte 1 (as MODE SENSE gives them), and whether WCE may change.
struct CurrentModePages {
  std::vector<std::vector<uint8_t>> pages;
  bool write_cache_changeable = false;
};

// What the command asks: the write cache state it sets (none when the list holds no Caching
// page), or the sense with which it is refused and the field it points at (in the CDB when
// `in_cdb`, else the offset in the parameter list, which the sense does not carry).
struct ModeSelectRequest {
  std::optional<bool> write_cache;
  std::optional<SenseCode> refusal;
  FieldPointer field{0, -1};
  bool in_cdb = false;
};

// The parameter list length the CDB gives (bytes to transfer).
uint32_t ModeSelectListLength(std::span<const uint8_t> cdb);

// Reads the CDB and the parameter list `data` (the bytes that came of the list length): PF must
// be set and SP clear (no saved pages), the header's fields that are not changeable are 0 (the
// block descriptors are skipped: their length is not changeable), and each page must be one of
// `current` at its length, equal to it but for WCE where that may change.
ModeSelectRequest ReadModeSelect(std::span<const uint8_t> cdb, std::span<const uint8_t> data,
                                 const CurrentModePages& current);

// Completes `command` with the refusal of `request`.
void RefuseModeSelect(LUMIVANE_SCSI_COMMAND& command, const ModeSelectRequest& request);

}  // namespace ssc
