// The image LUN's reads under load, through the daemon and libiscsi: reads the page cache holds
// are answered on the connection's thread, the rest by the image's workers, and neither may
// meet a write or an UNMAP of the same blocks half done. Readers race a writer that fills and
// frees 4 KiB slots: every read sees a whole slot, one write's bytes or the zeros of an UNMAP;
// the largest read the LUN takes reads back what was written, one block more is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/storage_service/e2e/tests/daemon_process.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"

namespace storage_service::e2e {
namespace {

constexpr char kDemo[] = "iqn.2026-12.local.lumivane:demo";
constexpr uint32_t kSlotBlocks = 8;  // 4 KiB
constexpr uint32_t kSlots = 64;
constexpr int kReaders = 4;
constexpr uint32_t kWrites = 1500;
constexpr uint32_t kLargestReadBlocks = (8u << 20) / 512;  // the Block Limits page's

std::vector<uint8_t> Unmap(uint32_t lba, uint32_t blocks) {
  std::vector<uint8_t> list(8 + 16, 0);
  list[1] = 22;  // data length
  list[3] = 16;  // block descriptor data length
  for (int i = 0; i < 4; ++i) list[8 + 4 + i] = uint8_t(lba >> (24 - 8 * i));
  for (int i = 0; i < 4; ++i) list[8 + 8 + i] = uint8_t(blocks >> (24 - 8 * i));
  return list;
}

TEST(ImageReadsTest, ReadsRacingWritesAndUnmapsSeeWholeSlotsAndTheLargestReadReadsBack) {
  TemporaryFolder folder;
  DaemonProcess daemon;
  std::string error;
  const uint16_t port = daemon.StartReady(LoopbackArguments(folder.path(), {"--demo-image", "64"}), &error);
  ASSERT_NE(port, 0) << error;

  std::atomic<bool> writing{true};
  std::atomic<uint32_t> torn{0}, failed{0}, reads{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&, r] {
      IscsiSession session;
      std::string connect_error;
      if (!session.Connect(port, kDemo, "iqn.2026-12.local.lumivane:reader" + std::to_string(r),
                           &connect_error)) {
        ++failed;
        return;
      }
      for (uint32_t n = 0; writing.load(); ++n) {
        std::vector<uint8_t> data;
        const uint32_t slot = (n * 17 + uint32_t(r) * 5) % kSlots;
        if (!session.Read(slot * kSlotBlocks, kSlotBlocks * 512, &data)) {
          ++failed;
          return;
        }
        ++reads;
        if (std::any_of(data.begin(), data.end(), [&](uint8_t b) { return b != data[0]; })) ++torn;
      }
    });
  }
  IscsiSession writer;
  ASSERT_TRUE(writer.Connect(port, kDemo, "iqn.2026-12.local.lumivane:writer", &error)) << error;
  for (uint32_t n = 0; n < kWrites; ++n) {
    const uint32_t slot = n % kSlots;
    if (n % 5 == 4) {
      const std::vector<uint8_t> cdb = {0x42, 0, 0, 0, 0, 0, 0, 0, 24, 0};
      EXPECT_EQ(writer.Command(cdb, Unmap(slot * kSlotBlocks, kSlotBlocks)).status, 0) << n;
    } else {
      ASSERT_TRUE(writer.Write(slot * kSlotBlocks,
                               std::vector<uint8_t>(kSlotBlocks * 512, uint8_t(1 + n % 250))))
          << n;
    }
  }
  writing = false;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(failed.load(), 0u);
  EXPECT_GT(reads.load(), 0u);
  EXPECT_EQ(torn.load(), 0u) << "of " << reads.load() << " reads";

  std::vector<uint8_t> large(size_t{kLargestReadBlocks} * 512);
  for (size_t i = 0; i < large.size(); ++i) large[i] = uint8_t(i / 512 * 13 + i);
  ASSERT_TRUE(writer.Write(4096, large));
  std::vector<uint8_t> back;
  ASSERT_TRUE(writer.Read(4096, uint32_t(large.size()), &back));
  EXPECT_EQ(back, large);
  // READ(16) of one block more than the LUN takes: INVALID FIELD IN CDB.
  const uint32_t blocks = kLargestReadBlocks + 1;
  const std::vector<uint8_t> too_long = {0x88, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(blocks >> 24),
                                         uint8_t(blocks >> 16), uint8_t(blocks >> 8), uint8_t(blocks),
                                         0, 0};
  const IscsiSession::Outcome refused = writer.Command(too_long, {}, blocks * 512);
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.key, 5);
  EXPECT_EQ(refused.asc, 0x24);
}

}  // namespace
}  // namespace storage_service::e2e
