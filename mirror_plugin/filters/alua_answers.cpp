// The answers through which initiators see implicit ALUA on a mirrored device: REPORT TARGET
// PORT GROUPS from the group table, the TPGS field of standard INQUIRY data, the target port
// designators of the Device Identification page and the Control Extension mode page of MODE
// SENSE(6). Every length that the LUN's answer gives is held to the bytes it returned, to the
// client's buffer and to the one byte the 6-byte forms have.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <utility>

#include "mirror_plugin/filters/alua_filter.h"
#include "mirror_plugin/filters/filter_command.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/scsi_inquiry.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {
namespace {

constexpr uint32_t kDescriptorSize = 12;
constexpr uint8_t kSupportedStates = 0x8B;  // T_SUP, U_SUP, AN_SUP, AO_SUP
constexpr uint8_t kStatusImplicitChange = 2;
constexpr uint8_t kDeviceIdentificationPage = 0x83;
constexpr uint32_t kDesignatorSize = 8;
constexpr uint8_t kRelativeTargetPort = 4, kTargetPortGroup = 5, kLogicalUnitGroup = 6;
constexpr uint32_t kModeSenseBuffer = 256;
constexpr uint32_t kControlExtensionSize = 32;
constexpr uint32_t kInquiryProbeLength = 104;
constexpr uint32_t kOneByteMaximum = 255;
// A Device Identification page with the longest page length one byte gives.
constexpr uint32_t kWholeIdentificationPage = 4 + kOneByteMaximum;

// The client's data buffer and its capacity (0 without one).
uint8_t* ClientBuffer(const ssc::LUMIVANE_SCSI_COMMAND& command, uint32_t* capacity) {
  if (command.m_DataBuffers.Count == 0 || command.m_DataBuffers.Buffers == nullptr ||
      command.m_DataBuffers.Buffers[0].Ptr == nullptr) {
    *capacity = 0;
    return nullptr;
  }
  *capacity = command.m_DataBuffers.Buffers[0].Size;
  return static_cast<uint8_t*>(command.m_DataBuffers.Buffers[0].Ptr);
}

void PutControlExtension(uint8_t* at) {
  std::memset(at, 0, kControlExtensionSize);
  at[0] = 0x4A;  // SPF, page 0x0A
  at[1] = 0x01;  // subpage
  PutBigEndian(at + 2, kControlExtensionSize - 4, 2);
  at[4] = 0x80;
}

uint8_t AddToOneByte(uint8_t value, uint32_t add) {
  return static_cast<uint8_t>(std::min<uint32_t>(value + add, kOneByteMaximum));
}

// Rebuilds a MODE SENSE(6) answer from the LUN's parameter list `lun` of `returned` bytes into
// the client's buffer of `capacity` bytes, with the Control Extension page in its place: every
// page when `all_pages`, else only that page. A page whose length runs past what the LUN
// returned ends the walk.
void RebuildModeSense(ssc::LUMIVANE_SCSI_COMMAND* command, const uint8_t* lun, uint32_t returned,
                      bool all_pages) {
  static const char kName[] = "ALUA_Filter::on_after_mode_sense";
  uint32_t capacity = 0;
  uint8_t* client = ClientBuffer(*command, &capacity);
  // The answer ends at the ALLOCATION LENGTH even when the initiator offers a longer transfer.
  capacity = std::min<uint32_t>({capacity, command->m_Cdb[4], kOneByteMaximum});
  uint8_t out[kModeSenseBuffer] = {};
  uint32_t transfer = capacity;
  out[0] = 3;
  out[1] = returned > 1 ? lun[1] : 0;
  out[2] = returned > 2 ? lun[2] : 0;
  uint32_t room = capacity > 4 ? capacity - 4 : 0;
  const uint32_t end = returned >= 4 ? std::min<uint32_t>(returned, uint32_t{lun[0]} + 1) : 0;
  const uint32_t descriptors = end >= 4 ? std::min<uint32_t>(lun[3], end - 4) : 0;
  if (room >= descriptors) {
    std::memcpy(out + 4, lun + 4, descriptors);
    out[3] = static_cast<uint8_t>(descriptors);
    out[0] = AddToOneByte(out[0], descriptors);
    room -= descriptors;
  } else {
    transfer -= room;
    room = 0;
  }
  uint32_t at = 4 + out[3];
  bool placed = false;
  const auto place = [&] {
    if (room >= kControlExtensionSize) {
      PutControlExtension(out + at);
      at += kControlExtensionSize;
      room -= kControlExtensionSize;
    }
    out[0] = AddToOneByte(out[0], kControlExtensionSize);
    placed = true;
  };
  for (uint32_t page = 4 + descriptors; end != 0 && page < end;) {
    const uint8_t* p = lun + page;
    const bool subpage_format = (p[0] & 0x40) != 0;
    const uint32_t header = subpage_format ? 4 : 2;
    if (page + header > end) {
      LogAlways("%s: malformed page at %u of %u bytes, rebuild stopped.", kName, page, end);
      break;
    }
    const uint32_t length = subpage_format ? static_cast<uint32_t>(BigEndian(p + 2, 2)) + 4 : p[1] + 2u;
    if (page + length > end) {
      LogAlways("%s: malformed page at %u of %u bytes, rebuild stopped.", kName, page, end);
      break;
    }
    const uint8_t code = p[0] & 0x3F;
    const uint8_t subpage = subpage_format ? p[1] : 0;
    if (!placed && (code > 0x0A || (code == 0x0A && subpage_format && subpage > 1))) place();
    const bool extension = code == 0x0A && subpage_format && subpage == 1;
    if (all_pages || (extension && !placed)) {
      if (room >= length) {
        std::memcpy(out + at, p, length);
        if (extension) out[at + 4] |= 0x80;
        at += length;
        room -= length;
      }
      out[0] = AddToOneByte(out[0], length);
      // The LUN's own Control Extension page is counted once, whether it fit or not.
      if (extension) placed = true;
    }
    page += length;
  }
  if (!placed) place();
  transfer -= room;
  if (client != nullptr) {
    std::memset(client, 0, capacity);
    std::memcpy(client, out, std::min(transfer, capacity));
  }
  command->m_DataTransferLength = std::min(transfer, capacity);
  SetGood(command);
}

}  // namespace

