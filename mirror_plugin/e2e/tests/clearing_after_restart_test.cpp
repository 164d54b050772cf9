// The clearing (InitSynchronize's type 3, the console's ClearPartners) zeroes every node of a
// mirror. Asked of a mirror that has served clients, it would remove their data: a node keeps in
// its header that it has been in service, so also after a restart the plain clearing is refused
// with a clear error and the data stays, and only the clearing asked for as the removal of the
// data (RemoveData set to yes) clears it.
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

constexpr uint64_t kClearedImageMib = 8;
constexpr uint64_t kServedBlock = 2048;
constexpr size_t kServedBytes = 128 * 1024;
constexpr char kRefusal[] = "Failed: the mirror has served clients";

class ClearingAfterRestartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(kClearedImageMib, &error)) << error;
    ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kClear, std::chrono::seconds(120), &error))
        << error << NodeLogs(mirror_);
  }
  // The served range through node `n`.
  std::vector<uint8_t> ServedRange(size_t n) {
    IscsiContext client = ServingSession(mirror_, n, "iqn.2026-12.local.reader");
    return client ? ReadThrough(client.get(), kServedBlock, kServedBytes) : std::vector<uint8_t>{};
  }

  MirrorNodes mirror_{2, MirrorNodes::FaultTimes::kShort};
};

TEST_F(ClearingAfterRestartTest, AServedMirrorKeepsItsDataUnlessItsRemovalIsAskedFor) {
  std::vector<uint8_t> served = RandomBytes(kServedBytes, 7);
  {
    IscsiContext client = ServingSession(mirror_, 1, "iqn.2026-12.local.writer");
    ASSERT_TRUE(client);
    ASSERT_TRUE(WriteThrough(client.get(), kServedBlock, served));
  }
  // Node 1, which ran the initial synchronisation, starts again: its run of it is forgotten.
  ASSERT_EQ(mirror_.nodes().node(1).process.Stop(SIGTERM), 0);
  std::string error;
  ASSERT_TRUE(mirror_.Restart(1, &error)) << error;
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(120), &error)) << error << NodeLogs(mirror_);
  ASSERT_TRUE(mirror_.WaitServing(std::chrono::seconds(60), &error)) << error;

  const std::string plain[] = {
      "control mirror -ClearPartners:\"\"",
      "control mirror -InitSynchronize:\"\" -SynchronizationType:\"3\" -SynchronizerTargetName:\"\"",
      "control mirror -ClearPartners:\"\" -RemoveData:\"no\"",
  };
  for (size_t n : {1u, 2u}) {
    for (const std::string& line : plain) {
      EXPECT_NE(mirror_.Line(n, line).find(kRefusal), std::string::npos)
          << "node " << n << ": " << line << NodeLogs(mirror_);
    }
  }
  EXPECT_EQ(ServedRange(1), served);
  EXPECT_EQ(ServedRange(2), served);
  EXPECT_EQ(mirror_.DescriptionValue(1, "ha_synch_status"), "1") << "the refusal took the node out";

  const std::string asked = mirror_.Line(1, "control mirror -ClearPartners:\"\" -RemoveData:\"yes\"");
  EXPECT_EQ(asked.find("Failed"), std::string::npos) << asked;
  // The clearing runs on a thread of its own: node 1 reads the range cleared once it has ended.
  const std::vector<uint8_t> zeros(kServedBytes, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (ServedRange(1) != zeros) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the clearing did not end" << NodeLogs(mirror_);
  }
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(120), &error)) << error << NodeLogs(mirror_);
  ASSERT_TRUE(mirror_.WaitServing(std::chrono::seconds(60), &error)) << error;
  EXPECT_EQ(ServedRange(2), zeros);
  const uint64_t image_bytes = kClearedImageMib << 20;
  EXPECT_TRUE(ImageBytes(mirror_.ImagePath(1), 0, image_bytes) ==
              ImageBytes(mirror_.ImagePath(2), 0, image_bytes))
      << "the images differ";
}

}  // namespace
}  // namespace duplane::e2e
