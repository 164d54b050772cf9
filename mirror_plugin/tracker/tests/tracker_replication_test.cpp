// The replicator's sender shipping its journals to a replica tracker of a second device in the
// same process: the replica's receivers are the tracker operations the partner commands reach.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/replication_partner.h"
#include "mirror_plugin/tracker/tests/replication_pair.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

using testing::ReplicationPairFixture;

using testing::ForwardingReplica;
using testing::LoopbackReplica;

class TrackerReplicationTest : public ReplicationPairFixture {
 protected:
  ReplicationPartner* Link() override {
    link_ = std::make_unique<LoopbackReplica>(replica_, *replica_storage_);
    return link_.get();
  }
  uint64_t ReplicaPages(uint8_t sync_id) {
    JournalPagesQuery query;
    query.id[0] = sync_id;
    query.id[4] = 1;
    EXPECT_EQ(replica_.PostCommand(TrackerCommand::kGetPagesCount, 0, &query, false), 0u);
    return query.pages;
  }
  // The tracker failures (event 806) reported so far.
  size_t FailureCount() {
    const std::vector<uint16_t> codes = events_.Codes();
    return static_cast<size_t>(std::count(codes.begin(), codes.end(), kEventTrackerFailure));
  }

  std::unique_ptr<LoopbackReplica> link_;
};

TEST_F(TrackerReplicationTest, JournalsReachTheReplicaPageByPageAndResumeWhereItStands) {
  WritePages(3);
  ReplicationState state = RunRound();
  // The open journal is sent whole: the round waits for it to be sealed.
  EXPECT_EQ(state.status, 2);
  EXPECT_EQ(link_->pages_begun, 3);

  WritePages(2);
  const uint8_t id[8] = {5, 0, 0, 0, 1, 0, 0, 0};
  ASSERT_EQ(replicator_.CreateSnapshot(id, sizeof id, 1767225900, "five", "the fifth"), 0u);
  state = RunRound();
  // Resumed at page 3: only the two new pages went, then the replica made the snapshot.
  EXPECT_EQ(link_->pages_begun, 5);
  EXPECT_EQ(state.status, 2);
  EXPECT_EQ(state.pending, 0u);
  EXPECT_EQ(state.last_replicated, 1767225900u);
  EXPECT_EQ(ReplicaPages(5), 5u);
  journal::JournalHeader last{};
  ASSERT_EQ(replica_.PostCommand(TrackerCommand::kGetLastSnapshot, 0, &last, false), 0u);
  EXPECT_EQ(last.seal_time, 1767225900u);

  // The sent journal stays, emptied, as the marker of the replica's newest snapshot.
  const std::vector<std::string> journals = JournalPaths();
  ASSERT_EQ(journals.size(), 2u);
  EXPECT_EQ(std::filesystem::file_size(Host(journals[0])), journal::kHeaderAreaSize);

  // The next snapshot continues from that marker.
  WritePages(1);
  const uint8_t next[8] = {6, 0, 0, 0, 1, 0, 0, 0};
  ASSERT_EQ(replicator_.CreateSnapshot(next, sizeof next, 1767226000, nullptr, nullptr), 0u);
  state = RunRound();
  EXPECT_EQ(link_->pages_begun, 6);
  EXPECT_EQ(ReplicaPages(6), 1u);
  EXPECT_EQ(state.last_replicated, 1767226000u);
}

TEST_F(TrackerReplicationTest, TheProgressIsThePartOfTheJournalBeingSentThatWent) {
  ReplicationProgress progress{};
  // Nothing is being sent yet: unknown.
  EXPECT_EQ(replicator_.PostCommand(TrackerCommand::kGetProgress, 0, &progress, false),
            tracker_error::kLogStateInvalid);
  EXPECT_EQ(progress.percent, 255);
  EXPECT_EQ(std::vector<uint8_t>(progress.id, progress.id + sizeof progress.id),
            std::vector<uint8_t>(sizeof progress.id, 0xFF));

  WritePages(3);
  RunRound();
  ASSERT_EQ(replicator_.PostCommand(TrackerCommand::kGetProgress, 0, &progress, false), 0u);
  EXPECT_EQ(progress.percent, 100);
  // The open journal, whose seal id is still all zero.
  EXPECT_EQ(std::vector<uint8_t>(progress.id, progress.id + sizeof progress.id),
            std::vector<uint8_t>(sizeof progress.id, 0));
  WritePages(1);
  ASSERT_EQ(replicator_.PostCommand(TrackerCommand::kGetProgress, 0, &progress, false), 0u);
  EXPECT_EQ(progress.percent, 75);
}

