#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

#include "mirror_plugin/core/distributed_critical_section.h"
#include "mirror_plugin/core/distributed_backoff.h"
#include "mirror_plugin/core/tests/loopback_sharers.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/os/thread.h"

namespace duplane {
namespace {

using testing::SectionNodes;

constexpr uint32_t kEnter = DIST_CRIT_SECTION_COMMAND_ID_ENTER;
constexpr uint32_t kLeave = DIST_CRIT_SECTION_COMMAND_ID_LEAVE;
constexpr uint32_t kNotify = DIST_CRIT_SECTION_COMMAND_ID_TIMEOUT_NOTIFY;
constexpr uint32_t kForceLeave = DIST_CRIT_SECTION_COMMAND_ID_FORCE_LEAVE;

// Moves the clock on a millisecond at a time until `condition` holds (false after a minute of
// real time): the retries of the locks sleep 1..200 ms of it at random.
template <typename Condition>
bool AdvanceUntil(os::ManualClock& clock, Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    clock.Advance(1);
  }
  return true;
}

// A command handed to `section` again while another thread (a reset task) holds its state for
// a moment, as a partner's receiver would after its BUSY.
uint32_t PushUntilAnswered(CDistributedCriticalSection& section, uint32_t sender,
                           uint32_t command) {
  uint32_t answer = kDistributedBusy;
  for (int attempt = 0; attempt < 1'000'000 && answer == kDistributedBusy; ++attempt) {
    answer = section.PushCommandFromSharer(sender, command, 0);
  }
  return answer;
}

// Runs `leave` on this thread (a Leave runs on the thread that entered) while a helper moves
// the clock on each time the leaving thread sleeps beside the `others_asleep` sleepers: a
// partner whose attempt holds its copy just then answers BUSY, and the Leave sleeps before it
// tries again on the clock that only the test moves.
template <typename Leave>
void LeaveMovingTheClock(os::ManualClock& clock, size_t others_asleep, Leave leave) {
  os::Event left(os::EventReset::kManual, false);
  os::Thread mover;
  ASSERT_EQ(mover.Start([&] {
    while (clock.AwaitSleepersUnless(others_asleep + 1, left)) {
      clock.Advance(kDistributedRetryPeriodMs);
    }
    return 0u;
  }), os::kErrorSuccess);
  leave();
  left.Set();
  mover.Join(os::kInfinite);
}

// Lets the reset task that a partner's notice started on `section` (if one did) end: it holds
// the section's state while it tells the partner, whose commands get BUSY meanwhile, and after a
// BUSY of its own it pauses on the clock, which moves on here each time it does. It must be the
// only thread left waiting on the clock.
void LetTheResetTaskEnd(os::ManualClock& clock, const CDistributedCriticalSection& section) {
  const os::Waitable* ended = section.reset_task_ended();
  if (ended == nullptr) return;
  while (clock.AwaitBlockedWaitersStillDueUnless(1, *ended)) {
    clock.Advance(kDistributedRetryPeriodMs);
  }
}

// Starts `thread` entering and leaving `section` once, and setting `done` then.
os::ErrorCode StartEnteringOnce(os::Thread& thread, CDistributedCriticalSection& section,
                                std::atomic<bool>& done) {
  return thread.Start([&section, &done] {
    section.Leave(section.Enter());
    done = true;
    return 0u;
  });
}

// The receiver side on node B of three nodes: what every command of A, C or a stranger gets, in
// order, from one section.
TEST(DistributedSectionTest, TheReceiverAnswersByOwnerAndEntries) {
  SectionNodes nodes(3, kSectionSnapshots);
  const uint32_t a = SectionNodes::SharerOf(0);
  const uint32_t c = SectionNodes::SharerOf(2);
  struct Step {
    uint32_t sender;
    uint32_t command;
    uint16_t entry;
    uint32_t answer;
  };
  const Step steps[] = {
      {0xE0, kEnter, 1, kDistributedRefused},        // not registered
      {a, kLeave, 1, kDistributedRefused},           // not locked
      {a, kForceLeave, 0, kDistributedRefused},      // not locked
      {a, kEnter, 1, kDistributedAccepted},          // A owns it now
      {c, kEnter, 7, kDistributedRefused},           // not the owner
      {a, kEnter, 2, kDistributedAccepted},          // the owner's second entry
      {c, kLeave, 7, kDistributedRefused},           // not the owner
      {c, kForceLeave, 0, kDistributedRefused},      // not the owner
      {a, kLeave, 9, kDistributedAccepted},          // no such entry: nothing removed
      {a, kLeave, 1, kDistributedAccepted},          // entry 2 remains
      {c, kEnter, 7, kDistributedRefused},           // still A's
      {a, kLeave, 2, kDistributedAccepted},          // the last entry: unlocked
      {c, kEnter, 7, kDistributedAccepted},          // C owns it now
      {a, 9, 0, kDistributedRefused},                // unknown command
      {c, kForceLeave, 0, kDistributedAccepted},     // every entry of C dropped
      {a, kEnter, 3, kDistributedAccepted},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    EXPECT_EQ(nodes[1].PushCommandFromSharer(s.sender, s.command, s.entry), s.answer)
        << "step " << i;
  }
}

TEST(DistributedSectionTest, ASectionWithoutSharersIsTakenLocallyAndLetsTheNextThreadIn) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  CDistributedCriticalSection section(kSectionRestore, DistributedSharerId(1));
  EXPECT_EQ(section.Enter(), 1);
  section.Leave(1);
  // Nested on one thread: the section stays this thread's until the outer Leave, even though
  // no partner holds an entry of the outer Enter.
  const uint16_t outer = section.Enter();
  const uint16_t inner = section.Enter();
  EXPECT_EQ(inner, outer + 1);
  section.Leave(inner);
  std::atomic<bool> entered{false};
  os::Thread other;
  ASSERT_EQ(other.Start([&] {
    section.Leave(section.Enter());
    entered = true;
    return 0u;
  }), os::kErrorSuccess);
  ASSERT_TRUE(clock.AwaitSleepersUnless(1, other)) << "another thread entered a held section";
  section.Leave(outer);
  ASSERT_TRUE(AdvanceUntil(clock, [&] { return entered.load(); }));
  other.Join(os::kInfinite);
  // Nothing is left held: a further thread gets in without a single retry.
  os::Thread next;
  ASSERT_EQ(next.Start([&] {
    section.Leave(section.Enter());
    return 0u;
  }), os::kErrorSuccess);
  EXPECT_FALSE(clock.AwaitSleepersUnless(1, next)) << "the owner lock was left held";
  next.Join(os::kInfinite);
}

