// Mirrored devices on the network bed (each node in a network namespace of its own) under the
// faults administrators lose mirrors to: a node killed and started again over and over, the
// synchronisation link cut while the heartbeat stays, both links cut, a damaged header at
// start, the partner's disk full, and a slow synchronisation link. Each row runs under
// the verifying writer, and at its end every acknowledged write reads back the same through
// every node. Every cut carries a time-out of its own, so no fault outlives its bound.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_fault_fixture.h"
#include "mirror_plugin/e2e/tests/overlapping_writers.h"
#include "mirror_plugin/header/disk_header.h"

namespace duplane::e2e {
namespace {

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
// goes on taking writes with its partner marked not synchronised, the partner neither takes a
// write nor serves the older data it holds, and once the link returns the partner comes back in
// step with every write.
TEST_F(MirrorFaultTest, SyncLinkCutWithHeartbeatUpKeepsOneNodeAndResynchronises) {
  StartMirror(2);
  if (IsSkipped() || HasFatalFailure()) return;
  VerifyingWriter writer(*mirror_, 1);
  writer.Start();
  ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites, kFaultStepLimit)) << Output();
  std::string error;
  ASSERT_TRUE(bed_->CutBoth(1, 2, Channel::kSync, kCutLimit, &error)) << error;
  ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites, kDecisionLimit)) << "no writes with the sync link cut" << Output();
  const size_t kept = writer.node();
  const size_t other = 3 - kept;
  const auto partner_out_of_step = [](const std::string& description) {
    return FieldOf(description, "ha_partner_node1_sync_status") != "1" &&
           FieldOf(description, "ha_partner_node1_is_exist_heartbeat_valid_connection") == "1";
  };
  EXPECT_TRUE(EventuallyDescribes(kept, partner_out_of_step))
      << "node " << kept << " still counts its partner in step: " << mirror_->Description(kept);
  writer.Stop();
  const Side side = Probe(writer, other, kept);
  EXPECT_FALSE(side.writable) << "node " << other << " took a write while node " << kept << " kept the device";
  EXPECT_EQ(side.stale, "") << "node " << other << " served older data than node " << kept;
  ASSERT_TRUE(bed_->Heal(&error)) << error;
  ExpectEveryWriteEverywhere(writer);
}

// An UNMAP through node 1 just after the synchronisation link was cut (the heartbeat stays): it
// fails on node 2, which is decided about before the client hears GOOD, as after a write. Once
// an UNMAP is answered GOOD no node serves the blocks' old data, and after the link is back both
// nodes read zeros there. (Answered GOOD at once, it left node 2 in step with the old data,
// which node 2 read to its clients until something else gave it up.)
TEST_F(MirrorFaultTest, AnUnmapAPartnerMissedIsAnsweredOnlyOnceThePartnerIsDecidedAbout) {
  StartMirror(2);
  if (IsSkipped() || HasFatalFailure()) return;
  constexpr uint32_t kBlocks = kProbeBytes / 512;
  auto client = ServingSession(*mirror_, 1, kProbeInitiator);
  ASSERT_TRUE(client) << Output();
  std::vector<uint8_t> old_data = RandomBytes(kProbeBytes, 130);
  std::vector<uint8_t> written = old_data;
  ASSERT_TRUE(WriteThrough(client.get(), kProbeBlock, written)) << Output();
  std::string error;
  ASSERT_TRUE(bed_->CutBoth(1, 2, Channel::kSync, kCutLimit, &error)) << error;
  unmap_list range{kProbeBlock, kBlocks};
  scsi_task* task = iscsi_unmap_sync(client.get(), 0, 0, 0, &range, 1);
  const bool unmapped = task != nullptr && task->status == SCSI_STATUS_GOOD;
  if (task != nullptr) scsi_free_scsi_task(task);
  const std::vector<uint8_t> zeros(kProbeBytes, 0);
  if (unmapped) {
    for (size_t n = 1; n <= 2; ++n) {
      auto reader = SessionTo(*mirror_, n, "iqn.2026-12.local.lumivane:unmap-reader");
      if (!reader) continue;
      const std::vector<uint8_t> read = ReadThrough(reader.get(), kProbeBlock, kProbeBytes);
      EXPECT_FALSE(read == old_data) << "node " << n << " served the unmapped blocks' old data"
                                     << Output();
    }
  }
  ASSERT_TRUE(bed_->Heal(&error)) << error;
  ASSERT_TRUE(mirror_->WaitInStep(kFaultStepLimit, &error)) << error << Output();
  ASSERT_TRUE(mirror_->WaitServing(kFaultStepLimit, &error)) << error << Output();
  const std::vector<uint8_t> first = ImageBytes(mirror_->ImagePath(1), kProbeBlock, kProbeBytes);
  EXPECT_TRUE(ImageBytes(mirror_->ImagePath(2), kProbeBlock, kProbeBytes) == first)
      << "the nodes hold different data where the UNMAP went" << Output();
  if (unmapped) {
    EXPECT_TRUE(first == zeros) << "an acknowledged UNMAP is lost" << Output();
  }
}

