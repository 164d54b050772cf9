#include "platform/storage_service/plugin_api/mode_select.h"

#include <algorithm>

namespace ssc {
namespace {

// CDB: byte 1 PF (bit 4) and SP (bit 0); the list length in byte 4 (6) or bytes 7-8 (10).
// Parameter list: the mode parameter header of 4 bytes (6; the block descriptor length in byte 3)
// or 8 (10; in bytes 6-7), the block descriptors, then the pages: code in bits 0-5 of byte 0
// (SPF bit 6), the page length in byte 1.
constexpr uint8_t kPageFormat = 0x10;
constexpr uint8_t kSavePages = 0x01;
constexpr uint8_t kSubpageFormat = 0x40;
constexpr uint8_t kPageCodeMask = 0x3F;

bool IsTen(std::span<const uint8_t> cdb) { return cdb[0] == kModeSelect10; }

ModeSelectRequest InCdb(uint16_t byte, int8_t bit) {
  ModeSelectRequest request;
  request.refusal = kSenseInvalidFieldInCdb;
  request.field = {byte, bit};
  request.in_cdb = true;
  return request;
}

ModeSelectRequest InList(size_t byte) {
  ModeSelectRequest request;
  request.refusal = kSenseInvalidFieldInParameterList;
  request.field = {uint16_t(std::min<size_t>(byte, UINT16_MAX)), -1};
  return request;
}

ModeSelectRequest LengthError() {
  ModeSelectRequest request;
  request.refusal = kSenseParameterListLengthError;
  return request;
}

}  // namespace

uint32_t ModeSelectListLength(std::span<const uint8_t> cdb) {
  if (IsTen(cdb)) return cdb.size() >= 9 ? uint32_t(cdb[7]) << 8 | cdb[8] : 0;
  return cdb.size() >= 5 ? cdb[4] : 0;
}

ModeSelectRequest ReadModeSelect(std::span<const uint8_t> cdb, std::span<const uint8_t> data,
                                 const CurrentModePages& current) {
  if (cdb.size() < 6) return InCdb(0, -1);
  if (!(cdb[1] & kPageFormat)) return InCdb(1, 4);
  if (cdb[1] & kSavePages) return InCdb(1, 0);
  const uint32_t length = ModeSelectListLength(cdb);
  if (length == 0) return {};  // nothing to change
  if (data.size() < length) return LengthError();
  data = data.first(length);
  const size_t header = IsTen(cdb) ? 8 : 4;
  if (data.size() < header) return LengthError();
  const size_t descriptors = IsTen(cdb) ? size_t(data[6]) << 8 | data[7] : data[3];
  size_t at = header + descriptors;
  if (at > data.size()) return LengthError();

  ModeSelectRequest request;
  while (at < data.size()) {
    if (data.size() - at < 2) return LengthError();
    if (data[at] & kSubpageFormat) return InList(at);
    const uint8_t code = data[at] & kPageCodeMask;
    const auto known = std::find_if(current.pages.begin(), current.pages.end(),
                                    [&](const std::vector<uint8_t>& page) {
                                      return page.size() >= 2 && (page[0] & kPageCodeMask) == code;
                                    });
    if (known == current.pages.end()) return InList(at);
    const std::vector<uint8_t>& page = *known;
    if (data[at + 1] != page[1]) return InList(at + 1);
    const size_t size = size_t(page[1]) + 2;
    if (data.size() - at < size) return LengthError();
    for (size_t i = 2; i < size; ++i) {
      uint8_t mask = 0xFF;
      if (code == kCachingPageCode && i == 2 && current.write_cache_changeable) {
        mask = uint8_t(~kCachingPageWce);
      }
      if ((data[at + i] & mask) != (page[i] & mask)) return InList(at + i);
    }
    if (code == kCachingPageCode) request.write_cache = (data[at + 2] & kCachingPageWce) != 0;
    at += size;
  }
  return request;
}

void RefuseModeSelect(LUMIVANE_SCSI_COMMAND& command, const ModeSelectRequest& request) {
  if (!request.refusal) return;
  // The sense's field pointer names a CDB byte; a byte of the list is left unnamed.
  CompleteWithSense(command, *request.refusal, nullptr, request.in_cdb ? &request.field : nullptr);
}

}  // namespace ssc