TEST(DistributedSectionTest, NestedEntriesOnPartnersGoWithTheirOwnLeave) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  SectionNodes nodes(3, kSectionFailover);
  const uint32_t c = SectionNodes::SharerOf(2);
  const uint16_t outer = nodes[0].Enter();
  const uint16_t inner = nodes[0].Enter();
  EXPECT_EQ(nodes.link(0, 1).Sent(kEnter), 2);
  nodes[0].Leave(inner);
  EXPECT_EQ(nodes[1].PushCommandFromSharer(c, kEnter, 1), kDistributedRefused);
  nodes[0].Leave(outer);
  EXPECT_EQ(nodes.link(0, 1).Sent(kLeave), 2);
  EXPECT_EQ(nodes[1].PushCommandFromSharer(c, kEnter, 1), kDistributedAccepted);
  EXPECT_EQ(nodes[1].PushCommandFromSharer(c, kLeave, 1), kDistributedAccepted);
  // A's own copy is free for another thread of A at once.
  os::Thread other;
  ASSERT_EQ(other.Start([&] {
    nodes[0].Leave(nodes[0].Enter());
    return 0u;
  }), os::kErrorSuccess);
  EXPECT_FALSE(clock.AwaitSleepersUnless(1, other));
  other.Join(os::kInfinite);
}