// Three nodes, node 2's synchronisation links to the partners a row names cut (the heartbeat
// stays), one write through node 2: the partners behind the cut do not take it, the others do.
// Then either node 2 or those behind the cut are decided out (when node 2 loses, its client is
// not told GOOD), or, in the rows that kill it, node 2 dies once the write stands where it went,
// before any decision: nobody but the dead node knew who took it. Once all are back in step
// every node holds one copy of the blocks: the acknowledged write where it was, else the write
// or what stood before. (Node 2 out after a cut to node 1 alone, nobody told node 3 that node 1
// lacked the blocks, and node 2 killed, nobody could: nodes 1 and 3 both stayed in step with
// different data there, and node 2's rejoin kept it; node 2 killed with the write on its own
// storage alone, its fast rejoin kept it there.)
struct WriteAcrossACut {
  const char* name;
  std::vector<size_t> cut_from_2;  // the partners node 2's synchronisation links to are cut
  bool killed;                     // node 2 is killed before any decision, then started again
  std::vector<size_t> holding;     // (killed) the nodes whose image holds the write by then
  size_t bytes;                    // the write's length
};

void PrintTo(const WriteAcrossACut& row, std::ostream* out) { *out << row.name; }

class WriteAcrossACutTest : public MirrorFaultTest,
                            public ::testing::WithParamInterface<WriteAcrossACut> {
 protected:
  // Node 2 killed with the write `data` out: once the write stands on `holding`, while node 2
  // still waits for the partners behind the cut (a partner-command time-out).
  void KillWhileWriting(iscsi_context* client, const std::vector<uint8_t>& data,
                        const std::vector<size_t>& holding) {
    const size_t bytes = data.size();
    std::thread writing([client, data] {
      std::vector<uint8_t> sent = data;
      WriteThrough(client, kProbeBlock, sent);  // node 2 dies before it answers
    });
    const auto deadline = std::chrono::steady_clock::now() + kFaultStepLimit;
    const auto stands = [&] {
      return std::all_of(holding.begin(), holding.end(), [&](size_t n) {
        return ImageBytes(mirror_->ImagePath(n), kProbeBlock, bytes) == data;
      });
    };
    while (!stands() && std::chrono::steady_clock::now() < deadline) {
    }
    const bool stood = stands();
    mirror_->nodes().Kill(2);
    writing.join();
    ASSERT_TRUE(stood) << "the write never stood on the nodes it went to" << Output();
    // What the dead node's kernel still held to send goes with it, as with the machine: its
    // connections are ended, else their last data would reach the partners once the cut heals.
    std::string error;
    ASSERT_TRUE(bed_->RunIn(2, {"ss", "--kill", "--tcp", "state", "all"}, &error)) << error;
  }
};

