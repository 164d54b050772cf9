// The synchronizer of a node out of step killed (kill -9) in the middle of that node's
// synchronisation, and started again on its folder at once, while a client writes: the node out
// of step takes its copy from a node in step by itself, nobody asking it again, every
// acknowledged write reads back from every node, and the images are equal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "mirror_plugin/e2e/tests/verifying_writer.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using test_support::MirrorNodes;

constexpr uint64_t kSynchronizerKillMib = 64;
constexpr size_t kWritesBetweenSteps = 50;
constexpr std::chrono::seconds kSynchronizerKillLimit{120};

// The mirror's node count: the node out of step is the last one.
class SynchronizerKillTest : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(kSynchronizerKillMib, &error)) << error;
    ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kClear, kSynchronizerKillLimit, &error)) << error << Output();
    ASSERT_TRUE(mirror_.WaitServing(kSynchronizerKillLimit, &error)) << error << Output();
  }
  void TearDown() override { KeepWholeNodeLogsOfAFailure(mirror_); }
  std::string Output() { return NodeLogs(mirror_); }
  std::string Log(size_t n) { return mirror_.LogTail(n, size_t{1} << 26); }
  static std::string Asked(size_t by) {
    return "The partner " + MirrorNodes::TargetOf(by) + " has requested the";
  }

  MirrorNodes mirror_{GetParam(), MirrorNodes::FaultTimes::kShort};
};

TEST_P(SynchronizerKillTest, TheNodeOutOfStepComesInStepByItself) {
  const size_t out = mirror_.count();
  VerifyingWriter writer(mirror_, 1);
  writer.Start();
  ASSERT_TRUE(writer.WaitForAcknowledged(kWritesBetweenSteps, kSynchronizerKillLimit)) << Output();
  std::vector<size_t> asked_before;
  for (size_t n = 1; n < out; ++n) asked_before.push_back(Occurrences(Log(n), Asked(out)));
  std::string error;
  // The last node, killed, copies everything from a partner in step when it is back.
  ASSERT_TRUE(mirror_.Restart(out, &error)) << error;
  size_t synchronizer = 0;
  const auto deadline = std::chrono::steady_clock::now() + kSynchronizerKillLimit;
  for (std::string status; synchronizer == 0 || status != "2";) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "node " << out << " was not synchronized" << Output();
    status = FieldOf(mirror_.Description(out), "ha_synch_status");
    ASSERT_NE(status, "1") << "node " << out << "'s synchronisation ended before its synchronizer was killed";
    for (size_t n = 1; n < out; ++n) {
      if (Occurrences(Log(n), Asked(out)) > asked_before[n - 1]) synchronizer = n;
    }
  }
  ASSERT_TRUE(mirror_.Restart(synchronizer, &error)) << "node " << synchronizer << ": " << error;
  ASSERT_TRUE(mirror_.WaitInStep(kSynchronizerKillLimit, &error))
      << "node " << synchronizer << " killed as it synchronized node " << out << ": " << error << Output();
  ASSERT_TRUE(writer.WaitForAcknowledged(kWritesBetweenSteps, kSynchronizerKillLimit)) << Output();
  writer.Stop();

  ASSERT_TRUE(mirror_.WaitInStep(kSynchronizerKillLimit, &error)) << error << Output();
  ASSERT_TRUE(mirror_.WaitServing(kSynchronizerKillLimit, &error)) << error << Output();
  for (size_t n = 1; n <= mirror_.count(); ++n) {
    EXPECT_EQ(writer.Verify(n), "") << "node " << n << Output();
  }
  const uint64_t image_bytes = kSynchronizerKillMib << 20;
  const std::vector<uint8_t> first = ImageBytes(mirror_.ImagePath(1), 0, image_bytes);
  for (size_t n = 2; n <= mirror_.count(); ++n) {
    EXPECT_TRUE(ImageBytes(mirror_.ImagePath(n), 0, image_bytes) == first)
        << "the images of nodes 1 and " << n << " differ" << Output();
  }
}

INSTANTIATE_TEST_SUITE_P(Kills, SynchronizerKillTest, ::testing::Values(3u, 2u),
                         [](const ::testing::TestParamInfo<size_t>& nodes) {
                           return nodes.param == 3 ? std::string("ThreeNodes") : std::string("TwoNodes");
                         });

}  // namespace
}  // namespace duplane::e2e