TEST(DistributedSectionTest, PartnersThatCannotTakePartArePassedOver) {
  SectionNodes nodes(3, kSectionReservation);
  nodes.link(0, 1).valid = false;       // unreachable
  nodes.link(0, 2).delivered = false;   // the command is lost
  const uint16_t entry = nodes[0].Enter();
  EXPECT_EQ(nodes.link(0, 1).Sent(kEnter), 0);
  EXPECT_EQ(nodes.link(0, 2).Sent(kEnter), 1);
  // Neither partner holds an entry of A.
  EXPECT_EQ(nodes[1].PushCommandFromSharer(SectionNodes::SharerOf(2), kEnter, 5),
            kDistributedAccepted);
  EXPECT_EQ(nodes[2].PushCommandFromSharer(SectionNodes::SharerOf(1), kEnter, 5),
            kDistributedAccepted);
  nodes[0].Leave(entry);
  EXPECT_EQ(nodes.link(0, 1).Sent(kLeave) + nodes.link(0, 2).Sent(kLeave), 0);

  // A partner without a section of this id (answer 4) takes no part either.
  CDistributedCriticalSection alone(kSectionAux, DistributedSharerId(1));
  testing::LoopbackSectionSharer unmapped(DistributedSharerId(2), DistributedSharerId(1), nullptr);
  alone.RegisterDistSharer(&unmapped);
  alone.Leave(alone.Enter());
  EXPECT_EQ(unmapped.Sent(kEnter), 1);
  EXPECT_EQ(unmapped.Sent(kLeave), 0);
  alone.UnregisterDistSharer(&unmapped);
}

TEST(DistributedSectionTest, TwoNodesEnteringAtOnceBothGetBusyAndSettle) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  SectionNodes nodes(2, kSectionSnapshotList);
  // Each node's first ENTER goes out only once the other node is sending its own, and neither
  // lets go of its state before both were answered, so each finds the other's state held.
  std::latch both_sending(2);
  std::latch both_answered(2);
  std::atomic<int> first_sends{0};
  std::atomic<int> first_answers{0};
  for (auto* link : {&nodes.link(0, 1), &nodes.link(1, 0)}) {
    link->before_delivery = [&] {
      if (first_sends.fetch_add(1) < 2) both_sending.arrive_and_wait();
    };
    link->after_delivery = [&] {
      if (first_answers.fetch_add(1) < 2) both_answered.arrive_and_wait();
    };
  }
  std::atomic<int> inside{0};
  std::atomic<int> overlapped{0};
  std::atomic<int> done{0};
  auto enter_once = [&](size_t node) {
    const uint16_t entry = nodes[node].Enter();
    if (inside.fetch_add(1) != 0) ++overlapped;
    inside.fetch_sub(1);
    nodes[node].Leave(entry);
    ++done;
    return 0u;
  };
  os::Thread a;
  os::Thread b;
  ASSERT_EQ(a.Start([&] { return enter_once(0); }), os::kErrorSuccess);
  ASSERT_EQ(b.Start([&] { return enter_once(1); }), os::kErrorSuccess);
  // Both withdrew and sleep before their retry.
  ASSERT_TRUE(clock.AwaitSleepersUnless(2, a));
  EXPECT_EQ(done.load(), 0);
  ASSERT_TRUE(AdvanceUntil(clock, [&] { return done.load() == 2; }));
  a.Join(os::kInfinite);
  b.Join(os::kInfinite);
  EXPECT_EQ(overlapped.load(), 0);
  EXPECT_GE(nodes.link(0, 1).Sent(kEnter), 2);
  EXPECT_GE(nodes.link(1, 0).Sent(kEnter), 2);
  // The clock runs on freely above: while a loaded machine kept the node inside first from its
  // Leave, its entry on the partner may have aged past the query time, the partner's retry then
  // told it, and its reset task drops the entry once its own hold is over, holding its copy a
  // moment while it tells the partner. Only that node can be told (its partner gets in after it
  // left, when no thread is left to be kept out), so there is one task at most.
  for (size_t node : {0u, 1u}) LetTheResetTaskEnd(clock, nodes[node]);
  // Both copies are free again.
  EXPECT_EQ(nodes[0].PushCommandFromSharer(SectionNodes::SharerOf(1), kForceLeave, 0),
            kDistributedRefused);
  EXPECT_EQ(nodes[1].PushCommandFromSharer(SectionNodes::SharerOf(0), kForceLeave, 0),
            kDistributedRefused);
}

