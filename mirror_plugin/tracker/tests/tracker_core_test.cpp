// The tracker's life cycle over a real header and real journal files: its first journals, its
// starting state by role and persisted suspension, Resume, refused starts and the thread's
// own Deinitialize.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/journal_file.h"
#include "mirror_plugin/tracker/tests/tracker_fixture.h"
#include "platform/os/sync.h"
#include "platform/os/waitable.h"

namespace duplane {
namespace {

using testing::TrackerFixture;

class TrackerCoreTest : public TrackerFixture {};

TEST_F(TrackerCoreTest, AFirstStartMakesTwoJournalsOnAReplicaAndOneOnAReplicator) {
  struct Case {
    bool replicator;
    TrackerState started;
    size_t journals;
  };
  for (const Case c : {Case{false, TrackerState::kTracking, 2},
                       Case{true, TrackerState::kSuspended, 1}}) {
    SCOPED_TRACE(c.replicator ? "replicator" : "replica");
    // The framework has already run SetUp once, so each case first drops that folder and drive
    // mapping and then builds a fresh header without journals. The last case's folder is left to
    // the framework's own TearDown.
    TearDown();
    SetUp();
    CChangedBlockTracker tracker;
    ASSERT_EQ(tracker.Initialize(Setup(c.replicator)), 0u);
    EXPECT_EQ(tracker.state(), c.started);
    EXPECT_EQ(tracker.JournalCount(), c.journals);
    const std::vector<std::string> paths = JournalPaths();
    ASSERT_EQ(paths.size(), c.journals);
    // In the raw string each doubled backslash matches a single one. The name is the device name,
    // a fixed middle part and six letters or digits that the test cannot predict.
    const std::regex name(R"(C:\\journals\\d1_CBT_Journal_[A-Za-z0-9]{6}\.lvcbt)");
    for (const std::string& path : paths) {
      EXPECT_TRUE(std::regex_match(path, name)) << path;
      EXPECT_TRUE(std::filesystem::exists(Host(path))) << path;
    }
    EXPECT_EQ(tracker.Deinitialize(), 0u);
    EXPECT_EQ(JournalPaths(), paths);  // files and entries stay for the next start
  }
}

TEST_F(TrackerCoreTest, AReplicatorRecordsNothingUntilResumed) {
  CChangedBlockTracker tracker;
  ASSERT_EQ(tracker.Initialize(Setup(true)), 0u);
  const std::vector<uint8_t> data(512, 0xAB);
  // Setup(true) also sets start_suspended, so the start succeeds but the write is refused. The
  // same write is accepted at the end, after Resume.
  EXPECT_EQ(tracker.RecordWrite(0, 1, data.data(), 512, 0), 6643u);
  // A suspended tracker still counts as started: a second Initialize is refused and must not
  // disturb the Resume that follows.
  EXPECT_EQ(tracker.Initialize(Setup(true)), 6643u);
  EXPECT_EQ(tracker.Resume(), 0u);
  EXPECT_EQ(tracker.state(), TrackerState::kTracking);
  EXPECT_EQ(tracker.Resume(), 0u);
  EXPECT_EQ(tracker.RecordWrite(0, 1, data.data(), 512, 0), 0u);
}

TEST_F(TrackerCoreTest, AReplicaStartsAsItsHeaderSays) {
  struct Case {
    int32_t persisted;  // -1: no `state`
    TrackerState started;
  };
  // Without a persisted state, or with 3, the replica tracks at once. Both 2 and 0 start it
  // suspended, so 0 is not the same as having no state.
  for (const Case c : {Case{-1, TrackerState::kTracking}, Case{3, TrackerState::kTracking},
                       Case{2, TrackerState::kSuspended}, Case{0, TrackerState::kSuspended}}) {
    SCOPED_TRACE(c.persisted);
    TearDown();
    SetUp();
    if (c.persisted >= 0) {
      ASSERT_EQ(Replication().GetOrAddChild("state").SetCount(c.persisted), 0);
    }
    CChangedBlockTracker tracker;
    ASSERT_EQ(tracker.Initialize(Setup(false)), 0u);
    EXPECT_EQ(tracker.state(), c.started);
    if (c.started == TrackerState::kSuspended) {
      EXPECT_EQ(tracker.Resume(), 0u);
      EXPECT_EQ(tracker.state(), TrackerState::kTracking);
      // Reads the header again from its file, because header_ would show the state removed even if
      // Resume had not saved it.
      HeaderDocument saved;
      ASSERT_EQ(saved.Open("C:\\d1.lvdsk", true), 0);
      EXPECT_TRUE(saved.GetStorageByLun(0, false).GetReplication().GetStateChild().empty());
    }
  }
}

TEST_F(TrackerCoreTest, SuspendIsPersistedAndResumeTakesItBack) {
  CChangedBlockTracker tracker;
  ASSERT_EQ(tracker.Initialize(Setup(false)), 0u);
  ASSERT_EQ(tracker.Suspend(), 0u);
  EXPECT_EQ(tracker.state(), TrackerState::kSuspended);
  EXPECT_EQ(Replication().GetStateChild().GetNumber(), 2u);
  ASSERT_EQ(tracker.Deinitialize(), 0u);
  // Setup(false) leaves start_suspended off, so the suspension seen after this second start can
  // only come from the state kept in the header.
  ASSERT_EQ(tracker.Initialize(Setup(false)), 0u);
  EXPECT_EQ(tracker.state(), TrackerState::kSuspended);
  EXPECT_EQ(tracker.Resume(), 0u);
  EXPECT_TRUE(Replication().GetStateChild().empty());
}

TEST_F(TrackerCoreTest, ARestartAfterASealedJournalOpensOneNewJournal) {
  {
    CChangedBlockTracker tracker;
    ASSERT_EQ(tracker.Initialize(Setup(true)), 0u);
    ASSERT_EQ(tracker.Deinitialize(), 0u);
  }
  const std::vector<std::string> before = JournalPaths();
  ASSERT_EQ(before.size(), 1u);
  {
    // The journal is sealed directly, with no tracker running. The block closes it again before
    // the next tracker opens the same file.
    JournalFile journal;
    ASSERT_EQ(journal.OpenOrCreate(kTrackerId, sizeof kTrackerId, nullptr, 0, Host(before[0]),
                                   false, 0, 0, 0),
              0u);
    const uint8_t id[8] = {7, 0, 0, 0, 1};
    ASSERT_EQ(journal.Seal(1767225600, id, sizeof id), 0u);
  }
  CChangedBlockTracker tracker;
  ASSERT_EQ(tracker.Initialize(Setup(true)), 0u);
  // The sealed journal is kept and counted, and one new journal joins it. The entries come in
  // document order, so the old path must still be first.
  EXPECT_EQ(tracker.JournalCount(), 2u);
  const std::vector<std::string> after = JournalPaths();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0], before[0]);
}