TEST_P(WriteAcrossACutTest, AWriteOnlySomeNodesTookIsOnEveryNodeOrNoneOnceAllAreBack) {
  const WriteAcrossACut& row = GetParam();
  StartMirror(3);
  if (IsSkipped() || HasFatalFailure()) return;
  auto client = ServingSession(*mirror_, 2, kProbeInitiator);
  ASSERT_TRUE(client) << Output();
  std::vector<uint8_t> before = RandomBytes(row.bytes, 1301);
  ASSERT_TRUE(WriteThrough(client.get(), kProbeBlock, before)) << Output();
  std::string error;
  for (size_t partner : row.cut_from_2) {
    ASSERT_TRUE(bed_->CutBoth(2, partner, Channel::kSync, kCutLimit, &error)) << error;
  }
  std::vector<uint8_t> across = RandomBytes(row.bytes, 1302);
  bool acknowledged = false;
  if (row.killed) {
    KillWhileWriting(client.get(), across, row.holding);
    if (HasFatalFailure()) return;
  } else {
    acknowledged = WriteThrough(client.get(), kProbeBlock, across);
  }
  ASSERT_TRUE(bed_->Heal(&error)) << error;
  if (row.killed) {
    ASSERT_TRUE(mirror_->Restart(2, &error)) << error;
  }
  ASSERT_TRUE(mirror_->WaitInStep(kFaultStepLimit, &error)) << error << Output();
  ASSERT_TRUE(mirror_->WaitServing(kFaultStepLimit, &error)) << error << Output();
  const std::vector<uint8_t> first = ImageBytes(mirror_->ImagePath(1), kProbeBlock, row.bytes);
  for (size_t n = 2; n <= 3; ++n) {
    EXPECT_TRUE(ImageBytes(mirror_->ImagePath(n), kProbeBlock, row.bytes) == first)
        << "nodes 1 and " << n << " hold different data where the write went ("
        << (acknowledged ? "acknowledged" : "not acknowledged") << ", node 1 "
        << (first == across ? "the write" : "not the write") << ")" << Output();
  }
  EXPECT_TRUE(first == across || (!acknowledged && first == before))
      << "the blocks hold neither write" << (acknowledged ? ", the last acknowledged" : "")
      << Output();
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, WriteAcrossACutTest,
    // A write of a killed node longer than what one partner write of the passing on carries
    // (a mebibyte), so that it is passed on in pieces.
    ::testing::Values(WriteAcrossACut{"OnePartnerCutOff", {1}, false, {}, kProbeBytes},
                      WriteAcrossACut{"BothPartnersCutOff", {1, 3}, false, {}, kProbeBytes},
                      WriteAcrossACut{"KilledWhenOnePartnerTookIt", {1}, true, {2, 3}, 3 << 19},
                      WriteAcrossACut{"KilledWhenNoPartnerTookIt", {1, 3}, true, {2}, 3 << 19}),
    [](const ::testing::TestParamInfo<WriteAcrossACut>& row) { return std::string(row.param.name); });

// Writes of every kind that overlap each other, sent through every node at once while the
// synchronisation link between two nodes is cut (the heartbeat stays), decided about and then
// restored: the clients go on through the nodes that keep the device, and once all are back in
// step one copy of the range is on every node and portal, no acknowledged write lost. (A node
// whose decision waited long for the failover section once sent a write it had stamped 35 s
// before again, and the partner wrote it whole over the writes made since.)
struct OverlapCut {
  const char* name;
  size_t nodes;
  size_t from, to;  // the nodes whose synchronisation link is cut
};

void PrintTo(const OverlapCut& cut, std::ostream* out) { *out << cut.name; }

class OverlapCutTest : public MirrorFaultTest, public ::testing::WithParamInterface<OverlapCut> {
 protected:
  // A failure here is rare and shows only over many runs: the nodes' whole logs are kept.
  void TearDown() override {
    if (mirror_) KeepWholeNodeLogsOfAFailure(*mirror_);
  }
};

