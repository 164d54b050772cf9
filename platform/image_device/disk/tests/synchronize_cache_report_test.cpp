// A writeback that lost cached writes reaches each initiator at its own next SYNCHRONIZE CACHE,
// over a real image file and its snapshots: flushes the image makes for itself (a snapshot's
// creation, the write-back switch) and other sessions' SYNCHRONIZE CACHEs that were told of it
// first leave the report to every session. The lost writeback is the system's report to the
// next flush of the file's data, or to the next durable write (failing_data_flush.h).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/image_device/disk/disk_executor.h"
#include "platform/image_device/disk/snapshot_store.h"
#include "platform/image_device/disk/tests/failing_data_flush.h"
#include "platform/image_device/disk/tests/issued_command.h"
#include "platform/storage_service/plugin_api/session_info.h"

namespace image_device {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kReportedImageBytes = 4 * kSnapshotChunkBytes;
constexpr uint8_t kSynchronizeCache10 = 0x35;
constexpr uint8_t kWrite10 = 0x2A;
constexpr uint8_t kForceUnitAccess = 0x08;  // byte 1 of a WRITE (10)

// One initiator's session as its commands carry it.
struct Session {
  std::string port;
  ssc::SessionInfoList list{};

  explicit Session(const std::string& initiator) : port(initiator + ",i,0x000000000001") {
    list.TotalLength = sizeof list;
    list.Session.EntrySize = sizeof list.Session;
    list.Session.EntryKind = ssc::kSessionEntry;
    list.Session.initiatorNameIsid = port.c_str();
    list.Session.TargetName = "iqn.2026-12.local.lumivane:disk";
  }
  Nexus nexus() const { return NexusOf(list.Session); }
};

class SynchronizeCacheReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/image-flush-reports-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    path_ = (folder_ / "disk.img").string();
    std::ofstream(path_).put('\0');
    fs::resize_file(path_, kReportedImageBytes);
    file_ = std::make_unique<ImageFile>();
    ASSERT_EQ(file_->Open({path_, 0, false, /*write_back=*/true}), os::kErrorSuccess);
    store_ = std::make_unique<SnapshotStore>();
    ASSERT_EQ(store_->Open(path_, file_.get()), os::kErrorSuccess);
    file_->SetWriteObserver(store_.get());
    DiskDescription disk;
    disk.max_transfer_blocks = 8;
    executor_ = std::make_unique<DiskExecutor>(*file_, disk);
  }
  void TearDown() override {
    FailNextDataFlushes(0);
    FailNextDurableWrites(0);
    BeforeNextDurableWrite(nullptr);
    executor_.reset();
    store_.reset();
    file_.reset();
    fs::remove_all(folder_);
  }

  Issued Run(const Session& session, std::vector<uint8_t> cdb, std::vector<uint8_t> data = {}) {
    Issued issued(std::move(cdb), std::move(data));
    issued.command.m_SessionInfo = &session.list;
    executor_->Execute(issued.command);
    return issued;
  }
  // A write the cache takes (WCE on), which only a whole flush puts on the disk.
  void CachedWrite(const Session& session, uint32_t lba) {
    ASSERT_TRUE(Run(session, Cdb10(kWrite10, lba, 1), std::vector<uint8_t>(kBlockSize, 0x5A)).good());
  }
  // A write with FUA, which WCE on makes durable on its own range.
  Issued DurableWrite(const Session& session, uint32_t lba) {
    return Run(session, Cdb10(kWrite10, lba, 1, kForceUnitAccess),
               std::vector<uint8_t>(kBlockSize, 0xA5));
  }
  static bool FailedAsWritesDo(const Issued& issued) {
    return issued.command.m_ScsiStatus == ssc::kScsiCheckCondition &&
           issued.sense_code() == ssc::kSenseWriteError;
  }
  Issued SynchronizeCache(const Session& session) {
    return Run(session, Cdb10(kSynchronizeCache10, 0, 0));
  }
  // Whether the session's SYNCHRONIZE CACHE failed as a lost write does.
  bool SynchronizeCacheFails(const Session& session) { return FailedAsWritesDo(SynchronizeCache(session)); }

  fs::path folder_;
  std::string path_;
  std::unique_ptr<ImageFile> file_;
  std::unique_ptr<SnapshotStore> store_;
  std::unique_ptr<DiskExecutor> executor_;
};

