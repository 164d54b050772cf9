// The device's commands to all its partners in turn, and the removal of its own target through
// the service on a thread of its own. Each broadcast holds the partner list as a reader for its
// whole loop and sends on the calling thread.
#include <string>
#include <memory>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/partner_iscsi_channel.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/service_callback.h"

namespace duplane {
namespace {

// Sends `send` to every synchronous mirror but `excluded_priority`'s; a failure is logged with
// `failure` (when given) and handed to the failure decision. A partner out of step whose
// synchronisation links are down is passed over: its restore takes the state over from its
// synchroniser. One in step is sent to whatever its links' last probe said, and decided about
// when the send fails: passed over while a link logged in again or its partner's link back was
// down for a moment, it missed the change for good and the two nodes answered their clients
// from different states.
template <typename Send>
void SendToSynchronousPartners(CHADevice& device, const char* method, const char* failure,
                               const uint32_t* excluded_priority, Send send) {
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reader(&device.partner_lock);
  std::vector<CHAPartnerNode*> partners;
  device.GetPartnerNodes(&partners, SYNCH_MIRROR);
  for (CHAPartnerNode* partner : partners) {
    LV_ASSERT(partner != nullptr);  // *itrPartner
    if (partner == nullptr) continue;
    if (excluded_priority != nullptr && partner->GetPriority() == *excluded_priority) continue;
    if (partner->GetSyncStatus() != HA_SYNC_STATUS_SYNCHRONIZED &&
        !partner->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC)) {
      continue;
    }
    if (send(partner) == 0) continue;
    if (failure != nullptr) LogAlways(failure, method, partner->Name());
    device.SolvePartnerCmdSendFailure(partner);
  }
}

}  // namespace

void CHADevice::SendReservationRequestToPartners(const char* p_pszTargetName,
                                                 uint32_t p_dwSessionId,
                                                 const char* p_pszInitiatorNameIsid,
                                                 const ssc::LUMIVANE_SCSI_COMMAND* p_pSsc) {
  static const char kName[] = "CHADevice::SendReservationRequestToPartners";
  FunctionTracer trace(kName);
  LogDetail(
      "%s: Params(p_pszTargetName = 0x%p, p_dwSessionId = %d, p_pszInitiatorNameIsid = "
      "0x%p, p_pSsc = 0x%p) ENTERed",
      kName, static_cast<const void*>(p_pszTargetName), static_cast<int>(p_dwSessionId),
      static_cast<const void*>(p_pszInitiatorNameIsid), static_cast<const void*>(p_pSsc));
  LV_ASSERT(p_pszTargetName != nullptr);
  LV_ASSERT(p_pszInitiatorNameIsid != nullptr);
  LV_ASSERT(p_pSsc != nullptr);
  if (p_pszTargetName == nullptr || p_pszInitiatorNameIsid == nullptr || p_pSsc == nullptr) return;
  SendToSynchronousPartners(
      *this, kName,
      "%s:  EXITing with failure, failed sending reservation request to '%s' partner node!",
      nullptr, [&](CHAPartnerNode* partner) {
        return partner->SendReservationRequestCommand(p_pszTargetName, p_dwSessionId,
                                                      p_pszInitiatorNameIsid, p_pSsc);
      });
}

void CHADevice::SendCAWControlCommandToPartners(uint32_t command_id, const LockedBlockGuid& block,
                                                uint64_t start_sector, uint32_t sectors) {
  static const char kName[] = "CHADevice::SendCAWControlCommandToPartners";
  FunctionTracer trace(kName);
  SendToSynchronousPartners(
      *this, kName,
      "%s:  EXITing with failure, failed sending of CAW command to '%s' partner node!", nullptr,
      [&](CHAPartnerNode* partner) {
        return partner->SendCAWControlCommand(command_id, block, start_sector, sectors);
      });
}

void CHADevice::SendRetransmissionClientTrafficOnOffForPartnerToPartners(uint8_t priority,
                                                                         bool enable) {
  static const char kName[] = "CHADevice::SendRetransmissionClientTrafficOnOffForPartnerToPartners";
  FunctionTracer trace(kName);
  const uint32_t concerned = priority;
  SendToSynchronousPartners(*this, kName, nullptr, &concerned, [&](CHAPartnerNode* partner) {
    return partner->SendRetransmissionClientTrafficOnOffForPartnerCommand(priority, enable);
  });
}