TEST_P(OverlapCutTest, OneCopyOfTheOverlappingWritesOnceTheLinkIsBack) {
  constexpr size_t kWritesBetweenSteps = 200;
  const OverlapCut cut = GetParam();
  StartMirror(cut.nodes);
  if (IsSkipped() || HasFatalFailure()) return;
  using enum WriteKind;
  OverlappingWriters writers(
      *mirror_, {kWrite10, kWrite16, kWriteSame, kUnmap, kCompareAndWrite, kExtendedCopy}, 131);
  writers.Start(SIZE_MAX / 2);
  ASSERT_TRUE(writers.WaitForAcknowledged(kWritesBetweenSteps, kFaultStepLimit)) << Output();
  std::string error;
  ASSERT_TRUE(bed_->CutBoth(cut.from, cut.to, Channel::kSync, kCutLimit, &error)) << error;
  // The cut is decided about (one of its nodes counts the other out) before the link is back,
  // with writes of every node in flight across it meanwhile.
  const auto counts_out = [](size_t n, size_t other) {
    return "ha_partner_node" + std::to_string(other < n ? other : other - 1) + "_sync_status";
  };
  const auto decided = [&] {
    return mirror_->DescriptionValue(cut.from, counts_out(cut.from, cut.to)) == "3" ||
           mirror_->DescriptionValue(cut.to, counts_out(cut.to, cut.from)) == "3";
  };
  const auto decision_deadline = std::chrono::steady_clock::now() + kDecisionLimit;
  while (!decided()) {
    ASSERT_LT(std::chrono::steady_clock::now(), decision_deadline)
        << "the cut was never decided about" << Output();
  }
  ASSERT_TRUE(writers.WaitForAcknowledged(kWritesBetweenSteps, kDecisionLimit))
      << "no writes with the sync link cut" << Output();
  ASSERT_TRUE(bed_->Heal(&error)) << error;
  ASSERT_TRUE(mirror_->WaitInStep(kFaultStepLimit, &error)) << error << Output();
  ASSERT_TRUE(writers.WaitForAcknowledged(kWritesBetweenSteps, kFaultStepLimit))
      << "the writers stopped once the link was back" << Output();
  writers.Stop();
  ASSERT_TRUE(mirror_->WaitInStep(kFaultStepLimit, &error)) << error << Output();
  ASSERT_TRUE(mirror_->WaitServing(kFaultStepLimit, &error)) << error << Output();
  EXPECT_EQ(OneCopyEverywhere(*mirror_, writers), "") << Output();
}

INSTANTIATE_TEST_SUITE_P(Cuts, OverlapCutTest,
                         ::testing::Values(OverlapCut{"TwoNodes", 2, 1, 2},
                                           OverlapCut{"ThreeNodesOneToTwo", 3, 1, 2},
                                           OverlapCut{"ThreeNodesTwoToThree", 3, 2, 3}),
                         [](const ::testing::TestParamInfo<OverlapCut>& cut) {
                           return std::string(cut.param.name);
                         });

// Both links cut: at most one side takes writes while the partition lasts, the other serves no
// older data, and after it heals every acknowledged write reads back from both nodes.
TEST_F(MirrorFaultTest, PartitionLeavesAtMostOneSideWritable) {
  StartMirror(2);
  if (IsSkipped() || HasFatalFailure()) return;
  VerifyingWriter writer(*mirror_, 1);
  writer.Start();
  ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites, kFaultStepLimit)) << Output();
  std::string error;
  ASSERT_TRUE(bed_->Partition(1, 2, kCutLimit, &error)) << error;
  // Once the writer has had writes acknowledged after the cut, the sides have decided.
  ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites, kDecisionLimit)) << "no writes in the partition" << Output();
  const size_t kept = writer.node();
  const size_t other = 3 - kept;
  writer.Stop();
  const Side side = Probe(writer, other, kept);
  EXPECT_FALSE(side.writable) << "both halves took writes in the partition (the writer's through node " << kept << ")";
  EXPECT_EQ(side.stale, "") << "node " << other << " served older data than node " << kept;
  ASSERT_TRUE(bed_->Heal(&error)) << error;
  ExpectEveryWriteEverywhere(writer);
  if (side.writable) {
    // What the other side acknowledged must not be lost either.
    for (size_t n = 1; n <= 2; ++n) {
      auto session = ServingSession(*mirror_, n, kProbeInitiator);
      ASSERT_TRUE(session) << "node " << n;
      EXPECT_TRUE(ReadThrough(session.get(), kProbeBlock, kProbeBytes) == side.probe)
          << "the write node " << other << " acknowledged in the partition is not on node " << n;
    }
  }
}

