// Resizes that grow some nodes of a mirror and not others. A node the resize does not grow
// once another grew leaves the mirror at once (not synchronized, refusing clients), wherever
// the resize was asked; the nodes that grew serve the new size. Back with room, it stays out
// until the resize is repeated at it: its partners' copies past its old end are refused, so no
// node in step ever serves another size than its partners. Afterwards every node serves one
// size and reads every acknowledged write identically, the ones made into the grown part while
// the node was out (or away) included, and the images are equal. Then what an outsider would
// try: sizes below, at or far past the device's, two resizes at once, writes past the old end
// while the nodes grow, a node stopped and killed while the resize waits for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "control_client/connection/lv_socket.h"
#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "platform/storage_service/node/testing/iscsi_client.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"
#include "tests/support/freeze.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::CapacityOf;
using storage_service::testing::IscsiContext;
using test_support::MirrorNodes;

constexpr uint64_t kSmallMib = 16;
constexpr uint64_t kGrownMib = 32;
constexpr uint64_t kBlocksPerMib = 2048;
constexpr std::chrono::seconds kStepLimit{120};
constexpr char kResizeClient[] = "iqn.2026-12.local.client-resize";
constexpr char kNoSpace[] = "Failed: There is not enough space on the disk.";
// What a node logs for a partner's copy past its end.
constexpr char kRefusedCopy[] = "CHADevice::OnScsiOp_CustomWrite: Offset";

struct Written {
  uint64_t first_block;
  std::vector<uint8_t> data;
};

// Before the old end, just past it, and at the very end of the grown device.
std::vector<Written> WritesAcrossTheOldEnd(uint32_t seed) {
  const size_t bytes = 256 * 1024;
  return {{1024, RandomBytes(bytes, seed)},
          {kSmallMib * kBlocksPerMib, RandomBytes(bytes, seed + 1)},
          {kGrownMib * kBlocksPerMib - bytes / 512, RandomBytes(bytes, seed + 2)}};
}

// A mirror of `count` nodes of kSmallMib in step, and the steps its resizes are made of. Used
// by the test's thread alone; a step that fails fails the test, fatally where later steps need
// what it made.
class ResizingMirror {
 public:
  explicit ResizingMirror(size_t count) : mirror_(count, MirrorNodes::FaultTimes::kShort) {}

