// A device removed while large reads of it are in flight, through the daemon: the readers'
// data goes out of the engine's task buffers after the device has answered, so a removal must
// neither wait for an initiator that is slow to take its data nor let a read return bytes that
// are not its blocks'. Every read before the removal returns its blocks, the ones that meet it
// fail cleanly, a new session finds no LUN, and the node stops as usual.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/storage_service/e2e/tests/daemon_lines.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "tests/support/storage_nodes.h"

namespace storage_service::e2e {
namespace {

constexpr uint32_t kRemovalReadBytes = 1u << 20;
constexpr uint32_t kRemovalSpans = 16;  // 1 MiB each: the demo image's 16 MiB
constexpr int kRemovalReaders = 6;

uint8_t RemovalByte(uint64_t offset) { return uint8_t(offset * 29 + offset / 512); }

class RemovalUnderReadsTest : public LoggedInNodeTest {
 protected:
  bool ConnectSession(IscsiSession* session, const std::string& initiator, std::string* error) {
    const test_support::StorageNode& node = nodes_.node(1);
    return session->Connect(node.iscsi_port, node.demo_target, initiator, error, nullptr,
                            node.address);
  }
};

TEST_F(RemovalUnderReadsTest, ReadsInFlightEndWithTheirBlocksOrFailAndTheNodeStops) {
  std::string error;
  {
    IscsiSession writer;
    ASSERT_TRUE(ConnectSession(&writer, "iqn.2026-12.local.lumivane:filler", &error)) << error;
    std::vector<uint8_t> span(kRemovalReadBytes);
    for (uint32_t s = 0; s < kRemovalSpans; ++s) {
      for (uint32_t i = 0; i < kRemovalReadBytes; ++i) span[i] = RemovalByte(uint64_t(s) * kRemovalReadBytes + i);
      ASSERT_TRUE(writer.Write(s * (kRemovalReadBytes / 512), span)) << s;
    }
  }
  std::atomic<uint32_t> good{0}, failed{0}, wrong{0}, connected{0}, unconnected{0};
  std::mutex connect_errors_lock;
  std::string connect_errors;
  std::atomic<bool> reading{true};
  std::mutex progress_lock;
  std::condition_variable progressed;
  const auto tell = [&] {
    std::lock_guard hold(progress_lock);
    progressed.notify_all();
  };
  std::vector<std::thread> readers;
  for (int r = 0; r < kRemovalReaders; ++r) {
    readers.emplace_back([&, r] {
      IscsiSession session;
      std::string connect_error;
      if (!ConnectSession(&session, "iqn.2026-12.local.lumivane:reader" + std::to_string(r),
                          &connect_error)) {
        {
          std::lock_guard hold(connect_errors_lock);
          connect_errors += "reader " + std::to_string(r) + ": " + connect_error + "\n";
        }
        ++unconnected;
        tell();
        return;
      }
      ++connected;
      for (uint32_t n = 0; reading.load(); ++n) {
        const uint32_t s = (n * 7 + uint32_t(r) * 3) % kRemovalSpans;
        std::vector<uint8_t> data;
        if (!session.Read(s * (kRemovalReadBytes / 512), kRemovalReadBytes, &data)) {
          ++failed;
          tell();
          return;  // the device is gone
        }
        bool holds = data.size() == kRemovalReadBytes;
        for (uint32_t i = 0; holds && i < kRemovalReadBytes; ++i) {
          holds = data[i] == RemovalByte(uint64_t(s) * kRemovalReadBytes + i);
        }
        ++(holds ? good : wrong);
        tell();
      }
    });
  }
  // Reads are running on every session before the device goes: each reader logged in (a slow
  // one would otherwise find the device gone), and several reads done.
  {
    std::unique_lock hold(progress_lock);
    progressed.wait(hold, [&] {
      return (connected.load() == uint32_t(kRemovalReaders) && good.load() >= uint32_t(4 * kRemovalReaders)) ||
             unconnected.load() > 0 || failed.load() > 0;
    });
  }
  const CLVResponse removed = Line("remove demo -force:yes");
  EXPECT_TRUE(removed.IsOK()) << reply_;
  reading.store(false);
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(unconnected.load(), 0u) << connect_errors;
  EXPECT_EQ(wrong.load(), 0u) << good.load() << " reads returned their blocks";
  EXPECT_GE(good.load(), uint32_t(4 * kRemovalReaders));

  {
    IscsiSession late;
    std::vector<uint8_t> data;
    EXPECT_FALSE(ConnectSession(&late, "iqn.2026-12.local.lumivane:late", &error) &&
                 late.Read(0, 4096, &data))
        << "the removed device still answers";
  }
  EXPECT_TRUE(nodes_.node(1).process.IsRunning()) << nodes_.node(1).process.output();
  EXPECT_EQ(nodes_.Stop(1), 0) << nodes_.node(1).process.output();
}

}  // namespace
}  // namespace storage_service::e2e