// A silent partition (both links cut, nothing refused) under the writer: the sides decide
// within one and a half partner-command time-outs of the first write that met it (the write's
// own time-out and half a one for the decision), so that no write waits longer, as a Linux
// initiator's 30 s command time-out needs of the product's 15 s; and while the decision is
// pending, no node reports itself and its partner synchronized with no valid link between them.
// (Before, a write waited for the write, two pings and a shutdown ping, each a whole time-out,
// and the portal probes: 48.9 s with the product's times, while both nodes reported the mirror
// in step.)
TEST_F(MirrorFaultTest, APartitionIsDecidedWithinATimeOutAndAHalfWithTheStatusTrueMeanwhile) {
  StartMirror(2);
  if (IsSkipped() || HasFatalFailure()) return;
  VerifyingWriter writer(*mirror_, 1);
  writer.Start();
  ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites, kFaultStepLimit)) << Output();
  std::string error;
  ASSERT_TRUE(bed_->Partition(1, 2, kCutLimit, &error)) << error;
  // Both nodes' word on the mirror, asked again and again until the writer's writes go on.
  const auto in_step_without_a_link = [](const std::string& description) {
    return FieldOf(description, "ha_synch_status") == "1" &&
           FieldOf(description, "ha_partner_node1_sync_status") == "1" &&
           FieldOf(description, "ha_partner_node1_is_exist_sync_valid_connection") != "1" &&
           FieldOf(description, "ha_partner_node1_is_exist_heartbeat_valid_connection") != "1";
  };
  // Asked until a node no longer counts its partner in step.
  const auto deadline = std::chrono::steady_clock::now() + kDecisionLimit;
  for (bool counted_out = false; !counted_out;) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "neither node counts the other out" << Output();
    for (size_t n = 1; n <= 2; ++n) {
      const std::string description = mirror_->Description(n);
      EXPECT_FALSE(in_step_without_a_link(description))
          << "node " << n << " reports the mirror in step with no valid link: " << description;
      counted_out = counted_out || FieldOf(description, "ha_partner_node1_sync_status") == "3";
    }
  }
  ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites, kDecisionLimit)) << "no writes in the partition" << Output();
  // The slack for a loaded machine's scheduling stays under half a time-out, so that a write
  // held for two whole time-outs (a decision that waits a time-out of its own) still fails.
  const auto bound =
      std::chrono::milliseconds(test_support::ShortFaultTimes::kScsiSendTimeoutSeconds * 1500);
  const auto slack =
      std::chrono::milliseconds(test_support::ShortFaultTimes::kScsiSendTimeoutSeconds * 440);
  EXPECT_LE(writer.LongestWrite(), bound + slack) << Output();
  writer.Stop();
  ASSERT_TRUE(bed_->Heal(&error)) << error;
  ExpectEveryWriteEverywhere(writer);
}

// A binary header (the older format, which a node still opens and converts) whose check value
// no longer matches its bytes: sealed with its MD5 and then changed in the disk size of its
// fixed area, as a bit flip on the disk would. Empty when the block cannot be made.
std::string BinaryHeaderWithWrongCheckValue() {
  LVDSK_HEADER* block = DiskHeader_Create(3, 2);
  if (block == nullptr) return {};
  block->disk_size = kFaultImageMib << 11;
  uint8_t check[32] = {};
  const bool sealed = DiskHeader_ComputeHash(block, check) == 0;
  std::memcpy(block->check, check, sizeof check);
  std::string bytes(reinterpret_cast<const char*>(block), (block->length + 511) / 512 * 512);
  DiskHeader_Destroy(block);
  // The sealed block reads back; the changed one is refused for its check value alone.
  LVDSK_HEADER* intact = sealed ? DiskHeader_ReadBytes(bytes.data(), bytes.size()) : nullptr;
  if (intact == nullptr) return {};
  DiskHeader_Destroy(intact);
  bytes[offsetof(LVDSK_HEADER, disk_size)] ^= 0x04;
  return bytes;
}

struct Damage {
  const char* name;
  // Changes the header file's bytes.
  void (*apply)(std::string& header);
};

class DamagedHeaderTest : public MirrorFaultTest, public ::testing::WithParamInterface<Damage> {};