  void Start() {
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
  std::string Status(size_t n) { return mirror_.DescriptionValue(n, "ha_synch_status"); }
  std::string Size(size_t n) { return mirror_.DescriptionValue(n, "ImageSizeLow"); }

  // Node `n`'s storage given room for the grown device as an administrator would with the
  // node stopped (when it still runs): its image file made larger, then the node started again.
  void MakeRoomByHand(size_t n) {
    mirror_.nodes().Stop(n);
    std::filesystem::resize_file(mirror_.ImagePath(n), kGrownMib << 20);
    std::string error;
    ASSERT_TRUE(mirror_.Restart(n, &error)) << error;
  }
  // The same for a node in step, which is back in step and serving afterwards.
  void GiveRoom(size_t n) {
    ASSERT_NO_FATAL_FAILURE(MakeRoomByHand(n));
    ASSERT_NO_FATAL_FAILURE(AwaitInStep(mirror_.count()));
  }
  // Nodes 1 to `last` in step with each other and serving.
  void AwaitInStep(size_t last) {
    std::vector<size_t> members;
    for (size_t n = 1; n <= last; ++n) members.push_back(n);
    std::string error;
    ASSERT_TRUE(mirror_.WaitInStep(members, kStepLimit, &error)) << error << Output();
    ASSERT_TRUE(mirror_.WaitServing(members, kStepLimit, &error)) << error << Output();
  }
  // Whether node `n` takes a client's login and answers a READ through it.
  bool ServesClients(size_t n) {
    IscsiContext session = SessionTo(mirror_, n, kResizeClient);
    return session && !ReadThrough(session.get(), 0, 512).empty();
  }
  size_t RefusedCopies(size_t n) {
    return Occurrences(mirror_.LogTail(n, std::string::npos), kRefusedCopy);
  }
  // Until node `n` has refused a partner's copy past its end more than `before` times (a
  // synchronisation tried since, which must not bring it back) or reports itself in step (which
  // it must not). Each look a round trip to the node.
  void AwaitRefusedCopy(size_t n, size_t before) {
    const auto deadline = std::chrono::steady_clock::now() + kStepLimit;
    while (RefusedCopies(n) <= before && Status(n) != "1") {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline)
          << "node " << n << " was sent no copy past its end" << Output();
    }
  }
  // Node `n` is out of the mirror and turns clients away.
  void ExpectOut(size_t n) {
    EXPECT_NE(Status(n), "1") << "node " << n << Output();
    EXPECT_FALSE(ServesClients(n)) << "node " << n << Output();
  }
  void Write(size_t n, std::vector<Written>& written) {
    IscsiContext session = ServingSession(mirror_, n, kResizeClient);
    ASSERT_TRUE(session) << "node " << n << Output();
    for (Written& write : written) {
      ASSERT_TRUE(WriteThrough(session.get(), write.first_block, write.data))
          << "node " << n << " block " << write.first_block << Output();
    }
  }
  // Every node serves the grown size and reads `written` back; the images are equal.
  void ExpectOneCopy(const std::vector<Written>& written) {
    for (size_t n = 1; n <= mirror_.count(); ++n) {
      EXPECT_EQ(Size(n), std::to_string(kGrownMib << 20)) << "node " << n;
      IscsiContext session = ServingSession(mirror_, n, kResizeClient);
      ASSERT_TRUE(session) << "node " << n << Output();
      EXPECT_EQ(CapacityOf(session.get()), kGrownMib << 20) << "node " << n;
      for (const Written& write : written) {
        EXPECT_TRUE(ReadThrough(session.get(), write.first_block, write.data.size()) == write.data)
            << "node " << n << " at block " << write.first_block << Output();
      }
    }
    const std::vector<uint8_t> first = ImageBytes(mirror_.ImagePath(1), 0, kGrownMib << 20);
    for (size_t n = 2; n <= mirror_.count(); ++n) {
      EXPECT_TRUE(ImageBytes(mirror_.ImagePath(n), 0, kGrownMib << 20) == first)
          << "the images of nodes 1 and " << n << " differ" << Output();
    }
  }

  MirrorNodes mirror_;
};

// The last node has no room for the grown device; the others were given it.
struct Asked {
  const char* name;
  size_t nodes;
  size_t at;          // the node the resize is asked at
  size_t refused_at;  // a node whose resize reaches the node without room first (0: none)
};

class PartialResizeTest : public ::testing::TestWithParam<Asked>, protected ResizingMirror {
 protected:
  PartialResizeTest() : ResizingMirror(GetParam().nodes) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Start());
    for (size_t n = 1; n < mirror_.count(); ++n) ASSERT_NO_FATAL_FAILURE(GiveRoom(n));
  }
};

