// The receiver of a partner's question about this node's storage: whether it is ready or
// becoming ready, the initial synchronisation's thread, the storage's features, write
// protection, the host name and the SCSI parameters the partner merges into its answers, by the
// command's version.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "mirror_plugin/commands/receiver_fields.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/host.h"

namespace duplane {
namespace {

// Samples the storage and the synchronisation state first, then checks the request's version and
// buffer, and only then writes into the partner's buffer. The reply is cumulative: a base set of
// fields goes to each accepted version, and higher versions add theirs at fixed offsets. The
// buffer is zeroed before any field is written, and both the text fields and the fields a version
// leaves out depend on that.
constexpr uint16_t kNodeInformationNewest = 6;

// Copies at most width - 1 bytes and writes no terminator: the last byte stays 0 only because the
// caller cleared the field. A width of 16 takes 15 characters and cuts the rest. The width must be
// at least 1, or the subtraction wraps.
void PutText(uint8_t* field, size_t width, const std::string& text) {
  std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

}  // namespace

uint32_t CHADevice::OnScsiOp_CustomControl_GetPartnerNodeInfo(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_GetPartnerNodeInfo";
  FunctionTracer trace(kName);
  namespace at = node_information;
  uint8_t status = 0;
  uint8_t sense[ssc::kFixedSenseLength] = {};
  const bool answered = m_StorageDevice.SendTestUnitReadyCommand(&status, sense) == 0;
  const bool ready = answered && status == ssc::kScsiGood;
  // Sense key 2 with codes 04h/01h is SCSI's "not ready, becoming ready". The mask drops the flag
  // bits that share byte 2 with the key.
  const bool becoming_ready = answered && status == ssc::kScsiCheckCondition &&
                              (sense[2] & 0x0F) == 2 && sense[12] == 0x04 && sense[13] == 0x01;
  const bool initial_sync_running = IsSyncAfterCreationRunning();
  const StorageFeatures features = m_StorageDevice.GetFeaturesInfo();
  const bool read_only = m_StorageDevice.IsReadOnly();
  const uint16_t version = receiver::Version(*command);
  // Versions 1 to 6 pass; 0 and 7 are refused with the buffer untouched.
  if (version == 0 || version > kNodeInformationNewest) {
    LogAlways("%s: Command version %u doesn't supported!", kName, static_cast<uint32_t>(version));
    return kPartnerResultVersionNotSupported;
  }
  uint8_t* answer = receiver::Data(*command);
  // A longer buffer is accepted, and its tail is zeroed too.
  if (answer == nullptr || receiver::Length(*command) < NodeInformationSize(version)) {
    return kPartnerResultBadLength;
  }
  std::fill(answer, answer + receiver::Length(*command), 0);
  const PartnerScsiParams& params = scsi_params();
  // Version 4, for example, skips this block and the device type but gets all the fields below.
  if (version >= 6) {
    PutLittleEndian(answer + at::kFuab, params.further_word, 4);
    PutLittleEndian(answer + at::kReadZerosAgain, params.last_word, 4);
  }
  if (version >= 5) PutText(answer + at::kDeviceType, at::kDeviceTypeWidth, m_StorageDevice.GetType());
  if (version >= 4) {
    const uint32_t words[6] = {params.thin_provisioning,        params.read_zeros,
                               params.max_unmap_lba_count,      params.max_unmap_descriptor_count,
                               params.optimal_unmap_granularity, params.unmap_granularity_alignment};
    // The order of the words is the wire layout: i = 2 puts max_unmap_lba_count at kScsiWords + 8.
    for (size_t i = 0; i < 6; ++i) PutLittleEndian(answer + at::kScsiWords + 4 * i, words[i], 4);
    PutLittleEndian(answer + at::kRotationRate, params.rotation_rate, 2);
  }
  // The tracker's fields stay 0: this node keeps no change journal of an asynchronous replica.
  if (version >= 3) {
    PutText(answer + at::kComputerName, at::kComputerNameWidth, os::FullyQualifiedHostName());
  }
  if (version >= 2) PutLittleEndian(answer + at::kReadOnly, read_only ? 1 : 0, 4);
  PutLittleEndian(answer + at::kStorageReady, ready ? 1 : 0, 4);
  PutLittleEndian(answer + at::kBecomingReady, becoming_ready ? 1 : 0, 4);
  // Byte 17 is sent only while becoming ready; otherwise the progress is 0.
  PutLittleEndian(answer + at::kProgress, becoming_ready ? sense[17] : 0, 4);
  PutLittleEndian(answer + at::kInitialSyncRunning, initial_sync_running ? 1 : 0, 4);
  PutLittleEndian(answer + at::kStorageExtension, features.bIsExtendSupported, 4);
  return kPartnerResultSuccess;
}

}  // namespace duplane
