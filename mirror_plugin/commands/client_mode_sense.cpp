// MODE SENSE(6) and (10) of a mirrored device: the header with its block descriptor and the
// rigid disk geometry, caching and control (the storage's own) and informational exceptions
// pages. Both forms carry the same pages; (10) has the longer header and allocation length.
#include <algorithm>
#include <cstring>
#include <utility>

#include "mirror_plugin/commands/client_command_fields.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

constexpr uint32_t kModeHeaderLength = 4;  // MODE SENSE(6)'s, and the storage's answer's
constexpr uint32_t kModeHeader10Length = 8;
constexpr uint8_t kModeSense10 = 0x5A;
constexpr uint32_t kBlockDescriptorLength = 8;
constexpr uint32_t kGeometryPageLength = 24;
constexpr uint32_t kCachingPageLength = 20;
constexpr uint32_t kControlPageLength = 12;
constexpr uint32_t kExceptionsPageLength = 12;
constexpr uint8_t kAllPages = 0x3F;
constexpr uint8_t kDpoFua = 0x10;
constexpr uint8_t kWriteCacheEnable = 0x04;  // byte 2 of the Caching page
constexpr uint8_t kWriteProtect = 0x80;
constexpr uint8_t kAscMediumFormatCorrupted = 0x30;

// The answer as it is built: every page counts in the mode data length, and is written only
// when the space left holds it.
struct ModeAnswer {
  uint8_t* data;
  uint32_t length;  // the bytes the answer may fill
  uint32_t used;
  uint32_t total;   // the whole answer's bytes, written or not

  uint32_t left() const { return length - used; }
  void Add(const uint8_t* page, uint32_t size) {
    total += size;
    if (size > left()) return;
    std::memcpy(data + used, page, size);
    used += size;
  }
};

}  // namespace

void CHADevice::OnScsiOp_ModeSense(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_ModeSense";
  FunctionTracer trace(kName);
  const uint8_t* cdb = command->m_Cdb;
  const bool ten = cdb[0] == kModeSense10;
  const uint32_t header_length = ten ? kModeHeader10Length : kModeHeaderLength;
  const uint8_t page_code = cdb[2] & 0x3F;
  const uint8_t page_control = cdb[2] >> 6;
  const bool dbd = (cdb[1] & 0x08) != 0;
  const uint32_t allocation = ten ? static_cast<uint32_t>(BigEndian(cdb + 7, 2)) : cdb[4];
  LogDetail("%s: SCSIOP_MODE_SENSE%s (Page: 0x%X, SubPage 0x%X, dbd: %u, pc: %u, AllocLen: %u)",
            kName, ten ? "10" : "", page_code, cdb[3], dbd ? 1u : 0u, page_control, allocation);
  // The mode data length of (6) is one byte: its answer ends at 255 bytes.
  const uint32_t room = std::min({command->m_DataTransferLength, FirstDataBufferSize(*command),
                                  ten ? uint32_t{0xFFFF} : uint32_t{255}});
  if (room < header_length) {
    LogAlways("%s: SCSIOP_MODE_SENSE: Buffer too small (%d)!", kName, static_cast<int>(room));
    SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
    return;
  }
  // The control page comes from the storage as the caching page does: no other part of the
  // service answers it for the device, and initiators read D_SENSE and SWP from it.
  const bool known = page_code == 0 || page_code == kAllPages || page_code == 0x04 ||
                     page_code == 0x08 || page_code == 0x0A || page_code == 0x1C;
  // The subpages are the ALUA filter's, which rewrites the answers of (6) alone: (10) answers
  // the pages themselves.
  const uint8_t subpage = cdb[3];
  const bool subpage_known = !ten || subpage == 0 || (page_code == kAllPages && subpage == 0xFF);
  if (!known || !subpage_known) {
    LogAlways("%s: SCSIOP_MODE_SENSE: Page 0x%X not supported!", kName, page_code);
    SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
    return;
  }
  uint8_t* data = FirstDataBuffer(*command);
  std::memset(data, 0, room);
  ModeAnswer answer{data, room, header_length, header_length};
  // The replica's copy follows its source alone: clients see it write-protected.
  data[ten ? 3 : 2] = static_cast<uint8_t>(kDpoFua | (node_type() == ASYNCH_REPLICA ? kWriteProtect : 0));
  if (!dbd) {
    data[ten ? 7 : 3] = kBlockDescriptorLength;
    uint8_t descriptor[kBlockDescriptorLength] = {};
    descriptor[6] = static_cast<uint8_t>(m_Geometry.sector_size >> 8);
    answer.Add(descriptor, sizeof descriptor);
    if (answer.used == header_length) answer.length = answer.used;  // nothing further fits
  }
  const bool all = page_code == kAllPages;
  if (all || page_code == 0x04) {
    uint8_t page[kGeometryPageLength] = {0x04, 0x16};
    if (page_control != 1) {
      PutBigEndian(page + 2, m_Geometry.cylinders, 3);
      page[5] = m_Geometry.tracks_per_cylinder;
    }
    answer.Add(page, sizeof page);
  }
  for (const auto& [storage_page, length] : {std::pair{uint8_t{0x08}, kCachingPageLength},
                                             std::pair{uint8_t{0x0A}, kControlPageLength}}) {
    if (!all && page_code != storage_page) continue;
    uint8_t storage[255] = {};
    uint8_t status = 0;
    uint8_t sense[ssc::kFixedSenseLength] = {};
    const uint32_t asked = m_StorageDevice.interface() == nullptr
                               ? os::kErrorNotSupported
                               : m_StorageDevice.SendModeSenseScsiCommand(
                                     1, page_control, storage_page, storage, sizeof storage, &status, sense);
    if (asked != 0 || status != ssc::kScsiGood) {
      LogAlways("%s: m_StorageDevice.SendModeSenseScsiCommand() failed, error code %d!", kName,
                static_cast<int>(asked != 0 ? asked : status));
      SscPort_BuildErrorSense(command, ssc::kSenseMediumError, kAscMediumFormatCorrupted, 0);
      return;
    }
    // A node that keeps its own cache rule does not let the initiator change WCE.
    if (storage_page == 0x08 && page_control == 1 && node_cache_rule_) {
      storage[kModeHeaderLength + 2] &= uint8_t(~kWriteCacheEnable);
    }
    answer.Add(storage + kModeHeaderLength, length);
  }
  if (all || page_code == 0x1C) {
    const uint8_t page[kExceptionsPageLength] = {0x1C, 0x0A};
    answer.Add(page, sizeof page);
  }
  // The mode data length does not count its own field.
  if (ten) {
    PutBigEndian(data, answer.total - 2, 2);
  } else {
    data[0] = static_cast<uint8_t>(answer.total - 1);
  }
  // An initiator whose transfer is longer than the allocation length it asked for gets no more
  // than it asked for.
  command->m_DataTransferLength = std::min(answer.used, allocation);
  command->m_ScsiStatus = ssc::kScsiGood;
  command->m_RequestStatus = ssc::kRequestSuccess;
}

}  // namespace duplane
