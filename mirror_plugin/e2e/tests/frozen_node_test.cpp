// A node of a two-node mirror stopped (SIGSTOP, as a hung host or a paused machine) while its
// partner carries on, and continued after the partner has given it up: the thawed node must not
// answer a read from the data its partner has gone on without, nor take a write that the mirror
// loses. It serves again only once it has learnt from its partner whether it is still in step;
// here it is not, so it leaves the mirror, comes back by its synchronisation, and the images
// agree.
#include <gtest/gtest.h>


#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "mirror_plugin/e2e/tests/verifying_writer.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"
#include "tests/support/freeze.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::IscsiContext;
using test_support::MirrorNodes;

constexpr uint64_t kFrozenImageMib = 16;
constexpr uint64_t kCheckedBlock = 1024;   // the range the readers check
constexpr uint64_t kLateWriteBlock = 4096;  // the range the thawed node is asked to write
constexpr size_t kCheckedBytes = 64 * 1024;

// What one read or write of the thawed node came back with.
struct ThawedAnswer {
  bool good = false;
  std::vector<uint8_t> data;  // a read's bytes
};

class FrozenNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(kFrozenImageMib, &error)) << error;
    ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kAsIs, std::chrono::seconds(120), &error))
        << error << NodeLogs(mirror_);
  }
  // Generation `g` of the read range: what a reader that knows what was written expects.
  static std::vector<uint8_t> Generation(uint32_t g) { return RandomBytes(kCheckedBytes, g); }
  // Asks node 1 until it reports node 2 out of the mirror, for up to `limit`; each question is
  // a round trip to its control port.
  bool Node1CountsNode2Out(std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (mirror_.DescriptionValue(1, "ha_partner_node1_sync_status") == "3") return true;
    }
    return false;
  }

  MirrorNodes mirror_{2, MirrorNodes::FaultTimes::kShort};
};

TEST_F(FrozenNodeTest, AThawedNodeAnswersNothingFromDataItsPartnerWentOnWithout) {
  IscsiContext writer = ServingSession(mirror_, 1, "iqn.2026-12.local.writer");
  IscsiContext reader = ServingSession(mirror_, 2, "iqn.2026-12.local.reader");
  IscsiContext late_writer = ServingSession(mirror_, 2, "iqn.2026-12.local.late-writer");
  ASSERT_TRUE(writer && reader && late_writer) << NodeLogs(mirror_);
  std::vector<uint8_t> first = Generation(1);
  ASSERT_TRUE(WriteThrough(writer.get(), kCheckedBlock, first));
  ASSERT_EQ(ReadThrough(reader.get(), kCheckedBlock, kCheckedBytes), first);
  const std::vector<uint8_t> before_write = ReadThrough(writer.get(), kLateWriteBlock, kCheckedBytes);

  test_support::ChildProcess& frozen = mirror_.nodes().node(2).process;
  ASSERT_TRUE(test_support::FreezeChild(frozen.pid()));
  // Node 1 decides that node 2 is gone and goes on alone: its acknowledged writes are the data.
  ASSERT_TRUE(Node1CountsNode2Out(std::chrono::seconds(60))) << NodeLogs(mirror_);
  // Until its decision it refuses them (it has not heard from node 2 either); each is sent
  // again until it is acknowledged.
  uint32_t acknowledged = 1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (uint32_t g = 2; g <= 5; ++g) {
    std::vector<uint8_t> next = Generation(g);
    while (!WriteThrough(writer.get(), kCheckedBlock, next)) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "node 1 takes no write" << NodeLogs(mirror_);
      next = Generation(g);
    }
    acknowledged = g;
  }

  // A read and a write sent to node 2 now wait in its sockets and are the first it sees when
  // it goes on.
  ThawedAnswer read, write;
  std::vector<uint8_t> written = RandomBytes(kCheckedBytes, 99);
  std::thread reading([&] {
    read.data = ReadThrough(reader.get(), kCheckedBlock, kCheckedBytes);
    read.good = !read.data.empty();
  });
  std::thread writing([&] {
    std::vector<uint8_t> data = written;
    write.good = WriteThrough(late_writer.get(), kLateWriteBlock, data);
  });
  ASSERT_TRUE(test_support::ThawChild(frozen.pid()));
  reading.join();
  writing.join();
  EXPECT_TRUE(!read.good || read.data == Generation(acknowledged))
      << "the thawed node answered GOOD with "
      << (read.data == first ? "the data from before the freeze" : "other data")
      << NodeLogs(mirror_);

  std::string error;
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(120), &error)) << error << NodeLogs(mirror_);
  ASSERT_TRUE(mirror_.WaitServing(std::chrono::seconds(60), &error)) << error;
  const uint64_t image_bytes = kFrozenImageMib << 20;
  EXPECT_TRUE(ImageBytes(mirror_.ImagePath(1), 0, image_bytes) ==
              ImageBytes(mirror_.ImagePath(2), 0, image_bytes))
      << "the images differ" << NodeLogs(mirror_);
  IscsiContext through_2 = ServingSession(mirror_, 2, "iqn.2026-12.local.reader-after");
  ASSERT_TRUE(through_2) << NodeLogs(mirror_);
  EXPECT_EQ(ReadThrough(through_2.get(), kCheckedBlock, kCheckedBytes), Generation(acknowledged));
  // A write the thawed node acknowledged is in the mirror; one it refused left nothing.
  EXPECT_EQ(ReadThrough(through_2.get(), kLateWriteBlock, kCheckedBytes), write.good ? written : before_write);
}