// A's entry on B outlives the time-out while B wants the section: B tells A (which starts one
// reset task) and keeps the entry while A answers; once A is unreachable the entry is dropped.
// A's reset task then force-leaves on B once A's own copy is free.
TEST(DistributedSectionTest, AnOldEntryStaysWhileItsOwnerAnswersAndGoesWhenItDoesNot) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  SectionNodes nodes(2, kSectionSnapshots);
  const uint16_t held = nodes[0].Enter();
  clock.Advance(kDistributedLockTimeoutMs + 1);
  std::atomic<bool> b_entered{false};
  os::Thread b;
  ASSERT_EQ(StartEnteringOnce(b, nodes[1], b_entered), os::kErrorSuccess);
  ASSERT_TRUE(clock.AwaitSleepersUnless(1, b)) << "B entered over A's live entry";
  EXPECT_EQ(nodes.link(1, 0).Sent(kNotify), 1);
  // A second notice while the reset task still waits starts no second task.
  EXPECT_EQ(PushUntilAnswered(nodes[0], SectionNodes::SharerOf(1), kNotify), kDistributedAccepted);

  nodes.link(1, 0).valid = false;
  clock.Advance(kDistributedLockTimeoutMs + 1);
  ASSERT_TRUE(AdvanceUntil(clock, [&] { return b_entered.load(); }));
  b.Join(os::kInfinite);
  EXPECT_EQ(nodes.link(1, 0).Sent(kNotify), 1);

  nodes[0].Leave(held);
  ASSERT_TRUE(AdvanceUntil(clock, [&] { return nodes.link(0, 1).Sent(kForceLeave) != 0; }));
  clock.Advance(10 * kDistributedRetryPeriodMs);
  EXPECT_EQ(nodes.link(0, 1).Sent(kForceLeave), 1);
}

