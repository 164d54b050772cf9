// Snapshots of the tracker over real journal files: sealing the newest journal with its id,
// the journal storage chosen, the queries by id, and the header entries of failed creations.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/tests/tracker_fixture.h"

namespace duplane {
namespace {

using testing::TrackerFixture;

// Each test sets up its own tracker over the fixture's header and journal files, then checks the
// tracker's answers against what the header lists. A test that needs a particular journal storage
// changes the header first, since the tracker picks the place of a journal when it creates one.
class TrackerSnapshotsTest : public TrackerFixture {
 protected:
  static constexpr uint8_t kSnapshotId[8] = {7, 0, 0, 0, 1, 0, 0, 0};  // sync id 7, type 1

  // The location of the one journal storage the header offers.
  void OfferOnly(const char* location) {
    HeaderNodeList references;
    ASSERT_EQ(Replication().ListServiceStorages(references), 0);
    for (HeaderNodeRef& reference : references) ASSERT_EQ(reference.Remove(), 0);
    HeaderNodeRef storage = header_.AddSystemStorage(4, location, 0, 0, 0, true);
    HeaderNodeRef offered = Replication().AddStorageRef(storage);
    ASSERT_EQ(offered.GetOrAddChild("snapshots").SetFlag(true), 0);
  }
};

// Sealing leaves two journals: the one that now carries the id and a fresh open one. The queries
// by id must then find the sealed one.
TEST_F(TrackerSnapshotsTest, ASnapshotSealsTheNewestJournalWithItsIdEvenWhenSuspended) {
  CChangedBlockTracker tracker;
  ASSERT_EQ(tracker.Initialize(Setup(true)), 0u);  // a replicator starts suspended
  ASSERT_EQ(tracker.CreateSnapshot(kSnapshotId, sizeof kSnapshotId, 1767225700, "nightly",
                                   "the nightly one"),
            0u);
  EXPECT_EQ(tracker.JournalCount(), 2u);

  std::vector<journal::JournalHeader> sealed;
  ASSERT_EQ(tracker.PostCommand(TrackerCommand::kListJournals, 0, &sealed, false), 0u);
  ASSERT_EQ(sealed.size(), 1u);
  // The stored id field is 32 bytes wide, so the 8-byte id is compared with zeros after it;
  // leftover bytes there would fail the test.
  uint8_t stored[32] = {};
  std::memcpy(stored, kSnapshotId, sizeof kSnapshotId);
  EXPECT_EQ(std::memcmp(sealed[0].seal_id, stored, sizeof stored), 0);
  EXPECT_EQ(sealed[0].seal_time, 1767225700u);

  JournalLocationQuery location;
  std::memcpy(location.id, kSnapshotId, sizeof kSnapshotId);
  ASSERT_EQ(tracker.PostCommand(TrackerCommand::kGetJournalName, 0, &location, false), 0u);
  EXPECT_EQ(location.location, JournalPaths()[0]);
  JournalPagesQuery pages;
  std::memcpy(pages.id, kSnapshotId, sizeof kSnapshotId);
  ASSERT_EQ(tracker.PostCommand(TrackerCommand::kGetPagesCount, 0, &pages, false), 0u);
  // Nothing was written before the seal, so the sealed journal exists but counts no pages.
  EXPECT_EQ(pages.pages, 0u);
  journal::JournalHeader last{};
  ASSERT_EQ(tracker.PostCommand(TrackerCommand::kGetLastSnapshot, 0, &last, false), 0u);
  EXPECT_EQ(last.seal_time, 1767225700u);

  JournalLocationQuery unknown;
  unknown.id[0] = 8;
  EXPECT_EQ(tracker.PostCommand(TrackerCommand::kGetJournalName, 0, &unknown, false), 1168u);

  // The sealed journal's entry comes first and carries the name and description. Its number is the
  // sync id, 7, not the whole 8-byte id.
  HeaderNodeList entries;
  ASSERT_EQ(Replication().ListServiceSnapshots(entries), 0);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_STREQ(entries[0].GetTitle().c_str(), "nightly");
  EXPECT_STREQ(entries[0].GetDescription().c_str(), "the nightly one");
  EXPECT_EQ(entries[0].GetChild("number").GetNumber(), 7u);
}

TEST_F(TrackerSnapshotsTest, NoSnapshotYetAnswersNoContainers) {
  CChangedBlockTracker tracker;
  ASSERT_EQ(tracker.Initialize(Setup(true)), 0u);
  std::vector<journal::JournalHeader> sealed;
  EXPECT_EQ(tracker.PostCommand(TrackerCommand::kListJournals, 0, &sealed, false), 6635u);
  // Unlike the other two queries, this one succeeds when no snapshot exists.
  EXPECT_EQ(tracker.PostCommand(TrackerCommand::kListSnapshots, 0, &sealed, false), 0u);
  journal::JournalHeader last{};
  EXPECT_EQ(tracker.PostCommand(TrackerCommand::kGetLastSnapshot, 0, &last, false), 6635u);
}

TEST_F(TrackerSnapshotsTest, JournalsGoWhereTheStorageLocationSays) {
  struct Case {
    const char* location;
    const char* folder;
  };
  // A bare name such as d1image leads to C:\images\, while a full path gives its own folder:
  // C:\journals\x.img leads to C:\journals\.
  for (const Case c : {Case{"d1image", "C:\\images\\"}, Case{"C:\\journals\\x.img", "C:\\journals\\"}}) {
    SCOPED_TRACE(c.location);
    // A fresh fixture for each case keeps the previous case's journal out of the header, so
    // exactly one path is expected. The storage is offered before Initialize because that call
    // already creates the first journal.
    TearDown();
    SetUp();
    OfferOnly(c.location);
    CChangedBlockTracker tracker;
    ASSERT_EQ(tracker.Initialize(Setup(true)), 0u);
    const std::vector<std::string> paths = JournalPaths();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].rfind(std::string(c.folder) + "d1_CBT_Journal_", 0), 0u) << paths[0];
    EXPECT_TRUE(std::filesystem::exists(Host(paths[0])));
  }
}

TEST_F(TrackerSnapshotsTest, NoUsableJournalStorageLeavesTheHeaderUnchanged) {
  CChangedBlockTracker tracker;
  ASSERT_EQ(tracker.Initialize(Setup(true)), 0u);
  const std::vector<std::string> before = JournalPaths();
  // The storage is swapped only after Initialize has made its journal, so the failure falls on the
  // journal that the snapshot would open. The old one must stay listed and counted.
  OfferOnly("RAM");
  EXPECT_EQ(tracker.CreateSnapshot(kSnapshotId, sizeof kSnapshotId, 0, nullptr, nullptr), 112u);
  EXPECT_EQ(JournalPaths(), before);
  EXPECT_EQ(tracker.JournalCount(), 1u);
}

TEST_F(TrackerSnapshotsTest, ThePagesProgressIsClearedAlsoWhenAbsent) {
  CChangedBlockTracker tracker;
  ASSERT_EQ(tracker.Initialize(Setup(false)), 0u);
  // The first call finds no "pages" node and still succeeds; the second has a value of 12 to
  // remove, and the node itself must go.
  EXPECT_EQ(tracker.ClearPagesProgress(), 0u);
  ASSERT_EQ(Replication().GetOrAddChild("pages").SetInt64(12), 0);
  EXPECT_EQ(tracker.ClearPagesProgress(), 0u);
  EXPECT_TRUE(Replication().GetChild("pages").empty());
}

}  // namespace
}  // namespace duplane
