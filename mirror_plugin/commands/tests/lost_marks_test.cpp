// A partner's request to be synchronised from a node that could not keep every mark of the
// writes the partner missed (writes past this node's device, which a resize grew on the
// partners only): the node turns a bitmap-driven synchronisation away as "not now", so that a
// partner holding all the marks synchronises it, until the partner has come in step.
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

constexpr char kBehind[] = "iqn.2026-12.local.lumivane:node-a";
constexpr char kRefusal[] = "are not all marked here; only a full synchronisation";

class SmallerNode final : public CHADevice {
 public:
  SmallerNode() {
    set_node(3, SYNCH_MIRROR);
    set_sync_status(HA_SYNC_STATUS_SYNCHRONIZED);
    partner_lock.enter_writer();
    m_PartnerNodes.push_back(testing::PartnerNodeFor(this, 1, SYNCH_MIRROR, kBehind));
    partner_lock.leave_writer();
    partner()->SyncBitMap().Initialize(2048, CHAPartnerNode::SyncBlockSectors(512));
  }
  CHAPartnerNode* partner() { return m_PartnerNodes.front(); }
  // The partner asks for a synchronisation of `type`: whether it was turned away as not now.
  bool TurnedAway(uint32_t type, testing::CaptureLogger& logger) {
    testing::SessionList session(kBehind, "");
    testing::Control request(COMMAND_HA_SYNCHRONIZATION_REQUEST, 1, 0, type);
    request.record.m_SessionInfo = &session.bytes;
    OnScsiOp_CustomControl(&request.record);
    size_t refused = 0;
    for (const std::string& line : logger.lines()) refused += line.find(kRefusal) != std::string::npos;
    logger.Clear();
    return refused != 0 && request.record.m_ScsiStatus == ssc::kScsiCheckCondition &&
           request.Sense().key == 0x02;
  }
};

TEST(LostMarks, ABitmapDrivenSynchronisationIsTurnedAwayUntilThePartnerIsInStep) {
  testing::CaptureLogger logger;
  testing::ScopedServiceLogger use_logger(&logger);
  SmallerNode node;
  node.partner()->SetSyncStatus(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  EXPECT_EQ(node.partner()->MarkSyncStorageRegion(100, 8), 0u);
  // A clear past the bitmap loses nothing the partner needs.
  node.partner()->MarkSyncStorageRegion(4096, 8, false);
  EXPECT_FALSE(node.partner()->MarksLost());
  EXPECT_FALSE(node.TurnedAway(HA_SYNCH_TYPE_FAST, logger));

  // A write past the device, which the partner missed, cannot be marked for it.
  EXPECT_NE(node.partner()->MarkSyncStorageRegion(4096, 8), 0u);
  EXPECT_TRUE(node.partner()->MarksLost());
  EXPECT_TRUE(node.TurnedAway(HA_SYNCH_TYPE_FAST, logger));
  // A full synchronisation copies the whole storage and needs no marks.
  EXPECT_FALSE(node.TurnedAway(HA_SYNC_TYPE_FULL, logger));

  // Once in step (from another partner), the partner's later misses are marked here again.
  node.partner()->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED);
  node.partner()->SetSyncStatus(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  EXPECT_FALSE(node.partner()->MarksLost());
  EXPECT_FALSE(node.TurnedAway(HA_SYNCH_TYPE_FAST, logger));
}

}  // namespace
}  // namespace duplane