// Whether `condition` comes to hold while the clock stands still (false after a minute of real
// time): what the threads do at once, without waiting for any time to pass.
template <typename Condition>
bool SettlesWithoutTime(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// B (node 1 of `nodes`) entering its section once behind an entry that keeps it out, on the
// manual clock: the clock moves only while B pauses, and how far it moved in all is counted
// against the entry's time-out.
class EnteringBehindAnEntry {
 public:
  EnteringBehindAnEntry(os::ManualClock& clock, SectionNodes& nodes) : clock_(clock), nodes_(nodes) {}

  // B starts entering and is kept out (it pauses for its next try).
  void Start() {
    ASSERT_EQ(StartEnteringOnce(b_, nodes_[1], entered_), os::kErrorSuccess);
    ASSERT_TRUE(AwaitPause()) << "B entered over the entry";
  }
  // Whether B pauses for its next try (false once it has ended).
  bool AwaitPause() { return clock_.AwaitSleepersStillDueUnless(1, b_); }
  void Advance(uint64_t milliseconds) {
    clock_.Advance(milliseconds);
    advanced_ += milliseconds;
  }
  bool entered() const { return entered_.load(); }
  // Moves the clock a millisecond at each of B's pauses until B has entered or the entry's
  // time-out has passed in all: whether B entered first.
  bool EntersBeforeTheTimeOut() {
    while (!entered_ && advanced_ < kDistributedLockTimeoutMs && AwaitPause()) Advance(1);
    return entered_.load();
  }
  // Lets B end, however long its entry still takes.
  void Finish() {
    ASSERT_TRUE(AdvanceUntil(clock_, [&] { return entered_.load(); }));
    b_.Join(os::kInfinite);
  }

 private:
  os::ManualClock& clock_;
  SectionNodes& nodes_;
  std::atomic<bool> entered_{false};
  os::Thread b_;
  uint64_t advanced_ = 0;
};

// A's Leave lost on B (the link it went over was cut just then) left A's entry on B. B's own
// Enter asks A about it once the entry has kept it out a second, not only past the time-out (a
// decision about a partner waited 30 s so, and every write completion behind it), and A's reset
// task drops the entry at once when A no longer holds the section, or when A leaves it: one
// notice for the whole wait, and an entry that A still holds stands.
TEST(DistributedSectionTest, AnEntryKeepingThisNodeOutIsAskedAboutAtOnceAndGoesWhenItsOwnerIsDone) {
  struct Row {
    const char* name;
    bool owner_still_holds;  // A is inside the section while B waits, and leaves it later
  };
  for (const Row row : {Row{"a lost Leave", false}, Row{"an owner still inside", true}}) {
    SCOPED_TRACE(row.name);
    os::ManualClock clock;
    os::ScopedClockOverride use(clock);
    SectionNodes nodes(2, kSectionFailover);
    const uint16_t held = nodes[0].Enter();
    if (!row.owner_still_holds) {
      nodes.link(0, 1).delivered = false;
      nodes[0].Leave(held);
      nodes.link(0, 1).delivered = true;
    }
    std::atomic<bool> b_entered{false};
    os::Thread b;
    ASSERT_EQ(StartEnteringOnce(b, nodes[1], b_entered), os::kErrorSuccess);
    ASSERT_TRUE(clock.AwaitSleepersUnless(1, b)) << "B entered over A's entry";
    EXPECT_EQ(nodes.link(1, 0).Sent(kNotify), 0) << "A was asked about an entry just made";
    // The entry is a second old at B's next attempt, far short of the time-out.
    clock.Advance(kDistributedEntryQueryMs + kDistributedRetryPeriodMs);
    ASSERT_TRUE(SettlesWithoutTime([&] { return nodes.link(1, 0).Sent(kNotify) != 0; }))
        << "A was not asked about its entry before the time-out";
    if (row.owner_still_holds) {
      // A's reset task waits while A holds the section, and sends nothing.
      for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(clock.AwaitSleepersUnless(1, b));
        clock.Advance(kDistributedRetryPeriodMs);
      }
      EXPECT_EQ(nodes.link(0, 1).Sent(kForceLeave), 0);
      EXPECT_FALSE(b_entered.load()) << "B entered while A held the section";
    } else {
      ASSERT_TRUE(SettlesWithoutTime([&] { return nodes.link(0, 1).Sent(kForceLeave) != 0; }))
          << "A's reset task did not drop the entry it no longer holds";
    }
    // Counted before the clock runs on freely below: a loaded machine may carry it past the
    // time-out, after which B rightly tells A again.
    EXPECT_EQ(nodes.link(1, 0).Sent(kNotify), 1) << "A was asked more than once";
    if (row.owner_still_holds) LeaveMovingTheClock(clock, 1, [&] { nodes[0].Leave(held); });
    ASSERT_TRUE(AdvanceUntil(clock, [&] { return b_entered.load(); }));
    b.Join(os::kInfinite);
  }
}

// A was told while it still held the section (its decision about a partner went on), then left
// it with its links to B down a moment, as a node continued after a freeze finds them: its Leave
// and its reset task's first FORCE LEAVE never reached B, which had been told once and asked no
// more. The reset task tries again until B is reached, and B enters long before the entry's
// time-out; passed over, B's decision about a partner (and every write behind it) waited it out.
TEST(DistributedSectionTest, AnOwnerThatLeftWhileItsLinksWereDownDropsItsEntryOnceTheyAreBack) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  SectionNodes nodes(2, kSectionFailover);
  const uint16_t held = nodes[0].Enter();
  EnteringBehindAnEntry b(clock, nodes);
  ASSERT_NO_FATAL_FAILURE(b.Start());
  b.Advance(kDistributedEntryQueryMs + kDistributedRetryPeriodMs);
  ASSERT_TRUE(SettlesWithoutTime([&] { return nodes.link(1, 0).Sent(kNotify) == 1; }))
      << "A was not asked about its entry";
  nodes.link(0, 1).valid = false;
  LeaveMovingTheClock(clock, 1, [&] { nodes[0].Leave(held); });
  for (int round = 0; round < 5; ++round) {
    ASSERT_TRUE(b.AwaitPause());
    b.Advance(kDistributedRetryPeriodMs);
  }
  EXPECT_FALSE(b.entered()) << "B entered though nothing reached it";
  nodes.link(0, 1).valid = true;
  EXPECT_TRUE(b.EntersBeforeTheTimeOut()) << "B entered only past the entry's time-out";
  EXPECT_GE(nodes.link(0, 1).Sent(kForceLeave), 1);
  b.Finish();
}