TEST_F(TrackerReplicationTest, ALostLinkEndsTheRound) {
  WritePages(1);
  link_->connected = false;
  const ReplicationState state = RunRound();
  EXPECT_EQ(link_->pages_begun, 0);
  EXPECT_NE(state.status, 1);
  link_->connected = true;
  EXPECT_EQ(RunRound().status, 2);
  EXPECT_EQ(link_->pages_begun, 1);
}

TEST_F(TrackerReplicationTest, AReplicaWhoseNewestSnapshotIsUnknownHereIsReportedAsNeedingAFullCopy) {
  WritePages(1);
  ASSERT_EQ(RunRound().status, 2);
  // The replica's newest snapshot is one this node never took: nothing can continue from it.
  const uint8_t foreign[8] = {77, 0, 0, 0, 1, 0, 0, 0};
  ASSERT_EQ(replica_.CreateSnapshot(foreign, sizeof foreign, 1767225900, "elsewhere", ""), 0u);
  WritePages(1);
  RunRound();
  EXPECT_EQ(replicator_.state(), TrackerState::kSuspended);
  // Every write from now on stays off the replica: the device must have said so.
  const std::vector<uint8_t> data(512, 0x17);
  EXPECT_EQ(replicator_.RecordWrite(0, 1, data.data(), 512, 0), tracker_error::kLogStateInvalid);
  std::vector<std::vector<std::string>> failures;
  {
    std::lock_guard hold(events_.mutex);
    for (const auto& [code, texts] : events_.events) {
      if (code == kEventTrackerFailure && !texts.empty() && texts[0] == "d1") {
        failures.push_back(texts);
      }
    }
  }
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0][1], os::ErrorText(static_cast<os::ErrorCode>(tracker_error::kNotFound)));
  // The suspended tracker starts no further round, so the report stays single.
  EXPECT_EQ(replicator_.PostCommand(TrackerCommand::kUpdateStep, 0, nullptr, false),
            tracker_error::kLogStateInvalid);
  const std::vector<uint16_t> codes = events_.Codes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), kEventTrackerFailure), 1);
  // The replica is to be copied whole, asked at once and again at every expiry until then.
  EXPECT_EQ(link_->full_copies_asked, 1);
  clock_.Advance(kTrackerTimerPeriodMilliseconds);
  EXPECT_TRUE(link_->AwaitFullCopies(2)) << "the expiry asked for no whole copy";
  EXPECT_EQ(link_->full_copies_asked, 2);
}

TEST_F(TrackerReplicationTest, ACommandGivenOnTheTrackersOwnThreadIsCarriedOutBeforeItReturns) {
  WritePages(1);
  const uint8_t id[8] = {6, 0, 0, 0, 1, 0, 0, 0};
  ASSERT_EQ(replicator_.CreateSnapshot(id, sizeof id, 1767225900, "six", ""), 0u);
  ASSERT_EQ(JournalPaths().size(), 2u);
  const uint8_t foreign[8] = {78, 0, 0, 0, 1, 0, 0, 0};
  ASSERT_EQ(replica_.CreateSnapshot(foreign, sizeof foreign, 1767225900, "elsewhere", ""), 0u);
  // The request for a full copy comes on the tracker's thread; whoever answers it there may
  // purge the journals at once, with the purge's arguments on its own stack.
  uint32_t purged = 1;
  size_t journals_on_return = 0;
  link_->on_full_copy = [&] {
    purged = replicator_.DeleteSnapshots(nullptr, 0);
    journals_on_return = JournalPaths().size();
  };
  RunRound();
  ASSERT_EQ(link_->full_copies_asked, 1);
  EXPECT_EQ(purged, 0u);
  EXPECT_EQ(journals_on_return, 1u);
}

