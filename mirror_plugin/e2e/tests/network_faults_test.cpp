// Mirrored devices on the network bed (each node in a network namespace of its own) under the
// faults administrators lose mirrors to: a node killed and started again over and over, the
// synchronisation link cut while the heartbeat stays, and both links cut. Each row runs under
// the verifying writer, and at its end every acknowledged write reads back the same through
// every node. Every cut carries a time-out of its own, so no fault outlives its bound.
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "mirror_plugin/e2e/tests/verifying_writer.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"
#include "tests/support/network_bed/network_bed.h"

namespace duplane::e2e {
namespace {

using test_support::MirrorNodes;
using test_support::NetworkBed;
using Channel = NetworkBed::Channel;

constexpr uint64_t kFaultImageMib = 8;
constexpr size_t kFaultWrites = 60;
constexpr std::chrono::seconds kFaultStepLimit{90};
constexpr std::chrono::seconds kCutLimit{120};  // no cut of a row outlives this

// What a running node holds, counted from /proc: its threads, open descriptors and the
// established iSCSI connections of its namespace (clients' and partners' sessions).
struct Holdings {
  size_t threads = 0, descriptors = 0, sessions = 0;
};

size_t Entries(const std::string& folder) {
  size_t count = 0;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
  }
  return count;
}

Holdings HoldingsOf(pid_t pid) {
  Holdings holdings;
  const std::string proc = "/proc/" + std::to_string(pid);
  holdings.threads = Entries(proc + "/task");
  holdings.descriptors = Entries(proc + "/fd");
  std::ifstream tcp(proc + "/net/tcp");
  std::string line;
  std::getline(tcp, line);  // the heading
  while (std::getline(tcp, line)) {
    // "sl local_address rem_address st ...": iSCSI is port 3260 (0CBC) on either end; 01 is
    // ESTABLISHED.
    char local[64] = {}, remote[64] = {}, state[8] = {};
    if (std::sscanf(line.c_str(), "%*s %63s %63s %7s", local, remote, state) != 3) continue;
    const std::string ends = std::string(local) + " " + remote;
    if (std::string(state) == "01" && ends.find(":0CBC") != std::string::npos) ++holdings.sessions;
  }
  return holdings;
}

std::string Show(const Holdings& holdings) {
  return std::to_string(holdings.threads) + " threads, " + std::to_string(holdings.descriptors) +
         " descriptors, " + std::to_string(holdings.sessions) + " iSCSI connections";
}

class MirrorFaultTest : public ::testing::Test {
 protected:
  void StartMirror(size_t count, bool delayed_pair = false) {
    const std::string unavailable = NetworkBed::Unavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    bed_ = std::make_unique<NetworkBed>(count, delayed_pair);
    ASSERT_TRUE(bed_->ok()) << bed_->error();
    mirror_ = std::make_unique<MirrorNodes>(count, test_support::NodeOptions{std::nullopt, {}, 30000}, bed_->Placements());
    std::string error;
    ASSERT_TRUE(mirror_->Start(&error)) << error;
    ASSERT_TRUE(mirror_->Create(kFaultImageMib, &error)) << error;
    ASSERT_TRUE(mirror_->Synchronize(MirrorNodes::kClear, kFaultStepLimit, &error)) << error << Output();
    ASSERT_TRUE(mirror_->WaitServing(kFaultStepLimit, &error)) << error << Output();
  }

  // Once the nodes are back in step: every acknowledged write through every node, and equal
  // images.
  void ExpectEveryWriteEverywhere(VerifyingWriter& writer) {
    writer.Stop();
    std::string error;
    ASSERT_TRUE(mirror_->WaitInStep(kFaultStepLimit, &error)) << error << Output();
    ASSERT_TRUE(mirror_->WaitServing(kFaultStepLimit, &error)) << error << Output();
    for (size_t n = 1; n <= mirror_->count(); ++n) EXPECT_EQ(writer.Verify(n), "") << "node " << n << Output();
    const uint64_t bytes = kFaultImageMib << 20;
    const std::vector<uint8_t> first = ImageBytes(mirror_->ImagePath(1), 0, bytes);
    for (size_t n = 2; n <= mirror_->count(); ++n) {
      EXPECT_TRUE(ImageBytes(mirror_->ImagePath(n), 0, bytes) == first)
          << "the images of nodes 1 and " << n << " differ" << Output();
    }
  }