// A node killed while its entry stood on B, and started again at once: B's notice about the
// entry was lost while A was down, and A holds nothing now. B asks A again a query time later
// rather than waiting out the entry's whole time-out (a restore after such a kill waited half a
// minute so), and A's reset task drops the entry.
TEST(DistributedSectionTest, AnEntryOfAnOwnerKilledAndStartedAgainGoesOnceTheOwnerIsBack) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  SectionNodes nodes(2, kSectionRestore);
  ASSERT_EQ(nodes[1].PushCommandFromSharer(SectionNodes::SharerOf(0), kEnter, 7),
            kDistributedAccepted);
  nodes.link(1, 0).delivered = false;  // A is down
  // Each move of the clock below waits for B's next pause: moved while B had not yet drawn its
  // deadline, the clock would leave B asleep for good; moved each time B's woken pause still
  // counted (a loaded machine had not run it yet), it ran past the time-out before B tried.
  EnteringBehindAnEntry b(clock, nodes);
  ASSERT_NO_FATAL_FAILURE(b.Start());
  b.Advance(kDistributedEntryQueryMs + kDistributedRetryPeriodMs);
  ASSERT_TRUE(SettlesWithoutTime([&] { return nodes.link(1, 0).Sent(kNotify) == 1; }))
      << "A was not asked about its entry";

  nodes.link(1, 0).delivered = true;  // A is back, holding nothing
  ASSERT_TRUE(b.AwaitPause()) << "B entered over A's entry";
  b.Advance(kDistributedEntryQueryMs + kDistributedRetryPeriodMs);
  ASSERT_TRUE(SettlesWithoutTime([&] { return nodes.link(1, 0).Sent(kNotify) == 2; }))
      << "A, back, was not asked again before the entry's time-out";
  ASSERT_TRUE(SettlesWithoutTime([&] { return nodes.link(0, 1).Sent(kForceLeave) != 0; }))
      << "A's reset task did not drop the entry";
  EXPECT_TRUE(b.EntersBeforeTheTimeOut()) << "B entered only past the entry's time-out";
  b.Finish();
}

// A partner that took the section here and then stopped answering (frozen) is being removed:
// its entry is dropped at once. Left to its time-out, B's Enter (a restore holding the partner
// list as a reader) kept the removal, which waits for that list as the writer, for 30 s.
TEST(DistributedSectionTest, TheEntryOfAPartnerBeingRemovedGoesAtOnce) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  SectionNodes nodes(2, kSectionRestore);
  ASSERT_EQ(nodes[1].PushCommandFromSharer(SectionNodes::SharerOf(0), kEnter, 7),
            kDistributedAccepted);
  nodes.link(1, 0).delivered = false;  // A is frozen
  std::atomic<bool> b_entered{false};
  os::Thread b;
  ASSERT_EQ(StartEnteringOnce(b, nodes[1], b_entered), os::kErrorSuccess);
  ASSERT_TRUE(clock.AwaitSleepersUnless(1, b)) << "B entered over A's entry";
  EXPECT_FALSE(b_entered.load());

  nodes[1].DropEntriesOf(SectionNodes::SharerOf(0));
  // B's pause ends, and its next attempt finds the section free: it needs no more of the clock.
  // Still held, the entry would keep B asleep until its 30 s time-out on a clock that stands.
  // (Moving the clock on each time B counted as asleep ran it past any limit before a loaded
  // machine ran B: a sleeper the clock woke counts as asleep until it has run.)
  clock.Advance(kDistributedRetryPeriodMs);
  EXPECT_TRUE(SettlesWithoutTime([&] { return b_entered.load(); }))
      << "B waited for the removed partner's entry";
  ASSERT_TRUE(AdvanceUntil(clock, [&] { return b_entered.load(); }));
  b.Join(os::kInfinite);
}

