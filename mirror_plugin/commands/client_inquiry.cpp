// INQUIRY of a mirrored device: the block limits, block device characteristics and logical
// block provisioning pages built from the merged parameters of its nodes, and the standard data
// with pages 0x00, 0x80 and 0x83 from the device's identity. A partner's session sees the device
// as a processor device, so that the partner's operating system does not take it for a disk.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mirror_plugin/commands/client_command_fields.h"
#include "mirror_plugin/commands/client_partner_params.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/header_node_ref.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/scsi_inquiry.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/session_info.h"

namespace duplane {
namespace {

constexpr uint32_t kLimitsPageLength = 64;
constexpr uint32_t kCharacteristicsPageLength = 64;
constexpr uint32_t kProvisioningPageLength = 8;
constexpr uint8_t kProcessorDevice = 3;
// The vendor-specific designator's record: the serial id at 4 (19 characters at most), the
// value 2 at 24, the vendor name at 25.
constexpr size_t kRecordSerialOffset = 4;
constexpr size_t kRecordSerialCapacity = 20;
constexpr size_t kRecordKindOffset = 24;
constexpr size_t kRecordVendorOffset = 25;

// Copies the page, as far as the allocation and the buffer hold it, with the log line of a
// whole or a partial answer.
void AnswerPage(ssc::LUMIVANE_SCSI_COMMAND* command, const uint8_t* page, uint32_t size,
                uint32_t allocation, const char* whole, const char* partial,
                uint32_t partial_of) {
  const uint32_t length = std::min(allocation, size);
  std::memcpy(FirstDataBuffer(*command), page, length);
  command->m_DataTransferLength = length;
  command->m_ScsiStatus = ssc::kScsiGood;
  command->m_RequestStatus = ssc::kRequestSuccess;
  if (length == size) {
    LogDetail(whole, "CHADevice::OnScsiOp_Inquiry", length);
  } else {
    LogDetail(partial, "CHADevice::OnScsiOp_Inquiry", length, partial_of);
  }
}

bool RefuseShortPage(ssc::LUMIVANE_SCSI_COMMAND* command, uint32_t allocation, const char* text) {
  if (allocation >= 4) return false;
  LogAlways(text, "CHADevice::OnScsiOp_Inquiry", allocation);
  SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
  return true;
}

}  // namespace

void CHADevice::OnScsiOp_Inquiry(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_Inquiry";
  FunctionTracer trace(kName);
  const bool evpd = (command->m_Cdb[1] & 0x01) != 0;
  const uint8_t page_code = command->m_Cdb[2];
  // The answer ends at the ALLOCATION LENGTH even when the initiator offers a longer transfer.
  command->m_DataTransferLength = std::min(ssc::TransferLength(*command), InquiryAllocation(*command));
  const uint32_t allocation = command->m_DataTransferLength;
  if (evpd && page_code == 0xB0) {
    if (RefuseShortPage(command, allocation, "%s: VPD_BLOCK_LIMITS: buffer too small (%u)!")) {
      return;
    }
    const UnmapLimits unmap = MergedUnmapLimits(scsi_params_, SynchronousPartnerScsiParams(*this));
    uint8_t page[kLimitsPageLength] = {0, 0xB0, 0, 0x3C};
    PutBigEndian(page + 20, unmap.max_lba_count, 4);
    PutBigEndian(page + 24, unmap.max_descriptor_count, 4);
    PutBigEndian(page + 28, unmap.optimal_granularity, 4);
    PutBigEndian(page + 32, scsi_params_.unmap_granularity_alignment, 4);
    // WSNZ off: a WRITE SAME of 0 blocks writes to the end of the medium.
    PutBigEndian(page + 36, kMaximumWriteSameBlocks, 8);
    AnswerPage(command, page, sizeof page, allocation, "%s: VPD_BLOCK_LIMITS returned (%u bytes).",
               "%s: VPD_BLOCK_LIMITS: returning partial data (%u of %u).", sizeof page);
    return;
  }
  if (evpd && page_code == 0xB1) {
    if (RefuseShortPage(command, allocation, "%s: VPD_BLOCK_DEV_CHARS: buffer too small (%u)")) {
      return;
    }
    const std::vector<PartnerScsiParams> partners = SynchronousPartnerScsiParams(*this);
    const bool rotating_partner = std::any_of(
        partners.begin(), partners.end(),
        [](const PartnerScsiParams& p) { return p.valid != 0 && p.rotation_rate == 0; });
    uint8_t page[kCharacteristicsPageLength] = {0, 0xB1, 0, 0x3C};
    PutBigEndian(page + 4, scsi_params_.rotation_rate == 1 && !rotating_partner ? 1 : 0, 2);
    page[8] = 0x01;  // VBULS
    AnswerPage(command, page, sizeof page, allocation,
               "%s: VPD_BLOCK_DEV_CHARS returned data (%u bytes).",
               "%s: VPD_BLOCK_DEV_CHARS: return partial data (%u of %u).", sizeof page);
    return;
  }
  if (evpd && page_code == 0xB2) {
    if (RefuseShortPage(command, allocation, "%s: VPD_PROVISIONING: buffer too small (%u)!")) {
      return;
    }
    const std::vector<PartnerScsiParams> partners = SynchronousPartnerScsiParams(*this);
    uint8_t page[kProvisioningPageLength] = {0, 0xB2, 0, 4};
    if (AnyNodeUnmaps(scsi_params_, partners)) page[5] |= 0x80;        // LBPU
    if (EveryNodeReadsZeros(scsi_params_, partners)) page[5] |= 0x04;  // LBPRZ
    page[6] = 2;                                                        // thin
    AnswerPage(command, page, sizeof page, allocation,
               "%s: VPD_PROVISIONING returned data (%u bytes)",
               "%s: VPD_PROVISIONING: return partial data (%u of %u).", allocation);
    return;
  }

  uint8_t data[kStandardInquiryDataLength];
  std::memcpy(data, m_InquiryData, sizeof data);
  const ssc::SessionInfo* session = ssc::FindSessionEntry(command->m_SessionInfo);
  if (session == nullptr) {
    LogDetail("%s: Processing an internal request", kName);
  } else if (ClassifySession(session) == SessionKind::kPartner) {
    LogDetail("%s: Report the 'PROCESSOR_DEVICE' type for the partner.", kName);
    data[0] = static_cast<uint8_t>((data[0] & 0xE0) | kProcessorDevice);
  } else {
    LogDetail("%s: Return a default device type for the client.", kName);
  }
  InquiryRecord identity{};
  if (header_) identity = header_->GetStorageByLun(m_uLun, true).GetInquiry();
  std::string serial(identity.serial, strnlen(identity.serial, sizeof identity.serial));
  if (serial.empty()) serial = serial_id_;
  uint8_t record[sizeof(CustomDesignator)] = {};
  std::memcpy(record + kRecordSerialOffset, serial.data(),
              std::min(serial.size(), kRecordSerialCapacity - 1));
  record[kRecordKindOffset] = 2;
  std::memcpy(record + kRecordVendorOffset, "LUMIVANE", 8);
  CustomDesignator custom;
  std::memcpy(&custom, record, sizeof custom);
  LogDetail("%s: Dump of the SerialIdStr: '%s'", kName, serial.c_str());
  SscScsi_InquiryHandlerEx(command, data, identity.eui64, serial.c_str(), &custom);
  if (command->m_ScsiStatus == ssc::kScsiGood) {
    LogDetailDump(FirstDataBuffer(*command),
                  TransferRoom(*command),
                  "%s: Dump of the INQUIRY output:", kName);
  }
}

}  // namespace duplane
