// A node of a three-node mirror killed while a client writes: the writer goes on through the
// portals that survive (moving on when the killed node was its own), the node started again on
// its folder rejoins by itself and takes what it missed, and afterwards every acknowledged
// write reads back the same through every node and the three images are equal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "mirror_plugin/e2e/tests/verifying_writer.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using test_support::MirrorNodes;

constexpr uint64_t kCrashImageMib = 16;
constexpr size_t kCrashWritesBetweenSteps = 100;
constexpr std::chrono::seconds kCrashStepLimit{120};

struct Crash {
  const char* name;
  size_t killed;
  size_t writer;  // the node the writer writes through first
};

class ThreeNodeCrashRecoveryTest : public ::testing::TestWithParam<Crash> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(kCrashImageMib, &error)) << error;
    ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kClear, kCrashStepLimit, &error)) << error << Output();
    ASSERT_TRUE(mirror_.WaitServing(kCrashStepLimit, &error)) << error << Output();
  }
  std::string Output() { return NodeLogs(mirror_); }
  MirrorNodes mirror_{3, MirrorNodes::FaultTimes::kShort};
};

TEST_P(ThreeNodeCrashRecoveryTest, EveryAcknowledgedWriteReadsBackFromEveryNode) {
  const Crash& crash = GetParam();
  VerifyingWriter writer(mirror_, crash.writer);
  writer.Start();
  ASSERT_TRUE(writer.WaitForAcknowledged(kCrashWritesBetweenSteps, kCrashStepLimit)) << Output();

  mirror_.nodes().Kill(crash.killed);
  ASSERT_TRUE(writer.WaitForAcknowledged(kCrashWritesBetweenSteps, kCrashStepLimit))
      << "the writer stopped with node " << crash.killed << " gone" << Output();
  EXPECT_NE(writer.node(), crash.killed);

  std::string error;
  ASSERT_TRUE(mirror_.Restart(crash.killed, &error)) << error;
  ASSERT_TRUE(mirror_.WaitInStep(kCrashStepLimit, &error)) << error << Output();
  ASSERT_TRUE(writer.WaitForAcknowledged(kCrashWritesBetweenSteps, kCrashStepLimit))
      << "the writer stopped once node " << crash.killed << " was back" << Output();
  writer.Stop();

  ASSERT_TRUE(mirror_.WaitInStep(kCrashStepLimit, &error)) << error << Output();
  ASSERT_TRUE(mirror_.WaitServing(kCrashStepLimit, &error)) << error << Output();
  for (size_t n = 1; n <= mirror_.count(); ++n) {
    EXPECT_EQ(writer.Verify(n), "") << Output();
  }
  const uint64_t image_bytes = kCrashImageMib << 20;
  const std::vector<uint8_t> first = ImageBytes(mirror_.ImagePath(1), 0, image_bytes);
  for (size_t n = 2; n <= mirror_.count(); ++n) {
    EXPECT_TRUE(ImageBytes(mirror_.ImagePath(n), 0, image_bytes) == first)
        << "the images of nodes 1 and " << n << " differ" << Output();
  }
}

INSTANTIATE_TEST_SUITE_P(Crashes, ThreeNodeCrashRecoveryTest,
                         ::testing::Values(Crash{"TheWritersNode1", 1, 1},
                                           Crash{"Node2", 2, 3},
                                           Crash{"TheWritersNode3", 3, 3}),
                         [](const ::testing::TestParamInfo<Crash>& crash) {
                           return std::string(crash.param.name);
                         });

}  // namespace
}  // namespace duplane::e2e