// Two ENTERs that crossed on a cut link, both accepted and both answers lost: A's copy is held
// for B and B's copy for A, each for an entry its owner does not know of. Past the time-out
// each node that wants the section tells the owner of its copy, whose reset task drops its
// stale entry on the asking node although its own copy is held for that node (waiting until
// that copy was free held both sections for ever: every client COMPARE AND WRITE of the mirror
// waited, and so every decision about a partner waited at the failover section).
TEST(DistributedSectionTest, EntriesBothNodesLostTheAnswersOfAreDroppedByTheirOwners) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  SectionNodes nodes(2, kSectionCompareAndWrite);
  ASSERT_EQ(nodes[0].PushCommandFromSharer(SectionNodes::SharerOf(1), kEnter, 7),
            kDistributedAccepted);
  ASSERT_EQ(nodes[1].PushCommandFromSharer(SectionNodes::SharerOf(0), kEnter, 9),
            kDistributedAccepted);
  clock.Advance(kDistributedLockTimeoutMs + 1);
  std::atomic<bool> give_up{false};
  const auto enter_and_leave = [&](size_t node, std::atomic<bool>& done) {
    uint16_t entry = 0;
    if (nodes[node].EnterUnless([&] { return give_up.load(); }, &entry)) {
      nodes[node].Leave(entry);
      done = true;
    }
    return 0u;
  };
  for (size_t node : {0u, 1u}) {
    std::atomic<bool> done{false};
    os::Thread waiter;
    ASSERT_EQ(waiter.Start([&] { return enter_and_leave(node, done); }), os::kErrorSuccess);
    const bool entered = AdvanceUntil(clock, [&] { return done.load(); });
    give_up = !entered;
    clock.Advance(10 * kDistributedRetryPeriodMs);
    waiter.Join(os::kInfinite);
    ASSERT_TRUE(entered) << "node " << node << " never entered past the partner's stale entry";
    EXPECT_GE(nodes.link(node, 1 - node).Sent(kNotify), 1) << "node " << node;
    EXPECT_GE(nodes.link(1 - node, node).Sent(kForceLeave), 1) << "node " << node;
  }
  // Both copies are free again.
  EXPECT_EQ(nodes[0].PushCommandFromSharer(SectionNodes::SharerOf(1), kForceLeave, 0),
            kDistributedRefused);
  EXPECT_EQ(nodes[1].PushCommandFromSharer(SectionNodes::SharerOf(0), kForceLeave, 0),
            kDistributedRefused);
}

TEST(DistributedSectionTest, AClosedSectionsResetTaskGivesUp) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  SectionNodes nodes(2, kSectionRestore);
  const uint16_t held = nodes[0].Enter();
  EXPECT_EQ(PushUntilAnswered(nodes[0], SectionNodes::SharerOf(1), kNotify), kDistributedAccepted);
  nodes[0].Close();
  nodes[0].Leave(held);
  clock.Advance(10 * kDistributedRetryPeriodMs);
  EXPECT_EQ(nodes.link(0, 1).Sent(kForceLeave), 0);
  // And no new one starts.
  EXPECT_EQ(PushUntilAnswered(nodes[0], SectionNodes::SharerOf(1), kNotify), kDistributedAccepted);
  clock.Advance(10 * kDistributedRetryPeriodMs);
  EXPECT_EQ(nodes.link(0, 1).Sent(kForceLeave), 0);
}

TEST(DistributedSectionTest, UnregisteringTheOwningSharerUnlocks) {
  SectionNodes nodes(3, kSectionCompareAndWrite);
  EXPECT_EQ(nodes[1].PushCommandFromSharer(SectionNodes::SharerOf(0), kEnter, 1),
            kDistributedAccepted);
  nodes[1].UnregisterDistSharer(&nodes.link(1, 0));
  EXPECT_EQ(nodes[1].PushCommandFromSharer(SectionNodes::SharerOf(2), kEnter, 1),
            kDistributedAccepted);
  EXPECT_EQ(nodes[1].PushCommandFromSharer(SectionNodes::SharerOf(0), kEnter, 1),
            kDistributedRefused);
}