TEST_P(PartialResizeTest, TheNodeLeftBehindLeavesAtOnceAndComesBackAtTheNewSize) {
  const Asked& asked = GetParam();
  const size_t behind = mirror_.count();
  const std::string small = std::to_string(kSmallMib << 20);
  const std::string grown = std::to_string(kGrownMib << 20);
  if (asked.refused_at != 0) {
    // Refused before any node grew: nothing changed anywhere.
    EXPECT_EQ(Resize(asked.refused_at, kGrownMib), kNoSpace);
    for (size_t n = 1; n <= mirror_.count(); ++n) {
      EXPECT_EQ(Size(n), small) << "node " << n;
      EXPECT_EQ(Status(n), "1") << "node " << n << Output();
    }
  }
  const size_t refused_before = RefusedCopies(behind);
  EXPECT_EQ(Resize(asked.at, kGrownMib), kNoSpace);
  ExpectOut(behind);
  EXPECT_EQ(Size(behind), small);
  // Nothing written yet, its synchronisation still has a block past its old end to copy.
  ASSERT_NO_FATAL_FAILURE(AwaitRefusedCopy(behind, refused_before));
  ExpectOut(behind);
  for (size_t n = 1; n < behind; ++n) {
    EXPECT_EQ(Status(n), "1") << "node " << n << Output();
    EXPECT_EQ(Size(n), grown) << "node " << n;
    IscsiContext session = ServingSession(mirror_, n, kResizeClient);
    ASSERT_TRUE(session) << "node " << n << Output();
    EXPECT_EQ(CapacityOf(session.get()), kGrownMib << 20) << "node " << n;
  }
  std::vector<Written> written = WritesAcrossTheOldEnd(41);
  ASSERT_NO_FATAL_FAILURE(Write(1, written));

  // Room alone does not bring it back: its partners' copies past its old end are refused.
  const size_t refused = RefusedCopies(behind);
  ASSERT_EQ(Ask(behind, "Reserve", kGrownMib), "Completed") << Output();
  EXPECT_EQ(std::filesystem::file_size(mirror_.ImagePath(behind)), kGrownMib << 20);
  ASSERT_NO_FATAL_FAILURE(AwaitRefusedCopy(behind, refused));
  ExpectOut(behind);

  // Out of the mirror it follows its partners' size only: below it, they refuse before it grew.
  EXPECT_EQ(Resize(behind, kGrownMib - 8), "Failed: operation cannot be completed.");
  EXPECT_EQ(Size(behind), small);
  EXPECT_EQ(Size(1), grown);
  // The repeated resize, asked at it, grows it to its partners' size.
  ASSERT_EQ(Resize(behind, kGrownMib), "Completed") << Output();
  ASSERT_NO_FATAL_FAILURE(AwaitInStep(mirror_.count()));
  ExpectOneCopy(written);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, PartialResizeTest,
    ::testing::Values(Asked{"ThreeNodesAskedAtANodeWithRoom", 3, 1, 0},
                      Asked{"TwoNodesAskedAtTheNodeWithoutRoom", 2, 2, 1}),
    [](const ::testing::TestParamInfo<Asked>& asked) { return std::string(asked.param.name); });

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

// A resize asked at node 3, which has no room: its partners grow, it leaves. A client writes
// into the grown part while one node is away, and the nodes come back in line.
class PartialResizeOutagesTest : public ::testing::TestWithParam<Outage>, protected ResizingMirror {
 protected:
  PartialResizeOutagesTest() : ResizingMirror(3) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(GiveRoom(1));
    ASSERT_NO_FATAL_FAILURE(GiveRoom(2));
  }
  size_t FailedCopies() {
    return Occurrences(mirror_.LogTail(1, std::string::npos), kFailedCopy) +
           Occurrences(mirror_.LogTail(2, std::string::npos), kFailedCopy);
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
    EXPECT_NE(Status(3), "1") << Output();
  }
};

