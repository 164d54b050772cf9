// A resize that fails at the last node of a three-node mirror: the two nodes it reached serve
// the larger device, the third the old size. A client writes into the grown part while one
// node is away; the nodes come back in line (the node back, the third node given room and grown
// by the repeated resize), and afterwards every acknowledged write reads back identically
// through every node and the three images are equal. The node the resize could not grow leaves
// the mirror at once; back without room for what it missed it never reports itself in step
// until it has the room, which a reserve asked at it gives while it is out of the mirror.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "platform/storage_service/node/testing/iscsi_client.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::IscsiContext;
using test_support::MirrorNodes;

constexpr uint64_t kSmallMib = 16;
constexpr uint64_t kGrownMib = 32;
constexpr uint64_t kBlocksPerMib = 2048;
constexpr std::chrono::seconds kStepLimit{120};
constexpr char kResizeClient[] = "iqn.2026-12.local.client-resize";

// When node 3's storage is given room for the grown device: by hand with the node stopped,
// or by a reserve asked at it after its return.
enum class Room { kBeforeTheOutage, kWhileAway, kAfterItsReturn, kByAReserveAfterItsReturn };

struct Outage {
  const char* name;
  size_t away;    // the node away while the client writes
  size_t writer;  // the node the client writes through
  Room room;
};

constexpr char kFailedCopy[] = "synchronization task has been failed!";

class ThreeNodePartialResizeTest : public ::testing::TestWithParam<Outage> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(kSmallMib, &error)) << error;
    ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kClear, kStepLimit, &error)) << error << Output();
  }
  std::string Output() { return NodeLogs(mirror_); }
  std::string Ask(size_t n, const std::string& request, uint64_t mib) {
    const std::string reply =
        mirror_.Line(n, std::string("control ") + MirrorNodes::kDeviceName + " -" + request +
                            ":\"" + std::to_string(mib << 20) + "\"");
    return FieldOf(reply, request);
  }
  std::string Resize(size_t n, uint64_t mib) { return Ask(n, "Resize", mib); }
  // Gives node `n`'s storage room for the grown device as an administrator would with the
  // node stopped (when it still runs): its image file made larger, then the node started
  // again and back in step.
  void GiveRoom(size_t n) {
    mirror_.nodes().Stop(n);
    std::filesystem::resize_file(mirror_.ImagePath(n), kGrownMib << 20);
    Return(n);
  }
  void Return(size_t n) {
    std::string error;
    ASSERT_TRUE(mirror_.Restart(n, &error)) << error;
    ASSERT_TRUE(mirror_.WaitInStep(kStepLimit, &error)) << error << Output();
    ASSERT_TRUE(mirror_.WaitServing(kStepLimit, &error)) << error << Output();
  }
  size_t FailedCopies() {
    return Occurrences(mirror_.LogTail(1, size_t{1} << 26), kFailedCopy) +
           Occurrences(mirror_.LogTail(2, size_t{1} << 26), kFailedCopy);
  }
  // Node 3 back without room for the writes it missed: a partner's copy to it fails, and it
  // does not report itself in step. Between two looks a round trip to node 3.
  void ReturnWithoutRoom() {
    const size_t before = FailedCopies();
    std::string error;
    ASSERT_TRUE(mirror_.Restart(3, &error)) << error;
    const auto deadline = std::chrono::steady_clock::now() + kStepLimit;
    while (FailedCopies() == before) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no copy to node 3 was tried" << Output();
      mirror_.Description(3);
    }
    EXPECT_NE(mirror_.DescriptionValue(3, "ha_synch_status"), "1") << Output();
  }
  MirrorNodes mirror_{3, MirrorNodes::FaultTimes::kShort};
};