// The replica holds more of the open journal than this node has (this node's journals were
// purged and the replica's were not): no round can continue from there, so the replica is copied
// whole, and the administrator told.
TEST_F(TrackerReplicationTest, AReplicaHoldingMorePagesThanTheJournalIsCopiedWhole) {
  WritePages(3);
  ASSERT_EQ(RunRound().status, 2);
  ASSERT_EQ(replicator_.DeleteSnapshots(nullptr, 0), 0u);
  WritePages(1);
  const size_t failures_before = FailureCount();
  RunRound();
  EXPECT_EQ(link_->pages_begun, 3);
  EXPECT_EQ(replicator_.state(), TrackerState::kSuspended);
  ASSERT_EQ(FailureCount(), failures_before + 1);
  std::vector<std::string> texts;
  {
    std::lock_guard hold(events_.mutex);
    for (const auto& [code, event] : events_.events) {
      if (code == kEventTrackerFailure) texts = event;
    }
  }
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1],
            os::ErrorText(static_cast<os::ErrorCode>(tracker_error::kLogInvalidRange)));
  EXPECT_EQ(link_->full_copies_asked, 1);
}

// A replicator restored alone after an unclean stop purges journals it cannot vouch for: the
// replica is copied whole before anything is shipped again, and no tracker failure is reported
// for it. Resumed by a partner's synchronisation before the copy began, it still ships nothing.
TEST_F(TrackerReplicationTest, AReplicatorPurgedAtItsRestoreHasTheReplicaCopiedWhole) {
  WritePages(3);
  ASSERT_EQ(RunRound().status, 2);
  ASSERT_EQ(replicator_.Suspend(), 0u);
  ASSERT_EQ(replicator_.Purge(), 0u);
  replicator_.RequireReplicaFullCopy();
  ASSERT_EQ(replicator_.Resume(), 0u);
  WritePages(1);
  const size_t failures_before = FailureCount();
  RunRound();
  EXPECT_EQ(replicator_.state(), TrackerState::kSuspended);
  EXPECT_EQ(link_->pages_begun, 3);
  EXPECT_EQ(link_->full_copies_asked, 1);
  EXPECT_EQ(FailureCount(), failures_before);
}

// A replicator stopped during its replica's whole copy (due as the copy began, the journals
// emptied then, the replica's newest snapshot taken as the copy's starting point, written
// since): started again with those journals, it ships nothing to the half-copied replica and
// has it copied whole first.
TEST_F(TrackerReplicationTest, AReplicatorStoppedInItsReplicasCopyHasItCopiedWholeOnceStarted) {
  WritePages(3);
  const uint8_t id[8] = {5, 0, 0, 0, 1, 0, 0, 0};
  ASSERT_EQ(replicator_.CreateSnapshot(id, sizeof id, 1767225900, "five", ""), 0u);
  ASSERT_EQ(RunRound().status, 2);
  const int shipped = link_->pages_begun;
  ASSERT_EQ(replicator_.Suspend(), 0u);
  replicator_.MarkReplicaFullCopy(true);
  ASSERT_EQ(replicator_.Purge(), 0u);
  ASSERT_EQ(replicator_.CreateSnapshot(id, sizeof id, 1767225900, "five", ""), 0u);
  ASSERT_EQ(replicator_.Resume(), 0u);
  WritePages(1);
  ASSERT_EQ(replicator_.Deinitialize(), 0u);
  TrackerSetup setup = Setup(true);
  setup.remote = link_.get();
  ASSERT_EQ(replicator_.Initialize(setup), 0u);
  ASSERT_EQ(replicator_.Resume(), 0u);
  WritePages(1);
  RunRound();
  EXPECT_EQ(replicator_.state(), TrackerState::kSuspended);
  EXPECT_EQ(link_->pages_begun, shipped);
  EXPECT_EQ(link_->full_copies_asked, 1);
}