  // Whether `holds` becomes true of node `n`'s description within the step limit.
  template <typename Holds>
  bool EventuallyDescribes(size_t n, Holds holds) {
    const auto deadline = std::chrono::steady_clock::now() + kFaultStepLimit;
    while (!holds(mirror_->Description(n))) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      // The node changes its state on its own threads; ask again shortly.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
  }

  std::string Output() { return mirror_ ? NodeLogs(*mirror_) : std::string(); }

  std::unique_ptr<NetworkBed> bed_;
  std::unique_ptr<MirrorNodes> mirror_;
};

// Node 3 of three killed and started again ten times under writes: nothing acknowledged is
// lost, and the survivors hold no more threads, descriptors or sessions than before, give or
// take what a single restart leaves in flight (a leak of one per restart shows as ten).
TEST_F(MirrorFaultTest, RestartLoopLosesNothingAndLeaksNothingOnTheSurvivors) {
  constexpr size_t kRestarts = 10;
  constexpr size_t kSlack = 3;
  StartMirror(3);
  if (IsSkipped() || HasFatalFailure()) return;
  VerifyingWriter writer(*mirror_, 1);
  writer.Start();
  ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites, kFaultStepLimit)) << Output();
  std::string error;
  const Holdings before[] = {HoldingsOf(mirror_->nodes().node(1).process.pid()),
                             HoldingsOf(mirror_->nodes().node(2).process.pid())};
  for (size_t round = 1; round <= kRestarts; ++round) {
    mirror_->nodes().Kill(3);
    ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites / 4, kFaultStepLimit))
        << "round " << round << ": the writer stopped with node 3 gone" << Output();
    ASSERT_TRUE(mirror_->Restart(3, &error)) << "round " << round << ": " << error;
    ASSERT_TRUE(mirror_->WaitInStep(kFaultStepLimit, &error)) << "round " << round << ": " << error << Output();
    ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites / 4, kFaultStepLimit))
        << "round " << round << ": the writer stopped once node 3 was back" << Output();
  }
  ExpectEveryWriteEverywhere(writer);
  for (size_t n = 1; n <= 2; ++n) {
    const pid_t pid = mirror_->nodes().node(n).process.pid();
    const Holdings& was = before[n - 1];
    const auto deadline = std::chrono::steady_clock::now() + kFaultStepLimit;
    Holdings now = HoldingsOf(pid);
    while (now.threads > was.threads + kSlack || now.descriptors > was.descriptors + kSlack ||
           now.sessions > was.sessions + kSlack) {
      if (std::chrono::steady_clock::now() > deadline) break;
      // Ended sessions let go of their threads on their own; count again shortly.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      now = HoldingsOf(pid);
    }
    EXPECT_LE(now.threads, was.threads + kSlack) << "node " << n << " before: " << Show(was) << "; after: " << Show(now);
    EXPECT_LE(now.descriptors, was.descriptors + kSlack) << "node " << n << " before: " << Show(was) << "; after: " << Show(now);
    EXPECT_LE(now.sessions, was.sessions + kSlack) << "node " << n << " before: " << Show(was) << "; after: " << Show(now);
  }
}

