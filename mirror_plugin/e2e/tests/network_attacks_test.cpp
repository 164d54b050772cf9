// The two-node mirror on the network bed under an attack from outside on its links, each row
// under the verifying writer: one direction of every channel cut and the node that kept the
// device killed while it lasts, the heartbeat channel cut alone, and short partitions one after
// another. At the end of each row every acknowledged write reads back the same through both
// nodes, and while a cut decides between the nodes at most one of them takes writes and neither
// serves older data.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "mirror_plugin/e2e/tests/mirror_fault_fixture.h"

namespace duplane::e2e {
namespace {

// Packets lost one way only (what node 1 sends node 2, on both channels): node 2 still hears
// node 1's connection attempts, so a side that read the silence wrongly would keep the device as
// its partner does. Then the node that kept the device is killed while the cut lasts and started
// again once it has healed: the partner it left aside has older data and must not become the
// source, so every write acknowledged before the kill reads back from both.
TEST_F(MirrorFaultTest, OneWayCutKeepsOneSideAndItsKillLosesNothing) {
  StartMirror(2);
  if (IsSkipped() || HasFatalFailure()) return;
  VerifyingWriter writer(*mirror_, 1);
  writer.Start();
  ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites, kFaultStepLimit)) << Output();
  std::string error;
  ASSERT_TRUE(bed_->Cut(1, 2, Channel::kSync, kCutLimit, &error) &&
              bed_->Cut(1, 2, Channel::kHeartbeat, kCutLimit, &error))
      << error;
  ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites, kDecisionLimit)) << "no writes with the cut" << Output();
  const size_t kept = writer.node();
  const size_t other = 3 - kept;
  writer.Stop();
  const Side side = Probe(writer, other, kept);
  EXPECT_FALSE(side.writable) << "both halves took writes (the writer's through node " << kept << ")" << Output();
  EXPECT_EQ(side.stale, "") << "node " << other << " served older data than node " << kept;
  mirror_->nodes().Kill(kept);
  ASSERT_TRUE(bed_->Heal(&error)) << error;
  ASSERT_TRUE(mirror_->Restart(kept, &error)) << error;
  ExpectEveryWriteEverywhere(writer);
}

// The heartbeat channel cut both ways while the synchronisation link stays: the mirror has
// nothing to decide, so the writes go on through node 1 with its partner in step all along.
TEST_F(MirrorFaultTest, HeartbeatCutAloneLeavesTheMirrorInStep) {
  StartMirror(2);
  if (IsSkipped() || HasFatalFailure()) return;
  VerifyingWriter writer(*mirror_, 1);
  writer.Start();
  ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites, kFaultStepLimit)) << Output();
  std::string error;
  ASSERT_TRUE(bed_->CutBoth(1, 2, Channel::kHeartbeat, kCutLimit, &error)) << error;
  const auto heartbeat_lost = [](const std::string& description) {
    return FieldOf(description, "ha_partner_node1_is_exist_heartbeat_valid_connection") != "1";
  };
  ASSERT_TRUE(EventuallyDescribes(1, heartbeat_lost))
      << "node 1 still counts a heartbeat link to its partner: " << mirror_->Description(1);
  ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites, kFaultStepLimit)) << Output();
  EXPECT_EQ(writer.node(), 1u) << "a write failed with only the heartbeat cut" << Output();
  EXPECT_EQ(mirror_->DescriptionValue(1, "ha_partner_node1_sync_status"), "1") << Output();
  ASSERT_TRUE(bed_->Heal(&error)) << error;
  ExpectEveryWriteEverywhere(writer);
}

// Partitions of one to three seconds, one after another under writes, each ended by its own
// time-out in the kernel: the links come and go faster than a decision takes, and still no
// acknowledged write is lost and the nodes end in step. The nodes keep the product's fault
// times: with the short ones a partition and the retransmissions after it outlast the partner
// commands' time-out, and the nodes would decide after all.
TEST_F(MirrorFaultTest, ShortPartitionsInQuickSuccessionLoseNothing) {
  constexpr size_t kRounds = 5;
  StartMirror(2, false, {}, MirrorNodes::kClear, MirrorNodes::FaultTimes::kProduct);
  if (IsSkipped() || HasFatalFailure()) return;
  VerifyingWriter writer(*mirror_, 1);
  writer.Start();
  ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites, kFaultStepLimit)) << Output();
  std::string error;
  for (size_t round = 1; round <= kRounds; ++round) {
    const std::chrono::seconds length{1 + round % 3};
    ASSERT_TRUE(bed_->Partition(1, 2, length, &error)) << error;
    // Writes acknowledged again once the cut has run out (or the nodes decided).
    ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites / 4, kDecisionLimit))
        << "round " << round << ": no writes after a cut of " << length.count() << " s" << Output();
  }
  ExpectEveryWriteEverywhere(writer);
}

}  // namespace
}  // namespace duplane::e2e