// The writeback that lost A's cached write is told first to B's SYNCHRONIZE CACHE; each row:
// what runs then, before A's SYNCHRONIZE CACHE. Neither B's report nor the step's own (it covers
// the failure and fails on it) may use up A's.
TEST_F(SynchronizeCacheReportTest, FlushesOfOthersBetweenTheLossAndTheInitiatorsOwnLeaveItTheReport) {
  const Session a("iqn.2026-12.local.lumivane:a"), b("iqn.2026-12.local.lumivane:b"),
      c("iqn.2026-12.local.lumivane:c");
  struct Row {
    const char* what;
    std::function<bool()> fails;  // runs the step: whether it failed
  } rows[] = {
      {"a snapshot's creation",
       [&] {
         SnapshotEntry entry;
         entry.name = "between";
         uint32_t id = 0;
         return store_->Create(entry, &id) != os::kErrorSuccess;
       }},
      {"the write-back switch",
       [&] {
         const bool failed = file_->SetWriteBack(false) != os::kErrorSuccess;
         EXPECT_EQ(file_->SetWriteBack(true), os::kErrorSuccess);
         return failed;
       }},
      {"a third session's SYNCHRONIZE CACHE", [&] { return SynchronizeCacheFails(c); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    CachedWrite(a, 1);
    ASSERT_TRUE(SynchronizeCache(a).good()) << "nothing failed yet";
    CachedWrite(a, 2);
    FailNextDataFlushes(1);
    EXPECT_TRUE(SynchronizeCacheFails(b)) << "B's flush told of the lost writeback";
    EXPECT_TRUE(row.fails()) << "it covered the lost writeback";
    EXPECT_TRUE(SynchronizeCacheFails(a)) << "A's cached write was lost: never GOOD for it";
    EXPECT_TRUE(SynchronizeCache(a).good()) << "A is told once";
    EXPECT_TRUE(SynchronizeCache(b).good()) << "B is told once";
  }
}

// A nexus the device has not met, or whose session ended, may be an initiator whose earlier
// session cached the writes that were lost: its first SYNCHRONIZE CACHE fails on every failure
// since the file was opened, then it is told no more.
TEST_F(SynchronizeCacheReportTest, ANexusNotMetOrWhoseSessionEndedLearnsOfEveryLossSinceTheOpen) {
  const Session a("iqn.2026-12.local.lumivane:a"), c("iqn.2026-12.local.lumivane:c");
  CachedWrite(a, 1);
  FailNextDataFlushes(1);
  EXPECT_TRUE(SynchronizeCacheFails(a));
  EXPECT_TRUE(SynchronizeCache(a).good());
  EXPECT_TRUE(SynchronizeCacheFails(c)) << "a nexus met for the first time";
  EXPECT_TRUE(SynchronizeCache(c).good());
  executor_->SessionEnded(a.nexus());
  EXPECT_TRUE(SynchronizeCacheFails(a)) << "a new session of an ended nexus";
  EXPECT_TRUE(SynchronizeCache(a).good());
  EXPECT_TRUE(SynchronizeCache(c).good()) << "the end of A's session leaves C's report as it was";
}

// A FUA write syncs its own range through the image's main descriptor, which the system tells
// of a failed writeback once: of two durable writes at once, either may be told of the other's
// lost pages. Each row: what fails beside A's FUA write, after it began and before it ended.
// A's write then fails too, whichever pages were lost; the next one, begun after, is GOOD.
TEST_F(SynchronizeCacheReportTest, AFuaWriteFailsWhenAnotherDurableWriteOrFlushFailedBesideIt) {
  const Session a("iqn.2026-12.local.lumivane:a"), b("iqn.2026-12.local.lumivane:b");
  struct Row {
    const char* what;
    std::function<bool()> fails;  // runs the failure beside A's write: whether it was reported
  } rows[] = {
      {"B's FUA write",
       [&] {
         FailNextDurableWrites(1);
         return FailedAsWritesDo(DurableWrite(b, 3));
       }},
      {"B's SYNCHRONIZE CACHE",
       [&] {
         FailNextDataFlushes(1);
         return SynchronizeCacheFails(b);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    bool reported = false;
    BeforeNextDurableWrite([&] { reported = row.fails(); });
    EXPECT_TRUE(FailedAsWritesDo(DurableWrite(a, 1))) << "its pages may be those lost";
    EXPECT_TRUE(reported) << "the failure beside it was reported where it happened";
    EXPECT_TRUE(DurableWrite(a, 1).good()) << "nothing failed since this one began";
  }
}

// A FUA write that failed may have been told of other writes' lost pages: every session's next
// SYNCHRONIZE CACHE learns of it once, also the writer's own.
TEST_F(SynchronizeCacheReportTest, AFailedFuaWriteReachesEachSessionsNextSynchronizeCacheOnce) {
  const Session a("iqn.2026-12.local.lumivane:a"), b("iqn.2026-12.local.lumivane:b");
  CachedWrite(b, 2);
  ASSERT_TRUE(SynchronizeCache(a).good());
  ASSERT_TRUE(SynchronizeCache(b).good());
  FailNextDurableWrites(1);
  ASSERT_TRUE(FailedAsWritesDo(DurableWrite(a, 1)));
  for (const Session* session : {&a, &b}) {
    SCOPED_TRACE(session->port);
    EXPECT_TRUE(SynchronizeCacheFails(*session)) << "B's cached write may be what was lost";
    EXPECT_TRUE(SynchronizeCache(*session).good()) << "told once";
  }
}

}  // namespace
}  // namespace image_device