void ALUA_Filter::report_target_port_group_item(uint32_t group, int32_t state, uint8_t* at) {
  at[0] = static_cast<uint8_t>(state & 0x0F);
  at[1] = kSupportedStates;
  PutBigEndian(at + 2, group & 0xFFFF, 2);
  at[5] = kStatusImplicitChange;
  at[7] = 1;
  PutBigEndian(at + 10, group & 0xFFFF, 2);
}

void ALUA_Filter::set_reported_states(std::map<uint32_t, int32_t> states) {
  std::lock_guard hold(reported_lock_);
  reported_ = std::move(states);
}

void ALUA_Filter::on_report_target_port_groups(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "ALUA_Filter::on_report_target_port_groups";
  const uint8_t format = command->m_Cdb[1] >> 5;
  LogDetail("%s: paramfmt %u.", kName, format);
  const uint32_t header = format == 0 ? 4 : 8;
  const uint64_t allocation = BigEndian(command->m_Cdb + 6, 4);
  if (allocation != command->m_DataTransferLength) {
    LogAssertFailed("ALUA_Filter.cpp", __LINE__, "alloc_length == ssc->m_DataTransferLength");
  }
  // The initiator's transfer may be longer than the ALLOCATION LENGTH: nothing goes past either,
  // nor past the buffer.
  uint32_t capacity = 0;
  uint8_t* data = ClientBuffer(*command, &capacity);
  const uint32_t length = static_cast<uint32_t>(
      std::min<uint64_t>({allocation, command->m_DataTransferLength, capacity}));
  if (length < header) {
    LogAlways("%s: Buffer too small (%d)!", kName, static_cast<int>(length));
    SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
    return;
  }
  std::memset(data, 0, length);
  uint32_t at = header;
  uint32_t total = 0;
  std::map<uint32_t, int32_t> reported;
  {
    std::lock_guard hold(reported_lock_);
    reported = reported_;
  }
  for (const auto& [group, kept] : groups_) {
    const auto told = reported.find(group);
    const int32_t state = told != reported.end() ? told->second : kept;
    if (at + kDescriptorSize <= length) {
      report_target_port_group_item(group, state, data + at);
      at += kDescriptorSize;
    } else {
      LogDetail("%s: Buffer overflow (%u < %u).", kName, length, at + kDescriptorSize);
    }
    total += kDescriptorSize;
  }
  PutBigEndian(data, total, 4);
  if (format != 0) data[4] = 0x10;
  command->m_DataTransferLength = at;
  SetGood(command);
  LogDetailDump(data, at, "%s: buffer (len %u):", kName, at);
}

