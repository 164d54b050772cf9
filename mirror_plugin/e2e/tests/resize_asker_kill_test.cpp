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
const std::string kSmall = std::to_string(kFaultImageMib << 20);
const std::string kGrown = std::to_string(kGrownMib << 20);
constexpr char kRefusedCopy[] = "CHADevice::OnScsiOp_CustomWrite: Offset";
constexpr char kLargerThanSynchronizer[] = "it comes in step only at its partners' size";

class ResizeAskerKillTest : public MirrorFaultTest {
 protected:
  // Three nodes in step, each with room for the grown device.
  void SetUp() override {
    StartMirror(3);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(Request(1, "Reserve", kGrownMib), "Completed") << Output();
  }
  // The resize to kGrownMib asked at node 1 on a connection and a thread of its own (node 1, or
  // a partner it waits for, dies before it answers): its answer lands in `answer`.
  std::thread AskResizeAtNode1(std::string* answer) {
    std::string error;
    std::shared_ptr<CLVSocket> connection = mirror_->Connect(1, &error);
    EXPECT_TRUE(connection) << error;
    return std::thread([connection, answer] {
      if (!connection) return;
      *answer = FieldOf(MirrorNodes::LineOn(*connection, std::string("control ") + MirrorNodes::kDeviceName +
                                                             " -Resize:\"" + std::to_string(kGrownMib << 20) + "\""),
                        "Resize");
    });
  }
  std::string Request(size_t n, const std::string& request, uint64_t mib) {
    return FieldOf(mirror_->Line(n, std::string("control ") + MirrorNodes::kDeviceName + " -" + request +
                                        ":\"" + std::to_string(mib << 20) + "\""),
                   request);
  }
  std::string Size(size_t n) { return mirror_->DescriptionValue(n, "ImageSizeLow"); }
  std::string Status(size_t n) { return mirror_->DescriptionValue(n, "ha_synch_status"); }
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
  // Node `n` started again: it logs `line` once more (a copy past its end refused, a
  // synchronisation not asked for) and never reports itself in step meanwhile.
  void RestartAndAwaitOutOfStep(size_t n, const char* line, const char* never) {
    const size_t before = Occurrences(mirror_->LogTail(n, std::string::npos), line);
    std::string error;
    ASSERT_TRUE(mirror_->Restart(n, &error)) << error;
    const auto deadline = std::chrono::steady_clock::now() + kFaultStepLimit;
    while (Occurrences(mirror_->LogTail(n, std::string::npos), line) <= before) {
      ASSERT_NE(Status(n), "1") << "node " << n << " came in step at " << Size(n) << " bytes" << Output();
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "node " << n << " " << never << Output();
    }
    EXPECT_NE(Status(n), "1") << Output();
  }
  // The resize to kGrownMib asked at node `n` again: every node serves that size, in step, and
  // the images agree.
  void ResizeAgainAt(size_t n) {
    ASSERT_EQ(Request(n, "Resize", kGrownMib), "Completed") << Output();
    std::string error;
    ASSERT_TRUE(mirror_->WaitInStep(kFaultStepLimit, &error)) << error << Output();
    ASSERT_TRUE(mirror_->WaitServing(kFaultStepLimit, &error)) << error << Output();
    for (size_t each = 1; each <= 3; ++each) {
      EXPECT_EQ(Size(each), kGrown) << "node " << each;
    }
    const std::vector<uint8_t> first = ImageBytes(mirror_->ImagePath(1), 0, kGrownMib << 20);
    for (size_t other = 2; other <= 3; ++other) {
      EXPECT_TRUE(ImageBytes(mirror_->ImagePath(other), 0, kGrownMib << 20) == first)
          << "the images of nodes 1 and " << other << " differ" << Output();
    }
  }
  void TearDown() override {
    if (mirror_) KeepWholeNodeLogsOfAFailure(*mirror_);
  }
};

