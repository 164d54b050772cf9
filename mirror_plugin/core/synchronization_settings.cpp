// The two settings of the synchronisation that every node of the device shares: the delay
// between synchronisation requests and the share of the traffic the synchronisation may take.
// A change asked for at one node is told to its partners first, then kept in the header.
#include <cstdint>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {

uint32_t CHADevice::NotifyPartnersOfSetting(const char* method, const char* refusal,
                                            uint32_t (CHAPartnerNode::*notify)(uint32_t),
                                            uint32_t value) {
  std::vector<CHAPartnerNode*> partners;
  GetPartnerNodes(&partners, kNodesWithStorage);
  for (CHAPartnerNode* partner : partners) {
    if (!partner->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC)) {
      LogAlways(refusal, method, partner->Name());
      return os::kErrorConnectionInvalid;
    }
  }
  for (CHAPartnerNode* partner : partners) {
    if ((partner->*notify)(value) == os::kErrorSuccess) continue;
    bool current_shut = false;
    SolvePartnerCmdSendFailure(partner, &current_shut);
    if (current_shut) return os::kErrorConnectionInvalid;
  }
  return os::kErrorSuccess;
}

uint32_t CHADevice::KeepSetting(const char* name, uint32_t value, std::atomic<uint32_t>* kept) {
  const uint32_t written = WriteLocalParameter(name, value, kept);
  // The partners already told go on with the value, so this node does too; the caller learns
  // that it will not survive a restart.
  *kept = value;
  return written;
}

uint32_t CHADevice::SetSynchronizationDelay(uint32_t milliseconds, bool notify_partners) {
  static constexpr char kName[] = "CHADevice::SetSynchronizationDelay";
  FunctionTracer tracer(kName);
  LogDetail("%s: Params(p_ulDelay = %u, p_bNotifyPartners = %u) ENTERed", kName, milliseconds,
            notify_partners ? 1u : 0u);
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  if (notify_partners) {
    if (const uint32_t told = NotifyPartnersOfSetting(
            kName,
            "%s: Synchronization delay can't be set due to connection to '%s' partner is invalid.",
            &CHAPartnerNode::SendSynchronizationDelayChangedNotifyCommand, milliseconds);
        told != 0) {
      return told;
    }
  }
  return KeepSetting("sync_delay", milliseconds, &sync_delay_);
}

uint32_t CHADevice::SetSynchronizationTrafficShare(uint32_t percent, bool notify_partners) {
  static constexpr char kName[] = "CHADevice::SetSynchronizationTrafficShare";
  FunctionTracer tracer(kName);
  LogDetail("%s: Params(p_ulShareInPercent = %u, p_bNotifyPartners = %u) ENTERed", kName, percent,
            notify_partners ? 1u : 0u);
  if (percent > 100) {
    LogAlways("%s: Invalid share percent value(%u) has been passed, it can't be more than 100!",
              kName, percent);
    return os::kErrorInvalidParameter;
  }
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  if (notify_partners) {
    if (const uint32_t told = NotifyPartnersOfSetting(
            kName,
            "%s: Synchronization traffic share can't be set due to connection to '%s' partner is "
            "invalid.",
            &CHAPartnerNode::SendSynchronizationTafficShareChangedNotifyCommand, percent);
        told != 0) {
      return told;
    }
  }
  const uint32_t kept = KeepSetting("sync_traffic_share", percent, &sync_traffic_share_);
  traffic_balancer.set_shares(100 - percent, percent);
  return kept;
}

}  // namespace duplane