void ALUA_Filter::on_after_inquiry(ssc::LUMIVANE_SCSI_COMMAND* command, uint32_t group) {
  static const char kName[] = "ALUA_Filter::on_after_inquiry";
  if (command->m_ScsiStatus != ssc::kScsiGood) return;
  uint32_t capacity = 0;
  uint8_t* data = ClientBuffer(*command, &capacity);
  const uint32_t returned = std::min(ssc::TransferLength(*command), capacity);
  if (data == nullptr) return;
  const uint8_t* cdb = command->m_Cdb;
  if ((cdb[1] & 0x03) == 0) {
    if (returned > 5) data[5] = static_cast<uint8_t>((data[5] & ~0x20) | 0x10);  // TPGS 01b
    return;
  }
  if ((cdb[1] & 0x01) == 0 || cdb[2] != kDeviceIdentificationPage || returned < 4) return;
  LogDetail("%s: INQUIRY: VitalProductData page (0x%X)", kName, cdb[2]);
  const uint32_t room = std::min(capacity, InquiryAllocation(*command));
  // A page cut at the initiator's allocation does not show which designators it lacks, and it
  // must still say its whole length: the part that fits is taken from the whole page.
  if (4u + data[3] > returned && room < kWholeIdentificationPage) {
    AnswerFromWholeIdentificationPage(command, data, room);
    return;
  }
  uint32_t page_length = std::min<uint32_t>(data[3], returned - 4);
  bool present[7] = {};
  for (uint32_t at = 4; at + 4 <= 4 + page_length;) {
    const uint8_t type = data[at + 1] & 0x0F;
    if (type < std::size(present)) present[type] = true;
    at += 4 + data[at + 3];
  }
  const struct {
    uint8_t type;
    const char* missing;
  } designators[] = {
      {kRelativeTargetPort,
       "%s: VPD_IDENTIFICATION_PAGE: buffer too short(%u) for relative target port identifier!\n"},
      {kTargetPortGroup,
       "%s: VPD_IDENTIFICATION_PAGE: buffer too short(%u) for target port group descriptor!\n"},
      {kLogicalUnitGroup,
       "%s: VPD_IDENTIFICATION_PAGE: buffer too short(%u) for logical unit group descriptor!\n"},
  };
  for (const auto& designator : designators) {
    if (present[designator.type]) continue;
    const uint32_t end = 4 + page_length;
    if (end + kDesignatorSize > room || page_length + kDesignatorSize > kOneByteMaximum) {
      LogDetail(designator.missing, kName, room);
      continue;
    }
    uint8_t* at = data + end;
    std::memset(at, 0, kDesignatorSize);
    at[0] = 0x01;                             // code set binary
    at[1] = 0x10 | designator.type;           // association target port
    at[3] = 4;
    PutBigEndian(at + 6, group & 0xFFFF, 2);  // the group number is the port number too
    page_length += kDesignatorSize;
  }
  data[3] = static_cast<uint8_t>(page_length);
  command->m_DataTransferLength = 4 + page_length;
}

void ALUA_Filter::AnswerFromWholeIdentificationPage(ssc::LUMIVANE_SCSI_COMMAND* command,
                                                    uint8_t* data, uint32_t room) {
  static const char kName[] = "ALUA_Filter::on_after_inquiry";
  uint8_t whole[kWholeIdentificationPage] = {};
  uint8_t sense[ssc::kFixedSenseLength] = {};
  ssc::LUMIVANE_SCSI_COMMAND own;
  InitFilterCommand(&own, 6, ssc::kDataIn, whole, sizeof whole, sense, sizeof sense);
  own.m_Cdb[0] = kOpInquiry;
  own.m_Cdb[1] = 0x01;
  own.m_Cdb[2] = kDeviceIdentificationPage;
  PutBigEndian(own.m_Cdb + 3, sizeof whole, 2);
  // The device's own INQUIRY passes this filter too, which completes the whole page.
  if (!executor()->execScsiCommand(&own) || own.m_ScsiStatus != ssc::kScsiGood ||
      own.m_DataTransferLength < 4) {
    LogAlways("%s: the whole VPD_IDENTIFICATION_PAGE could not be read, the page goes as the LUN "
              "cut it!",
              kName);
    return;
  }
  const uint32_t length = std::min<uint32_t>({own.m_DataTransferLength, room, sizeof whole});
  whole[0] = data[0];  // the device type as this session sees it
  std::memcpy(data, whole, length);
  command->m_DataTransferLength = length;
}