void CHADevice::SendLastSynchronousSnapshotIdNotifyToPartners(uint32_t sync_id) {
  static const char kName[] = "CHADevice::SendLastSynchronousSnapshotIdNotifyToPartners";
  FunctionTracer trace(kName);
  SendToSynchronousPartners(*this, kName, nullptr, nullptr, [&](CHAPartnerNode* partner) {
    return partner->SendLastSynchronousSnapshotIdNotifyCommand(sync_id);
  });
}

uint32_t CHADevice::SendDeleteTargetDevicesToPartners(uint32_t target, uint32_t devices,
                                                      uint32_t stored_data, uint32_t service_data) {
  static const char kName[] = "CHADevice::SendDeleteTargetDevicesToPartners";
  FunctionTracer trace(kName);
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reader(&partner_lock);
  for (CHAPartnerNode* partner : m_PartnerNodes) {
    LV_ASSERT(partner != nullptr);  // *itrPartner
    if (partner == nullptr) continue;
    if (partner->SendDeleteTargetAndDevicesCommand(target, devices, stored_data, service_data) !=
        0) {
      LogAlways("%s:  SendDeleteTargetAndDevicesCommand() failed for '%s' partner node!", kName,
                partner->Name());
    }
  }
  return os::kErrorSuccess;
}

namespace {

// What the removal of the device's target needs, kept apart from the device, which the removal
// may close.
struct TargetRemoval {
  std::string name;
  uint32_t target, devices, stored_data, service_data;
};

uint32_t RunTargetRemoval(void* context) {
  static const char kThread[] = "CHADevice::ThreadRemoveTargetAndDevices";
  const std::unique_ptr<TargetRemoval> removal(static_cast<TargetRemoval*>(context));
  const ssc::RemoveTargetRequest request{sizeof(ssc::RemoveTargetRequest),
                                         0,
                                         removal->name.c_str(),
                                         removal->target,
                                         removal->devices,
                                         removal->stored_data,
                                         removal->service_data};
  const ssc::ServiceCallback callback = CHADevice::service_callback();
  uint32_t returned = 0;
  const uint32_t result = callback == nullptr
                              ? ssc::kCallbackUnknownCode
                              : callback(CHADevice::service_context(), ssc::LV_REMOVE_TARGET_WITH_DEVICES,
                                         &request, sizeof request, nullptr, 0, &returned);
  if (result != 0) {
    LogAlways("%s: Global callback LV_REMOVE_TARGET_WITH_DEVICES failed, with error code %d!",
              kThread, static_cast<int>(result));
  } else {
    LogAlways("%s: Callback LV_REMOVE_TARGET_WITH_DEVICES complete successfully.", kThread);
  }
  return result;
}

}  // namespace

uint32_t CHADevice::RemoveTargetAndDevices(uint32_t target, uint32_t devices, uint32_t stored_data,
                                           uint32_t service_data) {
  static const char kName[] = "CHADevice::RemoveTargetAndDevices";
  FunctionTracer trace(kName);
  // The removal may close this very device, so it runs on a thread of the service, which the
  // service waits for before it lets go of the plug-in: a thread of the plug-in's own, left
  // running while the service stopped, ran on in unloaded code (a removed node's stop crashed).
  auto removal = std::make_unique<TargetRemoval>(
      TargetRemoval{TargetName(), target, devices, stored_data, service_data});
  ssc::SynchronizeRequest request{};
  request.Size = sizeof request;
  request.Routine = &RunTargetRemoval;
  request.Context = removal.get();
  request.Value = 1;
  const ssc::ServiceCallback callback = service_callback();
  uint32_t returned = 0;
  const uint32_t result = callback == nullptr
                              ? ssc::kCallbackUnknownCode
                              : callback(service_context(), ssc::LV_CALLBACK_SYNCHRONIZE, &request,
                                         sizeof request, nullptr, 0, &returned);
  if (result != 0) {
    LogAlways("%s: The service did not take the removal of the target (error %u).", kName, result);
    return result;
  }
  removal.release();  // the routine owns it now
  return os::kErrorSuccess;
}

}  // namespace duplane
