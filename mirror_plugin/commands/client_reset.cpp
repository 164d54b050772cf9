// A client's reset of the mirrored logical unit: its reservations cleared, the tasks of every
// other client session on the target aborted by the service (the partners' go on), and, on a
// synchronous mirror, the synchronous partners told so that they clear theirs.
#include <new>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/device_locks.h"
#include "mirror_plugin/core/session_texts.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/service_callback.h"
#include "platform/storage_service/plugin_api/session_info.h"

namespace duplane {
namespace {

// Serves the log line only; the reset itself does not branch on the function code.
const char* ResetFunctionName(uint8_t function) {
  switch (function) {
    case 0: return "Execute SCSI Command";
    case 1: return "Abort Command";
    case 2: return "Reset Device";
    case 3: return "Reset Logincal Unit";
    default: return "Unknown";
  }
}

}  // namespace

// The list in excepted ends with a null pointer, as it carries no count. The callback's own result
// is returned, 0 being success; a service without a callback gives kErrorNotSupported.
uint32_t CHADevice::AbortTasksOfOtherSessions(const char* target, uint64_t lun_address,
                                              uint8_t lun, const char* const* excepted) {
  ssc::SessionsTaskAbortRequest request{};
  request.Size = sizeof request;
  request.TargetName = target;
  request.ExceptedInitiators = excepted;
  request.LunAddress = lun_address;
  request.LunNumber = lun;
  const ssc::ServiceCallback callback = service_callback();
  return callback != nullptr
             ? callback(service_context(), ssc::LV_SESSIONS_TASK_ABORT_WITH_EXCEPTION, &request,
                        sizeof request, nullptr, 0, nullptr)
             : os::kErrorNotSupported;
}

// Works in a fixed order: collect the partners to spare, clear the local reservations, abort the
// other sessions' tasks, then notify the partners. The reservation section is held from the
// clearing until the command's result is set.
void CHADevice::OnScsiFunc_ResetDevice(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiFunc_ResetDevice";
  FunctionTracer trace(kName);
  LogAlways("%s: The \"%s\" function was received (Ssc: 0x%p).", kName,
            ResetFunctionName(command->m_Function), static_cast<void*>(command));
  const ssc::SessionInfo* session = ssc::FindSessionEntry(command->m_SessionInfo);
  const char* target = session != nullptr ? TextOrEmpty(session->TargetName) : "";
  // Held to the end of the method, because the partner pointers and the names taken from them are
  // used up to the last notification.
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reader(&partner_lock);
  std::vector<CHAPartnerNode*> partners;
  GetPartnerNodes(&partners, kNodesSynchronous);
  std::vector<const char*> excepted;
  try {
    // Room for every name and the terminator is taken here, so the push_backs below do not
    // allocate and cannot throw. It comes before the reservation section is entered, so the busy
    // return has nothing to undo.
    excepted.reserve(partners.size() + 1);
  } catch (const std::bad_alloc&) {
    LogAlways("%s: Unable to execute the request. Out of resources!", kName);
    command->m_RequestStatus = ssc::kRequestBusy;
    return;
  }
  for (CHAPartnerNode* partner : partners) excepted.push_back(partner->Name());
  excepted.push_back(nullptr);

  // A device without its distributed locks has no section here, and the reset then runs without
  // one.
  CDistributedCriticalSection* section =
      locks_ != nullptr ? locks_->m_pDistCritSectReservation.get() : nullptr;
  const uint16_t entry = section != nullptr ? section->Enter() : 0;
  ResetLunReservations(session);
  const uint32_t aborted =
      AbortTasksOfOtherSessions(target, command->m_LunAddress, command->m_Lun, excepted.data());
  // A failed abort is logged and does not stop the reset: the partners are still notified.
  LogAlways("%s: The LV_SESSIONS_TASK_ABORT_WITH_EXCEPTION call has %s.", kName,
            aborted == 0 ? "completed successfully" : "failed");
  if (node_type() == SYNCH_MIRROR) {
    for (CHAPartnerNode* partner : partners) {
      uint8_t lun[4] = {command->m_Lun, 0, 0, 0};
      // Passed by address together with the buffer, so both are set afresh for each partner.
      uint32_t length = sizeof lun;
      uint8_t status = 0;
      uint8_t sense[ssc::kFixedSenseLength] = {};
      const uint32_t sent = partner->SendCustomControlScsiCommand(
          kSyncManagerId, COMMAND_HA_RESET_LUN_NOTIFY, 1, 0, lun, &length, true, &status, sense);
      // The send itself can fail, or the partner can answer with a status other than good; both
      // are handled as a send failure, and the loop goes on to the next partner.
      if (sent != 0 || status != ssc::kScsiGood) {
        LogAlways("%s: Unable to send the COMMAND_HA_RESET_LUN_NOTIFY to the '%s' partner node!",
                  kName, partner->Name());
        SolvePartnerCmdSendFailure(partner, nullptr);
      }
    }
  }
  // Reached whatever the abort and the notifications returned; the client sees a busy status only
  // when the list of names could not be allocated.
  command->m_ScsiStatus = ssc::kScsiGood;
  command->m_RequestStatus = ssc::kRequestSuccess;
  command->m_ResetDone = 1;
  // Leave takes back the value that Enter returned, so the two calls must stay paired on every
  // path added between them.
  if (section != nullptr) section->Leave(entry);
}

}  // namespace duplane