TEST_F(ResizeAskerKillTest, TheNodesAgreeOnOneSizeBeforeAnyComesInStepAtAnother) {
  std::string error;
  ASSERT_TRUE(bed_->Partition(1, 3, kCutLimit, &error)) << error;
  std::string answer;
  std::thread asker = AskResizeAtNode1(&answer);
  // Node 1 waits a partner-command time-out for node 3 behind the cut: node 2 grows well before.
  const auto grown_deadline = std::chrono::steady_clock::now() + kFaultStepLimit;
  while (Size(2) != kGrown && std::chrono::steady_clock::now() < grown_deadline) {
  }
  mirror_->nodes().Kill(1);
  // What the dead node's kernel still held to send goes with it, as with the machine.
  ASSERT_TRUE(bed_->RunIn(1, {"ss", "--kill", "--tcp", "state", "all"}, &error)) << error;
  asker.join();
  ASSERT_EQ(Size(2), kGrown) << Output();
  ASSERT_TRUE(bed_->Heal(&error)) << error;
  // Node 3 never heard from the asker: node 2 passed the size on.
  const auto one_size_deadline = std::chrono::steady_clock::now() + kFaultStepLimit;
  while (Size(3) != kGrown) {
    ASSERT_LT(std::chrono::steady_clock::now(), one_size_deadline)
        << "nodes 2 and 3 serve two sizes: " << Size(2) << " and " << Size(3) << Output();
  }
  // Once they have given node 1 up (until then neither reports itself in step).
  ASSERT_NO_FATAL_FAILURE(AwaitPairInStep(2, 3));
  EXPECT_EQ(Size(2), kGrown);
  EXPECT_EQ(Size(3), kGrown);
  ASSERT_TRUE(mirror_->WaitServing({2, 3}, kFaultStepLimit, &error)) << error << Output();
  std::vector<uint8_t> past_the_old_end = RandomBytes(256 * 1024, 71);
  {
    auto client = ServingSession(*mirror_, 2, kProbeInitiator);
    ASSERT_TRUE(client) << Output();
    std::vector<uint8_t> sent = past_the_old_end;
    ASSERT_TRUE(WriteThrough(client.get(), kFaultImageMib << 11, sent)) << Output();
  }
  // Back at its old size, node 1 refuses its partners' copies past its end and stays out.
  ASSERT_NO_FATAL_FAILURE(RestartAndAwaitOutOfStep(1, kRefusedCopy, "was sent no copy past its end"));
  EXPECT_EQ(Size(1), kSmall);
  // The resize asked at it again grows it to its partners' size.
  ASSERT_NO_FATAL_FAILURE(ResizeAgainAt(1));
  for (size_t n = 1; n <= 3; ++n) {
    auto reader = ServingSession(*mirror_, n, kProbeInitiator);
    ASSERT_TRUE(reader) << "node " << n << Output();
    EXPECT_TRUE(ReadThrough(reader.get(), kFaultImageMib << 11, past_the_old_end.size()) == past_the_old_end)
        << "node " << n << Output();
  }
}

TEST_F(ResizeAskerKillTest, ANodeGrownAloneStaysOutUntilTheResizeAskedAtItGrowsItsPartners) {
  // Node 2 hears node 1 and is not heard: it grows, and its answer never comes back.
  std::string error;
  ASSERT_TRUE(bed_->Cut(2, 1, Channel::kSync, kCutLimit, &error)) << error;
  ASSERT_TRUE(bed_->Cut(2, 1, Channel::kHeartbeat, kCutLimit, &error)) << error;
  // Stopped the moment it grew, before it could hear that node 1 no longer answers and pass
  // the size on.
  StopAtLogLine grown_alone(mirror_->nodes().node(2).data_folder + "/logs/service.log",
                            "that 'iqn.2026-12.local.lumivane:mirror-n1' asked grew this node",
                            mirror_->nodes().node(2).process.pid(), kFaultStepLimit);
  std::string answer;
  std::thread asker = AskResizeAtNode1(&answer);
  const bool stopped = grown_alone.Stopped();
  mirror_->nodes().Kill(2);
  ASSERT_TRUE(bed_->RunIn(2, {"ss", "--kill", "--tcp", "state", "all"}, &error)) << error;
  asker.join();
  ASSERT_TRUE(stopped) << "node 2 never grew" << Output();
  ASSERT_TRUE(bed_->Heal(&error)) << error;
  // Nothing grew at the asker's: it kept its size, and so did node 3.
  EXPECT_NE(answer, "Completed") << Output();
  EXPECT_EQ(Size(1), kSmall);
  EXPECT_EQ(Size(3), kSmall);
  ASSERT_NO_FATAL_FAILURE(AwaitPairInStep(1, 3));
  // Back larger than its partners, node 2 asks none of them for a synchronisation.
  ASSERT_NO_FATAL_FAILURE(RestartAndAwaitOutOfStep(2, kLargerThanSynchronizer, "asked for no synchronisation"));
  EXPECT_EQ(Size(2), kGrown);
  // Asked at node 2, the resize grows its partners to its size, and it comes back.
  ASSERT_NO_FATAL_FAILURE(ResizeAgainAt(2));
}

}  // namespace
}  // namespace duplane::e2e