TEST_P(PartialResizeOutagesTest, EveryWriteIntoTheGrownPartReachesEveryNode) {
  const Outage& outage = GetParam();
  // Asked at node 3, the resize grows its partners first and then fails at node 3 itself.
  EXPECT_EQ(Resize(3, kGrownMib), kNoSpace);
  const std::string grown = std::to_string(kGrownMib << 20);
  EXPECT_EQ(Size(1), grown);
  EXPECT_EQ(Size(2), grown);
  EXPECT_EQ(Size(3), std::to_string(kSmallMib << 20));
  // Its partners forward writes into the grown part, which its storage cannot hold.
  ExpectOut(3);
  if (outage.room == Room::kBeforeTheOutage) {
    ASSERT_NO_FATAL_FAILURE(MakeRoomByHand(3));
  }

  mirror_.nodes().Kill(outage.away);
  std::vector<Written> written = WritesAcrossTheOldEnd(31);
  ASSERT_NO_FATAL_FAILURE(Write(outage.writer, written));
  std::string error;
  switch (outage.room) {
    case Room::kBeforeTheOutage:
      ASSERT_TRUE(mirror_.Restart(outage.away, &error)) << error;
      break;
    case Room::kWhileAway:
      ASSERT_NO_FATAL_FAILURE(MakeRoomByHand(outage.away));
      break;
    case Room::kAfterItsReturn:
      ASSERT_NO_FATAL_FAILURE(ReturnWithoutRoom());
      ASSERT_NO_FATAL_FAILURE(MakeRoomByHand(3));
      break;
    case Room::kByAReserveAfterItsReturn:
      ASSERT_NO_FATAL_FAILURE(ReturnWithoutRoom());
      // Out of the mirror, only its own storage grows.
      ASSERT_EQ(Ask(3, "Reserve", kGrownMib), "Completed") << Output();
      EXPECT_EQ(std::filesystem::file_size(mirror_.ImagePath(3)), kGrownMib << 20);
      break;
  }
  // With room but not the size, node 3 stays out: a copy past its old end is refused.
  const size_t refused = RefusedCopies(3);
  ASSERT_NO_FATAL_FAILURE(AwaitInStep(2));
  ASSERT_NO_FATAL_FAILURE(AwaitRefusedCopy(3, refused));
  ExpectOut(3);
  // The repeated resize grows node 3, which the first one did not.
  ASSERT_EQ(Resize(3, kGrownMib), "Completed") << Output();
  EXPECT_EQ(Size(3), grown);
  ASSERT_NO_FATAL_FAILURE(AwaitInStep(3));
  ExpectOneCopy(written);
}

INSTANTIATE_TEST_SUITE_P(
    Outages, PartialResizeOutagesTest,
    ::testing::Values(Outage{"TheNodeNotGrownAwayGivenRoomMeanwhile", 3, 1, Room::kWhileAway},
                      Outage{"TheNodeNotGrownBackWithoutRoom", 3, 1, Room::kAfterItsReturn},
                      Outage{"TheNodeNotGrownBackWithoutRoomGivenItByAReserve", 3, 1,
                             Room::kByAReserveAfterItsReturn},
                      Outage{"TheNodeNotGrownAwayWithRoomButNotTheSize", 3, 1, Room::kBeforeTheOutage},
                      Outage{"AGrownNodeAwayWhileTheOtherHasRoomButNotTheSize", 1, 2,
                             Room::kBeforeTheOutage}),
    [](const ::testing::TestParamInfo<Outage>& outage) { return std::string(outage.param.name); });

// Resizes an outsider would try on a mirror in step whose nodes all have room for 48 MiB.
class PartialResizeAttackTest : public ::testing::Test, protected ResizingMirror {
 protected:
  PartialResizeAttackTest() : ResizingMirror(3) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(Ask(1, "Reserve", kRoomMib), "Completed") << Output();
  }
  // Every node in step, serving `mib` MiB to its clients.
  void ExpectInStepAt(uint64_t mib) {
    ASSERT_NO_FATAL_FAILURE(AwaitInStep(mirror_.count()));
    for (size_t n = 1; n <= mirror_.count(); ++n) {
      EXPECT_EQ(Size(n), std::to_string(mib << 20)) << "node " << n;
      IscsiContext session = ServingSession(mirror_, n, kResizeClient);
      ASSERT_TRUE(session) << "node " << n << Output();
      EXPECT_EQ(CapacityOf(session.get()), mib << 20) << "node " << n;
    }
  }
  static constexpr uint64_t kRoomMib = 48;
};