// Node 2's header damaged while it is down: started again, it refuses to serve the device and
// says so in its log and its events, node 1 goes on taking writes alone, and with its header
// put back node 2 comes back in step with every write.
TEST_P(DamagedHeaderTest, TheNodeRefusesTheDeviceAndThePartnerGoesOn) {
  StartMirror(2);
  if (IsSkipped() || HasFatalFailure()) return;
  VerifyingWriter writer(*mirror_, 1);
  writer.Start();
  ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites, kFaultStepLimit)) << Output();
  std::string error;
  ASSERT_EQ(mirror_->nodes().Stop(2), 0);
  const std::string path = HeaderPath(2);
  const std::string good = FileText(path);
  ASSERT_FALSE(good.empty()) << path;
  std::string damaged = good;
  GetParam().apply(damaged);
  ASSERT_NE(damaged, good);
  WriteFile(path, damaged);
  ASSERT_TRUE(mirror_->Restart(2, &error)) << error;
  ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites, kDecisionLimit)) << "node 1 stopped taking writes" << Output();
  EXPECT_FALSE(SessionTo(*mirror_, 2, kProbeInitiator)) << "node 2 serves the device from a damaged header";
  const std::string log = mirror_->LogTail(2, 200000);
  EXPECT_NE(log.find("Unable to open the \"C:\\images\\mirror.img\" device header"), std::string::npos)
      << "node 2's log does not say which header it could not open: " << log;
  // The service's event of a device it could not open, once: "UID=n;code=260;sev=3;...;msg=mirror".
  const std::string events = mirror_->Line(2, "list -what:\"events\" -eventUID:\"0xffffffff\"");
  std::istringstream lines(events);
  size_t refusals = 0;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string named = std::string(";msg=") + MirrorNodes::kDeviceName;
    refusals += line.find(";code=260;sev=3;") != std::string::npos && line.size() >= named.size() &&
                line.compare(line.size() - named.size(), named.size(), named) == 0;
  }
  EXPECT_EQ(refusals, 1u) << "node 2 did not report the device it could not open: " << events;
  ASSERT_EQ(mirror_->nodes().Stop(2), 0);
  WriteFile(path, good);
  ASSERT_TRUE(mirror_->Restart(2, &error)) << error;
  ExpectEveryWriteEverywhere(writer);
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedHeaderTest,
    ::testing::Values(Damage{"Truncated", [](std::string& header) { header.resize(header.size() / 3); }},
                      Damage{"Empty", [](std::string& header) { header.clear(); }},
                      Damage{"BitFlipsAtTheStart",
                             [](std::string& header) {
                               for (size_t at = 2; at < 64 && at < header.size(); at += 7) header[at] ^= 0x21;
                             }},
                      Damage{"ZeroedTail",
                             [](std::string& header) {
                               std::fill(header.begin() + header.size() / 2, header.end(), '\0');
                             }},
                      Damage{"WrongCheckValue",
                             [](std::string& header) {
                               // Left as it was (and the row refused) when no block can be made.
                               if (std::string made = BinaryHeaderWithWrongCheckValue(); !made.empty()) header = made;
                             }}),
    [](const ::testing::TestParamInfo<Damage>& damage) { return std::string(damage.param.name); });

// Node 2's images on a small disk that fills up under writes: node 2 reports the storage
// failure (event 790) and leaves the mirror, node 1 goes on taking writes with node 2 out of
// step, nothing acknowledged is lost, and once the space is back node 2 comes back in step with
// every write. The images start sparse (synchronised as they are, both
// empty), so the writer's blocks are what takes the space.
TEST_F(MirrorFaultTest, PartnersDiskFullTakesItOutUntilSpaceReturns) {
  const std::string images = StartMirrorWithNode2OnASmallDisk(4);
  if (IsSkipped() || HasFatalFailure()) return;
  // The rest of the disk taken, but for a little of what the writer's slots need.
  const std::string filler = images + "/filler";
  {
    std::ofstream file(filler, std::ios::binary);
    const std::string chunk(64 * 1024, 'f');
    const uint64_t room = std::filesystem::space(images).available;
    const uint64_t keep = kSlotRangeBytes / 4;
    for (uint64_t written = 0; written + chunk.size() + keep <= room && file; written += chunk.size()) file << chunk;
  }
  VerifyingWriter writer(*mirror_, 1);
  writer.Start();
  ASSERT_TRUE(writer.WaitForAcknowledged(VerifyingWriter::kSlots * 2, kDecisionLimit))
      << "node 1 stopped taking writes with node 2's disk full" << Output();
  EXPECT_EQ(writer.node(), 1u);
  const auto partner_out_of_step = [](const std::string& description) {
    return FieldOf(description, "ha_partner_node1_sync_status") != "1";
  };
  EXPECT_TRUE(EventuallyDescribes(1, partner_out_of_step))
      << "node 1 still counts node 2 in step with its disk full: " << mirror_->Description(1) << Output();
  const std::string log = mirror_->LogTail(2, size_t{1} << 24);
  EXPECT_EQ(Occurrences(log, "event 790 (type 3)"), 1u) << "node 2 did not report its storage failure once: " << log;
  std::filesystem::remove(filler);
  ExpectEveryWriteEverywhere(writer);
}