TEST_P(ThreeNodePartialResizeTest, EveryWriteIntoTheGrownPartReachesEveryNode) {
  const Outage& outage = GetParam();
  ASSERT_NO_FATAL_FAILURE(GiveRoom(1));
  ASSERT_NO_FATAL_FAILURE(GiveRoom(2));
  // Asked at node 3, the resize grows its partners first and then fails at node 3 itself.
  EXPECT_EQ(Resize(3, kGrownMib), "Failed: There is not enough space on the disk.");
  const std::string grown = std::to_string(kGrownMib << 20);
  EXPECT_EQ(mirror_.DescriptionValue(1, "ImageSizeLow"), grown);
  EXPECT_EQ(mirror_.DescriptionValue(2, "ImageSizeLow"), grown);
  EXPECT_EQ(mirror_.DescriptionValue(3, "ImageSizeLow"), std::to_string(kSmallMib << 20));
  // Its partners forward writes into the grown part, which its storage cannot hold.
  EXPECT_NE(mirror_.DescriptionValue(3, "ha_synch_status"), "1") << Output();
  if (outage.room == Room::kBeforeTheOutage) {
    ASSERT_NO_FATAL_FAILURE(GiveRoom(3));
  }

  mirror_.nodes().Kill(outage.away);
  const size_t bytes = 256 * 1024;
  struct Written {
    uint64_t first_block;
    std::vector<uint8_t> data;
  };
  std::vector<Written> written = {
      {kSmallMib * kBlocksPerMib + 4096, RandomBytes(bytes, 31)},
      {kGrownMib * kBlocksPerMib - bytes / 512, RandomBytes(bytes, 32)},
      {1024, RandomBytes(bytes, 33)},
  };
  {
    IscsiContext session = ServingSession(mirror_, outage.writer, kResizeClient);
    ASSERT_TRUE(session) << Output();
    for (Written& write : written) {
      ASSERT_TRUE(WriteThrough(session.get(), write.first_block, write.data))
          << "block " << write.first_block << Output();
    }
  }
  switch (outage.room) {
    case Room::kBeforeTheOutage:
      ASSERT_NO_FATAL_FAILURE(Return(outage.away));
      break;
    case Room::kWhileAway:
      ASSERT_NO_FATAL_FAILURE(GiveRoom(outage.away));
      break;
    case Room::kAfterItsReturn:
      ASSERT_NO_FATAL_FAILURE(ReturnWithoutRoom());
      ASSERT_NO_FATAL_FAILURE(GiveRoom(3));
      break;
    case Room::kByAReserveAfterItsReturn: {
      ASSERT_NO_FATAL_FAILURE(ReturnWithoutRoom());
      // Out of the mirror, only its own storage grows; its resynchronisation then lands.
      ASSERT_EQ(Ask(3, "Reserve", kGrownMib), "Completed") << Output();
      EXPECT_EQ(std::filesystem::file_size(mirror_.ImagePath(3)), kGrownMib << 20);
      std::string error;
      ASSERT_TRUE(mirror_.WaitInStep(kStepLimit, &error)) << error << Output();
      break;
    }
  }
  // The repeated resize grows node 3, which the first one did not reach.
  ASSERT_EQ(Resize(3, kGrownMib), "Completed") << Output();
  EXPECT_EQ(mirror_.DescriptionValue(3, "ImageSizeLow"), grown);
  std::string error;
  ASSERT_TRUE(mirror_.WaitInStep(kStepLimit, &error)) << error << Output();

  for (size_t n = 1; n <= mirror_.count(); ++n) {
    IscsiContext session = ServingSession(mirror_, n, kResizeClient);
    ASSERT_TRUE(session) << "node " << n << Output();
    for (const Written& write : written) {
      EXPECT_TRUE(ReadThrough(session.get(), write.first_block, bytes) == write.data)
          << "node " << n << " at block " << write.first_block << Output();
    }
  }
  const std::vector<uint8_t> first = ImageBytes(mirror_.ImagePath(1), 0, kGrownMib << 20);
  for (size_t n = 2; n <= mirror_.count(); ++n) {
    EXPECT_TRUE(ImageBytes(mirror_.ImagePath(n), 0, kGrownMib << 20) == first)
        << "the images of nodes 1 and " << n << " differ" << Output();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Outages, ThreeNodePartialResizeTest,
    ::testing::Values(Outage{"TheNodeNotGrownAwayGivenRoomMeanwhile", 3, 1, Room::kWhileAway},
                      Outage{"TheNodeNotGrownBackWithoutRoom", 3, 1, Room::kAfterItsReturn},
                      Outage{"TheNodeNotGrownBackWithoutRoomGivenItByAReserve", 3, 1,
                             Room::kByAReserveAfterItsReturn},
                      Outage{"TheNodeNotGrownAwayWithRoomButNotTheSize", 3, 1, Room::kBeforeTheOutage},
                      Outage{"AGrownNodeAwayWhileTheOtherHasRoomButNotTheSize", 1, 2,
                             Room::kBeforeTheOutage}),
    [](const ::testing::TestParamInfo<Outage>& outage) { return std::string(outage.param.name); });

}  // namespace
}  // namespace duplane::e2e