// The LUN's whole parameter list for all pages into `lun` (kModeSenseBuffer bytes), read with a
// MODE SENSE(6) of the filter's own: true with its length in `*returned`; false with the
// client's command answered from what went wrong.
bool ALUA_Filter::ReadWholeModeList(ssc::LUMIVANE_SCSI_COMMAND* command, uint8_t* lun,
                                    uint32_t* returned) {
  static const char kName[] = "ALUA_Filter::on_after_mode_sense";
  const uint8_t* cdb = command->m_Cdb;
  uint8_t sense[ssc::kFixedSenseLength] = {};
  ssc::LUMIVANE_SCSI_COMMAND own;
  InitFilterCommand(&own, 6, ssc::kDataIn, lun, kModeSenseBuffer, sense, sizeof sense);
  own.m_Cdb[0] = 0x1A;
  own.m_Cdb[1] = cdb[1] & 0x08;                                 // DBD
  own.m_Cdb[2] = static_cast<uint8_t>((cdb[2] & 0xC0) | 0x3F);  // all pages
  own.m_Cdb[4] = static_cast<uint8_t>(kOneByteMaximum);         // the whole list
  if (!executor()->execScsiCommand(&own)) {
    LogAlways("%s: send executor MODE SENSE command failed, return to client "
              "SCSI_SENSE_ILLEGAL_REQUEST/SCSI_ADSENSE_INVALID_CDB!\n",
              kName);
    SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
    return false;
  }
  if (own.m_ScsiStatus == ssc::kScsiCheckCondition) {
    SscScsi_CopySenseData(command, own.m_SenseInfoBuffer, own.m_SenseInfoBufferLength);
    return false;
  }
  *returned = std::min(ssc::TransferLength(own), kModeSenseBuffer);
  return true;
}

void ALUA_Filter::on_after_mode_sense(ssc::LUMIVANE_SCSI_COMMAND* command) {
  const uint8_t* cdb = command->m_Cdb;
  const uint8_t page_code = cdb[2] & 0x3F;
  const bool extension_asked = page_code == 0x0A && cdb[3] == 1;
  const bool all_pages = page_code == 0x3F;
  if (!extension_asked && !all_pages) return;
  uint8_t lun[kModeSenseBuffer] = {};
  uint32_t returned = 0;
  if (command->m_ScsiStatus == ssc::kScsiCheckCondition) {
    if (!EndedWithSense(*command) || !extension_asked ||
        SenseKeyOf(*command) != ssc::kSenseIllegalRequest) {
      return;
    }
    if (!ReadWholeModeList(command, lun, &returned)) return;
  } else if (command->m_ScsiStatus == ssc::kScsiGood) {
    uint32_t capacity = 0;
    uint8_t* data = ClientBuffer(*command, &capacity);
    const uint32_t answered = std::min(ssc::TransferLength(*command), capacity);
    if (data == nullptr) return;
    if (extension_asked) {
      const uint32_t page = answered >= 4 ? 4u + data[3] : answered;
      // Only the Control Extension page itself gets the bit: a LUN that answers the subpage
      // with another page (the Control page) does not know it.
      const bool extension = page + 5 <= answered && (data[page] & 0x7F) == 0x4A &&
                             data[page + 1] == 0x01;
      if (extension) {
        data[page + 4] |= 0x80;
        return;
      }
      if (!ReadWholeModeList(command, lun, &returned)) return;
    } else if (answered >= 1 && answered < uint32_t{data[0]} + 1 &&
               cdb[4] < kOneByteMaximum) {
      // The LUN's list was cut at the allocation: its header and pages come from the whole list.
      if (!ReadWholeModeList(command, lun, &returned)) return;
    } else {
      returned = std::min(answered, kModeSenseBuffer);
      std::memcpy(lun, data, returned);
    }
  } else {
    return;  // a reservation conflict, busy: no answer to rewrite
  }
  RebuildModeSense(command, lun, returned, all_pages);
}

bool ALUA_Filter::is_active() {
  uint8_t data[kInquiryProbeLength] = {};
  uint8_t sense[ssc::kFixedSenseLength] = {};
  ssc::LUMIVANE_SCSI_COMMAND probe;
  InitFilterCommand(&probe, 6, ssc::kDataIn, data, kInquiryProbeLength, sense, sizeof sense);
  probe.m_Cdb[0] = 0x12;
  probe.m_Cdb[4] = kInquiryProbeLength;
  if (executor()->execScsiCommand(&probe) && probe.m_ScsiStatus != ssc::kScsiCheckCondition &&
      probe.m_DataTransferLength >= kInquiryProbeLength && (data[5] & 0x30) == 0x10) {
    LogDetail("ALUA is supported by the LUN.");
    return false;
  }
  return true;
}

}  // namespace duplane
