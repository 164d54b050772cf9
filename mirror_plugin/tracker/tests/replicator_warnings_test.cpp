// The replicator's warnings: the low free space of its journal volume, once until the space
// rose above 30 % again, and the snapshots waiting beyond the threshold, at most once every 6
// hours, the latter also as the tracker's timer posts it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/replicator_warnings.h"
#include "mirror_plugin/tracker/tests/tracker_fixture.h"

namespace duplane {
namespace {

TEST(ReplicatorWarningsTest, LowSpaceIsPostedOnceUntilTheSpaceRoseAboveThirtyPercent) {
  struct Step {
    uint64_t free, total;
    bool due;
  };
  ReplicatorWarnings warnings;
  // The steps share one object, so their order matters: 29 of 100 is due, 20 stays silent, and
  // exactly 30 is not above 30 %, so the 29 after it stays silent too. Only 31 arms the warning
  // again. The closing 0 of 0 must come back as not due.
  const Step steps[] = {
      {31, 100, false}, {29, 100, true},  {20, 100, false}, {30, 100, false},
      {29, 100, false}, {31, 100, false}, {29, 100, true},  {0, 0, false},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(warnings.LowSpaceDue(s.free, s.total), s.due) << s.free << " of " << s.total;
  }
}

TEST(ReplicatorWarningsTest, TheThresholdIsPostedAtMostOnceEverySixHours) {
  struct Step {
    uint32_t pending, threshold;
    uint64_t now;
    bool due;
  };
  ReplicatorWarnings warnings;
  const uint64_t t = 1767225600;
  // The count must exceed the threshold, so 5 over 5 is not due, and a threshold of 0 posts
  // nothing even with 6 waiting. Six hours are 21600 s: +21600 is still silent, +21601 is due and
  // starts the next interval, which silences +21602.
  const Step steps[] = {
      {5, 5, t, false},          {6, 0, t, false},           {6, 5, t, true},
      {9, 5, t + 20, false},     {6, 5, t + 21600, false},   {6, 5, t + 21601, true},
      {6, 5, t + 21602, false},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(warnings.ThresholdDue(s.pending, s.threshold, s.now), s.due)
        << s.pending << " over " << s.threshold << " at +" << s.now - t;
  }
}

class ReplicatorWarningsTrackerTest : public testing::TrackerFixture {};

TEST_F(ReplicatorWarningsTrackerTest, TheTimerPostsTheThresholdEventWithTheDeviceAndTheThreshold) {
  testing::ObservedTracker tracker;
  TrackerSetup setup = Setup(true);
  setup.replication_threshold = 2;
  ASSERT_EQ(tracker.Initialize(setup), 0u);
  for (uint8_t sync_id = 1; sync_id <= 3; ++sync_id) {
    const uint8_t id[8] = {sync_id, 0, 0, 0, 1, 0, 0, 0};
    ASSERT_EQ(tracker.CreateSnapshot(id, sizeof id, 0, nullptr, nullptr), 0u);
  }
  // The second expiry falls within six hours of the first, so it must add no event. Waiting for
  // each run before advancing again keeps the two apart.
  for (int expiry = 0; expiry < 2; ++expiry) {
    clock_.Advance(kTrackerTimerPeriodMilliseconds);
    ASSERT_EQ(os::WaitForOne(tracker.timer_ran, os::kInfinite), os::kWaitObject0);
  }
  // The events are read below without their mutex, so the tracker is stopped first.
  ASSERT_EQ(tracker.Deinitialize(), 0u);
  std::vector<std::vector<std::string>> posted;
  for (const auto& [code, texts] : events_.events) {
    if (code == kEventTrackerThreshold) posted.push_back(texts);
  }
  EXPECT_EQ(posted, (std::vector<std::vector<std::string>>{{"d1", "2"}}));
}

}  // namespace
}  // namespace duplane
