// kill -9 of the daemon while writes are in flight, then a restart on the same data folder:
// every write acknowledged before the kill reads back. The demo device writes through; a
// device that buffers its writes promises them once a SYNCHRONIZE CACHE after them is done.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/storage_service/e2e/tests/daemon_process.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"

namespace storage_service::e2e {
namespace {

constexpr uint32_t kWriteBlocks = 8;            // 4 KiB writes
constexpr uint32_t kRegionBlocks = 32768;       // each writer has 16 MiB of the 64 MiB image
constexpr int kWriters = 4;
constexpr size_t kAcknowledgedBeforeKill = 400;

std::vector<uint8_t> PatternFor(int writer, uint32_t index) {
  std::vector<uint8_t> data(kWriteBlocks * 512);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(writer * 31 + index * 7 + i);
  return data;
}

// Every write of a writer has blocks of its own, so each promised write must read back as is.
uint32_t LbaFor(int writer, uint32_t index) {
  return uint32_t(writer) * kRegionBlocks + index * kWriteBlocks;
}
constexpr uint32_t kWritesPerWriter = kRegionBlocks / kWriteBlocks;

struct DeviceKind {
  const char* what;
  const char* target;
  // Writes between two SYNCHRONIZE CACHE commands; 0 writes through without them.
  uint32_t sync_every;
};

void PrintTo(const DeviceKind& kind, std::ostream* out) { *out << kind.what; }

// The writes a test may expect to read back, gathered from all writers.
class Ledger {
 public:
  // A write was acknowledged: it is promised at once (write-through) or with the next flush.
  void Acknowledged(int writer, uint32_t index, bool promised) {
    std::lock_guard<std::mutex> hold(lock_);
    (promised ? promised_ : pending_[writer]).push_back({writer, index});
    ++acknowledged_;
    changed_.notify_all();
  }
  void Flushed(int writer) {
    std::lock_guard<std::mutex> hold(lock_);
    promised_.insert(promised_.end(), pending_[writer].begin(), pending_[writer].end());
    pending_[writer].clear();
  }
  void WaitFor(size_t acknowledged) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return acknowledged_ >= acknowledged || stopped_ == kWriters; });
  }
  void Stopped() {
    std::lock_guard<std::mutex> hold(lock_);
    ++stopped_;
    changed_.notify_all();
  }
  std::vector<std::pair<int, uint32_t>> Promised() {
    std::lock_guard<std::mutex> hold(lock_);
    return promised_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  size_t acknowledged_ = 0;
  int stopped_ = 0;
  std::vector<std::pair<int, uint32_t>> promised_;
  std::vector<std::pair<int, uint32_t>> pending_[kWriters];
};

class CrashTest : public ::testing::TestWithParam<DeviceKind> {
 protected:
  // A write-back device of its own, set up in the configuration before the first start.
  void ConfigureWriteBackDevice() {
    const std::string target = GetParam().target;
    PrepareDataFolder(folder_.path(), "buffered.img", 64,
                      "device\tbuffered\tVorlanset\tfile\tC:\\buffered.img\tbuffering\tyes\tasyncmode\tyes\n",
                      "target\t" + target + "\tbuffered\tallow\nlun\t" + target + "\t0\tbuffered\n");
  }

  TemporaryFolder folder_;
};

TEST_P(CrashTest, AcknowledgedWritesSurviveKillNine) {
  const DeviceKind& kind = GetParam();
  std::vector<std::string> extra;
  if (kind.sync_every == 0) {
    extra = {"--demo-image", "64"};
  } else {
    ConfigureWriteBackDevice();
  }
  std::string error;
  DaemonProcess daemon;
  const uint16_t port = daemon.StartReady(LoopbackArguments(folder_.path(), extra), &error);
  ASSERT_NE(port, 0) << error;

  Ledger ledger;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      IscsiSession session;
      std::string connect_error;
      if (session.Connect(port, kind.target, "iqn.2026-12.local.lumivane:writer" + std::to_string(w),
                          &connect_error)) {
        for (uint32_t index = 0; index < kWritesPerWriter; ++index) {
          if (!session.Write(LbaFor(w, index), PatternFor(w, index))) break;  // the daemon is gone
          ledger.Acknowledged(w, index, kind.sync_every == 0);
          if (kind.sync_every != 0 && (index + 1) % kind.sync_every == 0) {
            if (!session.SynchronizeCache()) break;
            ledger.Flushed(w);
          }
        }
      }
      ledger.Stopped();
    });
  }
  ledger.WaitFor(kAcknowledgedBeforeKill);
  daemon.Kill();  // while the writers still have writes in flight
  for (std::thread& writer : writers) writer.join();

  const auto promised = ledger.Promised();
  ASSERT_FALSE(promised.empty()) << daemon.output();

  DaemonProcess restarted;
  const uint16_t again = restarted.StartReady(LoopbackArguments(folder_.path()), &error);
  ASSERT_NE(again, 0) << error;
  IscsiSession reader;
  ASSERT_TRUE(reader.Connect(again, kind.target, "iqn.2026-12.local.lumivane:reader", &error)) << error;
  for (const auto& [writer, index] : promised) {
    std::vector<uint8_t> data;
    const uint32_t lba = LbaFor(writer, index);
    ASSERT_TRUE(reader.Read(lba, kWriteBlocks * 512, &data)) << "LBA " << lba;
    ASSERT_EQ(data, PatternFor(writer, index))
        << "acknowledged write " << index << " of writer " << writer << " at LBA " << lba
        << " was lost";
  }
  EXPECT_EQ(restarted.Terminate(), 0) << restarted.output();
}

INSTANTIATE_TEST_SUITE_P(
    Devices, CrashTest,
    ::testing::Values(DeviceKind{"write-through", "iqn.2026-12.local.lumivane:demo", 0},
                      DeviceKind{"write-back", "iqn.2026-12.local.lumivane:buffered", 16}),
    [](const auto& info) { return std::string(info.param.sync_every == 0 ? "WriteThrough" : "WriteBack"); });

}  // namespace
}  // namespace storage_service::e2e
