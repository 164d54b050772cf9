#include "mirror_plugin/filters/write_order.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/clock.h"

namespace duplane {
namespace {

using Range = WriteOrder::Range;
using Stamp = WriteOrder::Stamp;

constexpr uint64_t kKeepMs = 30'000;

TEST(WriteOrderTest, StampsCompareByClockWithinHalfTheRangeThenByNode) {
  struct Case {
    Stamp a, b;
    bool later;
  };
  for (const Case& c : {Case{{2, 1}, {1, 9}, true}, Case{{1, 9}, {2, 1}, false},
                        Case{{5, 2}, {5, 1}, true}, Case{{5, 1}, {5, 2}, false},
                        // The clock wraps: just past 0 comes after just below 2^32.
                        Case{{3, 1}, {0xFFFFFFF0u, 1}, true},
                        Case{{0xFFFFFFF0u, 1}, {3, 1}, false}}) {
    EXPECT_EQ(WriteOrder::Later(c.a, c.b), c.later) << c.a.clock << "/" << c.a.origin << " vs "
                                                    << c.b.clock << "/" << c.b.origin;
  }
  EXPECT_EQ(WriteOrder::OriginOf("iqn.a:node1"), WriteOrder::OriginOf("iqn.a:node1"));
  EXPECT_NE(WriteOrder::OriginOf("iqn.a:node1"), WriteOrder::OriginOf("iqn.a:node2"));
}

TEST(WriteOrderTest, AWriteLeavesOutWhatLaterWritesTookAndNothingOfEarlierOnes) {
  struct Case {
    const char* what;
    std::vector<std::pair<Stamp, Range>> before;  // entered and written first
    Stamp stamp;
    Range range;
    std::vector<Range> pieces;
  };
  const Stamp early{100, 1}, late{300, 1};
  const std::vector<Case> cases = {
      {"nothing else", {}, {200, 2}, {10, 8}, {{10, 8}}},
      {"an earlier one over it all", {{early, {0, 100}}}, {200, 2}, {10, 8}, {{10, 8}}},
      {"a later one over it all", {{late, {0, 100}}}, {200, 2}, {10, 8}, {}},
      {"a later one in its middle", {{late, {12, 2}}}, {200, 2}, {10, 8}, {{10, 2}, {14, 4}}},
      {"later ones at both ends", {{late, {8, 4}}, {{301, 3}, {16, 9}}}, {200, 2}, {10, 8},
       {{12, 4}}},
      {"a later one beside it", {{late, {18, 4}}}, {200, 2}, {10, 8}, {{10, 8}}},
      {"the same clock of a later node", {{{200, 3}, {10, 8}}}, {200, 2}, {10, 8}, {}},
      {"a long UNMAP that is later", {{late, {0, 1u << 20}}}, {200, 2}, {500'000, 8}, {}},
      // Entries are found by their first block in buckets as wide as their class's longest.
      {"a later one that begins a bucket before it", {{late, {31, 2}}}, {200, 2}, {32, 8},
       {{33, 7}}},
      {"a long UNMAP over later short ones far apart",
       {{late, {1000, 8}}, {late, {900'000, 8}}, {late, {2u << 20, 8}}}, {200, 2},
       {0, 1u << 20}, {{0, 1000}, {1008, 900'000 - 1008}, {900'008, (1u << 20) - 900'008}}},
  };
  for (const Case& c : cases) {
    WriteOrder order(kKeepMs);
    std::vector<int> ids(c.before.size() + 1);
    for (size_t i = 0; i < c.before.size(); ++i) {
      order.Enter(&ids[i], c.before[i].first, c.before[i].second.first,
                  c.before[i].second.blocks);
      order.Finish(&ids[i]);
    }
    EXPECT_EQ(order.Enter(&ids.back(), c.stamp, c.range.first, c.range.blocks), c.pieces)
        << c.what;
    order.AwaitEarlier(&ids.back());  // nothing earlier is being written
  }
}

TEST(WriteOrderTest, ALocalWriteIsLaterThanEverythingSeenAndLeavesNothingOut) {
  WriteOrder order(kKeepMs);
  int partner = 0, local = 0;
  const Stamp seen{0x7FFFFFF0u, WriteOrder::OriginOf("node2")};
  order.Enter(&partner, seen, 0, 16);
  order.Finish(&partner);
  const Stamp stamp = order.EnterLocal(&local, WriteOrder::OriginOf("node1"), 0, 16);
  EXPECT_TRUE(WriteOrder::Later(stamp, seen));
  EXPECT_NE(stamp.clock, 0u);
}

TEST(WriteOrderTest, ALocalWriteAfterTheWallClockJumpedStillPassesWhatItOverlaps) {
  os::ManualClock clock;
  os::ScopedClockOverride use_clock(clock);
  WriteOrder order(kKeepMs);
  int before = 0, after = 0;
  const Stamp first = order.EnterLocal(&before, WriteOrder::OriginOf("node1"), 0, 16);
  order.Finish(&before);
  // Set on by a little more than half the clock's range, the time alone would look earlier.
  clock.SetUtc(clock.UtcNow() + std::chrono::microseconds((uint64_t{1} << 31) + 1000));
  const Stamp second = order.EnterLocal(&after, WriteOrder::OriginOf("node1"), 8, 16);
  EXPECT_TRUE(WriteOrder::Later(second, first));
}

// Two nodes that have seen nothing of each other: the one that writes later, by the time, lands
// last, however many writes the other made before and in whichever half of the clock's range
// the time falls. (Taken as later than a start of 0 only in the lower half, a fresh node's
// stamps were a count from 1 for half of every 71 minutes: a node with fewer writes behind it
// lost its newest to another's older ones.)
TEST(WriteOrderTest, AFreshNodeStampsItsFirstWriteWithTheTimeInEitherHalfOfTheRange) {
  for (const uint64_t microseconds : {uint64_t{0x10000000}, uint64_t{0x90000000}}) {
    // 2^50 microseconds past the epoch are a whole number of the clock's ranges.
    os::ManualClock clock(os::ManualClock::kDefaultStartMilliseconds,
                          os::UtcTime(std::chrono::microseconds((uint64_t{1} << 50) + microseconds)));
    os::ScopedClockOverride use_clock(clock);
    WriteOrder busy(kKeepMs), quiet(kKeepMs);
    std::vector<int> ids(11);
    Stamp older;
    for (size_t i = 0; i < 10; ++i) {
      older = busy.EnterLocal(&ids[i], WriteOrder::OriginOf("node1"), 0, 16);
      busy.Finish(&ids[i]);
    }
    clock.SetUtc(clock.UtcNow() + std::chrono::milliseconds(1));
    const Stamp newer = quiet.EnterLocal(&ids[10], WriteOrder::OriginOf("node2"), 0, 16);
    EXPECT_EQ(newer.clock, static_cast<uint32_t>(microseconds + 1000)) << std::hex << microseconds;
    EXPECT_TRUE(WriteOrder::Later(newer, older)) << std::hex << microseconds;
    // The busy node takes the quiet one's write as the later, and its own next one passes it.
    int partner = 0, next = 0;
    EXPECT_EQ(busy.Enter(&partner, newer, 0, 16), std::vector<Range>({{0, 16}})) << std::hex
                                                                                 << microseconds;
    busy.Finish(&partner);
    EXPECT_TRUE(WriteOrder::Later(busy.EnterLocal(&next, WriteOrder::OriginOf("node1"), 0, 16), newer));
  }
}

// Nodes that each take every write, their own as they issue them and the others' in whatever
// order the network hands them over, applying each write's pieces to an image of their own.
class SimulatedMirror {
 public:
  static constexpr uint64_t kBlocks = 64;
  explicit SimulatedMirror(size_t nodes, uint32_t seed) : random_(seed) {
    for (size_t n = 0; n < nodes; ++n) {
      nodes_.push_back(std::make_unique<Node>());
      nodes_.back()->image.assign(kBlocks, 0);
      nodes_.back()->origin = WriteOrder::OriginOf(("node" + std::to_string(n + 1)).c_str());
    }
  }

  // Runs `writes` writes issued at random nodes, each reaching the others at random later
  // moments; returns the images.
  std::vector<std::vector<uint64_t>> Run(size_t writes) {
    struct Pending {
      size_t write;
      size_t node;
    };
    std::vector<Pending> in_transit;
    size_t issued = 0;
    while (issued < writes || !in_transit.empty()) {
      const bool issue = issued < writes && (in_transit.empty() || random_() % 3 == 0);
      if (issue) {
        const size_t origin = random_() % nodes_.size();
        Write write;
        write.value = ++issued;
        // One write in four has several ranges, as an UNMAP of several block descriptors, which
        // may overlap each other and leave the blocks between them alone.
        const size_t ranges = random_() % 4 == 0 ? random_() % 3 + 2 : 1;
        for (size_t r = 0; r < ranges; ++r) {
          const auto blocks = static_cast<uint32_t>(random_() % 8 + 1);
          write.ranges.push_back({random_() % (kBlocks - blocks + 1), blocks});
        }
        Node& node = *nodes_[origin];
        write.stamp = node.order.EnterLocal(&write, node.origin, write.ranges);
        Apply(&node, write, write.ranges, &write);
        writes_.push_back(write);
        for (size_t n = 0; n < nodes_.size(); ++n) {
          if (n != origin) in_transit.push_back({writes_.size() - 1, n});
        }
        continue;
      }
      const size_t at = random_() % in_transit.size();
      const Pending pending = in_transit[at];
      in_transit.erase(in_transit.begin() + static_cast<std::ptrdiff_t>(at));
      const Write& write = writes_[pending.write];
      Node& node = *nodes_[pending.node];
      int id = 0;
      Apply(&node, write, node.order.Enter(&id, write.stamp, write.ranges), &id);
    }
    std::vector<std::vector<uint64_t>> images;
    for (const auto& node : nodes_) images.push_back(node->image);
    return images;
  }

 private:
  struct Write {
    uint64_t value = 0;
    std::vector<Range> ranges;
    Stamp stamp;
  };
  struct Node {
    WriteOrder order{kKeepMs};
    std::vector<uint64_t> image;
    uint64_t origin = 0;
  };
  static void Apply(Node* node, const Write& write, const std::vector<Range>& pieces,
                    const void* id) {
    node->order.AwaitEarlier(id);
    for (const Range& piece : pieces) {
      for (uint64_t b = piece.first; b < piece.first + piece.blocks; ++b) {
        node->image[b] = write.value;
      }
    }
    node->order.Finish(id);
  }

  std::mt19937 random_;
  std::vector<std::unique_ptr<Node>> nodes_;
  std::vector<Write> writes_;
};

TEST(WriteOrderTest, NodesAgreeInWhateverOrderTheWritesReachThem) {
  os::ManualClock clock;  // every stamp from the counter alone: ties between nodes happen
  os::ScopedClockOverride use_clock(clock);
  for (size_t nodes : {2u, 3u}) {
    for (uint32_t seed = 1; seed <= 50; ++seed) {
      SimulatedMirror mirror(nodes, seed);
      const auto images = mirror.Run(400);
      for (size_t n = 1; n < images.size(); ++n) {
        ASSERT_EQ(images[n], images[0]) << nodes << " nodes, seed " << seed << ", node " << n + 1;
      }
    }
  }
}

TEST(WriteOrderTest, AWriteWaitsForAnEarlierOneStillBeingWrittenUnderItsPieces) {
  WriteOrder order(kKeepMs);
  int earlier = 0, beside = 0, later = 0;
  order.Enter(&earlier, {100, 1}, 0, 8);
  order.Enter(&beside, {101, 1}, 40, 8);  // overlaps nothing of the later write
  order.Enter(&later, {200, 2}, 4, 8);
  std::atomic<bool> earlier_finished{false}, later_saw_it{false};
  std::thread writer([&] {
    order.AwaitEarlier(&later);
    later_saw_it = earlier_finished.load();
  });
  earlier_finished = true;
  order.Finish(&earlier);
  writer.join();
  EXPECT_TRUE(later_saw_it) << "the later write went on before the earlier one had ended";
  EXPECT_EQ(order.in_flight(), 2u);
  order.Finish(&beside);
  order.Finish(&later);
  EXPECT_EQ(order.in_flight(), 0u);
  EXPECT_EQ(order.kept(), 3u);
}

TEST(WriteOrderTest, AWriteOfSeveralRangesOrdersEachAndNotTheStretchBetween) {
  WriteOrder order(kKeepMs);
  int unmap = 0, between = 0, under = 0;
  const std::vector<Range> descriptors = {{0, 8}, {4, 8}, {100, 8}};  // the first two overlap
  const Stamp stamp = order.EnterLocal(&unmap, WriteOrder::OriginOf("node1"), descriptors);
  // Its own overlapping ranges neither wait for each other nor cut each other.
  order.AwaitEarlier(&unmap);
  // An earlier write between the ranges reaching this node now is written whole.
  EXPECT_EQ(order.Enter(&between, {stamp.clock - 1, WriteOrder::OriginOf("node2")}, 50, 8),
            (std::vector<Range>{{50, 8}}));
  order.AwaitEarlier(&between);
  // One under the ranges leaves out what they and the later write between them took.
  EXPECT_EQ(order.Enter(&under, {stamp.clock - 2, WriteOrder::OriginOf("node2")}, 10, 92),
            (std::vector<Range>{{12, 38}, {58, 42}}));
  order.Finish(&unmap);
  order.Finish(&between);
  order.Finish(&under);
  EXPECT_EQ(order.in_flight(), 0u);
  EXPECT_EQ(order.kept(), 5u);
}

TEST(WriteOrderTest, WrittenEntriesAreKeptForTheKeepingTimeOnly) {
  os::ManualClock clock;
  os::ScopedClockOverride use_clock(clock);
  WriteOrder order(kKeepMs);
  int later = 0, late_arrival = 0, after_keep = 0;
  order.Enter(&later, {300, 1}, 0, 8);
  order.Finish(&later);
  clock.Advance(kKeepMs);
  // Still kept: an earlier write arriving now leaves the blocks alone.
  EXPECT_EQ(order.Enter(&late_arrival, {200, 2}, 0, 8), std::vector<Range>{});
  order.Finish(&late_arrival);
  clock.Advance(1);
  // Past the keeping time the entry is gone: the sender has given such a write up long since.
  EXPECT_EQ(order.Enter(&after_keep, {200, 2}, 0, 8), (std::vector<Range>{{0, 8}}));
  order.Finish(&after_keep);
  EXPECT_EQ(order.kept(), 2u);
}

// A device gone quiet drops its written entries once their keeping time has passed, without a
// write to do it; an entry still being written, and one within the keeping time, stay.
TEST(WriteOrderTest, ExpiringWithoutAWriteDropsOnlyTheWrittenEntriesPastTheKeepingTime) {
  os::ManualClock clock;
  os::ScopedClockOverride use_clock(clock);
  WriteOrder order(kKeepMs);
  int old_write = 0, young = 0, writing = 0;
  order.Enter(&old_write, {100, 7}, 0, 8);
  order.Enter(&writing, {110, 7}, 16, 8);
  order.Finish(&old_write);
  clock.Advance(kKeepMs / 2);
  order.Enter(&young, {120, 7}, 32, 8);
  order.Finish(&young);
  EXPECT_EQ(order.ExpireKept(), 0u);
  EXPECT_EQ(order.kept(), 2u) << "nothing is past its keeping time yet";
  clock.Advance(kKeepMs / 2 + 1);
  EXPECT_EQ(order.ExpireKept(), 1u);
  EXPECT_EQ(order.kept(), 1u) << "the young entry stays";
  clock.Advance(kKeepMs);
  EXPECT_EQ(order.ExpireKept(), 1u);
  EXPECT_EQ(order.kept(), 0u);
  EXPECT_EQ(order.in_flight(), 1u) << "the entry being written stays";
  order.Finish(&writing);
  EXPECT_EQ(order.kept(), 1u);
  clock.Advance(kKeepMs + 1);
  EXPECT_EQ(order.ExpireKept(), 1u);
  EXPECT_EQ(order.kept(), 0u);
}

// What a node took of a partner that has gone: the ranges of that partner's writes, being
// written or kept, each under its stamp (an UNMAP's ranges apiece), and none of another node's,
// none another node relayed and none past the keeping time.
TEST(WriteOrderTest, TheWritesOfOneNodeAreFoundWhileTheirEntriesAreKept) {
  os::ManualClock clock;
  os::ScopedClockOverride use_clock(clock);
  WriteOrder order(kKeepMs);
  int old_write = 0, written = 0, writing = 0, unmap = 0, other = 0, relayed = 0;
  order.Enter(&old_write, {100, 7}, 0, 4);
  order.Finish(&old_write);
  clock.Advance(kKeepMs + 1);
  order.Enter(&written, {200, 7}, 8, 4);
  order.Finish(&written);
  order.Enter(&other, {250, 9}, 8, 4);
  order.Enter(&writing, {300, 7}, 16, 2);
  const Range ranges[] = {{40, 2}, {60, 3}};
  order.Enter(&unmap, {400, 7}, ranges);
  order.Enter(&relayed, {500, 7}, 80, 4, true);
  using Entered = WriteOrder::Entered;
  EXPECT_EQ(order.EnteredOf(7), (std::vector<Entered>{{{200, 7}, {8, 4}},
                                                      {{300, 7}, {16, 2}},
                                                      {{400, 7}, {40, 2}},
                                                      {{400, 7}, {60, 3}}}));
  EXPECT_EQ(order.EnteredOf(9), (std::vector<Entered>{{{250, 9}, {8, 4}}}));
  EXPECT_EQ(order.EnteredOf(8), std::vector<Entered>{});
  // Past the keeping time with nothing entered since, only the write still being written stays.
  order.Finish(&unmap);
  clock.Advance(kKeepMs + 1);
  EXPECT_EQ(order.EnteredOf(7), (std::vector<Entered>{{{300, 7}, {16, 2}}}));
}

// A write its node sends again reaches the partners in time only while they still keep the
// places of later writes, counted from its stamp: past that its node must not send it.
TEST(WriteOrderTest, AWriteArrivesInTimeWhileThePartnersKeepTheLaterWritesPlaces) {
  constexpr uint64_t kSendMs = 2'000;
  os::ManualClock clock;
  os::ScopedClockOverride use_clock(clock);
  WriteOrder order(kKeepMs);
  int write = 0;
  const uint32_t stamp = order.EnterLocal(&write, 1, 0, 8).clock;
  order.Finish(&write);
  EXPECT_TRUE(order.ArrivesInTime(stamp, kSendMs));
  clock.Advance(kKeepMs - kSendMs);
  EXPECT_TRUE(order.ArrivesInTime(stamp, kSendMs));
  clock.Advance(1);
  EXPECT_FALSE(order.ArrivesInTime(stamp, kSendMs));
  // A stamp that a partner's clock set ahead of this node's is young, not old.
  EXPECT_TRUE(order.ArrivesInTime(stamp + 3'600'000'000u / 2, kSendMs));
}

}  // namespace
}  // namespace duplane