TEST_F(PartialResizeAttackTest, SizesNotAboveTheDevicesOrBeyondAnyRoomChangeNothing) {
  const char* const cannot = "Failed: operation cannot be completed.";
  struct Row {
    const char* what;
    const char* request;
    std::string bytes;
    const char* answer;
  };
  const Row rows[] = {
      {"smaller", "Resize", std::to_string(8 << 20), cannot},
      {"the same", "Resize", std::to_string(kSmallMib << 20), cannot},
      {"not whole sectors", "Resize", std::to_string((kGrownMib << 20) + 100), cannot},
      {"past the room", "Resize", std::to_string(kRoomMib << 21), kNoSpace},
      {"an exbibyte", "Resize", std::to_string(uint64_t{1} << 60), kNoSpace},
      {"more than a file holds", "Reserve", std::to_string(uint64_t{1} << 63), cannot},
  };
  for (const Row& row : rows) {
    const std::string reply = mirror_.Line(2, std::string("control ") + MirrorNodes::kDeviceName +
                                                  " -" + row.request + ":\"" + row.bytes + "\"");
    EXPECT_EQ(FieldOf(reply, row.request), row.answer) << row.what << "\n" << reply;
    for (size_t n = 1; n <= mirror_.count(); ++n) {
      EXPECT_EQ(Status(n), "1") << row.what << ": node " << n << Output();
      EXPECT_EQ(Size(n), std::to_string(kSmallMib << 20)) << row.what << ": node " << n;
    }
  }
}

TEST_F(PartialResizeAttackTest, ResizesAskedAtTwoNodesAtOnceLeaveEveryNodeAtTheLarger) {
  std::string error;
  std::unique_ptr<CLVSocket> other = mirror_.Connect(1, &error);
  ASSERT_TRUE(other) << error;
  std::string smaller;
  std::thread asker([&] {
    smaller = FieldOf(MirrorNodes::LineOn(*other, std::string("control ") + MirrorNodes::kDeviceName +
                                                      " -Resize:\"" + std::to_string(kGrownMib << 20) + "\""),
                      "Resize");
  });
  const std::string larger = Resize(2, kRoomMib);
  asker.join();
  // The smaller one completes only when it ran first; refused, it changed nothing.
  EXPECT_EQ(larger, "Completed") << Output();
  EXPECT_TRUE(smaller == "Completed" || smaller == "Failed: operation cannot be completed.") << smaller;
  ExpectInStepAt(kRoomMib);
}

TEST_F(PartialResizeAttackTest, WritesPastTheOldEndWhileTheNodesGrowAreEitherRefusedOrEverywhere) {
  // Through node 2, which grows first of the nodes a resize at node 1 reaches: a write past the
  // old end is refused before it grew and forwarded into its partners' room after.
  IscsiContext session = ServingSession(mirror_, 2, kResizeClient);
  ASSERT_TRUE(session) << Output();
  std::atomic<bool> resized{false};
  std::atomic<uint32_t> rounds{0};
  std::vector<Written> kept;
  size_t refused = 0, other = 0;
  std::thread writer([&] {
    for (uint32_t round = 0, after = 0; after < 8; rounds = ++round) {
      if (resized.load()) ++after;
      // Four small ranges side by side, the first across the old end.
      Written write{kSmallMib * kBlocksPerMib - 8 + (round % 4) * 16, RandomBytes(8 * 1024, 100 + round)};
      scsi_task* task = iscsi_write16_sync(session.get(), 0, write.first_block, write.data.data(),
                                           static_cast<uint32_t>(write.data.size()), 512, 0, 0, 0, 0, 0);
      if (task != nullptr && task->status == SCSI_STATUS_GOOD) {
        kept.push_back(std::move(write));
      } else if (task != nullptr && task->status == SCSI_STATUS_CHECK_CONDITION &&
                 (task->sense.key == SCSI_SENSE_ILLEGAL_REQUEST ||
                  task->sense.key == SCSI_SENSE_UNIT_ATTENTION)) {
        ++refused;
      } else {
        ++other;
      }
      if (task != nullptr) scsi_free_scsi_task(task);
    }
  });
  while (rounds.load() < 4) mirror_.Description(2);  // the writer under way
  const std::string answer = Resize(1, kGrownMib);
  resized = true;
  writer.join();
  EXPECT_EQ(answer, "Completed") << Output();
  EXPECT_EQ(other, 0u) << "writes that ended neither GOOD nor refused";
  ASSERT_FALSE(kept.empty()) << refused << " refused";
  ExpectInStepAt(kGrownMib);
  // Each range's last acknowledged write, read through every node.
  std::vector<Written> last;
  for (auto each = kept.rbegin(); each != kept.rend(); ++each) {
    const bool later = std::any_of(last.begin(), last.end(),
                                   [&](const Written& w) { return w.first_block == each->first_block; });
    if (!later) last.push_back(*each);
  }
  for (size_t n = 1; n <= mirror_.count(); ++n) {
    IscsiContext reader = ServingSession(mirror_, n, kResizeClient);
    ASSERT_TRUE(reader) << "node " << n << Output();
    CapacityOf(reader.get());  // takes the unit attention of the change
    for (const Written& write : last) {
      EXPECT_TRUE(ReadThrough(reader.get(), write.first_block, write.data.size()) == write.data)
          << "node " << n << " at block " << write.first_block << Output();
    }
  }
}

