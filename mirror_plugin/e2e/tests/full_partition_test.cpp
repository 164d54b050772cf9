// Clients writing overlapping blocks through both nodes of a two-node mirror while every link
// between the nodes is cut for 25 to 35 s (both channels, both ways, in the bed's own network
// namespaces): one node goes on, the other leaves while its clients' writes are under way and
// comes back once the cut ends by itself. Each client goes back to the node it started on as
// soon as that node serves again, so the writes overlap through both nodes from the first
// moment of the return; the writers stop the moment both nodes report in step, and then the
// images agree byte for byte and no acknowledged write is lost. Each run draws its cut's length
// and the writers' seed anew (shown on failure), so that a repeated run (--gtest_repeat) tries
// other timings.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "mirror_plugin/e2e/tests/mirror_fault_fixture.h"
#include "mirror_plugin/e2e/tests/overlapping_writers.h"

namespace duplane::e2e {
namespace {

constexpr size_t kWritesBetweenSteps = 200;
constexpr uint32_t kShortestCutSeconds = 25;
constexpr uint32_t kCutSecondsSpread = 11;

struct PartitionedWrites {
  const char* name;
  std::vector<WriteKind> kinds;
  // The short fault times decide the partition within a few seconds of the cut, the product's
  // a few seconds before it ends (a 15 s partner-command time-out and half a one to decide).
  MirrorNodes::FaultTimes times;
  // WCE 1: a partner's write ends on the reader of the link that brought it.
  bool write_cache = false;
};

void PrintTo(const PartitionedWrites& row, std::ostream* out) { *out << row.name; }

class FullPartitionTest : public MirrorFaultTest,
                          public ::testing::WithParamInterface<PartitionedWrites> {
 protected:
  // A rare failure counted over many runs keeps every node's whole log.
  void TearDown() override {
    if (mirror_) KeepWholeNodeLogsOfAFailure(*mirror_);
  }
};

TEST_P(FullPartitionTest, BothNodesHoldOneCopyOnceBackInStep) {
  const uint32_t seed = std::random_device()();
  const std::chrono::seconds cut(kShortestCutSeconds + seed % kCutSecondsSpread);
  SCOPED_TRACE("writers' seed " + std::to_string(seed) + ", every link cut for " +
               std::to_string(cut.count()) + " s");
  StartMirror(2, false, {}, MirrorNodes::kClear, GetParam().times);
  if (IsSkipped() || HasFatalFailure()) return;
  if (GetParam().write_cache) {
    ASSERT_TRUE(SelectWriteCache(*mirror_, true)) << Output();
  }
  OverlappingWriters writers(*mirror_, GetParam().kinds, seed);
  // The clients go back to the node they started on as soon as it takes writes again.
  writers.KeepReturningHome();
  writers.Start(SIZE_MAX / 2);
  ASSERT_TRUE(writers.WaitForAcknowledged(kWritesBetweenSteps, kFaultStepLimit)) << Output();
  std::string error;
  // The cut ends by itself (its rules carry the time-out), with the clients writing all along.
  ASSERT_TRUE(bed_->Partition(1, 2, cut, &error)) << error;
  const auto decided = [&] {
    return mirror_->DescriptionValue(1, "ha_partner_node1_sync_status") == "3" ||
           mirror_->DescriptionValue(2, "ha_partner_node1_sync_status") == "3";
  };
  const auto decision_deadline = std::chrono::steady_clock::now() + kDecisionLimit;
  while (!decided()) {
    ASSERT_LT(std::chrono::steady_clock::now(), decision_deadline)
        << "the partition was never decided about" << Output();
  }
  ASSERT_TRUE(writers.WaitForAcknowledged(kWritesBetweenSteps, kDecisionLimit))
      << "no node took writes in the partition" << Output();
  // The writers stop the moment both nodes report in step again: what the return left stays
  // to be compared, not written over by later writes.
  ASSERT_TRUE(mirror_->WaitInStep(kFaultStepLimit + cut, &error)) << error << Output();
  writers.Stop();
  ASSERT_TRUE(mirror_->WaitInStep(kFaultStepLimit, &error)) << error << Output();
  ASSERT_TRUE(mirror_->WaitServing(kFaultStepLimit, &error)) << error << Output();
  EXPECT_EQ(OneCopyEverywhere(*mirror_, writers), "") << Output();
}

using enum WriteKind;
INSTANTIATE_TEST_SUITE_P(
    Writes, FullPartitionTest,
    ::testing::Values(PartitionedWrites{"PlainWritesDecidedAtOnce", {kWrite10, kWrite16},
                                        MirrorNodes::FaultTimes::kShort},
                      PartitionedWrites{"EveryKindDecidedJustBeforeTheReturn",
                                        {kWrite10, kWrite16, kWriteSame, kUnmap, kCompareAndWrite,
                                         kExtendedCopy},
                                        MirrorNodes::FaultTimes::kProduct},
                      PartitionedWrites{"PlainWritesCachedDecidedAtOnce", {kWrite10, kWrite16},
                                        MirrorNodes::FaultTimes::kShort, true}),
    [](const ::testing::TestParamInfo<PartitionedWrites>& row) {
      return std::string(row.param.name);
    });

}  // namespace
}  // namespace duplane::e2e
