// A node of a two-node mirror that goes away and comes back: the node that stays notices the
// loss and serves its clients alone, and the node started again on its folder rejoins by
// itself, taking what it missed from its partner, so that both images are equal afterwards.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::IscsiContext;
using test_support::MirrorNodes;

constexpr uint64_t kImageMib = 16;
constexpr size_t kRangeBytes = 256 * 1024;

// How node 2 leaves: stopped in order (the service's SIGTERM) or killed. Either way node 1
// marks what it writes alone in its change bitmap of node 2, and node 2, without a write-back
// cache that a kill could have cost it, takes only those regions when it comes back.
struct Departure {
  const char* name;
  int signal;
};

class NodeReturnTest : public ::testing::TestWithParam<Departure> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(kImageMib, &error)) << error;
    ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kAsIs, std::chrono::seconds(120), &error))
        << error << Output();
  }
  std::string Output() { return "node 1:\n" + mirror_.LogTail(1) + "\nnode 2:\n" + mirror_.LogTail(2); }
  MirrorNodes mirror_{2};
};

TEST_P(NodeReturnTest, TheNodeThatStaysServesAloneAndTheOtherComesBackInStep) {
  std::vector<uint8_t> before = RandomBytes(kRangeBytes, 1);
  {
    IscsiContext client = ServingSession(mirror_, 1, "iqn.2026-12.local.client");
    ASSERT_TRUE(client);
    ASSERT_TRUE(WriteThrough(client.get(), 1024, before)) << Output();
  }
  ASSERT_EQ(mirror_.nodes().node(2).process.Stop(GetParam().signal),
            GetParam().signal == SIGTERM ? 0 : 128 + SIGKILL);
  // Node 1 takes a new client's login and writes while node 2 is away.
  std::vector<uint8_t> missed = RandomBytes(kRangeBytes, 2);
  {
    IscsiContext client = ServingSession(mirror_, 1, "iqn.2026-12.local.client");
    ASSERT_TRUE(client) << Output();
    ASSERT_TRUE(WriteThrough(client.get(), 4096, missed)) << Output();
    EXPECT_EQ(ReadThrough(client.get(), 1024, kRangeBytes), before);
  }
  EXPECT_EQ(mirror_.DescriptionValue(1, "ha_partner_node1_sync_status"), "3") << Output();
  std::string error;
  ASSERT_TRUE(mirror_.Restart(2, &error)) << error;
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(120), &error)) << error << Output();
  EXPECT_NE(mirror_.LogTail(1, 1u << 20).find("Fast_Synchronization_Complete ErrorCode:0"),
            std::string::npos)
      << Output();
  const uint64_t image_bytes = kImageMib << 20;
  EXPECT_TRUE(ImageBytes(mirror_.ImagePath(1), 0, image_bytes) ==
              ImageBytes(mirror_.ImagePath(2), 0, image_bytes))
      << "the images differ" << Output();
  IscsiContext through_2 = ServingSession(mirror_, 2, "iqn.2026-12.local.client");
  ASSERT_TRUE(through_2) << Output();
  EXPECT_EQ(ReadThrough(through_2.get(), 4096, kRangeBytes), missed);
}

INSTANTIATE_TEST_SUITE_P(Departures, NodeReturnTest,
                         ::testing::Values(Departure{"Stopped", SIGTERM},
                                           Departure{"Killed", SIGKILL}),
                         [](const ::testing::TestParamInfo<Departure>& departure) {
                           return std::string(departure.param.name);
                         });

}  // namespace
}  // namespace duplane::e2e