// A partner that answers every command with what the test sets (0: neither accepted nor busy,
// which the entering node retries), counting its ENTER commands.
class AnsweringSharer final : public CDistributedCriticalSectionSharer {
 public:
  explicit AnsweringSharer(uint32_t id) : CDistributedCriticalSectionSharer(id) {}
  bool SendCommand(uint16_t, uint32_t command, uint16_t, uint32_t* result) override {
    if (command == kEnter) ++enters;
    *result = answer;
    return true;
  }
  bool IsConnectionValid() override { return true; }

  std::atomic<uint32_t> answer{0};
  std::atomic<int> enters{0};
};

TEST(DistributedSectionTest, ABoundedEnterGivesUpOnAPartnerThatNeverAcceptsAndHoldsNothing) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  CDistributedCriticalSection section(kSectionRestore, DistributedSharerId(1));
  AnsweringSharer partner(DistributedSharerId(2));
  section.RegisterDistSharer(&partner);
  constexpr uint32_t kLimit = 1000;
  const uint64_t started = clock.MonotonicMilliseconds();
  std::atomic<int> outcome{-1};
  os::Thread waiter;
  ASSERT_EQ(waiter.Start([&] {
    uint16_t entry = 0;
    outcome = section.EnterWithin(kLimit, &entry) ? 1 : 0;
    return 0u;
  }), os::kErrorSuccess);
  // The clock moves only while the waiter pauses between attempts, so every attempt and every
  // look at the limit sees the time it would see on a real clock, never one that ran ahead.
  while (clock.AwaitSleepersUnless(1, waiter)) clock.Advance(1);
  waiter.Join(os::kInfinite);
  EXPECT_EQ(outcome.load(), 0);
  EXPECT_GE(clock.MonotonicMilliseconds() - started, kLimit) << "given up before the limit";
  EXPECT_GT(partner.enters.load(), 1) << "given up without retrying";
  // Nothing of the attempt stays: once the partner accepts, another thread gets in at once.
  partner.answer = kDistributedAccepted;
  os::Thread next;
  std::atomic<bool> entered{false};
  ASSERT_EQ(next.Start([&] {
    uint16_t entry = 0;
    entered = section.EnterWithin(kLimit, &entry);
    if (entered) section.Leave(entry);
    return 0u;
  }), os::kErrorSuccess);
  EXPECT_FALSE(clock.AwaitSleepersUnless(1, next)) << "the given-up attempt left the section held";
  next.Join(os::kInfinite);
  EXPECT_TRUE(entered.load());
  section.UnregisterDistSharer(&partner);
}

// A wait that its caller gives up (a device that starts closing while a partner holds the
// section, which that partner's hold keeps for its whole time) ends at the next attempt and
// holds nothing.
TEST(DistributedSectionTest, AnEnterGivenUpByItsCallerEndsAtTheNextAttemptAndHoldsNothing) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  CDistributedCriticalSection section(kSectionFailover, DistributedSharerId(1));
  AnsweringSharer partner(DistributedSharerId(2));
  section.RegisterDistSharer(&partner);
  std::atomic<bool> closing{false};
  std::atomic<int> outcome{-1};
  os::Thread waiter;
  ASSERT_EQ(waiter.Start([&] {
    uint16_t entry = 0;
    outcome = section.EnterUnless([&] { return closing.load(); }, &entry) ? 1 : 0;
    return 0u;
  }), os::kErrorSuccess);
  ASSERT_TRUE(clock.AwaitSleepersUnless(1, waiter)) << "the refused enter did not wait";
  EXPECT_EQ(outcome.load(), -1);
  closing = true;
  clock.Advance(1000);
  waiter.Join(os::kInfinite);
  EXPECT_EQ(outcome.load(), 0);
  partner.answer = kDistributedAccepted;
  uint16_t entry = 0;
  EXPECT_TRUE(section.EnterUnless([] { return false; }, &entry)) << "the given-up wait held it";
  section.Leave(entry);
  section.UnregisterDistSharer(&partner);
}

}  // namespace
}  // namespace duplane
