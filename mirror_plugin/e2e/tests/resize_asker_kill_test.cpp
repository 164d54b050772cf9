// A resize whose asker dies half-way. Asked at node 1 of three, a resize goes to each partner in
// turn and grows node 1 itself last; node 1 is cut off from node 3 and killed once node 2 has
// grown, so that it never reaches node 3 nor grows. Nodes 2 and 3, in step all along, end at
// one size (node 2 passes the size on), and node 1, back at its old size, stays out of the
// mirror until the resize asked at it again brings it to its partners' size: no node reports in
// step at another size than its partners, and the images agree byte for byte at the end. And
// the other way round: a node the resize grew, killed before its answer reached the asker (so
// that nothing else grew), comes back larger than its partners and stays out until the resize
// asked at it brings them to its size.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "control_client/connection/lv_socket.h"
#include "mirror_plugin/e2e/tests/mirror_fault_fixture.h"
#include "mirror_plugin/e2e/tests/stop_at_log_line.h"

namespace duplane::e2e {
namespace {

constexpr uint64_t kGrownMib = 2 * kFaultImageMib;
constexpr char kRefusedCopy[] = "CHADevice::OnScsiOp_CustomWrite: Offset";
constexpr char kLargerThanSynchronizer[] = "it comes in step only at its partners' size";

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
  // Nodes `a` and `b` in step with each other, whatever the third: a node lists its partners in
  // node order, itself left out.
  bool PairInStep(size_t a, size_t b) {
    for (const auto& [n, other] : {std::pair{a, b}, std::pair{b, a}}) {
      const std::string description = mirror_->Description(n);
      const std::string partner = "ha_partner_node" + std::to_string(other < n ? other : other - 1);
      if (FieldOf(description, "ha_synch_status") != "1" ||
          FieldOf(description, partner + "_sync_status") != "1") {
        return false;
      }
    }
    return true;
  }
  // Waits for PairInStep within the step limit.
  void AwaitPairInStep(size_t a, size_t b) {
    const auto deadline = std::chrono::steady_clock::now() + kFaultStepLimit;
    while (!PairInStep(a, b)) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline)
          << "nodes " << a << " and " << b << " are not in step" << Output();
    }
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
  ASSERT_NO_FATAL_FAILURE(AwaitPairInStep(2, 3));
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

TEST_F(ResizeAskerKillTest, ANodeGrownAloneStaysOutUntilTheResizeAskedAtItGrowsItsPartners) {
  StartMirror(3);
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string small = std::to_string(kFaultImageMib << 20);
  const std::string grown = std::to_string(kGrownMib << 20);
  ASSERT_EQ(Request(1, "Reserve", kGrownMib), "Completed") << Output();
  // Node 2 hears node 1 and is not heard: it grows, and its answer never comes back.
  std::string error;
  ASSERT_TRUE(bed_->Cut(2, 1, Channel::kSync, kCutLimit, &error)) << error;
  ASSERT_TRUE(bed_->Cut(2, 1, Channel::kHeartbeat, kCutLimit, &error)) << error;
  // Stopped the moment it grew, before it could hear that node 1 no longer answers and pass
  // the size on.
  StopAtLogLine grown_alone(mirror_->nodes().node(2).data_folder + "/logs/service.log",
                            "that 'iqn.2026-12.local.lumivane:mirror-n1' asked grew this node",
                            mirror_->nodes().node(2).process.pid(), kFaultStepLimit);
  std::unique_ptr<CLVSocket> asker_connection = mirror_->Connect(1, &error);
  ASSERT_TRUE(asker_connection) << error;
  std::string answer;
  std::thread asker([&] {
    answer = FieldOf(MirrorNodes::LineOn(*asker_connection, std::string("control ") + MirrorNodes::kDeviceName +
                                                                " -Resize:\"" + std::to_string(kGrownMib << 20) + "\""),
                     "Resize");
  });
  const bool stopped = grown_alone.Stopped();
  mirror_->nodes().Kill(2);
  ASSERT_TRUE(bed_->RunIn(2, {"ss", "--kill", "--tcp", "state", "all"}, &error)) << error;
  asker.join();
  ASSERT_TRUE(stopped) << "node 2 never grew" << Output();
  ASSERT_TRUE(bed_->Heal(&error)) << error;
  // Nothing grew at the asker's: it kept its size, and so did node 3.
  EXPECT_NE(answer, "Completed") << Output();
  EXPECT_EQ(Size(1), small);
  EXPECT_EQ(Size(3), small);
  ASSERT_NO_FATAL_FAILURE(AwaitPairInStep(1, 3));
  // Back larger than its partners, node 2 asks none of them for a synchronisation.
  const size_t refused = Occurrences(mirror_->LogTail(2, std::string::npos), kLargerThanSynchronizer);
  ASSERT_TRUE(mirror_->Restart(2, &error)) << error;
  const auto refusal_deadline = std::chrono::steady_clock::now() + kFaultStepLimit;
  while (Occurrences(mirror_->LogTail(2, std::string::npos), kLargerThanSynchronizer) <= refused) {
    ASSERT_NE(Status(2), "1") << "node 2 came in step at " << Size(2) << " bytes" << Output();
    ASSERT_LT(std::chrono::steady_clock::now(), refusal_deadline) << "node 2 asked for no synchronisation" << Output();
  }
  EXPECT_NE(Status(2), "1") << Output();
  EXPECT_EQ(Size(2), grown);
  // Asked at node 2, the resize grows its partners to its size, and it comes back.
  ASSERT_EQ(Request(2, "Resize", kGrownMib), "Completed") << Output();
  ASSERT_TRUE(mirror_->WaitInStep(kFaultStepLimit, &error)) << error << Output();
  ASSERT_TRUE(mirror_->WaitServing(kFaultStepLimit, &error)) << error << Output();
  for (size_t n = 1; n <= 3; ++n) EXPECT_EQ(Size(n), grown) << "node " << n;
  const std::vector<uint8_t> first = ImageBytes(mirror_->ImagePath(1), 0, kGrownMib << 20);
  for (size_t n = 2; n <= 3; ++n) {
    EXPECT_TRUE(ImageBytes(mirror_->ImagePath(n), 0, kGrownMib << 20) == first)
        << "the images of nodes 1 and " << n << " differ" << Output();
  }
}

}  // namespace
}  // namespace duplane::e2e
