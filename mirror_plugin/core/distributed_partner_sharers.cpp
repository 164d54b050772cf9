#include "mirror_plugin/core/distributed_partner_sharers.h"

#include "mirror_plugin/link/partner_channel_manager.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/runtime/service_log.h"

namespace duplane {
namespace {

constexpr uint32_t kSyncChannel = 1;
constexpr uint32_t kHeartbeatChannel = 2;

// A channel type of `partner` that a command can go through without waiting: valid, and not one
// whose sessions the initiator knows to have lost their connection (a partner gone a moment
// ago), which would hold the command for a login again the whole send time-out.
bool Reaches(CHAPartnerNode* partner, uint32_t type) {
  return partner->IsExistValidConnection(type) && !partner->IsConnectionKnownLost(type);
}

// What a partner node's send gives a sharer: true when sent (0); otherwise the device is told.
bool Delivered(uint32_t sent, CHAPartnerNode* partner, PartnerSendFailedCallback send_failed,
               void* context) {
  if (sent == 0) return true;
  if (send_failed != nullptr) send_failed(partner, context);
  return false;
}

}  // namespace

CDistributedCriticalSectionPartnerNodeSharer::CDistributedCriticalSectionPartnerNodeSharer(
    uint32_t id, CHAPartnerNode* partner, PartnerSendFailedCallback send_failed, void* context)
    : CDistributedCriticalSectionSharer(id),
      m_pPartnerNode(partner),
      send_failed_(send_failed),
      context_(context) {}

bool CDistributedCriticalSectionPartnerNodeSharer::SendCommand(uint16_t section_id,
                                                               uint32_t command_id,
                                                               uint16_t entry_id,
                                                               uint32_t* result) {
  if (m_pPartnerNode == nullptr) {
    LogAssertFailed("DistributedCriticalSectionPartnerNodeSharer", __LINE__, "m_pPartnerNode");
    return false;
  }
  uint32_t answer = 0;
  const uint32_t sent = m_pPartnerNode->SendDistributedCriticalSectionEnterLeaveCommand(
      static_cast<uint16_t>(command_id), section_id, entry_id, &answer);
  if (!Delivered(sent, m_pPartnerNode, send_failed_, context_)) return false;
  *result = answer;
  return true;
}

bool CDistributedCriticalSectionPartnerNodeSharer::IsConnectionValid() {
  // A partner skipped so takes part again once its link is back; what it missed meanwhile (a
  // replica's snapshot) reaches it the way it reaches a partner that was away.
  return m_pPartnerNode != nullptr &&
         (Reaches(m_pPartnerNode, kSyncChannel) || Reaches(m_pPartnerNode, kHeartbeatChannel));
}

CDistributedSingleWriterLocalMultiReaderPartnerNodeSharer::
    CDistributedSingleWriterLocalMultiReaderPartnerNodeSharer(uint32_t id, CHAPartnerNode* partner,
                                                              PartnerSendFailedCallback send_failed,
                                                              void* context)
    : CDistributedSingleWriterLocalMultiReaderSharer(id),
      m_pPartnerNode(partner),
      send_failed_(send_failed),
      context_(context) {}

bool CDistributedSingleWriterLocalMultiReaderPartnerNodeSharer::SendCommand(uint16_t lock_id,
                                                                            uint32_t command_id,
                                                                            uint32_t* result) {
  if (m_pPartnerNode == nullptr) {
    LogAssertFailed("DistributedSingleWriterLocalMultiReaderPartnerNodeSharer", __LINE__,
                    "m_pPartnerNode");
    return false;
  }
  uint32_t answer = 0;
  const uint32_t sent = m_pPartnerNode->SendDistributedSingleWriterLocalMultiReaderEnterLeaveCommand(
      lock_id, static_cast<uint16_t>(command_id), &answer);
  if (!Delivered(sent, m_pPartnerNode, send_failed_, context_)) return false;
  *result = answer;
  return true;
}

bool CDistributedSingleWriterLocalMultiReaderPartnerNodeSharer::IsConnectionValid() {
  if (m_pPartnerNode == nullptr) return false;
  for (uint32_t type : {kSyncChannel, kHeartbeatChannel}) {
    CHAPartnerISCSIChannelManager* manager = m_pPartnerNode->GetChannelManngerByType(type);
    if (manager != nullptr && manager->IsExistValidConnectionToPartner(false)) return true;
  }
  return false;
}

}  // namespace duplane
