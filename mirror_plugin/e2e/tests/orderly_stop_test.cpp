// A node of an in-step mirror stopped in order (SIGTERM, as an administrator's service stop
// sends it) while a client writes through it: the node ends with exit status 0, not a crash on
// its way out, and the nodes that stay take the client's writes on and hold every one it had
// acknowledged. Mirrored devices standing over storage devices of their own (as the management
// makes them) close before their storage at the stop, which must not take the storage from
// under them first.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "mirror_plugin/e2e/tests/verifying_writer.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using test_support::MirrorNodes;

constexpr uint64_t kStopImageMib = 8;
constexpr size_t kStopWritesBefore = 20;
constexpr size_t kStopWritesAfter = 20;
constexpr std::chrono::seconds kStopLimit{120};

// A mirror of `nodes` nodes, whose devices stand over storage devices of their own when
// `layered`, and the node stopped.
struct StoppedNode {
  size_t nodes;
  size_t stopped;
  bool layered;
};

class OrderlyStopTest : public ::testing::TestWithParam<StoppedNode> {
 protected:
  std::string Output(MirrorNodes& mirror) {
    std::string logs;
    for (size_t n = 1; n <= mirror.count(); ++n) {
      logs += "node " + std::to_string(n) + ":\n" + mirror.nodes().node(n).process.output() + "\n" +
              mirror.LogTail(n, 8000) + "\n";
    }
    return logs;
  }
};

TEST_P(OrderlyStopTest, TheStoppedNodeEndsCleanAndTheOthersServeOn) {
  const StoppedNode c = GetParam();
  MirrorNodes mirror(c.nodes, MirrorNodes::FaultTimes::kShort);
  mirror.SetStorageDevices(c.layered);
  std::string error;
  ASSERT_TRUE(mirror.Start(&error)) << error;
  ASSERT_TRUE(mirror.Create(kStopImageMib, &error)) << error;
  ASSERT_TRUE(mirror.Synchronize(MirrorNodes::kClear, kStopLimit, &error)) << error << Output(mirror);
  ASSERT_TRUE(mirror.WaitServing(kStopLimit, &error)) << error << Output(mirror);

  VerifyingWriter writer(mirror, c.stopped);
  writer.Start();
  ASSERT_TRUE(writer.WaitForAcknowledged(kStopWritesBefore, kStopLimit)) << Output(mirror);
  EXPECT_EQ(mirror.nodes().Stop(c.stopped), 0) << "a crash on the way out\n" << Output(mirror);
  // Every device closed, so that no plug-in stayed loaded with threads of its own running.
  EXPECT_EQ(mirror.LogTail(c.stopped).find("stays open at shutdown"), std::string::npos) << mirror.LogTail(c.stopped);
  // The writer moved on to the next node of its rotation, which takes its writes alone.
  ASSERT_TRUE(writer.WaitForAcknowledged(kStopWritesAfter, kStopLimit)) << Output(mirror);
  writer.Stop();
  EXPECT_NE(writer.node(), c.stopped);
  for (size_t n = 1; n <= c.nodes; ++n) {
    if (n != c.stopped) { EXPECT_EQ(writer.Verify(n), "") << "node " << n << Output(mirror); }
  }
}

INSTANTIATE_TEST_SUITE_P(Nodes, OrderlyStopTest,
                         ::testing::Values(StoppedNode{2, 1, false}, StoppedNode{2, 2, false},
                                           StoppedNode{2, 1, true}, StoppedNode{2, 2, true},
                                           StoppedNode{3, 2, true}),
                         [](const ::testing::TestParamInfo<StoppedNode>& node) {
                           return std::string(node.param.layered ? "Layered" : "") + "Of" +
                                  std::to_string(node.param.nodes) + "Node" + std::to_string(node.param.stopped);
                         });

}  // namespace
}  // namespace duplane::e2e
