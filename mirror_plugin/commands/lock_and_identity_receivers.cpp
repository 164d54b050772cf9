// The receivers of a partner's distributed-lock traffic (the critical sections and the
// single-writer locks all nodes of the device share), of its questions about this node's
// protocol version and synchronisation types, and of its request for one-time credentials of
// this node's control port.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "mirror_plugin/commands/receiver_fields.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/device_locks.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/service_callback.h"

namespace duplane {
namespace {

// Lock commands from a partner are decoded from the CDB, the sender's priority is turned into a
// sharer id, and the operation is pushed into the lock object that locks_ finds for the id. The
// lock's reply, or one of the two fixed answers below, goes into the four data bytes. The return
// value only says whether the command was well formed and came from a known partner, so a lock
// that was not found still returns success. The remaining receivers answer in the data too, from a
// constant, the partner's synchronisation settings or the service callback.
constexpr uint32_t kLockAnswerAbsent = 1;
// Given when the id stands for no lock at all, whereas kLockAnswerAbsent is for an id that is
// known, or cannot be judged, on a node that has no such lock object.
constexpr uint32_t kLockAnswerUnknownId = 4;
// The log texts call every other value a leave, but the lock is given the value just as it was
// received.
constexpr uint32_t kOperationEnter = 1;
constexpr uint32_t kNodeVersionAnswerSize = 12;
// The answer holds a four-byte result, the login in bytes 4 to 35 and the password in bytes 36 to
// 67.
constexpr size_t kCredentialLogin = 4, kCredentialPassword = 36, kCredentialWidth = 32;

}  // namespace

uint32_t CHADevice::OnScsiOp_CustomControl_DistCritSectionCommand(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_DistCritSectionCommand";
  FunctionTracer trace(kName);
  if (receiver::Length(*command) != 4) return kPartnerResultBadLength;
  // Version 1 has no field for an entry id, so its commands reach the section with 0xFFFF.
  uint32_t operation = 0, section_id = 0, entry_id = 0xFFFF;
  switch (receiver::Version(*command)) {
    case 1:
      // Version 1 puts the operation first and the section id after it, each four bytes wide.
      operation = static_cast<uint32_t>(receiver::CdbField(*command, 6, 4));
      section_id = static_cast<uint32_t>(receiver::CdbField(*command, 10, 4));
      break;
    case 2:
      // Version 2 turns the order round, with the section id first, and narrows the fields to two
      // bytes to make room for the entry id. Reading one version by the other's layout would mix
      // up id and operation.
      section_id = static_cast<uint32_t>(receiver::CdbField(*command, 6, 2));
      operation = static_cast<uint32_t>(receiver::CdbField(*command, 8, 2));
      entry_id = static_cast<uint32_t>(receiver::CdbField(*command, 10, 2));
      break;
    default:
      return kPartnerResultVersionNotSupported;
  }
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CHAPartnerNode* requester = PartnerNamed(receiver::SenderName(*command));
  if (requester == nullptr) return kPartnerResultAccessDenied;
  // The locks tell nodes apart by this id, derived from the node's priority, and not by name.
  const uint32_t sharer = DistributedSharerId(requester->GetPriority());
  LogDetail("%s: The '%s' (Sharer: 0x%X) node is about to %s the 0x%X distributed critical "
            "section.",
            kName, requester->Name(), sharer, operation == kOperationEnter ? "ENTER" : "LEAVE",
            section_id);
  // Every open device has its locks object (none of its locks on a heartbeat or witness node).
  bool mapped = locks_ == nullptr;
  // Version 1 can send an id above 0xFFFF. It must not be looked up, as the cast would cut 0x10005
  // down to 0x0005 and reach a different section; mapped then stays false and the answer is 4.
  // Without a locks object mapped starts out true, so any id is answered with 1.
  CDistributedCriticalSection* section =
      section_id <= 0xFFFF && locks_ != nullptr
          ? locks_->Section(static_cast<uint16_t>(section_id), &mapped)
          : nullptr;
  uint32_t answer = kLockAnswerAbsent;
  if (!mapped) {
    LogAlways("%s: An unknown critical section Id 0x%X was passed!", kName, section_id);
    answer = kLockAnswerUnknownId;
  } else if (section != nullptr) {
    // From here the section decides: its own return value replaces the preset answer and goes to
    // the partner unchanged.
    answer = section->PushCommandFromSharer(sharer, operation, entry_id);
  }
  PutLittleEndian(receiver::Data(*command), answer, 4);
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_DistSWMRCommand(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_DistSWMRCommand";
  FunctionTracer trace(kName);
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  if (receiver::Length(*command) != 4) return kPartnerResultBadLength;
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CHAPartnerNode* requester = PartnerNamed(receiver::SenderName(*command));
  if (requester == nullptr) return kPartnerResultAccessDenied;
  // The field is two bytes wide, so the id fits the lookup's type without the range check that the
  // critical sections need.
  const uint16_t lock_id = static_cast<uint16_t>(receiver::CdbField(*command, 6, 2));
  const uint32_t operation = static_cast<uint32_t>(receiver::CdbField(*command, 8, 2));
  const uint32_t sharer = DistributedSharerId(requester->GetPriority());
  LogDetail("%s: The '%s' (Sharer: 0x%X) node is about to %s the 0x%X distributed RW lock.", kName,
            requester->Name(), sharer,
            operation == kOperationEnter ? "ENTER_WRITER" : "LEAVE_WRITER",
            static_cast<uint32_t>(lock_id));
  // The same rule as for the critical sections: without a locks object the answer is "absent" and
  // not "unknown id".
  bool mapped = locks_ == nullptr;
  CDistributedSingleWriterLocalMultiReader* lock =
      locks_ != nullptr ? locks_->SingleWriter(lock_id, &mapped) : nullptr;
  uint32_t answer = kLockAnswerAbsent;
  if (!mapped) {
    LogAlways("%s: An unknown distributed RW lock id (0x%X)!", kName,
              static_cast<uint32_t>(lock_id));
    answer = kLockAnswerUnknownId;
  } else if (lock != nullptr) {
    answer = lock->PushCommandFromSharer(sharer, operation);
  }
  PutLittleEndian(receiver::Data(*command), answer, 4);
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_PartnerNodeVersionRequest(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_CustomControl_PartnerNodeVersionRequest");
  // Only the length is checked and not the command's version, so the question is answered
  // whichever version it is sent with.
  if (receiver::Length(*command) != kNodeVersionAnswerSize) return kPartnerResultBadLength;
  uint8_t* answer = receiver::Data(*command);
  // The protocol version fills four of the twelve bytes. The other eight go back as zeros and not
  // as whatever the data area held.
  std::fill(answer, answer + kNodeVersionAnswerSize, 0);
  PutLittleEndian(answer, kLocalPartnerProtocolVersion, 4);
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_CheckSyncTypeAvailable(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_CustomControl_CheckSyncTypeAvailable");
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  if (receiver::Length(*command) != 4) return kPartnerResultBadLength;
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CHAPartnerNode* requester = PartnerNamed(receiver::SenderName(*command));
  if (requester == nullptr) return kPartnerResultAccessDenied;
  const uint32_t type = static_cast<uint32_t>(receiver::CdbField(*command, 6, 1));
  // On a synchronous mirror the requester's own partner object decides, and it is told whether the
  // storage supports snapshots. Any other node type offers just the full and the full-hash
  // synchronisation.
  const bool available =
      node_type() == SYNCH_MIRROR
          ? requester->CheckIsSyncTypeAvailable(
                type, m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported != 0)
          : type == HA_SYNC_TYPE_FULL || type == HA_SYNC_TYPE_FULL_HASH;
  PutLittleEndian(receiver::Data(*command), available ? 1 : 0, 4);
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_OneTimeAuthRequest(
    ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_OneTimeAuthRequest";
  FunctionTracer trace(kName);
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  if (receiver::Length(*command) != kCredentialsReplySize) return kPartnerResultBadLength;
  uint8_t* answer = receiver::Data(*command);
  // Cleared first, so that after a failed callback the partner gets the result code and empty
  // texts.
  std::fill(answer, answer + kCredentialsReplySize, 0);
  // The service writes into this local copy, and its texts reach the answer only once the result
  // is known to be 0.
  uint8_t granted[kCredentialsReplySize] = {};
  // The first four bytes tell the service the size of the structure. They are not copied back,
  // since the answer holds the result code in that place.
  PutLittleEndian(granted, kCredentialsReplySize, 4);
  uint32_t returned = 0;
  const ssc::ServiceCallback callback = service_callback();
  // Without a callback the result is kCallbackNotSupported, which then takes the same path as an
  // error from the service.
  const uint32_t result =
      callback != nullptr ? callback(service_context(), ssc::LV_GET_ONE_TIME_LOGIN_PASSWORD,
                                     nullptr, 0, granted, sizeof granted, &returned)
                          : ssc::kCallbackNotSupported;
  PutLittleEndian(answer, result, 4);
  if (result == 0) {
    // The texts end within their fields, whatever the service wrote.
    std::memcpy(answer + kCredentialLogin, granted + kCredentialLogin, kCredentialWidth - 1);
    // Only 31 of the 32 bytes are copied, so byte 67 keeps its zero from the fill above, as byte
    // 35 does for the login. A text that filled its whole field would lose its last character.
    std::memcpy(answer + kCredentialPassword, granted + kCredentialPassword, kCredentialWidth - 1);
  } else {
    LogAlways("%s: The LV_GET_ONE_TIME_LOGIN_PASSWORD callback has returned an error (%d)!", kName,
              static_cast<int>(result));
  }
  // Success and failure both come through here, so the local copy of the password does not stay on
  // the stack. A return added after the callback would skip this.
  WipeSecret(granted, sizeof granted);
  return kPartnerResultSuccess;
}

}  // namespace duplane
