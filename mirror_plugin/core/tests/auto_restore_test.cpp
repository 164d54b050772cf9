// The automatic restore decision over the header statuses of this node and its partners, as a
// table of the situations after a restart; and the draw of synchronous snapshot ids.
#include "mirror_plugin/core/auto_restore.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "mirror_plugin/core/sync_snapshot_id.h"

namespace duplane {
namespace {

constexpr uint32_t S = kHeaderStatusSync;
constexpr uint32_t N = kHeaderStatusNotSync;

struct Partner {
  uint32_t priority;
  uint32_t recorded;       // this node's record of it
  PartnerStatuses answer;  // what it reports
  bool synchronous = true;
  int failing_asks = 0;  // how many of its status requests fail
};

struct Case {
  const char* what;
  uint32_t own_status;
  uint32_t own_priority;
  std::vector<Partner> partners;
  bool restore;
  bool correct_shutdown = true;
  WriteBackCache cache = WriteBackCache::kAbsent;
  std::vector<size_t> asked;  // the partners asked, in order
};

TEST(AutoRestoreTest, TheTableOfWinners) {
  // Indexed by the lower node's own status and record of the higher one, then the higher
  // node's own status and record of the lower one.
  const int expected[16] = {-1, 0, 1, 0, 1, -1, 1, 1, 0, 0, -1, 0, 1, 1, 1, 1};
  for (uint32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(PartnerSyncStatusTable(i >> 3 & 1, i >> 2 & 1, i >> 1 & 1, i & 1), expected[i]) << i;
  }
}

TEST(AutoRestoreTest, DecisionsAfterARestart) {
  const Case cases[] = {
      {"no partners", N, 1, {}, true, true, WriteBackCache::kAbsent, {}},
      {"two mirrors all SYNC, this node higher",
       S,
       1,
       {{2, S, {S, S, true}}},
       true,
       true,
       WriteBackCache::kAbsent,
       {0}},
      {"two mirrors all SYNC, this node lower",
       S,
       2,
       {{1, S, {S, S, true}}},
       false,
       true,
       WriteBackCache::kAbsent,
       {0}},
      {"lower node with a write-back cache, the higher one stopped uncleanly",
       S,
       2,
       {{1, S, {S, S, false}}},
       true,
       true,
       WriteBackCache::kPresent,
       {0}},
      {"the -1 pair: each records itself SYNC and the other NOT_SYNC",
       S,
       1,
       {{2, N, {S, N, true}}},
       false,
       true,
       WriteBackCache::kAbsent,
       {0}},
      {"a failing status request in the first pass ends the decision",
       N,
       2,
       {{1, S, {N, N, true}, true, 1}},
       false,
       true,
       WriteBackCache::kAbsent,
       {}},
      {"a failing status request in the second pass skips the partner",
       S,
       1,
       {{2, N, {N, N, true}, true, 1}, {3, N, {N, S, true}}},
       true,
       true,
       WriteBackCache::kAbsent,
       {1}},
      {"unclean, never active, write-back cache",
       S,
       1,
       {{2, N, {N, N, true}}},
       false,
       false,
       WriteBackCache::kPresent,
       {}},
      {"unclean, never active, cache unknown",
       S,
       1,
       {{2, N, {N, N, true}}},
       false,
       false,
       WriteBackCache::kUnknown,
       {}},
      {"k = 2: higher than both, both NOT_SYNC everywhere",
       S,
       1,
       {{2, N, {N, N, true}}, {3, N, {N, N, true}}},
       true,
       true,
       WriteBackCache::kAbsent,
       {0, 1}},
      {"k = 2 with one partner left: no restore yet",
       S,
       1,
       {{2, N, {N, N, true}}, {3, N, {N, N, true}}, {4, N, {N, N, true}, true, 1}},
       false,
       true,
       WriteBackCache::kAbsent,
       {0, 1}},
  };
  for (const Case& c : cases) {
    std::vector<Partner> partners = c.partners;
    std::vector<size_t> asked;
    AutoRestoreFacts facts;
    facts.own_status = c.own_status;
    facts.own_priority = c.own_priority;
    facts.correct_shutdown = c.correct_shutdown;
    for (const Partner& p : partners)
      facts.partners.push_back({p.synchronous, p.priority, p.recorded});
    facts.cache = [&c] { return c.cache; };
    facts.ask = [&](size_t index, PartnerStatuses* answer) {
      if (partners[index].failing_asks > 0) {
        --partners[index].failing_asks;
        return false;
      }
      asked.push_back(index);
      *answer = partners[index].answer;
      return true;
    };
    EXPECT_EQ(DecideAutoRestore(facts), c.restore) << c.what;
    EXPECT_EQ(asked, c.asked) << c.what;
  }
}

TEST(SyncSnapshotIdTest, NeverZeroAllOnesOrAnIdInUse) {
  std::deque<uint32_t> draws = {0, 0xFFFFFFFFu, 42, 0, 7};
  auto random = [&](uint32_t* value) {
    if (draws.empty()) return false;
    *value = draws.front();
    draws.pop_front();
    return true;
  };
  EXPECT_EQ(DrawSyncSnapshotId(random, {42}), 7u);
  EXPECT_TRUE(draws.empty());
  draws = {0, 0xFFFFFFFFu};
  EXPECT_EQ(DrawSyncSnapshotId(random, {}), 0u);  // the generator failed before a usable value
}

}  // namespace
}  // namespace duplane
