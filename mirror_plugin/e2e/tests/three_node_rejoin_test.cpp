// A node of three killed and back: what the other two wrote while it was away reaches it,
// whichever of them the client wrote through and whatever kind of write it was.
#include <gtest/gtest.h>
#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using test_support::MirrorNodes;

constexpr std::chrono::seconds kRejoinStepLimit{120};
constexpr uint64_t kRejoinBlocks = 64;

bool UnmapThrough(iscsi_context* session, uint64_t first, uint32_t blocks) {
  unmap_list range{first, blocks};
  scsi_task* task = iscsi_unmap_sync(session, 0, 0, 0, &range, 1);
  const bool good = task != nullptr && task->status == SCSI_STATUS_GOOD;
  if (task != nullptr) scsi_free_scsi_task(task);
  return good;
}

// The nodes started with one mirror of 4 MiB, synchronised clear and served by every node.
void StartServing(MirrorNodes& mirror) {
  std::string error;
  ASSERT_TRUE(mirror.Start(&error)) << error;
  ASSERT_TRUE(mirror.Create(4, &error)) << error;
  ASSERT_TRUE(mirror.Synchronize(MirrorNodes::kClear, kRejoinStepLimit, &error)) << error;
  ASSERT_TRUE(mirror.WaitServing(kRejoinStepLimit, &error)) << error;
}

TEST(ThreeNodeRejoin, WritesAndUnmapsThroughEitherSurvivorReachTheRejoinedNode) {
  MirrorNodes mirror(3, MirrorNodes::FaultTimes::kShort);
  ASSERT_NO_FATAL_FAILURE(StartServing(mirror));
  std::string error;
  {
    auto first = ServingSession(mirror, 1, "iqn.2026-12.local.client:rejoin");
    ASSERT_TRUE(first);
    std::vector<uint8_t> data = RandomBytes(kRejoinBlocks * 512, 1);
    ASSERT_TRUE(WriteThrough(first.get(), 0, data));
  }
  mirror.nodes().Kill(1);
  for (size_t n : {2u, 3u}) {
    auto survivor = ServingSession(mirror, n, "iqn.2026-12.local.client:rejoin-" + std::to_string(n));
    ASSERT_TRUE(survivor) << "node " << n;
    const uint64_t base = (n - 2) * 32;
    std::vector<uint8_t> data = RandomBytes(8 * 512, static_cast<uint32_t>(n));
    ASSERT_TRUE(WriteThrough(survivor.get(), base, data)) << "node " << n << NodeLogs(mirror);
    ASSERT_TRUE(UnmapThrough(survivor.get(), base + 16, 8)) << "node " << n << NodeLogs(mirror);
  }
  ASSERT_TRUE(mirror.Restart(1, &error)) << error;
  ASSERT_TRUE(mirror.WaitInStep(kRejoinStepLimit, &error)) << error << NodeLogs(mirror);
  const std::vector<uint8_t> second = ImageBytes(mirror.ImagePath(2), 0, kRejoinBlocks * 512);
  EXPECT_EQ(ImageBytes(mirror.ImagePath(3), 0, kRejoinBlocks * 512), second);
  const std::vector<uint8_t> first = ImageBytes(mirror.ImagePath(1), 0, kRejoinBlocks * 512);
  for (uint64_t block = 0; block < kRejoinBlocks; ++block) {
    EXPECT_TRUE(std::equal(first.begin() + block * 512, first.begin() + (block + 1) * 512,
                           second.begin() + block * 512))
        << "block " << block << " of the rejoined node differs";
  }
}

// Writes through node 3 go on while node 2 synchronises the rejoined node 1: each must reach
// node 1, although node 3 is not the one synchronising it.
TEST(ThreeNodeRejoin, WritesThroughTheThirdNodeDuringTheSynchronisationReachTheRejoinedNode) {
  MirrorNodes mirror(3, MirrorNodes::FaultTimes::kShort);
  ASSERT_NO_FATAL_FAILURE(StartServing(mirror));
  std::string error;
  mirror.nodes().Kill(1);
  {
    // Much for node 2 to copy: the first 2 MiB written while node 1 is away.
    auto second = ServingSession(mirror, 2, "iqn.2026-12.local.client:rejoin-2");
    ASSERT_TRUE(second);
    std::vector<uint8_t> data = RandomBytes(2048 * 512, 7);
    ASSERT_TRUE(WriteThrough(second.get(), 0, data)) << NodeLogs(mirror);
  }
  auto third = ServingSession(mirror, 3, "iqn.2026-12.local.client:rejoin-3");
  ASSERT_TRUE(third);
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> written{0};
  std::thread writer([&] {
    for (uint64_t block = 4096; block < 8192 && !stop; ++block) {
      std::vector<uint8_t> data = RandomBytes(512, static_cast<uint32_t>(block));
      if (WriteThrough(third.get(), block, data)) written = block + 1;
    }
  });
  ASSERT_TRUE(mirror.Restart(1, &error)) << error;
  ASSERT_TRUE(mirror.WaitInStep(kRejoinStepLimit, &error)) << error << NodeLogs(mirror);
  stop = true;
  writer.join();
  ASSERT_TRUE(mirror.WaitInStep(kRejoinStepLimit, &error)) << error << NodeLogs(mirror);
  const uint64_t end = written.load();
  ASSERT_GT(end, 4096u);
  const std::vector<uint8_t> third_image = ImageBytes(mirror.ImagePath(3), 4096, (end - 4096) * 512);
  const std::vector<uint8_t> first_image = ImageBytes(mirror.ImagePath(1), 4096, (end - 4096) * 512);
  std::string differing;
  for (uint64_t b = 0; b < end - 4096; ++b) {
    if (!std::equal(first_image.begin() + b * 512, first_image.begin() + (b + 1) * 512,
                    third_image.begin() + b * 512)) {
      differing += " " + std::to_string(4096 + b);
    }
  }
  EXPECT_EQ(differing, "") << "of " << (end - 4096) << " blocks written through node 3"
                           << NodeLogs(mirror);
}

}  // namespace
}  // namespace duplane::e2e
