// The administrative actions a node of a mirrored device may offer now, and why the others are
// refused: from the service's view of the device, the node's and its partners' states and
// versions, the device information and the underlying storage's own list.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "mirror_plugin/core/available_action_rules.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/service_ask.h"
#include "mirror_plugin/link/partner_iscsi_channel.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {

// Asks the service for its view of this device by handle. Both flags are cleared first, so they
// read false after any failure; the two strings are written only on success.
uint32_t CHADevice::GetCoreDeviceInfo(bool* active, bool* attached, std::string* target,
                                      std::string* second) {
  static constexpr char kMethod[] = "CHADevice::GetCoreDeviceInfo";
  FunctionTracer trace(kMethod);
  *active = false;
  *attached = false;
  if (device_handle_ == nullptr) {
    LogAlways("%s: Current device(0x%p) isn't found!", kMethod, static_cast<void*>(this));
    return os::kErrorNotFound;
  }
  ssc::CoreDeviceInfoReply reply;
  // Zeroed so that a field the service leaves unfilled reads as false or as an empty string.
  std::memset(&reply, 0, sizeof reply);
  const uint32_t result = AskService(ssc::LV_CALLBACK_GET_CORE_DEVICE_INFO, device_handle_, &reply);
  if (result != 0) {
    LogAlways("%s: Global callback LV_CALLBACK_GET_CORE_DEVICE_INFO failed, with error code %d!",
              kMethod, static_cast<int>(result));
    return result;
  }
  *active = reply.bIsActive != 0;
  *attached = reply.bIsAttached != 0;
  *target = std::string(reply.szTargetName, strnlen(reply.szTargetName, sizeof reply.szTargetName));
  *second = std::string(reply.Second, strnlen(reply.Second, sizeof reply.Second));
  LogDetail(
      "%s: Callback LV_CALLBACK_GET_CORE_DEVICE_INFO complete successfully (bIsActive = %u, "
      "bIsAttached = %u, szTargetName = %s).",
      kMethod, reply.bIsActive, reply.bIsAttached, target->c_str());
  return os::kErrorSuccess;
}

// Gathers facts about the device and leaves the decision to DecideAvailableActions. A source that
// fails is logged and its facts stay empty or false, so the caller still gets a list and the
// result is success. The partner list is read-locked while the nodes are walked.
uint32_t CHADevice::GetAvailbaleActions(std::vector<ActionRecord>* out) {
  static constexpr char kMethod[] = "CHADevice::GetAvailbaleActions";
  FunctionTracer trace(kMethod);
  out->clear();
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  std::vector<ActionRecord> storage_list;
  if (const uint32_t error = m_StorageDevice.GetAvailableActions(&storage_list)) {
    LogAlways("%s: GetCoreDeviceInfo(..) failed, error code 0x%x!", kMethod, error);
    // Drops whatever a failed call may have left, so that no partial storage list reaches the
    // rules.
    storage_list.clear();
  }
  bool active = false, attached = false;
  std::string target, second;
  if (const uint32_t error = GetCoreDeviceInfo(&active, &attached, &target, &second)) {
    LogAlways("%s: GetCoreDeviceInfo(..) failed, error code 0x%x!", kMethod, error);
  }
  const uint32_t s = sync_status_.load();
  const uint32_t t = node_type_;
  DeviceInformation info;
  GetDeviceInformation(&info);

  ActionFacts f;
  f.active = active;
  f.attached = attached;
  f.node_removed = info.node_removed_from_partners;
  f.snapshot_supported = info.storage_snapshot_supported;
  f.extend_supported = info.storage_extend_supported;
  f.sync_status = s;
  f.node_type = t;
  // The synchronisation facts start from this node's own status and the loop folds each
  // synchronous partner in. With this node in step and one partner synchronising,
  // `all_synchronized` ends false, while `synchronizing` and `some_synchronized` end true.
  f.all_synchronized = s == HA_SYNC_STATUS_SYNCHRONIZED;
  f.synchronizing = s == HA_SYNC_STATUS_SYNCHRONIZING;
  f.some_synchronized = s == HA_SYNC_STATUS_SYNCHRONIZED;
  f.has_async_replica = t == ASYNCH_REPLICA;
  for (CHAPartnerNode* node : m_PartnerNodes) {
    const uint32_t version = node->GetPartnerNodeVersion();
    // A version counts only while a sync or heartbeat connection is valid and the version is not
    // 0. This stands before the type filter below, so partners of every type are compared.
    if ((node->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC) ||
         node->IsExistValidConnection(HA_CHANNEL_TYPE_HEARTBEAT)) &&
        version != 0 && version != kLocalPartnerProtocolVersion) {
      f.versions_differ = true;
    }
    // Has to come before the next line, which skips every partner that is not a synchronous
    // mirror.
    if (node->GetNodeType() == ASYNCH_REPLICA) f.has_async_replica = true;
    if (node->GetNodeType() != SYNCH_MIRROR) continue;
    uint32_t status = node->GetSyncStatus();
    // As the device information reports it: a partner whose word is overdue is not counted in
    // step (mirror_word.cpp), so nothing that needs every node in step is offered meanwhile.
    if (status == HA_SYNC_STATUS_SYNCHRONIZED && !node->HeardWithinLossTime()) {
      // Only the local copy changes; the partner's stored status stays as it is. Such a partner
      // clears `all_synchronized` and does not set `some_synchronized` either.
      status = HA_SYNC_STATUS_NOT_SYNCHRONIZED;
    }
    f.all_synchronized = f.all_synchronized && status == HA_SYNC_STATUS_SYNCHRONIZED;
    f.synchronizing = f.synchronizing || status == HA_SYNC_STATUS_SYNCHRONIZING;
    f.some_synchronized = f.some_synchronized || status == HA_SYNC_STATUS_SYNCHRONIZED;
  }
  *out = DecideAvailableActions(f, std::move(storage_list));
  return os::kErrorSuccess;
}

}  // namespace duplane
