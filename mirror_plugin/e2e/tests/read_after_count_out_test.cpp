// A client that reaches both nodes (the usual multipath set-up) writes (or unmaps) through node
// 1 while node 1's links to node 2 are refused at once (every connection reset, as when node 2's
// service is gone) and node 2's own links to node 1 carry on: node 1 counts node 2 out and
// goes on. Once the write is acknowledged, node 2 must serve it or nothing: it reads back the
// new data (zeros for the UNMAP) or is refused, never the data from before, also when node 1's
// links come back at the moment it counted node 2 out (node 1's answers to node 2's probes then
// renew nothing). Each read is made right after the acknowledgement and again across two loss
// times.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_fault_fixture.h"
#include "tests/support/eventually.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::IscsiContext;

constexpr uint64_t kCheckedBlock = 64;
constexpr size_t kCheckedBytes = 8 * 4096;
constexpr auto kLossTime = std::chrono::seconds(test_support::ShortFaultTimes::kScsiSendTimeoutSeconds);
// Node 1's line when it counts a partner out (CHAPartnerNode::ShutdownNode).
constexpr char kCountedOut[] = "is shut down.";

struct Refusal {
  const char* name;
  bool healed_at_count_out;  // node 1's links to node 2 come back as node 1 counts node 2 out
  bool unmap;                // the blocks are unmapped instead of written
};

class ReadAfterCountOutTest : public MirrorFaultTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ReadAfterCountOutTest, TheOtherNodeNeverServesTheOldDataOfAnAcknowledgedWrite) {
  StartMirror(2);
  if (IsSkipped() || HasFatalFailure()) return;
  IscsiContext through_1 = ServingSession(*mirror_, 1, "iqn.2026-12.local.lumivane:multipath");
  IscsiContext through_2 = ServingSession(*mirror_, 2, "iqn.2026-12.local.lumivane:multipath");
  ASSERT_TRUE(through_1 && through_2) << Output();
  std::vector<uint8_t> old_data = RandomBytes(kCheckedBytes, 1);
  ASSERT_TRUE(WriteThrough(through_1.get(), kCheckedBlock, old_data)) << Output();
  ASSERT_EQ(ReadThrough(through_2.get(), kCheckedBlock, kCheckedBytes), old_data) << Output();

  std::string error;
  ASSERT_TRUE(bed_->Refuse(1, 2, kCutLimit, &error)) << error;
  const std::vector<uint8_t> new_data =
      GetParam().unmap ? std::vector<uint8_t>(kCheckedBytes, 0) : RandomBytes(kCheckedBytes, 2);
  bool acknowledged = false;
  const auto refused_at = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration held{};
  std::thread writing([&] {
    const auto deadline = std::chrono::steady_clock::now() + kDecisionLimit;
    while (!acknowledged && std::chrono::steady_clock::now() < deadline) {
      std::vector<uint8_t> data = new_data;
      acknowledged = GetParam().unmap ? UnmapThrough(through_1.get(), kCheckedBlock, kCheckedBytes / 512)
                                      : WriteThrough(through_1.get(), kCheckedBlock, data);
    }
    held = std::chrono::steady_clock::now() - refused_at;
  });
  if (GetParam().healed_at_count_out) {
    // Node 1's line of the count-out is the moment to heal at (a ready line, never a pause).
    const bool counted_out = test_support::Eventually(
        [&] { return mirror_->LogTail(1, size_t{1} << 20).find(kCountedOut) != std::string::npos; }, kDecisionLimit);
    EXPECT_TRUE(counted_out) << "node 1 never counted node 2 out" << Output();
    EXPECT_TRUE(bed_->Heal(&error)) << error;
  }
  writing.join();
  ASSERT_TRUE(acknowledged) << "node 1 acknowledged no write with its links to node 2 refused" << Output();
  RecordProperty("acknowledged_after_ms",
                 std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(held).count()));

  const auto until = std::chrono::steady_clock::now() + 2 * kLossTime;
  size_t reads = 0, served = 0;
  do {
    const std::vector<uint8_t> read = ReadThrough(through_2.get(), kCheckedBlock, kCheckedBytes);
    ++reads;
    served += !read.empty();
    ASSERT_TRUE(read.empty() || read == new_data)
        << "read " << reads << " through node 2 after the acknowledgement answered "
        << (read == old_data ? "the data from before the write" : "other data") << Output();
    // Node 2 changes its state on its own threads; read again shortly.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < until);
  RecordProperty("reads_served_by_node_2", std::to_string(served));

  ASSERT_TRUE(bed_->Heal(&error)) << error;
  ASSERT_TRUE(mirror_->WaitInStep(kFaultStepLimit, &error)) << error << Output();
  ASSERT_TRUE(mirror_->WaitServing(kFaultStepLimit, &error)) << error << Output();
  IscsiContext after = ServingSession(*mirror_, 2, "iqn.2026-12.local.lumivane:multipath-after");
  ASSERT_TRUE(after) << Output();
  EXPECT_EQ(ReadThrough(after.get(), kCheckedBlock, kCheckedBytes), new_data)
      << "node 2 came back in step without the acknowledged write" << Output();
}

INSTANTIATE_TEST_SUITE_P(Refusals, ReadAfterCountOutTest,
                         ::testing::Values(Refusal{"Kept", false, false},
                                           Refusal{"HealedAtCountOut", true, false},
                                           Refusal{"UnmapKept", false, true}),
                         [](const ::testing::TestParamInfo<Refusal>& refusal) {
                           return std::string(refusal.param.name);
                         });

}  // namespace
}  // namespace duplane::e2e