TEST_F(TrackerReplicationTest, APageTheJournalCannotTakeStopsTheReplicatorAndAsksForAFullCopy) {
  WritePages(1);
  ASSERT_EQ(RunRound().status, 2);
  // The journal's file may not grow by a byte more: its volume is full.
  const std::string journal = Host(JournalPaths().back());
  struct rlimit unlimited {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
  struct rlimit full = unlimited;
  full.rlim_cur = std::filesystem::file_size(journal);
  const auto ignored = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
  const std::vector<uint8_t> data(4096, 0x5A);
  ASSERT_EQ(replicator_.RecordWrite(8, 8, data.data(), 4096, 0), 0u);
  const uint32_t flushed = replicator_.FlushCurrentPage(false);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &unlimited), 0);
  std::signal(SIGXFSZ, ignored);
  EXPECT_NE(flushed, 0u);
  EXPECT_EQ(replicator_.state(), TrackerState::kSuspended);
  EXPECT_EQ(Replication().GetChild("state").GetNumber(), 2u);
  std::vector<std::string> texts;
  {
    std::lock_guard hold(events_.mutex);
    for (const auto& [code, event] : events_.events) {
      if (code == kEventTrackerFailure) texts = event;
    }
  }
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "d1");
  EXPECT_EQ(texts[1], os::ErrorText(static_cast<os::ErrorCode>(flushed)));
  EXPECT_EQ(link_->full_copies_asked, 1);
}