// The synchronisation link cut both ways while the heartbeat stays: the node the strategy keeps
// goes on taking writes with its partner marked not synchronised, and once the link returns the
// partner comes back in step with every write.
TEST_F(MirrorFaultTest, SyncLinkCutWithHeartbeatUpKeepsOneNodeAndResynchronises) {
  StartMirror(2);
  if (IsSkipped() || HasFatalFailure()) return;
  VerifyingWriter writer(*mirror_, 1);
  writer.Start();
  ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites, kFaultStepLimit)) << Output();
  std::string error;
  ASSERT_TRUE(bed_->CutBoth(1, 2, Channel::kSync, kCutLimit, &error)) << error;
  ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites, kFaultStepLimit)) << "no writes with the sync link cut" << Output();
  const size_t kept = writer.node();
  const auto partner_out_of_step = [](const std::string& description) {
    return FieldOf(description, "ha_partner_node1_sync_status") != "1" &&
           FieldOf(description, "ha_partner_node1_is_exist_heartbeat_valid_connection") == "1";
  };
  EXPECT_TRUE(EventuallyDescribes(kept, partner_out_of_step))
      << "node " << kept << " still counts its partner in step: " << mirror_->Description(kept);
  ASSERT_TRUE(bed_->Heal(&error)) << error;
  ASSERT_TRUE(mirror_->WaitInStep(kFaultStepLimit, &error)) << error << Output();
  ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites, kFaultStepLimit)) << Output();
  ExpectEveryWriteEverywhere(writer);
}

// Both links cut: at most one side acknowledges writes while the partition lasts, and after it
// heals every acknowledged write, on either side, reads back from both nodes.
TEST_F(MirrorFaultTest, PartitionLeavesAtMostOneSideWritable) {
  StartMirror(2);
  if (IsSkipped() || HasFatalFailure()) return;
  VerifyingWriter writer(*mirror_, 1);
  writer.Start();
  ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites, kFaultStepLimit)) << Output();
  std::string error;
  ASSERT_TRUE(bed_->Partition(1, 2, kCutLimit, &error)) << error;
  // Once the writer has had writes acknowledged after the cut, the sides have decided: a second
  // client writes a block of its own, outside the writer's slots, through each node.
  ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites, kFaultStepLimit)) << "no writes in the partition" << Output();
  constexpr uint64_t kProbeBlock = VerifyingWriter::kFirstBlock + VerifyingWriter::kSlots * VerifyingWriter::kSlotBytes / 512;
  std::vector<std::vector<uint8_t>> probes;
  size_t writable = 0;
  for (size_t n = 1; n <= 2; ++n) {
    probes.push_back(RandomBytes(4096, uint32_t(n)));
    auto session = SessionTo(*mirror_, n, "iqn.2026-12.local.lumivane:partition-probe");
    std::vector<uint8_t> data = probes.back();
    const bool acknowledged = session && WriteThrough(session.get(), kProbeBlock + 8 * n, data);
    writable += acknowledged;
    if (!acknowledged) probes.back().clear();
  }
  const size_t writer_node = writer.node();
  EXPECT_TRUE(writer.WaitForAcknowledged(1, kFaultStepLimit));
  EXPECT_LE(writable, 1u) << "both halves took a write in the partition (the writer is on node " << writer_node << ")";
  ASSERT_TRUE(bed_->Heal(&error)) << error;
  ASSERT_TRUE(mirror_->WaitInStep(kFaultStepLimit, &error)) << error << Output();
  ExpectEveryWriteEverywhere(writer);
  for (size_t n = 1; n <= 2; ++n) {
    for (size_t probe = 1; probe <= 2; ++probe) {
      if (probes[probe - 1].empty()) continue;
      auto session = ServingSession(*mirror_, n, "iqn.2026-12.local.lumivane:partition-probe");
      ASSERT_TRUE(session) << "node " << n;
      EXPECT_TRUE(ReadThrough(session.get(), kProbeBlock + 8 * probe, 4096) == probes[probe - 1])
          << "the write acknowledged through node " << probe << " in the partition is not on node " << n;
    }
  }
}

}  // namespace
}  // namespace duplane::e2e