// The administrator's description of the device, asked of the survivor while its partner is
// frozen (within the partner's product send time-out of 15 s, before the survivor decides on
// it): the survivor answers from its own state at once, each time, instead of waiting out a
// partner command per silent partner.
TEST(FrozenPartnerDescriptionTest, TheSurvivorDescribesTheDeviceAtOnceWhileItsPartnerIsSilent) {
  MirrorNodes mirror(2);
  std::string error;
  ASSERT_TRUE(mirror.Start(&error)) << error;
  ASSERT_TRUE(mirror.Create(kFrozenImageMib, &error)) << error;
  ASSERT_TRUE(mirror.Synchronize(MirrorNodes::kAsIs, std::chrono::seconds(120), &error))
      << error << NodeLogs(mirror);
  const std::string before = mirror.Description(1);
  ASSERT_NE(before.find("ha_partner_node1_target_name="), std::string::npos) << before;
  test_support::ChildProcess& frozen = mirror.nodes().node(2).process;
  ASSERT_TRUE(test_support::FreezeChild(frozen.pid()));
  std::chrono::steady_clock::duration slowest{};
  for (int asked = 0; asked < 4; ++asked) {
    const auto start = std::chrono::steady_clock::now();
    const std::string described = mirror.Description(1);
    const auto took = std::chrono::steady_clock::now() - start;
    slowest = std::max(slowest, took);
    // Far below the one partner command it used to wait out.
    EXPECT_LT(took, std::chrono::seconds(3))
        << "description " << asked << " took "
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    // The partner is still listed, with what the survivor knew of it.
    EXPECT_NE(described.find("ha_partner_node1_target_name=" + MirrorNodes::TargetOf(2)), std::string::npos)
        << described;
  }
  std::cout << "the slowest of 4 descriptions while the partner was frozen: "
            << std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count() << " ms\n";
  ASSERT_TRUE(test_support::ThawChild(frozen.pid()));
  ASSERT_TRUE(mirror.WaitInStep(std::chrono::seconds(120), &error)) << error << NodeLogs(mirror);
}

}  // namespace
}  // namespace duplane::e2e

