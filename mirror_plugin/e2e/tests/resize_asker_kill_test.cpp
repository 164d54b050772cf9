// A resize whose asker dies half-way. Asked at node 1 of three, a resize goes to each partner in
// turn and grows node 1 itself last; node 1 is cut off from node 3 and killed once node 2 has
// grown, so that it never reaches node 3 nor grows. Nodes 2 and 3, in step all along, end at
// one size (node 2 passes the size on), and node 1, back at its old size, stays out of the
// mirror until the resize asked at it again brings it to its partners' size: no node reports in
// step at another size than its partners, and the images agree byte for byte at the end.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "control_client/connection/lv_socket.h"
#include "mirror_plugin/e2e/tests/mirror_fault_fixture.h"

namespace duplane::e2e {
namespace {

constexpr uint64_t kGrownMib = 2 * kFaultImageMib;
constexpr char kRefusedCopy[] = "CHADevice::OnScsiOp_CustomWrite: Offset";

class ResizeAskerKillTest : public MirrorFaultTest {
 protected:
  std::string Request(size_t n, const std::string& request, uint64_t mib) {
    return FieldOf(mirror_->Line(n, std::string("control ") + MirrorNodes::kDeviceName + " -" + request +
                                        ":\"" + std::to_string(mib << 20) + "\""),
                   request);
  }
  std::string Size(size_t n) { return mirror_->DescriptionValue(n, "ImageSizeLow"); }
  std::string Status(size_t n) { return mirror_->DescriptionValue(n, "ha_synch_status"); }
  size_t RefusedCopies(size_t n) { return Occurrences(mirror_->LogTail(n, std::string::npos), kRefusedCopy); }
  // Nodes 2 and 3 in step with each other (node 1 out or away): each lists the other second.
  bool TwoAndThreeInStep() {
    for (size_t n : {2u, 3u}) {
      const std::string description = mirror_->Description(n);
      if (FieldOf(description, "ha_synch_status") != "1" ||
          FieldOf(description, "ha_partner_node2_sync_status") != "1") {
        return false;
      }
    }
    return true;
  }
  void TearDown() override {
    if (mirror_) KeepWholeNodeLogsOfAFailure(*mirror_);
  }
};

TEST_F(ResizeAskerKillTest, TheNodesAgreeOnOneSizeBeforeAnyComesInStepAtAnother) {
  StartMirror(3);
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string small = std::to_string(kFaultImageMib << 20);
  const std::string grown = std::to_string(kGrownMib << 20);
  ASSERT_EQ(Request(1, "Reserve", kGrownMib), "Completed") << Output();
  std::string error;
  ASSERT_TRUE(bed_->Partition(1, 3, kCutLimit, &error)) << error;
  std::unique_ptr<CLVSocket> asker_connection = mirror_->Connect(1, &error);
  ASSERT_TRUE(asker_connection) << error;
  std::thread asker([&] {
    // Node 1 dies before it answers.
    MirrorNodes::LineOn(*asker_connection, std::string("control ") + MirrorNodes::kDeviceName +
                                               " -Resize:\"" + std::to_string(kGrownMib << 20) + "\"");
  });
  // Node 1 waits a partner-command time-out for node 3 behind the cut: node 2 grows well before.
  const auto grown_deadline = std::chrono::steady_clock::now() + kFaultStepLimit;
  while (Size(2) != grown && std::chrono::steady_clock::now() < grown_deadline) {
  }
  mirror_->nodes().Kill(1);
  // What the dead node's kernel still held to send goes with it, as with the machine.
  ASSERT_TRUE(bed_->RunIn(1, {"ss", "--kill", "--tcp", "state", "all"}, &error)) << error;
  asker.join();
  ASSERT_EQ(Size(2), grown) << Output();
  ASSERT_TRUE(bed_->Heal(&error)) << error;
  // Node 3 never heard from the asker: node 2 passed the size on.
  const auto one_size_deadline = std::chrono::steady_clock::now() + kFaultStepLimit;
  while (Size(3) != grown) {
    ASSERT_LT(std::chrono::steady_clock::now(), one_size_deadline)
        << "nodes 2 and 3 serve two sizes: " << Size(2) << " and " << Size(3) << Output();
  }
  // Once they have given node 1 up (until then neither reports itself in step).
  const auto in_step_deadline = std::chrono::steady_clock::now() + kFaultStepLimit;
  while (!TwoAndThreeInStep()) {
    ASSERT_LT(std::chrono::steady_clock::now(), in_step_deadline) << "nodes 2 and 3 are not in step" << Output();
  }
  EXPECT_EQ(Size(2), grown);
  EXPECT_EQ(Size(3), grown);
  ASSERT_TRUE(mirror_->WaitServing({2, 3}, kFaultStepLimit, &error)) << error << Output();
  std::vector<uint8_t> past_the_old_end = RandomBytes(256 * 1024, 71);
  {
    auto client = ServingSession(*mirror_, 2, kProbeInitiator);
    ASSERT_TRUE(client) << Output();
    std::vector<uint8_t> sent = past_the_old_end;
    ASSERT_TRUE(WriteThrough(client.get(), kFaultImageMib << 11, sent)) << Output();
  }
  // Back at its old size, node 1 refuses its partners' copies past its end and stays out.
  const size_t refused = RefusedCopies(1);
  ASSERT_TRUE(mirror_->Restart(1, &error)) << error;
  const auto refusal_deadline = std::chrono::steady_clock::now() + kFaultStepLimit;
  while (RefusedCopies(1) <= refused) {
    ASSERT_NE(Status(1), "1") << "node 1 came in step at " << Size(1) << " bytes" << Output();
    ASSERT_LT(std::chrono::steady_clock::now(), refusal_deadline) << "node 1 was sent no copy past its end" << Output();
  }
  EXPECT_NE(Status(1), "1") << Output();
  EXPECT_EQ(Size(1), small);
  // The resize asked at it again grows it to its partners' size.
  ASSERT_EQ(Request(1, "Resize", kGrownMib), "Completed") << Output();
  ASSERT_TRUE(mirror_->WaitInStep(kFaultStepLimit, &error)) << error << Output();
  ASSERT_TRUE(mirror_->WaitServing(kFaultStepLimit, &error)) << error << Output();
  for (size_t n = 1; n <= 3; ++n) {
    EXPECT_EQ(Size(n), grown) << "node " << n;
    auto reader = ServingSession(*mirror_, n, kProbeInitiator);
    ASSERT_TRUE(reader) << "node " << n << Output();
    EXPECT_TRUE(ReadThrough(reader.get(), kFaultImageMib << 11, past_the_old_end.size()) == past_the_old_end)
        << "node " << n << Output();
  }
  const std::vector<uint8_t> first = ImageBytes(mirror_->ImagePath(1), 0, kGrownMib << 20);
  for (size_t n = 2; n <= 3; ++n) {
    EXPECT_TRUE(ImageBytes(mirror_->ImagePath(n), 0, kGrownMib << 20) == first)
        << "the images of nodes 1 and " << n << " differ" << Output();
  }
}

}  // namespace
}  // namespace duplane::e2e