TEST_F(TrackerCoreTest, RefusedStartsLeaveTheTrackerStopped) {
  CChangedBlockTracker tracker;
  TrackerSetup no_callback = Setup(false);
  no_callback.event_callback = nullptr;
  EXPECT_EQ(tracker.Initialize(no_callback), 87u);
  TrackerSetup no_name = Setup(false);
  no_name.device_name.clear();
  EXPECT_EQ(tracker.Initialize(no_name), 87u);

  // The prefix has 12 characters and the extension 6, so 12 + 242 + 6 gives the 260 that the next
  // line checks. A journal entry with a path this long makes the start fail with 13.
  const std::string long_path = "C:\\journals\\" + std::string(242, 'j') + ".lvcbt";
  ASSERT_EQ(long_path.size(), 260u);
  HeaderNodeRef folder = header_.GetStorageByLun(0, true);
  ASSERT_FALSE(Replication().AddSnapshot(folder, long_path.c_str(), nullptr).empty());
  EXPECT_EQ(tracker.Initialize(Setup(false)), 13u);
  // This start fails only once it meets the entry in the header, so the checks make sure that no
  // state, running thread or journal is left from it.
  EXPECT_EQ(tracker.state(), TrackerState::kNone);
  EXPECT_EQ(tracker.PostCommand(TrackerCommand::kUpdateStep, 0, nullptr, false), 6643u);
  EXPECT_EQ(tracker.JournalCount(), 0u);
}

// A tracker whose first timer expiry deinitializes it from its own thread and then waits for
// the test. Its events outlive it: the tracker's destruction waits for its thread.
class SelfStoppingTracker : public CChangedBlockTracker {
 public:
  SelfStoppingTracker(os::Event& stopped, os::Event& go_on, uint32_t& result)
      : stopped_(stopped), go_on_(go_on), result_(result) {}

 protected:
  void OnTimer(uint64_t) override {
    // Runs on the tracker's own thread, where waiting for that thread to end would never return.
    // The result is stored before the event is set, so the test may read it once its wait is over.
    result_ = Deinitialize();
    stopped_.Set();
    // Keeps the thread inside the timer call, so that the test can look at the tracker while it is
    // still stopping.
    os::WaitForOne(go_on_, os::kInfinite);
  }

 private:
  os::Event& stopped_;
  os::Event& go_on_;
  uint32_t& result_;
};

TEST_F(TrackerCoreTest, TheThreadDeinitializesItselfWithoutWaitingForItself) {
  os::Event stopped(os::EventReset::kManual, false);
  os::Event go_on(os::EventReset::kManual, false);
  // A value that differs from the expected 0, so the check fails if OnTimer never stored a result.
  uint32_t result = 0xFFFFFFFF;
  SelfStoppingTracker tracker(stopped, go_on, result);
  ASSERT_EQ(tracker.Initialize(Setup(false)), 0u);
  clock_.Advance(kTrackerTimerPeriodMilliseconds);
  ASSERT_EQ(os::WaitForOne(stopped, os::kInfinite), os::kWaitObject0);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(tracker.state(), TrackerState::kStopping);
  // Its thread still ends: a new start waits until it has.
  EXPECT_EQ(tracker.Initialize(Setup(false)), 1115u);
  EXPECT_EQ(tracker.PostCommand(TrackerCommand::kUpdateStep, 0, nullptr, false), 6643u);
  // Must come before the tracker goes out of scope: its destruction waits for the thread, which is
  // itself waiting for this event.
  go_on.Set();
}

}  // namespace
}  // namespace duplane