namespace duplane::e2e {
namespace {

// How long a node stays frozen under the verifying writer, against the loss detection time:
// shorter freezes the partner rides out, a longer one it decides on. The writer writes through
// the frozen node or through another, whose write to the frozen one is then in flight.
struct Freeze {
  const char* name;
  size_t nodes;  // of the mirror
  size_t node;
  uint32_t times;       // freezes one after another
  bool past_loss_time;  // each lasts until the partner's word is overdue at the other node
  size_t writer = 1;    // the node the writer writes through first
};

void PrintTo(const Freeze& freeze, std::ostream* out) { *out << freeze.name; }

class FreezeUnderWritesTest : public ::testing::TestWithParam<Freeze> {
 protected:
  MirrorNodes mirror_{GetParam().nodes, MirrorNodes::FaultTimes::kShort};
};

// Whichever node is frozen, however often: every write the writer had acknowledged reads back
// through both nodes once they are in step again, and the images agree.
TEST_P(FreezeUnderWritesTest, NoAcknowledgedWriteIsLostAndTheImagesAgree) {
  const Freeze freeze = GetParam();
  std::string error;
  ASSERT_TRUE(mirror_.Start(&error)) << error;
  ASSERT_TRUE(mirror_.Create(kFrozenImageMib, &error)) << error;
  ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kAsIs, std::chrono::seconds(120), &error)) << error;
  VerifyingWriter writer(mirror_, freeze.writer);
  writer.Start();
  ASSERT_TRUE(writer.WaitForAcknowledged(20, std::chrono::seconds(60))) << NodeLogs(mirror_);
  // The node that watches the frozen one, and where its description lists it (partners in
  // the order of their nodes, itself left out).
  const size_t other = freeze.node == 1 ? 2 : 1;
  const std::string watched = "ha_partner_node" +
                              std::to_string(freeze.node < other ? freeze.node : freeze.node - 1) +
                              "_sync_status";
  test_support::ChildProcess& frozen = mirror_.nodes().node(freeze.node).process;
  for (uint32_t i = 0; i < freeze.times; ++i) {
    ASSERT_TRUE(test_support::FreezeChild(frozen.pid()));
    if (freeze.past_loss_time) {
      // Until the other node no longer reports it in step (its word is overdue there).
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (mirror_.DescriptionValue(other, watched) == "1") {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << NodeLogs(mirror_);
      }
    } else {
      // A read of the other node's log, well inside the loss time.
      mirror_.LogTail(other, 4096);
    }
    ASSERT_TRUE(test_support::ThawChild(frozen.pid()));
  }
  ASSERT_TRUE(writer.WaitForAcknowledged(20, std::chrono::seconds(120))) << NodeLogs(mirror_);
  writer.Stop();
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(120), &error)) << error << NodeLogs(mirror_);
  ASSERT_TRUE(mirror_.WaitServing(std::chrono::seconds(60), &error)) << error;
  const uint64_t bytes = kFrozenImageMib << 20;
  const std::vector<uint8_t> first = ImageBytes(mirror_.ImagePath(1), 0, bytes);
  for (size_t n = 1; n <= freeze.nodes; ++n) {
    EXPECT_EQ(writer.Verify(n), "") << NodeLogs(mirror_);
    EXPECT_TRUE(ImageBytes(mirror_.ImagePath(n), 0, bytes) == first)
        << "the images of nodes 1 and " << n << " differ" << NodeLogs(mirror_);
  }
}

INSTANTIATE_TEST_SUITE_P(Freezes, FreezeUnderWritesTest,
                         ::testing::Values(Freeze{"TheHigherPriorityNodePastTheLossTime", 2, 1, 1, true},
                                           Freeze{"TheLowerPriorityNodePastTheLossTime", 2, 2, 1, true},
                                           Freeze{"TheLowerPriorityNodeBrieflyFiveTimes", 2, 2, 5, false},
                                           Freeze{"TheThirdOfThreeNodesPastTheLossTime", 3, 3, 1, true},
                                           Freeze{"TheFirstOfThreeNodesPastTheLossTime", 3, 1, 1, true},
                                           Freeze{"TheHigherPriorityNodeUnderWritesThroughItsPartner", 2, 1, 1, true, 2}),
                         [](const ::testing::TestParamInfo<Freeze>& freeze) {
                           return std::string(freeze.param.name);
                         });

}  // namespace
}  // namespace duplane::e2e
