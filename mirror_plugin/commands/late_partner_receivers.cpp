// The receivers of the partner commands that came late to the partner wire format: the VSS
// notice, the node-majority vote, the failover type, the storage's preparation before a
// snapshot, a snapshot's metadata change and the ALUA state of a port group. Each holds the
// partner list's reader lock while it runs.
#include <cstdint>

#include "mirror_plugin/commands/receiver_fields.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

// A partner's request is checked, then handed to the storage device, the ALUA filter or a method
// of this device. The function's return value says whether the request was accepted and carried
// out. Where the partner wants a value back, it is written little-endian over the four data bytes
// of the command, so the sender has to look at both. Where a receiver needs to know the sender, it
// looks the name up under the reader lock, which it has to take first.
constexpr uint32_t kNotificationVssInProgress = 1;

}  // namespace

uint32_t CHADevice::OnScsiOp_PartnerNotification(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_PartnerNotification";
  FunctionTracer trace(kName);
  // Taken before PartnerNamed, so that the lookup and the work after it see one and the same
  // partner list.
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  // The sender ignores the answer: the notice completes with the status its record holds.
  if (PartnerNamed(receiver::SenderName(*command)) == nullptr || receiver::Version(*command) != 1 ||
      receiver::Length(*command) != 4) {
    // An unknown sender, another version or a wrong length ends the notice here unlogged, with the
    // same return value as a notice that was handled.
    return receiver::kSetStatus;
  }
  const uint32_t code = static_cast<uint32_t>(LittleEndian(receiver::Data(*command), 4));
  LogAlways("%s: notification code 0x%x has been received.", kName, code);
  if (code == kNotificationVssInProgress) {
    // One notice does two things: it counts as a heartbeat for this node's tracker, and it tells
    // the storage below that a VSS operation is running.
    vss_tracker_.Heartbeat();
    m_StorageDevice.SendVssInProgressCommand();
  } else {
    LogAlways("%s: Unknown or unsupported notification code (0x%X)!", kName, code);
  }
  return receiver::kSetStatus;
}

// This is more than a query: it calls SetNodeMajorityOwnership for the sender, and the yes or no
// of that call is the answer.
uint32_t CHADevice::OnScsiOp_CustomControl_GetNodeMajorityOwnership(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_CustomControl_GetNodeMajorityOwnership");
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CHAPartnerNode* sender = PartnerNamed(receiver::SenderName(*command));
  if (sender == nullptr) return kPartnerResultAccessDenied;
  if (receiver::Length(*command) != 4) return kPartnerResultBadLength;
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  // A refusal is the value 0 in the data, while the command itself still succeeds. The length
  // check above guarantees the four bytes written here.
  PutLittleEndian(receiver::Data(*command), SetNodeMajorityOwnership(sender) ? 1 : 0, 4);
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_SetFailoverConfType(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_SetFailoverConfType";
  FunctionTracer trace(kName);
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  if (PartnerNamed(receiver::SenderName(*command)) == nullptr) return kPartnerResultAccessDenied;
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  // The type is one CDB byte, so SetFailoverConfigTypeLocal is given a value from 0 to 255; a
  // non-zero return from it counts as failure.
  const uint32_t type = static_cast<uint32_t>(receiver::CdbField(*command, 6, 1));
  if (const uint32_t error = SetFailoverConfigTypeLocal(type)) {
    // The exact error code stays in this node's log, as the partner is told only
    // kPartnerResultFailed.
    LogAlways("%s: SetFailoverConfigTypeLocal() failed with error code 0x%X!", kName, error);
    return kPartnerResultFailed;
  }
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_PrepareBeforeSnapshot(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_CustomControl_PrepareBeforeSnapshot");
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  if (PartnerNamed(receiver::SenderName(*command)) == nullptr) return kPartnerResultAccessDenied;
  if (receiver::Length(*command) != 4) return kPartnerResultBadLength;
  const uint16_t version = receiver::Version(*command);
  if (version != 1 && version != 2) return kPartnerResultVersionNotSupported;
  // Only version 2 carries the VSS flag. With byte 6 set to 1, a version 2 command gives true,
  // while a version 1 command gives false because its byte is not looked at.
  const bool vss = version == 2 && receiver::CdbField(*command, 6, 1) != 0;
  // What the storage returns travels in the data, and the command succeeds whatever that value is.
  PutLittleEndian(receiver::Data(*command), m_StorageDevice.PrepareBeforeSnapshot(vss), 4);
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_ChangeSnapshotMetaData(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_ChangeSnapshotMetaData";
  FunctionTracer trace(kName);
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  if (PartnerNamed(receiver::SenderName(*command)) == nullptr) return kPartnerResultAccessDenied;
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  // Three little-endian values of four bytes each: the sync id at 0, then the two values for the
  // metadata at 4 and 8. The exact length keeps the reads below within the data.
  if (receiver::Length(*command) != 12) return kPartnerResultBadLength;
  const uint8_t* data = receiver::Data(*command);
  const uint32_t sync_id = static_cast<uint32_t>(LittleEndian(data, 4));
  SnapshotInformation snapshot{};
  // The partner names the snapshot by its sync id, but the storage changes metadata by internal
  // id, so the one is translated into the other first. If the lookup fails, nothing is changed.
  if (const uint32_t found = m_StorageDevice.GetSnapshotInfoBySyncId(sync_id, &snapshot)) {
    LogAlways("%s: GetSnapshotInfoBySyncId() failed, error code 0x%X!", kName, found);
    return kPartnerResultFailed;
  }
  if (const uint32_t changed = m_StorageDevice.ChangeSnapshotMetaData(
          snapshot.internal_id, static_cast<uint32_t>(LittleEndian(data + 4, 4)),
          static_cast<uint32_t>(LittleEndian(data + 8, 4)))) {
    LogAlways("%s: ChangeSnapshotMetaData() failed, error code 0x%X!", kName, changed);
    return kPartnerResultFailed;
  }
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_Alua_TargetPortGroup_AccessState_Changed_Notify(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] =
      "CHADevice::OnScsiOp_CustomControl_Alua_TargetPortGroup_AccessState_Changed_Notify";
  FunctionTracer trace(kName);
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  // The group takes CDB bytes 6 and 7 and the state byte 8, so the state is between 0 and 255 and
  // never negative despite its signed type.
  const auto group = static_cast<uint32_t>(receiver::CdbField(*command, 6, 2));
  const auto state = static_cast<int32_t>(receiver::CdbField(*command, 8, 1));
  LogAlways("%s: tpgId = %u, state = 0x%x.", kName, group, static_cast<unsigned>(state));
  // A device without an ALUA filter has no state to change: the notice is logged and still
  // answered with success.
  if (m_pALUAFilter != nullptr) {
    m_pALUAFilter->impicit_change_access_state(group, state);
  } else {
    LogAlways("%s: ALUA filter is not initialized, but change notify has been received!", kName);
  }
  return kPartnerResultSuccess;
}

}  // namespace duplane