// Node 2's image on a disk of half its size: every block of the device written once through
// node 1, in a shuffled order, so that node 2's writes fail part-way with its disk full. Node 1
// acknowledges every write, node 2 leaves the mirror, and once its disk is given room it comes
// back in step with every block: no write that failed at node 2 is lost for it, and the images
// agree byte for byte. (A partner write that failed was once marked for the resynchronisation on
// one branch only, and the node came back "in step" without it.)
TEST_F(MirrorFaultTest, APartnerDiskSmallerThanItsImageLosesNoWriteOnceItHasRoom) {
  constexpr size_t kBlockBytes = 4096;
  constexpr size_t kBlocks = (kFaultImageMib << 20) / kBlockBytes;
  const std::string images = StartMirrorWithNode2OnASmallDisk(kFaultImageMib / 2);
  if (IsSkipped() || HasFatalFailure()) return;
  std::vector<uint8_t> expected(kFaultImageMib << 20, 0);
  {
    auto client = SessionTo(*mirror_, 1, kProbeInitiator);
    ASSERT_TRUE(client);
    std::vector<size_t> order(kBlocks);
    for (size_t i = 0; i < kBlocks; ++i) order[i] = (i * 1237) % kBlocks;  // 1237 is prime to 2048
    size_t acknowledged = 0;
    for (size_t i = 0; i < kBlocks; ++i) {
      std::vector<uint8_t> data = RandomBytes(kBlockBytes, uint32_t(i + 1));
      std::copy(data.begin(), data.end(), expected.begin() + order[i] * kBlockBytes);
      if (WriteThrough(client.get(), order[i] * (kBlockBytes / 512), data)) ++acknowledged;
    }
    ASSERT_EQ(acknowledged, kBlocks) << "node 1 refused writes with node 2's disk full" << Output();
  }
  EXPECT_TRUE(EventuallyDescribes(1, [](const std::string& description) {
    return FieldOf(description, "ha_partner_node1_sync_status") != "1";
  })) << "node 1 still counts node 2 in step with its disk full" << Output();
  std::string error;
  ASSERT_TRUE(bed_->GrowSmallDisk(images, 4 * kFaultImageMib, &error)) << error;
  ASSERT_TRUE(mirror_->WaitInStep(kFaultStepLimit, &error)) << error << Output();
  ASSERT_TRUE(mirror_->WaitServing(kFaultStepLimit, &error)) << error << Output();
  EXPECT_TRUE(ImageBytes(mirror_->ImagePath(1), 0, expected.size()) == expected) << "node 1's image" << Output();
  EXPECT_TRUE(ImageBytes(mirror_->ImagePath(2), 0, expected.size()) == expected) << "node 2's image" << Output();
  auto through_2 = ServingSession(*mirror_, 2, kProbeInitiator);
  ASSERT_TRUE(through_2) << Output();
  EXPECT_TRUE(ReadThrough(through_2.get(), 0, expected.size()) == expected) << "read through node 2";
}

// The synchronisation link slowed (a delay with jitter each way, so packets also come out of
// order): the writes stay mirrored, the partner stays in step all along, and every write reads
// back from both nodes.
TEST_F(MirrorFaultTest, SlowSyncLinkKeepsTheMirrorInStep) {
  StartMirror(2, true);
  if (IsSkipped() || HasFatalFailure()) return;
  std::string error;
  ASSERT_TRUE(bed_->SetDelay(15, 10, &error)) << error;
  VerifyingWriter writer(*mirror_, 1);
  writer.Start();
  ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites, kFaultStepLimit)) << Output();
  EXPECT_EQ(mirror_->DescriptionValue(1, "ha_partner_node1_sync_status"), "1") << Output();
  ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites, kFaultStepLimit)) << Output();
  EXPECT_EQ(writer.node(), 1u) << "a write failed over the slow link" << Output();
  EXPECT_EQ(mirror_->DescriptionValue(1, "ha_partner_node1_sync_status"), "1") << Output();
  ExpectEveryWriteEverywhere(writer);
}

}  // namespace
}  // namespace duplane::e2e
