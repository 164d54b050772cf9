/*
 * Exercises UpdateManager on a hand-driven clock, so ages come out exact without waiting. Each
 * test installs its own ManualClock through a scoped override before making a local manager, which
 * keeps the tests independent of real time and of the shared instance behind GetUpdateManager.
 */
#include <gtest/gtest.h>

#include "console/model/update_manager.h"
#include "platform/os/clock.h"

namespace {

TEST(UpdateManagerTest, AServerIsDueThirtySecondsAfterItsRefresh) {
  os::ManualClock clock;
  os::ScopedClockOverride useClock(clock);
  UpdateManager manager;
  const struct {
    uint64_t after;
    bool needed;
  } cases[] = {{0, false}, {10000, false}, {30000, false}, {30001, true}, {31000, true}};
  // Every case adds the host again and marks it at the current time, so time advanced by earlier
  // cases never counts towards its age.
  for (const auto& c : cases) {
    manager.AddHost("srv");
    manager.MarkRefreshed("srv");
    clock.Advance(c.after);
    EXPECT_EQ(manager.IsUpdateNeeded("srv"), c.needed) << c.after;
  }
  manager.MarkRefreshed("srv");
  manager.SetUpdateRequired("srv");
  // Only the request can give true here: the mark was made at this same clock reading, so the age
  // is 0.
  EXPECT_TRUE(manager.IsUpdateNeeded("srv")) << "asked for";
  EXPECT_FALSE(manager.IsUpdateNeeded(""));
  EXPECT_TRUE(manager.IsUpdateNeeded("unknown"));
  EXPECT_EQ(manager.GetLastUpdate("srv"), clock.MonotonicMilliseconds());
}

TEST(UpdateManagerTest, RecordsAndDigests) {
  os::ManualClock clock;
  os::ScopedClockOverride useClock(clock);
  UpdateManager manager;
  manager.AddHost("old");
  manager.MarkRefreshed("old");
  const UpdateManager::Digest digest = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // This first read also stores the zero digest under "old", although digests need no host record.
  EXPECT_EQ(*manager.GetReplyDigest("old", "GetListDevice"), UpdateManager::Digest{});
  const SharedPtr<UpdateManager::Digest> first = manager.GetReplyDigest("old", "GetListDevice");
  manager.SetReplyDigest("old", "GetListDevice", &digest);
  EXPECT_EQ(*manager.GetReplyDigest("old", "GetListDevice"), digest);
  EXPECT_EQ(*first, UpdateManager::Digest{}) << "a digest handed out keeps its value";
  manager.SetReplyDigest("old", "GetListDevice", nullptr);
  EXPECT_EQ(*manager.GetReplyDigest("old", "GetListDevice"), digest);

  manager.RenameHost("old", "new");
  EXPECT_FALSE(manager.HasHost("old"));
  EXPECT_TRUE(manager.HasHost("new"));
  // Renaming makes a fresh record, so the mark set under "old" is not carried over.
  EXPECT_EQ(manager.GetLastUpdate("new"), 0u);
  EXPECT_EQ(*manager.GetReplyDigest("old", "GetListDevice"), digest) << "digests stay";
  manager.ClearReplyDigests("old");
  manager.ClearReplyDigests("never");
  EXPECT_EQ(*manager.GetReplyDigest("old", "GetListDevice"), UpdateManager::Digest{});
  manager.RemoveHost("new");
  EXPECT_FALSE(manager.HasHost("new"));
  EXPECT_FALSE(manager.HasHost(""));
}

}  // namespace
