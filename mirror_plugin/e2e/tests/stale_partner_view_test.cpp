// A node sees a partner that another node synchronises as "synchronizing" on the partner's own
// word, and learns of that run's end from the partner's notices alone; a notice that never
// comes (the partner's link towards the node not valid yet, the notice failed) left the view so
// for good. Here node 2 of an in-step three-node mirror gets node 3's progress notice of a run
// (as node 3 sends them, over a link of node 3's), and no notice after it. Its view must come
// back to the truth by itself; a client write node 2 took meanwhile, marked for node 3 and not
// sent, must end on node 3: the three images the same, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "tests/support/eventually.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::IscsiContext;
using test_support::Eventually;
using test_support::MirrorNodes;

constexpr uint64_t kStaleImageMib = 8;
constexpr std::chrono::seconds kStaleStepLimit{120};
constexpr char kSynchronizing[] = "2";
constexpr uint64_t kWrittenBlock = 4096;
constexpr char kRestoreEnded[] = "ThreadSyncProgressPolling: Returned";

struct StaleView {
  const char* name;
  bool client_writes;       // through node 2 while its view of node 3 is wrong
  const char* node_2_line;  // what node 2 logs as it sets its view right
};

void PrintTo(const StaleView& row, std::ostream* out) { *out << row.name; }

class StalePartnerViewTest : public ::testing::TestWithParam<StaleView> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(kStaleImageMib, &error)) << error;
    ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kClear, kStaleStepLimit, &error)) << error << NodeLogs(mirror_);
    ASSERT_TRUE(mirror_.WaitServing(kStaleStepLimit, &error)) << error << NodeLogs(mirror_);
    // The restores of nodes 2 and 3 end with their notices to the partners: one still on its
    // way would set the view right by itself.
    for (size_t n : {2, 3}) {
      ASSERT_TRUE(Eventually([&] { return mirror_.LogTail(n, 1 << 16).find(kRestoreEnded) != std::string::npos; },
                             kStaleStepLimit))
          << "node " << n << NodeLogs(mirror_);
    }
  }
  void TearDown() override { KeepWholeNodeLogsOfAFailure(mirror_); }
  // Node `n`'s view of node `partner`, as its description gives it.
  std::string ViewOf(size_t n, size_t partner) {
    const std::string description = mirror_.Description(n);
    for (int k = 1; k <= 2; ++k) {
      const std::string field = "ha_partner_node" + std::to_string(k);
      if (FieldOf(description, field + "_target_name") == MirrorNodes::TargetOf(partner)) {
        return FieldOf(description, field + "_sync_status");
      }
    }
    return "";
  }

  MirrorNodes mirror_{3, MirrorNodes::FaultTimes::kShort};
};

TEST_P(StalePartnerViewTest, ANodeThatMissedAPartnersLastNoticesSeesItInStepAgainAndItsWritesReachIt) {
  // Node 3's notice of a run's progress, 40 % of a fast synchronisation, as it sends it.
  IscsiContext as_node_3 = PartnerSessionTo(mirror_, 2, 3);
  ASSERT_TRUE(as_node_3) << NodeLogs(mirror_);
  const std::vector<uint8_t> progress = EncodeSyncStatusRecord(2, {2, 40, 2, 1, 1});
  ASSERT_EQ(SendControl(as_node_3.get(), {COMMAND_HA_SYNCHRONIZATION_STATUS_AND_PROGRESS_NOTIFY, 2, 0}, progress)
                .status,
            0)
      << NodeLogs(mirror_);
  ASSERT_EQ(ViewOf(2, 3), kSynchronizing) << NodeLogs(mirror_);

  std::vector<uint8_t> data = RandomBytes(256 * 1024, 71);
  if (GetParam().client_writes) {
    IscsiContext client = ServingSession(mirror_, 2, "iqn.2026-12.local.client:stale-view");
    ASSERT_TRUE(client) << NodeLogs(mirror_);
    ASSERT_TRUE(WriteThrough(client.get(), kWrittenBlock, data)) << NodeLogs(mirror_);
    ASSERT_EQ(ViewOf(2, 3), kSynchronizing) << "the write came after the view was set right" << NodeLogs(mirror_);
  }

  std::string error;
  ASSERT_TRUE(mirror_.WaitInStep(kStaleStepLimit, &error)) << error << NodeLogs(mirror_);
  EXPECT_NE(mirror_.LogTail(2, 1 << 20).find(GetParam().node_2_line), std::string::npos) << NodeLogs(mirror_);
  const std::vector<uint8_t> image = ImageBytes(mirror_.ImagePath(1), 0, kStaleImageMib << 20);
  if (GetParam().client_writes) {
    EXPECT_TRUE(std::equal(data.begin(), data.end(), image.begin() + kWrittenBlock * 512)) << NodeLogs(mirror_);
  }
  EXPECT_TRUE(ImageBytes(mirror_.ImagePath(2), 0, kStaleImageMib << 20) == image) << NodeLogs(mirror_);
  EXPECT_TRUE(ImageBytes(mirror_.ImagePath(3), 0, kStaleImageMib << 20) == image)
      << "node 3 misses what node 2 wrote" << NodeLogs(mirror_);
}

INSTANTIATE_TEST_SUITE_P(
    Notices, StalePartnerViewTest,
    ::testing::Values(
        // Nothing marked for node 3: its word is taken.
        StaleView{"NoWrite", false, "seen synchronized by another node, is in step"},
        // The write marked for node 3: node 3 is counted out and brought in step with it.
        StaleView{"AWriteMarked", true, "never sent them: it is counted out and asked to leave"}),
    [](const ::testing::TestParamInfo<StaleView>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace duplane::e2e
