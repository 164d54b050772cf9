// A mirror of two nodes with storage and a heartbeat node beside them: the heartbeat node holds
// no storage, so it refuses to resize or reserve the device as a node that is no synchronous
// mirror (50), while a resize and a reserve asked at a node with storage pass it over and grow
// the device on both nodes that hold it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using test_support::MirrorNodes;

constexpr uint64_t kHeartbeatTestMib = 16;
constexpr size_t kHeartbeat = 3;
constexpr char kCannot[] = "Failed: operation cannot be completed.";

class HeartbeatNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    mirror_.SetHeartbeatNode(kHeartbeat);
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(kHeartbeatTestMib, &error)) << error;
    ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kClear, std::chrono::seconds(120), &error))
        << error << NodeLogs(mirror_);
  }
  // The answer of node `n` to `request` with a size of `mib` MiB.
  std::string Ask(size_t n, const std::string& request, uint64_t mib) {
    const std::string reply = mirror_.Line(n, std::string("control ") + MirrorNodes::kDeviceName + " -" +
                                                  request + ":\"" + std::to_string(mib << 20) + "\"");
    return FieldOf(reply, request);
  }
  MirrorNodes mirror_{3};
};

TEST_F(HeartbeatNodeTest, RefusesToResizeOrReserveAndIsPassedOverByTheNodesWithStorage) {
  const uint64_t grown = kHeartbeatTestMib * 2;
  // Why each refusal of the heartbeat node is 50: the line its node logs for it.
  struct Refusal {
    const char* request;
    const char* cause;
  };
  const Refusal refusals[] = {
      {"Resize", "unable to process command. Only synchronous mirrors are allowed to process such requests."},
      {"Reserve", "Only synchronous nodes are allowed to process this command."},
  };
  for (const Refusal& refusal : refusals) {
    const size_t log_from = mirror_.LogTail(kHeartbeat, size_t{1} << 26).size();
    EXPECT_EQ(Ask(kHeartbeat, refusal.request, grown), kCannot) << refusal.request;
    EXPECT_NE(mirror_.LogTail(kHeartbeat, size_t{1} << 26).find(refusal.cause, log_from), std::string::npos)
        << refusal.request << "\n" << mirror_.LogTail(kHeartbeat);
  }

  struct Step {
    const char* request;
    const char* answer;
  };
  const Step steps[] = {
      {"Resize", "Failed: There is not enough space on the disk."},
      {"Reserve", "Completed"},
      {"Resize", "Completed"},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(Ask(1, step.request, grown), step.answer) << step.request << NodeLogs(mirror_);
  }
  for (size_t n = 1; n <= 2; ++n) {
    EXPECT_EQ(mirror_.DescriptionValue(n, "ImageSizeLow"), std::to_string(grown << 20)) << "node " << n;
    EXPECT_EQ(std::filesystem::file_size(mirror_.ImagePath(n)), grown << 20) << "node " << n;
  }
  EXPECT_FALSE(std::filesystem::exists(mirror_.ImagePath(kHeartbeat)));
}

}  // namespace
}  // namespace duplane::e2e