// Journals damaged while the replicator was down: whatever is lost of them, the replica is
// copied whole rather than sent journals with a gap, and nothing crashes or hangs.
TEST_F(TrackerReplicationTest, AJournalDamagedBetweenStartsHasTheReplicaCopiedWhole) {
  struct Case {
    const char* damage;
    std::function<void(const std::string&)> apply;
  };
  const auto flip = [](uint64_t at) {
    return [at](const std::string& file) {
      std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
      f.seekg(static_cast<std::streamoff>(at));
      const char byte = static_cast<char>(f.get() ^ 0x10);
      f.seekp(static_cast<std::streamoff>(at));
      f.put(byte);
    };
  };
  const auto cut = [](uint64_t size) {
    return [size](const std::string& file) { std::filesystem::resize_file(file, size); };
  };
  // The first byte of the data of the first record of page `page`.
  const auto record_data = [](const std::string& file, uint64_t page) {
    std::ifstream f(file, std::ios::binary);
    journal::JournalHeader header{};
    f.read(reinterpret_cast<char*>(&header), sizeof header);
    journal::RecordDescriptor first{};
    f.seekg(static_cast<std::streamoff>(journal::kHeaderAreaSize + page * header.page_size +
                                        journal::kPageHeaderSize));
    f.read(reinterpret_cast<char*>(&first), sizeof first);
    return journal::kHeaderAreaSize + page * header.page_size + first.data_offset;
  };
  const auto page_size = [](const std::string& file) {
    std::ifstream f(file, std::ios::binary);
    journal::JournalHeader header{};
    f.read(reinterpret_cast<char*>(&header), sizeof header);
    return uint64_t{header.page_size};
  };
  const Case cases[] = {
      {"cut at a page boundary",
       [&](const std::string& file) {
         std::filesystem::resize_file(file, journal::kHeaderAreaSize + page_size(file));
       }},
      {"a bit flipped in a record of its last page",
       [&](const std::string& file) { flip(record_data(file, 1) + 100)(file); }},
      {"removed", [](const std::string& file) { std::filesystem::remove(file); }},
      {"cut inside its header", cut(100)},
      {"a bit flipped in its header", flip(20)},
      {"a bit flipped in its last page's table",
       [&](const std::string& file) { flip(journal::kHeaderAreaSize + page_size(file) + 40)(file); }},
      {"its folder removed with it",
       [](const std::string& file) {
         std::filesystem::remove_all(std::filesystem::path(file).parent_path());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    TearDown();
    SetUp();
    WritePages(2);
    const std::string journal = Host(JournalPaths().back());
    ASSERT_EQ(replicator_.Deinitialize(), 0u);
    c.apply(journal);
    const size_t failures_before = FailureCount();
    TrackerSetup setup = Setup(true);
    setup.remote = link_.get();
    ASSERT_EQ(replicator_.Initialize(setup), 0u);
    EXPECT_EQ(FailureCount(), failures_before + 1);
    // The journals start afresh where they are configured to be.
    EXPECT_TRUE(std::filesystem::exists(Host(JournalPaths().back())));
    ASSERT_EQ(replicator_.Resume(), 0u);
    RunRound();
    EXPECT_EQ(replicator_.state(), TrackerState::kSuspended);
    EXPECT_EQ(link_->pages_begun, 0);
    EXPECT_GE(link_->full_copies_asked, 1);
  }
}

// A bit flipped in a record of a page before the journal's last: found when the page is to be
// sent, which it never is; the replica is copied whole and the damage reported.
TEST_F(TrackerReplicationTest, ARecordDamagedBeforeItIsSentIsNeverSentAndTheReplicaIsCopiedWhole) {
  WritePages(3);
  const std::string journal = Host(JournalPaths().back());
  ASSERT_EQ(replicator_.Deinitialize(), 0u);
  {
    std::fstream f(journal, std::ios::in | std::ios::out | std::ios::binary);
    journal::JournalHeader header{};
    f.read(reinterpret_cast<char*>(&header), sizeof header);
    journal::RecordDescriptor first{};
    f.seekg(journal::kHeaderAreaSize + journal::kPageHeaderSize);
    f.read(reinterpret_cast<char*>(&first), sizeof first);
    const std::streamoff at = journal::kHeaderAreaSize + first.data_offset + 7;
    f.seekg(at);
    const char byte = static_cast<char>(f.get() ^ 0x01);
    f.seekp(at);
    f.put(byte);
  }
  const size_t failures_before = FailureCount();
  TrackerSetup setup = Setup(true);
  setup.remote = link_.get();
  ASSERT_EQ(replicator_.Initialize(setup), 0u);
  EXPECT_EQ(FailureCount(), failures_before) << "the last page is whole: the journal opens";
  ASSERT_EQ(replicator_.Resume(), 0u);
  RunRound();
  EXPECT_EQ(link_->pages_begun, 0);
  EXPECT_EQ(FailureCount(), failures_before + 1);
  EXPECT_GE(link_->full_copies_asked, 1);
  EXPECT_EQ(replicator_.state(), TrackerState::kSuspended);
}

// A link over which every piece of a page takes 600 ms of the injectable clock; the lengths of
// the pieces, as the transfer steps send them.
class SlowLink final : public ForwardingReplica {
 public:
  SlowLink(LoopbackReplica& replica, os::ManualClock& clock)
      : ForwardingReplica(replica), clock_(clock) {}
  uint32_t ReplicatePayload(const uint8_t* data, uint32_t length, uint32_t offset,
                            bool last) override {
    clock_.Advance(600);
    {
      std::lock_guard hold(pieces_mutex_);
      pieces_.push_back(length);
    }
    return ForwardingReplica::ReplicatePayload(data, length, offset, last);
  }

  // The pieces sent so far: the round may still be sending on the tracker thread.
  std::vector<uint32_t> Pieces() {
    std::lock_guard hold(pieces_mutex_);
    return pieces_;
  }

 private:
  std::mutex pieces_mutex_;
  std::vector<uint32_t> pieces_;
  os::ManualClock& clock_;
};

class SlowLinkReplicationTest : public ReplicationPairFixture {
 protected:
  ReplicationPartner* Link() override {
    loopback_ = std::make_unique<LoopbackReplica>(replica_, *replica_storage_);
    link_ = std::make_unique<SlowLink>(*loopback_, clock_);
    return link_.get();
  }

  std::unique_ptr<LoopbackReplica> loopback_;
  std::unique_ptr<SlowLink> link_;
};

TEST_F(SlowLinkReplicationTest, APieceSlowerThanHalfASecondHalvesTheChunkDownTo8192AndKeepsIt) {
  WritePages(1);
  EXPECT_EQ(RunRound().status, 2);
  const std::vector<uint32_t> pieces = link_->Pieces();
  ASSERT_GE(pieces.size(), 12u);
  // The whole page went, behind its header and descriptor table.
  EXPECT_EQ(std::accumulate(pieces.begin(), pieces.end(), uint64_t{0}),
            kTrackerPageSize - journal::DescriptorTableSpace(kTrackerPageSize));
  // The page's header went at once and doubled the chunk first.
  EXPECT_EQ(std::vector<uint32_t>(pieces.begin(), pieces.begin() + 7),
            (std::vector<uint32_t>{0x80000, 0x40000, 0x20000, 0x10000, 0x8000, 0x4000, 0x2000}));
  for (size_t i = 7; i < pieces.size(); ++i) {
    EXPECT_EQ(pieces[i], 8192u) << "piece " << i;
  }
}

}  // namespace
}  // namespace duplane
