// A writeback that lost cached writes reaches each initiator at its own next SYNCHRONIZE CACHE,
// over a real image file and its snapshots: flushes the image makes for itself (a snapshot's
// creation, the write-back switch) and other sessions' SYNCHRONIZE CACHEs that were told of it
// first leave the report to every session. The lost writeback is the system's report to the
// next flush of the file's data (failing_data_flush.h).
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
  Issued SynchronizeCache(const Session& session) {
    return Run(session, Cdb10(kSynchronizeCache10, 0, 0));
  }
  // Whether the session's SYNCHRONIZE CACHE failed as a lost write does.
  bool SynchronizeCacheFails(const Session& session) {
    const Issued sync = SynchronizeCache(session);
    return sync.command.m_ScsiStatus == ssc::kScsiCheckCondition &&
           sync.sense_code() == ssc::kSenseWriteError;
  }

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

}  // namespace
}  // namespace image_device
