// A node of three killed and back: what the other two wrote while it was away reaches it,
// whichever of them the client wrote through and whatever kind of write it was.
#include <gtest/gtest.h>
#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>


#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"
#include "tests/support/freeze.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::IscsiContext;
using test_support::MirrorNodes;

constexpr std::chrono::seconds kRejoinStepLimit{120};
constexpr uint64_t kRejoinBlocks = 64;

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

// UNMAPs through both survivors meet the copies in flight to the rejoined node 1: node 1 is
// frozen while its synchronisation runs, so the copies sent to it stay in flight, and UNMAPs
// whose stretches cover what the run still copies go in through both survivors, one of which
// synchronises node 1 (its UNMAP waits for those copies in its block barrier) while the other
// forwards its UNMAP to it (passed on to node 1 behind them). Once node 1 is thawed and in
// step, every node reads zeros there: a copy read before an UNMAP never lands after it.
TEST(ThreeNodeRejoin, UnmapsThroughBothSurvivorsMeetTheCopiesInFlightToTheRejoinedNode) {
  constexpr uint64_t kChunkBlocks = 2048;  // a MiB
  constexpr uint64_t kChunks = 8;
  MirrorNodes mirror(3, MirrorNodes::FaultTimes::kShort);
  std::string error;
  ASSERT_TRUE(mirror.Start(&error)) << error;
  ASSERT_TRUE(mirror.Create(16, &error)) << error;
  ASSERT_TRUE(mirror.Synchronize(MirrorNodes::kClear, kRejoinStepLimit, &error)) << error;
  ASSERT_TRUE(mirror.WaitServing(kRejoinStepLimit, &error)) << error;
  mirror.nodes().Kill(1);
  {
    // Much for the run to copy: 8 MiB written while node 1 is away.
    auto second = ServingSession(mirror, 2, "iqn.2026-12.local.client:rejoin-2");
    ASSERT_TRUE(second);
    for (uint64_t chunk = 0; chunk < kChunks; ++chunk) {
      std::vector<uint8_t> data = RandomBytes(kChunkBlocks * 512, static_cast<uint32_t>(chunk + 1));
      ASSERT_TRUE(WriteThrough(second.get(), chunk * kChunkBlocks, data)) << NodeLogs(mirror);
    }
  }
  // Sessions to both survivors before the run, so that neither login waits for it.
  IscsiContext through[2] = {ServingSession(mirror, 2, "iqn.2026-12.local.client:unmap-2"),
                             ServingSession(mirror, 3, "iqn.2026-12.local.client:unmap-3")};
  ASSERT_TRUE(through[0] && through[1]);
  ASSERT_TRUE(mirror.Restart(1, &error)) << error;
  const auto synchronising = [&] {
    for (size_t n : {2u, 3u}) {
      if (mirror.DescriptionValue(n, "ha_partner_node1_sync_status") == "2") return true;
    }
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + kRejoinStepLimit;
  while (!synchronising()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "node 1 is not synchronised" << NodeLogs(mirror);
  }
  test_support::ChildProcess& frozen = mirror.nodes().node(1).process;
  ASSERT_TRUE(test_support::FreezeChild(frozen.pid()));
  // Both UNMAPs begin with the first chunk, where the run copies now, and stretch far beyond;
  // chunk 6 stays written.
  const std::vector<uint64_t> chunks[2] = {{0, 2, 4, 7}, {0, 1, 3, 5}};
  std::atomic<int> unmapped[2] = {0, 0};
  std::vector<std::thread> clients;
  for (size_t i = 0; i < 2; ++i) {
    clients.emplace_back([&, i] {
      std::vector<unmap_list> ranges;
      for (uint64_t chunk : chunks[i]) {
        ranges.push_back({chunk * kChunkBlocks, static_cast<uint32_t>(kChunkBlocks)});
      }
      scsi_task* task = iscsi_unmap_sync(through[i].get(), 0, 0, 0, ranges.data(),
                                         static_cast<int>(ranges.size()));
      unmapped[i] = task != nullptr && task->status == SCSI_STATUS_GOOD ? 1 : -1;
      if (task != nullptr) scsi_free_scsi_task(task);
    });
  }
  // The UNMAPs are in once one has reached the storage of the survivor that does not
  // synchronise node 1, which unmaps before it forwards.
  const auto arrived = [&] {
    for (size_t n : {2u, 3u}) {
      const std::vector<uint8_t> first = ImageBytes(mirror.ImagePath(n), 0, 512);
      if (std::all_of(first.begin(), first.end(), [](uint8_t byte) { return byte == 0; })) return true;
    }
    return unmapped[0] != 0 || unmapped[1] != 0;
  };
  bool in = arrived();
  while (!in && std::chrono::steady_clock::now() < deadline) in = arrived();
  ASSERT_TRUE(test_support::ThawChild(frozen.pid()));
  for (std::thread& client : clients) client.join();
  ASSERT_TRUE(in) << "neither UNMAP reached a survivor while node 1 was frozen" << NodeLogs(mirror);
  EXPECT_EQ(unmapped[0], 1) << NodeLogs(mirror);
  EXPECT_EQ(unmapped[1], 1) << NodeLogs(mirror);
  ASSERT_TRUE(mirror.WaitInStep(kRejoinStepLimit, &error)) << error << NodeLogs(mirror);
  const std::vector<uint8_t> kept = RandomBytes(kChunkBlocks * 512, 7);
  for (size_t n = 1; n <= 3; ++n) {
    for (uint64_t chunk = 0; chunk < kChunks; ++chunk) {
      const std::vector<uint8_t> held = ImageBytes(mirror.ImagePath(n), chunk * kChunkBlocks, kept.size());
      if (chunk == 6) {
        EXPECT_TRUE(held == kept) << "node " << n << " lost the chunk no UNMAP went to";
        continue;
      }
      const size_t nonzero = static_cast<size_t>(std::count_if(held.begin(), held.end(), [](uint8_t byte) { return byte != 0; }));
      EXPECT_EQ(nonzero, 0u) << "node " << n << " holds data in unmapped chunk " << chunk << NodeLogs(mirror);
    }
  }
}

}  // namespace
}  // namespace duplane::e2e
