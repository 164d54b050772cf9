// A node of a new two-node mirror killed (kill -9) while the initial synchronisation clears the
// nodes, and started again on its folder: the mirror comes back in step by itself, whichever
// node it was, and both images hold the cleared device.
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

constexpr uint64_t kClearedMib = 128;

class InitialSyncKillTest : public ::testing::TestWithParam<size_t> {
 protected:
  MirrorNodes mirror_{2, MirrorNodes::FaultTimes::kShort};
};

TEST_P(InitialSyncKillTest, TheMirrorComesBackInStepByItself) {
  const size_t killed = GetParam();
  std::string error;
  ASSERT_TRUE(mirror_.Start(&error)) << error;
  ASSERT_TRUE(mirror_.Create(kClearedMib, &error)) << error;
  // Node 2's image starts with data that the clearing must overwrite.
  {
    std::vector<uint8_t> data = RandomBytes(1 << 20, 5);
    FILE* image = std::fopen(mirror_.ImagePath(2).c_str(), "r+b");
    ASSERT_NE(image, nullptr);
    std::fseek(image, long(kClearedMib << 20) - (1 << 20), SEEK_SET);
    std::fwrite(data.data(), 1, data.size(), image);
    std::fclose(image);
  }
  ASSERT_TRUE(mirror_.StartSynchronization(MirrorNodes::kClear, &error)) << error;
  // Killed once node 1 reports the clearing on its way.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    const std::string description = mirror_.Description(1);
    const std::string percent = FieldOf(description, "ha_synch_percent");
    if (FieldOf(description, "ha_synch_status") == "2" && !percent.empty() && percent != "0") break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the clearing did not start" << NodeLogs(mirror_);
  }
  mirror_.nodes().Kill(killed);
  ASSERT_TRUE(mirror_.Restart(killed, &error)) << error;
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(150), &error)) << error << NodeLogs(mirror_);
  ASSERT_TRUE(mirror_.WaitServing(std::chrono::seconds(60), &error)) << error << NodeLogs(mirror_);
  const uint64_t bytes = kClearedMib << 20;
  const std::vector<uint8_t> zeros(bytes, 0);
  EXPECT_TRUE(ImageBytes(mirror_.ImagePath(1), 0, bytes) == zeros) << "node 1's image is not cleared";
  EXPECT_TRUE(ImageBytes(mirror_.ImagePath(2), 0, bytes) == zeros) << "node 2's image is not cleared";
}

INSTANTIATE_TEST_SUITE_P(KilledNode, InitialSyncKillTest, ::testing::Values(1u, 2u),
                         [](const ::testing::TestParamInfo<size_t>& node) {
                           return node.param == 1 ? std::string("TheClearingNode") : std::string("TheClearedNode");
                         });

}  // namespace
}  // namespace duplane::e2e
