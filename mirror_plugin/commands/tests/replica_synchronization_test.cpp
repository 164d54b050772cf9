// A partner's synchronisation request where an asynchronous replica takes part, through the real
// dispatch and receiver: the refusals that keep a replica from becoming the source while a
// synchronous node still holds the data or while it has no log to throw its own changes away,
// and a replica from being synchronized by a node that does not replicate to it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/ha_enumerations.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "mirror_plugin/testing/partner_control_record.h"
#include "mirror_plugin/testing/partner_nodes.h"

namespace duplane {
namespace {

constexpr char kReplicaPartner[] = "iqn.2026-12.local.lumivane:node-b";

// A node of `type` with one partner of `partner_type` in `partner_status`.
class ReplicaNode final : public CHADevice {
 public:
  ReplicaNode(uint32_t type, uint32_t partner_type, uint32_t partner_status) {
    set_node(1, type);
    partner_lock.enter_writer();
    m_PartnerNodes.push_back(testing::PartnerNodeFor(this, 2, partner_type, kReplicaPartner));
    m_PartnerNodes.back()->SetSyncStatus(partner_status);
    partner_lock.leave_writer();
  }
};

TEST(ReplicaSynchronization, TheRequestIsRefusedWhereAReplicaMayNotTakePart) {
  struct Case {
    const char* what;
    uint32_t node_type, partner_type, partner_status;
    const char* refusal;
  };
  const Case cases[] = {
      {"a synchronous partner still synchronized", ASYNCH_REPLICA, SYNCH_MIRROR,
       HA_SYNC_STATUS_SYNCHRONIZED, "one of the synchronous partners is still synchronized!"},
      {"no log to trim on storage without snapshots", ASYNCH_REPLICA, SYNCH_MIRROR,
       HA_SYNC_STATUS_NOT_SYNCHRONIZED, "unable to trim the end of the log!"},
      {"a replica that this node does not replicate to", SYNCH_MIRROR, ASYNCH_REPLICA,
       HA_SYNC_STATUS_NOT_SYNCHRONIZED, "Only the replicator is able to execute this request."},
  };
  for (const Case& c : cases) {
    testing::CaptureLogger logger;
    testing::ScopedServiceLogger use_logger(&logger);
    ReplicaNode node(c.node_type, c.partner_type, c.partner_status);
    if (c.node_type == SYNCH_MIRROR) node.set_sync_status(HA_SYNC_STATUS_SYNCHRONIZED);
    testing::SessionList session(kReplicaPartner, "");
    // The partner asks for a fast synchronisation: a replica is always synchronized whole.
    testing::Control request(COMMAND_HA_SYNCHRONIZATION_REQUEST, 1, 0, HA_SYNCH_TYPE_FAST);
    request.record.m_SessionInfo = &session.bytes;
    node.OnScsiOp_CustomControl(&request.record);
    EXPECT_EQ(request.record.m_ScsiStatus, ssc::kScsiCheckCondition) << c.what;
    size_t full = 0, refused = 0;
    for (const std::string& line : logger.lines()) {
      full += line.find("was set to 'FULL', because an asynchronous replica") != std::string::npos;
      refused += line.find(c.refusal) != std::string::npos;
    }
    EXPECT_EQ(full, 1u) << c.what;
    EXPECT_EQ(refused, 1u) << c.what;
    EXPECT_FALSE(node.PartnerNamed(kReplicaPartner)->GetIsSynchronizingByCurrent()) << c.what;
  }
}

}  // namespace
}  // namespace duplane
