// Whether a partner is alive and in which state, even when this node's own channels to it are
// down: the heartbeat ping goes to the partner directly and, when that fails, is relayed through
// the other partners, each of which pings the partner on this node's behalf. A bitmap of node
// priorities keeps the relay from asking a node twice.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/iscsi_device.h"
#include "mirror_plugin/link/partner_command_budget.h"
#include "mirror_plugin/link/partner_iscsi_channel.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr char kPing[] = "CHADevice::SendHeartbeatPingCmdWithRetransmission";
// What the ping of a decision whose budget is spent still waits for in all.
constexpr uint32_t kLeastPingMs = 1000;

}  // namespace

CHAPartnerNode* CHADevice::GetPartnerNodeByID(uint32_t id) {
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  for (CHAPartnerNode* partner : m_PartnerNodes) {
    LV_ASSERT(partner != nullptr);  // *itrPartner
    if (partner != nullptr && partner->GetID() == id) return partner;
  }
  return nullptr;
}

void CHADevice::GetCountOfAvailablePartners(uint32_t sync_mask, uint32_t* sync_count,
                                            uint32_t heartbeat_mask, uint32_t* heartbeat_count,
                                            bool probe) {
  *sync_count = 0;
  *heartbeat_count = 0;
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  for (CHAPartnerNode* partner : m_PartnerNodes) {
    if ((partner->GetNodeType() & sync_mask) != 0 &&
        partner->IsExistValidConnectionToPartner(HA_CHANNEL_TYPE_SYNC, probe)) {
      ++*sync_count;
    }
    if ((partner->GetNodeType() & heartbeat_mask) != 0 &&
        partner->IsExistValidConnectionToPartner(HA_CHANNEL_TYPE_HEARTBEAT, probe)) {
      ++*heartbeat_count;
    }
  }
}

uint32_t CHADevice::PartnerPriorityBitmap(uint32_t mask) {
  std::vector<CHAPartnerNode*> partners;
  GetPartnerNodes(&partners, mask);
  uint32_t bitmap = 0;
  for (CHAPartnerNode* partner : partners) SetBitUlong(&bitmap, partner->GetPriority(), true);
  return bitmap;
}

void CHADevice::SendHeartbeatPingCmdWithRetransmission(CHAPartnerNode* responder,
                                                       PingReply* reply, uint32_t input_bitmap,
                                                       uint32_t* output_bitmap) {
  LogDetail("%s: Params(p_ulInputBitmapRetransmission = 0x%X)", kPing, input_bitmap);
  // A decision that spent its budget before it pings (its wait for the failover section ran
  // until a partner's entry from before a cut timed out) still asks, for a second at the least,
  // as a portal probe waits 100 ms: a ping that is never sent would give up a partner that
  // answers.
  const PartnerCommandBudget::AtLeast least(kLeastPingMs);
  *reply = PingReply{};
  uint32_t collected = 0;
  LogAlways("%s: Try to send Heartbeat ping to responder partner node...", kPing);
  const uint32_t responder_priority = responder->GetPriority();
  if (responder->SendHeartbeatPingCommand(responder_priority, input_bitmap, reply) == 0) {
    LogAlways("%s: Directly send heartbeat ping cmd to responder partner node complete "
              "successfully.",
              kPing);
    if (reply->responded == 0) {
      LogAlways("%s: EXITing with failure(failed), it's BUG, we should not be here! If send to "
                "responder was successfull then info must be obtained!",
                kPing);
    }
    if (output_bitmap != nullptr) *output_bitmap = reply->retransmission_bitmap;
    return;
  }
  *reply = PingReply{};
  LogAlways("%s: Directly send heartbeat ping cmd to responder partner node was failed!", kPing);
  std::vector<CHAPartnerNode*> relays;
  GetPartnerNodes(&relays, SYNCH_MIRROR | ASYNCH_REPLICA | HEARTBEAT_NODE);
  if (relays.size() < 2) {
    if (output_bitmap != nullptr) *output_bitmap = 0;
    return;
  }
  LogAlways("%s: Try to retransmit heartbeat ping cmd through other partners...", kPing);
  uint32_t bitmap = input_bitmap;
  SetBitUlong(&bitmap, priority_, false);
  for (CHAPartnerNode* relay : relays) {
    if (relay == responder) continue;
    if (!GetBitUlong(bitmap, relay->GetPriority())) {
      LogAlways("%s: Partner node '%s' not in retransmission map and will be skipped.", kPing,
                relay->Name());
      continue;
    }
    PingReply relayed;
    LogAlways("%s: Try to retransmit through partner '%s'...", kPing, relay->Name());
    const uint32_t result = relay->SendHeartbeatPingCommand(responder_priority, bitmap, &relayed);
    *reply = relayed;
    if (result != 0) {
      LogAlways("%s: Retransmission through partner '%s' failed (error code %u).", kPing,
                relay->Name(), result);
      *reply = PingReply{};
      continue;
    }
    if (relayed.responded != 0) {
      LogAlways("%s: Retransmission was successful, info about responder was obtained.", kPing);
      break;
    }
    LogAlways("%s: Partner '%s' answered without reaching the responder (retransmission bitmap "
              "0x%X).",
              kPing, relay->Name(), relayed.retransmission_bitmap);
    // The relay answered without reaching the responder: neither it nor the nodes it asked are
    // asked again.
    SetBitUlong(&bitmap, relay->GetPriority(), false);
    bitmap &= ~relayed.retransmission_bitmap;
    collected |= relayed.retransmission_bitmap;
  }
  if (output_bitmap != nullptr) *output_bitmap = collected;
}

void CHADevice::UpdatePartnerSyncStatusWithRetransmission(CHAPartnerNode* partner) {
  const uint32_t bitmap = PartnerPriorityBitmap(SYNCH_MIRROR | ASYNCH_REPLICA | HEARTBEAT_NODE);
  MRSW_Lock& guard = partner->GetStartSynchronizationGuard();
  guard.enter_reader();
  PingReply reply;
  SendHeartbeatPingCmdWithRetransmission(partner, &reply, bitmap, nullptr);
  if (reply.responded != 0) partner->SetSyncStatus(reply.sync_status);
  guard.release_reader();
}

uint32_t CHADevice::SendOneTimeAuthRequestToPartner(const std::string& partner,
                                                    std::string* login, std::string* password) {
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  for (CHAPartnerNode* node : m_PartnerNodes) {
    if (node->Name() != partner) continue;
    char login_text[260] = {};
    char password_text[260] = {};
    const uint32_t result = node->SendOneTimeAuthRequestCommand(login_text, password_text);
    if (result == 0) {
      login->assign(login_text, strnlen(login_text, sizeof login_text - 1));
      password->assign(password_text, strnlen(password_text, sizeof password_text - 1));
    }
    std::fill(std::begin(password_text), std::end(password_text), '\0');
    return result;
  }
  LogAlways("%s: EXITing with failure(failed), partner node '%s' was not found!",
            "CHADevice::SendOneTimeAuthRequestToPartner", partner.c_str());
  return os::kErrorNotFound;
}

// The sync-after-creation thread comes with the device's worker threads; until then only the
// partners can be starting one.
bool CHADevice::IsInitSyncStartInProgress() {
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  std::vector<CHAPartnerNode*> partners;
  GetPartnerNodes(&partners, SYNCH_MIRROR | ASYNCH_REPLICA);
  for (CHAPartnerNode* partner : partners) {
    NodeInformation info;
    if (partner->SendGetPartnerNodeInfoCommand(&info) == 0 && info.initial_sync_running != 0) {
      return true;
    }
  }
  return false;
}

}  // namespace duplane
