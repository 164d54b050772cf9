// The device's requests of the storage service beyond its storage and interfaces: the service's
// setup options, its copy manager, the access records that admit the partners' initiators, and
// the disconnection of client sessions, and the request to a partner this node counts out that
// it leave the mirror.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/partner_command_budget.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/storage_service/plugin_api/service_callback.h"

namespace duplane {
namespace {

constexpr uint32_t kSynchronizeSize = 32;
constexpr uint32_t kRetryAfterBusyMilliseconds = 1000;

uint32_t Call(uint32_t code, const void* input, uint32_t input_length, void* output,
              uint32_t output_length) {
  ssc::ServiceCallback callback = CHADevice::service_callback();
  if (callback == nullptr) return ssc::kCallbackUnknownCode;
  uint32_t returned = 0;
  return callback(CHADevice::service_context(), code, input, input_length, output, output_length,
                  &returned);
}

std::string JoinNames(const std::vector<CHAPartnerNode*>& partners) {
  std::string names;
  for (const CHAPartnerNode* partner : partners) {
    if (!names.empty()) names += "|";
    names += partner->Name();
  }
  return names;
}

}  // namespace

std::string PartnerAccessRecordName(const std::string& target) {
  return "allow for partner(s) of " + target;
}

void CHADevice::UpdateServerSetupOptions() {
  static const char kName[] = "CHADevice::UpdateServerSetupOptions";
  FunctionTracer trace(kName);
  ssc::ServerSetupOptionsReply options{};
  options.Size = sizeof options;
  const uint32_t result =
      Call(ssc::LV_GET_SERVER_SETUP_OPTIONS, nullptr, 0, &options, sizeof options);
  if (result != 0) {
    LogAlways("%s: Callback LV_GET_SERVER_SETUP_OPTIONS failed, error code 0x%x.", kName, result);
    return;
  }
  command_warning_limit_s_ = options.CommandExecutionWarningLimitSeconds;
  auto_sync_period_min_ = options.AutoSyncPeriodForPerformanceDegradationMinutes;
  iscsi_send_timeout_s_ = options.ScsiCommandSendTimeoutSeconds;
  m_WriteOrder.SetKeepMilliseconds(2'000ull * iscsi_send_timeout_s_);
  LogInfo("%s: m_ulCmdExecTimeWarningLimitInSec = %d, m_ulAutoSyncPeriodForPerfDegInMin = %d, "
          "m_uliScsiCmdSendTimeoutInSec = %d",
          kName, static_cast<int>(command_warning_limit_s_),
          static_cast<int>(auto_sync_period_min_), static_cast<int>(iscsi_send_timeout_s_));
}

void* CHADevice::GetCopyManager() {
  static const char kName[] = "CHADevice::GetCopyManager";
  FunctionTracer trace(kName);
  void* manager = nullptr;
  const uint32_t result = Call(ssc::LV_GET_COPY_MANAGER, nullptr, 0, &manager, sizeof manager);
  if (result != 0) {
    LogAlways("%s: Global callback LV_GET_COPY_MANAGER failed, with error code %d!", kName,
              static_cast<int>(result));
    return nullptr;
  }
  LogDetail("%s: Callback LV_GET_COPY_MANAGER complete successfully (Params.pCopyManager = "
            "0x%p).",
            kName, manager);
  return manager;
}

uint32_t CHADevice::AddUpdateIqnsAclForPartners(const std::vector<CHAPartnerNode*>& first,
                                                const std::vector<CHAPartnerNode*>& second) {
  static const char kName[] = "CHADevice::AddUpdateIqnsAclForPartners";
  FunctionTracer trace(kName);
  const std::string target = TargetName();
  const std::string record = PartnerAccessRecordName(target);
  const std::string first_names = JoinNames(first);
  const std::string second_names = JoinNames(second);
  ssc::AddIqnAclRequest request{};
  request.RecordName = record.c_str();
  request.TargetName = target.c_str();
  request.FirstPartnerNames = first_names.c_str();
  request.SecondPartnerNames = second_names.c_str();
  request.Value = 1;
  const uint32_t result =
      Call(ssc::LV_ADD_UPDATE_IQN_ACL_RECORD, &request, sizeof request, nullptr, 0);
  if (result != 0) {
    LogAlways("%s: Global callback LV_ADD_UPDATE_IQN_ACL_RECORD failed, with error code 0x%x!",
              kName, result);
  } else {
    LogDetail("%s: Callback LV_ADD_UPDATE_IQN_ACL_RECORD complete successfully.", kName);
  }
  return result;
}

uint32_t CHADevice::RemoveIqnsForPartnersAcl(const std::vector<CHAPartnerNode*>& partners) {
  static const char kName[] = "CHADevice::RemoveIqnsForPartnersAcl";
  FunctionTracer trace(kName);
  const std::string target = TargetName();
  const std::string record = PartnerAccessRecordName(target);
  const std::string names = JoinNames(partners);
  ssc::RemoveIqnAclRequest request{};
  request.RecordName = record.c_str();
  request.TargetName = target.c_str();
  request.PartnerNames = names.c_str();
  request.Value = 1;
  const uint32_t result =
      Call(ssc::LV_REMOVE_IQN_FROM_ACL_RECORD, &request, sizeof request, nullptr, 0);
  if (result != 0) {
    LogAlways("%s: Global callback LV_REMOVE_IQN_FROM_ACL_RECORD failed, with error code 0x%x!",
              kName, result);
  } else {
    LogDetail("%s: Callback LV_REMOVE_IQN_FROM_ACL_RECORD complete successfully.", kName);
  }
  return result;
}

uint32_t CHADevice::DisconnectClientsSessionsCallbackDispatch(void* device) {
  auto* self = static_cast<CHADevice*>(device);
  const uint32_t result = self->DisconnectClientsSessionsCallback();
  self->client_disconnections_.Done();  // the device may go from here on
  return result;
}

void CHADevice::WaitForClientDisconnections() { client_disconnections_.WaitUntilNone(); }

uint32_t CHADevice::DisconnectClientsSessionsCallback() {
  static const char kName[] = "CHADevice::DisconnectClientsSessionsCallback";
  FunctionTracer trace(kName);
  ssc::CloseExternalSessionsRequest request{};
  const std::string target = TargetName();
  // A name cut to fit would close the sessions of another target, or keep a partner's out.
  if (target.size() >= sizeof request.TargetName) {
    LogAlways("%s: EXITing with failure, the target name '%s' does not fit the request!", kName,
              target.c_str());
    return os::kErrorInvalidParameter;
  }
  // The sessions of every initiator but the partners' are closed: the partners' links stay.
  std::vector<std::string> kept;
  {
    // A scope: a thread already inside the partner list leaves it only where it entered.
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
    for (const CHAPartnerNode* partner : m_PartnerNodes) kept.push_back(partner->Name());
  }
  for (const std::string& name : kept) {
    if (name.size() >= sizeof request.TargetName) {
      LogAlways("%s: EXITing with failure, the partner name '%s' does not fit the request!",
                kName, name.c_str());
      return os::kErrorInvalidParameter;
    }
  }
  std::vector<ssc::NameListItem> items(kept.size());
  ssc::NameListLinks head{nullptr, &head, &head};
  for (size_t i = 0; i < kept.size(); ++i) {
    items[i].Links.VTable = nullptr;
    items[i].Text = kept[i].c_str();
    items[i].Length = static_cast<int32_t>(kept[i].size());
    items[i].Links.Previous = head.Previous;
    items[i].Links.Next = &head;
    head.Previous->Next = &items[i].Links;
    head.Previous = &items[i].Links;
  }
  request.Size = sizeof request;
  request.PartnerNames = &head;
  target.copy(request.TargetName, sizeof request.TargetName - 1);
  const uint32_t result =
      Call(ssc::LV_CALLBACK_CLOSE_EXTERNAL_SESSIONS, &request, sizeof request, nullptr, 0);
  if (result != 0) {
    LogAlways("%s: Closing external initiator sessions failed with error code %d! szTargetName = "
              "'%s'.",
              kName, static_cast<int>(result), target.c_str());
  } else {
    LogAlways("%s: External initiator sessions for target '%s' closed successfully.", kName,
              target.c_str());
  }
  return result;
}

namespace {

// The ping shutdown's reason: the partner's state differs from this node's (it missed a write).
constexpr uint8_t kReasonMissedWrite = 6;

struct LeaveRequest {
  CHADevice* device;
  std::string partner;
};

}  // namespace

uint32_t CHADevice::HandToServiceThread(ssc::SynchronizedRoutine routine, void* context) {
  ssc::SynchronizeRequest request{};
  request.Size = sizeof request;
  request.Routine = routine;
  request.Context = context;
  request.Value = 1;
  return Call(ssc::LV_CALLBACK_SYNCHRONIZE, &request, sizeof request, nullptr, 0);
}

void CHADevice::AskPartnerToLeave(const std::string& name) {
  if (GetDeviceClosingFlag()) return;
  if (!leave_requests_under_way_.Begin(name)) return;  // the one under way asks once more
  auto* leave = new LeaveRequest{this, name};
  partner_leave_requests_.Handing();
  const uint32_t handed = HandToServiceThread(&CHADevice::AskPartnerToLeaveDispatch, leave);
  if (handed == 0) return;
  LogAlways("%s: The partner '%s' could not be asked to leave the mirror (error code %u).",
            "CHADevice::AskPartnerToLeave", name.c_str(), handed);
  delete leave;
  leave_requests_under_way_.End(name, false);
  partner_leave_requests_.Done();
  // Unasked, a partner whose leave this node awaits may serve on: the priorities decide.
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  if (CHAPartnerNode* partner = PartnerNamed(name); partner != nullptr) {
    SettleAwaitedLeave(partner, PingReply{}, std::nullopt, 0, false);
  }
}

uint32_t CHADevice::AskPartnerToLeaveDispatch(void* context) {
  const std::unique_ptr<LeaveRequest> leave(static_cast<LeaveRequest*>(context));
  CHADevice* device = leave->device;
  do {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&device->partner_lock);
    if (CHAPartnerNode* partner = device->PartnerNamed(leave->partner); partner != nullptr) {
      device->AskToLeave(partner);
    }
  } while (device->leave_requests_under_way_.End(leave->partner, !device->GetDeviceClosingFlag()));
  device->partner_leave_requests_.Done();  // the device may go from here on
  return 0;
}

bool CHADevice::AskToLeave(CHAPartnerNode* partner) {
  static const char kName[] = "CHADevice::AskPartnerToLeave";
  // Clients wait while a leave is awaited: the whole settle has one budget of its own, on the
  // leave request's thread as in a failure resolution that meets the awaited leave (whose own
  // budget, half a time-out, cut the direct ping short of a silent partner's time-out), and
  // one that runs out before the partner's answers came decides the safe way
  // (SettleAwaitedLeave).
  const PartnerCommandBudget::Lifted own_budget_alone;
  const PartnerCommandBudget settling(SettleBudgetMilliseconds());
  // Back in step or on its way there since, or out of the mirror itself: nothing to ask (a
  // request to stop would end a synchronisation that brings it back).
  // Relayed as a failure resolution relays: a partner in step that outranks it and reaches it
  // along no path either keeps this node beside it.
  PingReply reply;
  uint32_t reached = 0;
  if (partner->GetSyncStatus() == HA_SYNC_STATUS_NOT_SYNCHRONIZED && !GetDeviceClosingFlag()) {
    SendHeartbeatPingCmdWithRetransmission(
        partner, &reply, PartnerPriorityBitmap(SYNCH_MIRROR | ASYNCH_REPLICA | HEARTBEAT_NODE),
        &reached);
  }
  // One that holds itself in step without serving (it passed over the notice of its removal,
  // and waits for partners that count it out) would never ask for a copy either.
  std::optional<uint32_t> asked;
  if (reply.responded != 0 &&
      (reply.active != 0 || reply.sync_status == HA_SYNC_STATUS_SYNCHRONIZED)) {
    asked = partner->SendHeartbeatPingShutdownCommand(kReasonMissedWrite, false);
    if (*asked == 0) {
      LogAlways("%s: The partner '%s', which this node counts out, served or held itself as "
                "in step: it was asked to leave the mirror.",
                kName, partner->Name());
    } else {
      LogAlways("%s: The partner '%s', which this node counts out, serves or holds itself as in "
                "step and could not be asked to leave the mirror (error code %u).",
                kName, partner->Name(), *asked);
    }
  }
  return SettleAwaitedLeave(partner, reply, asked, reached, PartnerCommandBudget::RunOut());
}

uint32_t CHADevice::SettleBudgetMilliseconds() const {
  // A silent partner's direct ping waits out its send time-out; a relayed ping is answered
  // within a quarter of one (the relay's own budget), a partner that answers takes its request
  // to leave in far less. 22.5 s with the product's 15 s, before a Linux initiator's 30 s
  // command time-out gives up on the writes held meanwhile.
  return GetIScsiCmdSendTimeout() * 1500;
}

void CHADevice::disconnect_client_connections() {
  static const char kName[] = "CHADevice::disconnect_client_connections";
  FunctionTracer trace(kName);
  for (;;) {
    if (GetPreStopServiceFlag() || GetPreCloseDeviceFlag() || GetPreDetachDeviceFlag() ||
        GetDeviceClosingFlag()) {
      LogAlways("%s: Canceled client sessions disconnection because satisfied prevent deadlock "
                "condition.",
                kName);
      return;
    }
    ssc::SynchronizeRequest request{};
    request.Size = kSynchronizeSize;
    request.Routine = &CHADevice::DisconnectClientsSessionsCallbackDispatch;
    request.Context = this;
    request.Value = 1;
    // The service runs the routine on a thread of its own, later: the device waits for it
    // before it goes.
    client_disconnections_.Handing();
    const uint32_t result =
        Call(ssc::LV_CALLBACK_SYNCHRONIZE, &request, sizeof request, nullptr, 0);
    if (result != 0) client_disconnections_.Done();
    switch (result) {
      case 0:
        LogDetail("%s: Callback LV_CALLBACK_SYNCHRONIZE complete successfully.", kName);
        return;
      case ssc::kCallbackStopping:
        LogAlways("%s: Callback LV_CALLBACK_SYNCHRONIZE return ERROR_CANCELLED (server in "
                  "stopping state).",
                  kName);
        return;
      case ssc::kCallbackBusy:
        LogAlways("%s: Callback LV_CALLBACK_SYNCHRONIZE return ERROR_BUSY (server is busy, will "
                  "try again later).",
                  kName);
        os::Sleep(kRetryAfterBusyMilliseconds);
        break;
      default:
        LogAlways("%s: Global callback LV_CALLBACK_SYNCHRONIZE failed, with error code %d!", kName,
                  static_cast<int>(result));
        return;
    }
  }
}

uint32_t CHADevice::GetServerState(uint32_t* state) {
  static const char kName[] = "CHADevice::GetServerState";
  // The second word tells the service how long the answer may be.
  uint32_t answer[2] = {0, sizeof answer};
  const uint32_t result = Call(ssc::LV_GET_SERVER_STATE, nullptr, 0, answer, sizeof answer);
  if (result != 0) {
    LogAlways("%s: Callback LV_GET_SERVER_STATE return error code %d!", kName,
              static_cast<int>(result));
    return result;
  }
  *state = answer[0];
  LogDetail("%s: State = %u, (values 0 - starting, 1 - running, 2 stopping)", kName, *state);
  return 0;
}

uint32_t CHADevice::SendWUSControlRequest(uint32_t action) {
  static const char kName[] = "CHADevice::SendWUSControlRequest";
  const std::string target = TargetName();
  struct {
    const char* target_name;
    uint32_t action;
    uint32_t reserved;
  } request{target.c_str(), action, 0};
  static_assert(sizeof request == 16);
  const char* shown = action == 1 ? "ENABLE" : "DISABLE";
  const uint32_t result = Call(ssc::LV_WU_SERV_CONTROL, &request, sizeof request, nullptr, 0);
  if (result == 0) {
    LogDetail("%s: Callback LV_WU_SERV_CONTROL (%s) complete successfully.", kName, shown);
  } else {
    LogAlways("%s: Global callback LV_WU_SERV_CONTROL (%s) failed, with error code 0x%x!", kName,
              shown, result);
  }
  return result;
}

}  // namespace duplane
