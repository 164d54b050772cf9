// The device's own storage parameters that its information commands merge with the partners'.
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {
namespace {

// Block limits page: the four UNMAP values; block device characteristics: the rotation rate.
constexpr size_t kUnmapLimitsOffset = 20;
constexpr size_t kRotationRateOffset = 4;
constexpr uint32_t kVpdPageLength = 64;

}  // namespace

// Collects everything in a local record and assigns it to the member only at the end, so a failed
// capacity query can't leave a mix of old and new values.
void CHADevice::UpdateScsiParams() {
  static const char kName[] = "CHADevice::UpdateScsiParams";
  FunctionTracer trace(kName);
  PartnerScsiParams params;
  uint64_t blocks = 0;
  uint32_t logical = 0, physical = 0;
  if (m_StorageDevice.GetSizeEx(&blocks, &logical, &physical, &params.thin_provisioning,
                                &params.read_zeros) != 0) {
    LogAlways("%s: The storage did not answer READ CAPACITY(16); it counts as unable to unmap.",
              kName);
    // Drops whatever an earlier call stored, since none of it is confirmed any more.
    scsi_params_ = PartnerScsiParams{};
    return;
  }
  params.valid = 1;
  uint8_t page[kVpdPageLength] = {};
  uint8_t status = 0;
  uint8_t sense[ssc::kFixedSenseLength] = {};
  // Byte 1 of a vital product data page repeats its page code. A storage that lacks the page just
  // leaves the four limits at their defaults, and the record still counts as valid.
  if (m_StorageDevice.SendInquiryScsiCommand(0xB0, page, sizeof page, &status, sense) == 0 &&
      status == ssc::kScsiGood && page[1] == 0xB0) {
    const uint8_t* limits = page + kUnmapLimitsOffset;
    params.max_unmap_lba_count = static_cast<uint32_t>(BigEndian(limits, 4));
    params.max_unmap_descriptor_count = static_cast<uint32_t>(BigEndian(limits + 4, 4));
    params.optimal_unmap_granularity = static_cast<uint32_t>(BigEndian(limits + 8, 4));
    // Bytes 32 to 35, whose top bit says whether the alignment is valid; it is kept, so 80 00 00
    // 08 becomes 0x80000008.
    params.unmap_granularity_alignment = static_cast<uint32_t>(BigEndian(limits + 12, 4));
  }
  // The buffer still holds the previous answer, so the page code check also rejects leftover 0xB0
  // data.
  if (m_StorageDevice.SendInquiryScsiCommand(0xB1, page, sizeof page, &status, sense) == 0 &&
      status == ssc::kScsiGood && page[1] == 0xB1) {
    // 00 01 means a non-rotating medium, 1C 20 gives 7200 rpm.
    params.rotation_rate = static_cast<uint16_t>(BigEndian(page + kRotationRateOffset, 2));
  }
  LogDetail("%s: provisioning %u, read zeros %u, max unmap LBA count %u, rotation rate %u",
            kName, params.thin_provisioning, params.read_zeros, params.max_unmap_lba_count,
            params.rotation_rate);
  scsi_params_ = params;
}

}  // namespace duplane