TEST_F(PartialResizeAttackTest, AKilledNodesFullCopyCoversTheDeviceNotTheRoomBehindIt) {
  // Every node's storage has room past the device's end (the fixture's reserve). A node that
  // stopped uncleanly takes a full copy at its return: of the device its synchroniser serves,
  // since every partner refuses a copy past its end and a copy of the whole storage never ends.
  const size_t refused = RefusedCopies(3);
  mirror_.nodes().Kill(3);
  std::vector<Written> written = {{1024, RandomBytes(256 * 1024, 61)},
                                  {kSmallMib * kBlocksPerMib - 512, RandomBytes(256 * 1024, 62)}};
  ASSERT_NO_FATAL_FAILURE(Write(1, written));
  std::string error;
  ASSERT_TRUE(mirror_.Restart(3, &error)) << error;
  ASSERT_NO_FATAL_FAILURE(AwaitInStep(3));
  EXPECT_GE(Occurrences(mirror_.LogTail(3, std::string::npos), "<HA_SYNC_TYPE_FULL> because the "
                                                               "local node has not been shut down"),
            1u)
      << Output();
  EXPECT_EQ(RefusedCopies(3), refused) << Output();
  EXPECT_EQ(Size(3), std::to_string(kSmallMib << 20));
  IscsiContext session = ServingSession(mirror_, 3, kResizeClient);
  ASSERT_TRUE(session) << Output();
  for (const Written& write : written) {
    EXPECT_TRUE(ReadThrough(session.get(), write.first_block, write.data.size()) == write.data)
        << "at block " << write.first_block << Output();
  }
}

TEST_F(PartialResizeAttackTest, ANodeKilledAsTheResizeReachesItComesBackOnlyAtTheNewSize) {
  // Stopped, node 3 still counts as in step while the resize waits for its answer; it is killed
  // while the others have grown.
  ASSERT_TRUE(test_support::FreezeChild(mirror_.nodes().node(3).process.pid()));
  const std::string answer = Resize(1, kGrownMib);
  mirror_.nodes().Kill(3);
  // Node 2 grew, and node 1 went on once node 3 did not answer.
  EXPECT_EQ(answer, "Failed: operation cannot be completed.") << Output();
  ASSERT_NO_FATAL_FAILURE(AwaitInStep(2));
  for (size_t n = 1; n <= 2; ++n) EXPECT_EQ(Size(n), std::to_string(kGrownMib << 20)) << "node " << n;
  std::vector<Written> written = WritesAcrossTheOldEnd(51);
  ASSERT_NO_FATAL_FAILURE(Write(2, written));
  const size_t refused = RefusedCopies(3);
  std::string error;
  ASSERT_TRUE(mirror_.Restart(3, &error)) << error;
  ASSERT_NO_FATAL_FAILURE(AwaitRefusedCopy(3, refused));
  ExpectOut(3);
  ASSERT_EQ(Resize(3, kGrownMib), "Completed") << Output();
  ASSERT_NO_FATAL_FAILURE(AwaitInStep(3));
  ExpectOneCopy(written);
}

}  // namespace
}  // namespace duplane::e2e
