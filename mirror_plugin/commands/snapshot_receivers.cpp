// The receivers of a partner's questions and requests about this node's snapshots: the list
// that a node being restored from this one matches its own against.
#include <cstdint>
#include <cstring>
#include <vector>

#include "mirror_plugin/commands/receiver_fields.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/snapshot_information.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

// The first partner protocol version that reads a snapshot record with its last byte.
constexpr uint32_t kFullSnapshotRecordVersion = 132;

}  // namespace

uint32_t CHADevice::OnScsiOp_CustomControl_GetSnapshotsList(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_GetSnapshotsList";
  FunctionTracer trace(kName);
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CHAPartnerNode* requester = PartnerNamed(receiver::SenderName(*command));
  if (requester == nullptr) return kPartnerResultAccessDenied;
  const uint16_t version = receiver::Version(*command);
  if (version != 1 && version != 2) return kPartnerResultVersionNotSupported;
  const uint32_t length = receiver::Length(*command);
  if (length < kSnapshotListHeader) return kPartnerResultBadLength;
  uint8_t* answer = receiver::Data(*command);
  std::vector<SnapshotInformation> snapshots;
  if (const uint32_t listed = GetSnapshots_i(&snapshots, true, true); listed != 0) {
    PutLittleEndian(answer, listed, 4);
    PutLittleEndian(answer + 4, 0, 4);
    return kPartnerResultSuccess;
  }
  const size_t record = version == 1 && requester->GetPartnerNodeVersion() < kFullSnapshotRecordVersion
                            ? kSnapshotRecordSizeOld
                            : kSnapshotRecordSize;
  const uint64_t needed = uint64_t{record} * snapshots.size();
  const uint64_t available = length - kSnapshotListHeader;
  PutLittleEndian(answer + 4, needed, 4);
  if (available < needed) {
    LogDetail("%s: Unable to report the snapshots list. The data area passed to the request is "
              "too small(%u instead of %u).",
              kName, static_cast<uint32_t>(available), static_cast<uint32_t>(needed));
    PutLittleEndian(answer, os::kErrorInsufficientBuffer, 4);
    return kPartnerResultSuccess;
  }
  PutLittleEndian(answer, os::kErrorSuccess, 4);
  uint8_t* at = answer + kSnapshotListHeader;
  for (const SnapshotInformation& snapshot : snapshots) {
    std::memcpy(at, &snapshot, record);
    at += record;
  }
  LogDetail("%s: The snapshots list was successfully reported.", kName);
  return kPartnerResultSuccess;
}

}  // namespace duplane
