// Long writes of a node that goes while they stand on one survivor alone: three nodes of a
// 1 GiB device, node 2's synchronisation links to node 3 cut (the heartbeat stays), and through
// node 2 a client writes 128 MiB at once (sixteen WRITE(16)s of the 8 MiB a command carries at
// most), or the same stretch in WRITE SAMEs, or unmaps the whole GiB in one UNMAP (128 block
// descriptors of 8 MiB). Once node 1 holds it, node 2 is killed before anyone decided about the
// cut: nobody but the dead node knew that node 3 missed it. Node 1 passes on what it holds of
// the dead node's writes, and the two survivors, both in step all along, hold the same bytes;
// with node 2 back, all three do.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_fault_fixture.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::RunToEnd;

constexpr uint64_t kImageMib = 1024;
constexpr uint64_t kBlocksPerMib = 2048;
constexpr uint32_t kCommandBlocks = 8 * kBlocksPerMib;  // the longest a command carries
constexpr size_t kCommands = 16;                          // 128 MiB of them
constexpr size_t kCompareBytes = 8 << 20;                 // the images are compared in pieces
constexpr char kPassedOn[] =
    "The last writes of the partner 'iqn.2026-12.local.lumivane:mirror-n2' are passed on.";
// What node 3 logs once it has decided about node 2, and when it takes itself out of the mirror.
constexpr char kDecidedAboutNode2[] =
    "Information about responder partner node('iqn.2026-12.local.lumivane:mirror-n2') was";
constexpr char kOutOfMirrorAlready[] =
    "Partner node 'iqn.2026-12.local.lumivane:mirror-n2' is out of the mirror already";
// ... or, told by node 1 that node 2 is out, once it has settled that it stays.
constexpr char kStaysAfterNode1sNotice[] =
    "The leave of the partner 'iqn.2026-12.local.lumivane:mirror-n2', counted out on a partner's "
    "notice, is settled: this node stays";
constexpr char kLeaves[] = "Current node will be shutdown";
constexpr char kShutsDown[] = "CHADevice::ShutdownCurrentNode: Params(";
// What node 1 logs when a synchronisation of its own brought node 3 in step.
constexpr char kNode1CopiedNode3[] =
    "event 782 (type 1) 'iqn.2026-12.local.lumivane:mirror-n1', 'iqn.2026-12.local.lumivane:mirror-n3'";
// The nodes' SCSI command send time-out here. A node decides about the cut once a command on a
// cut link (a probe goes every second) has waited this long: node 3 about node 2 as much as node
// 2 about node 3. The short fault times' 4 s were less than the cut, the 128 MiB to node 1 and
// the kill took on two loaded cores (up to 10 s), and node 3 then left the mirror first: not the
// fault this row is about. After the kill node 1 finds node 2 gone once its links to it have
// waited as long; the other short times stay.
constexpr uint32_t kPatientSendTimeoutSeconds = 30;

enum class LongWrite { kWrites, kWriteSames, kUnmap };

struct Row {
  const char* name;
  LongWrite kind;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// Data that tells where it lies: 8 bytes of its block's address in every block, the rest
// pseudo-random.
std::vector<uint8_t> AddressedBytes(uint64_t first_block, uint32_t blocks, uint32_t seed) {
  std::vector<uint8_t> data = RandomBytes(size_t{blocks} * 512, seed);
  for (uint32_t b = 0; b < blocks; ++b) {
    for (int i = 0; i < 8; ++i) data[b * 512 + i] = static_cast<uint8_t>((first_block + b) >> (8 * i));
  }
  return data;
}

// The bytes the file at `path` takes on its disk.
uint64_t AllocatedBytes(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? uint64_t(status.st_blocks) * 512 : UINT64_MAX;
}

class GonePartnerLongWritesTest : public MirrorFaultTest, public ::testing::WithParamInterface<Row> {
 protected:
  // The sessions to node 2 the long write goes through, logged in before the cut: a login
  // registers its session with every partner first.
  void LogInToNode2(LongWrite kind) {
    const size_t count = kind == LongWrite::kUnmap ? 1 : kCommands;
    for (size_t i = 0; i < count; ++i) {
      sessions_.push_back(SessionTo(*mirror_, 2, "iqn.2026-12.local.client:long-" + std::to_string(i)));
      ASSERT_TRUE(sessions_.back()) << Output();
    }
  }
  // Sends the row's long write through node 2 on threads of its own (node 2 dies before it
  // answers), and returns what node 1's image holds at each range once it took the write.
  struct Expected {
    uint64_t first_block;
    std::vector<uint8_t> bytes;
  };
  std::vector<Expected> SendThroughNode2(LongWrite kind) {
    std::vector<Expected> expected;
    if (kind == LongWrite::kUnmap) {
      writers_.emplace_back([client = sessions_[0].get()] {
        std::vector<unmap_list> ranges;
        for (uint64_t first = 0; first < kImageMib * kBlocksPerMib; first += kCommandBlocks) {
          ranges.push_back({first, kCommandBlocks});
        }
        RunToEnd(client, [&](iscsi_command_cb done, void* end) {
          return iscsi_unmap_task(client, 0, 0, 0, ranges.data(), static_cast<int>(ranges.size()), done, end);
        });
      });
      for (const Expected& spot : spots_) expected.push_back({spot.first_block, std::vector<uint8_t>(spot.bytes.size())});
      return expected;
    }
    for (size_t i = 0; i < kCommands; ++i) {
      const uint64_t first = kBlocksPerMib + i * kCommandBlocks;
      if (kind == LongWrite::kWrites) {
        expected.push_back({first, AddressedBytes(first, kCommandBlocks, 700 + static_cast<uint32_t>(i))});
      } else {
        // A WRITE SAME runs as the node's own writes of 256 KiB, one after another: what stands
        // on node 1 before node 2 goes is its first.
        std::vector<uint8_t> block = RandomBytes(512, 800 + static_cast<uint32_t>(i));
        std::vector<uint8_t> first_piece;
        for (uint32_t b = 0; b < 512; ++b) first_piece.insert(first_piece.end(), block.begin(), block.end());
        expected.push_back({first, std::move(first_piece)});
      }
      writers_.emplace_back([kind, first, client = sessions_[i].get(), data = expected.back().bytes] {
        std::vector<uint8_t> sent = data;
        if (kind == LongWrite::kWrites) {
          WriteThrough(client, first, sent);
          return;
        }
        RunToEnd(client, [&](iscsi_command_cb done, void* end) {
          return iscsi_writesame16_task(client, 0, first, sent.data(), 512, kCommandBlocks, 0, 0, 0, 0, done, end);
        });
      });
    }
    return expected;
  }

  // The synchronisation status node `n` reports of its partner node `partner`.
  std::string PartnerStatus(size_t n, size_t partner) {
    const std::string name = "iqn.2026-12.local.lumivane:mirror-n" + std::to_string(partner);
    for (const char* k : {"1", "2"}) {
      const std::string key = std::string("ha_partner_node") + k;
      if (mirror_->DescriptionValue(n, key + "_target_name") == name) {
        return mirror_->DescriptionValue(n, key + "_sync_status");
      }
    }
    return "";
  }

  bool Holds(size_t n, const std::vector<Expected>& expected) {
    for (const Expected& range : expected) {
      if (ImageBytes(mirror_->ImagePath(n), range.first_block, range.bytes.size()) != range.bytes) return false;
    }
    return true;
  }

  // The first piece where the images of nodes `a` and `b` differ, with how many bytes differ
  // there; empty when they are the same.
  std::string Difference(size_t a, size_t b) {
    for (uint64_t at = 0; at < (kImageMib << 20); at += kCompareBytes) {
      const std::vector<uint8_t> one = ImageBytes(mirror_->ImagePath(a), at / 512, kCompareBytes);
      const std::vector<uint8_t> other = ImageBytes(mirror_->ImagePath(b), at / 512, kCompareBytes);
      if (one != other) {
        size_t differing = 0;
        for (size_t i = 0; i < one.size() && i < other.size(); ++i) differing += one[i] != other[i];
        return std::to_string(differing) + " bytes differ between the images of nodes " + std::to_string(a) +
               " and " + std::to_string(b) + " in the 8 MiB at byte " + std::to_string(at);
      }
    }
    return "";
  }

  void TearDown() override {
    if (mirror_) KeepWholeNodeLogsOfAFailure(*mirror_);
    for (std::thread& writer : writers_) {
      if (writer.joinable()) writer.join();
    }
  }

  std::vector<Expected> spots_;
  std::vector<storage_service::testing::IscsiContext> sessions_;
  std::vector<std::thread> writers_;
};

TEST_P(GonePartnerLongWritesTest, TheOtherSurvivorGetsThemAndTheImagesAgree) {
  node_arguments_ = {"--scsi-send-timeout", std::to_string(kPatientSendTimeoutSeconds)};
  StartMirror(3, false, {}, MirrorNodes::kAsIs, MirrorNodes::FaultTimes::kShort, kImageMib);
  if (IsSkipped() || HasFatalFailure()) return;
  // Data across the device on every node first, for the UNMAP to take away.
  {
    auto client = ServingSession(*mirror_, 2, kProbeInitiator);
    ASSERT_TRUE(client) << Output();
    for (uint64_t mib : {uint64_t{0}, uint64_t{333}, uint64_t{777}, kImageMib - 1}) {
      spots_.push_back({mib * kBlocksPerMib, AddressedBytes(mib * kBlocksPerMib, kBlocksPerMib, 600 + uint32_t(mib))});
      std::vector<uint8_t> data = spots_.back().bytes;
      ASSERT_TRUE(WriteThrough(client.get(), spots_.back().first_block, data)) << Output();
    }
  }
  std::string error;
  ASSERT_TRUE(mirror_->WaitInStep(kFaultStepLimit, &error)) << error << Output();
  ASSERT_NO_FATAL_FAILURE(LogInToNode2(GetParam().kind));
  // A node brought in step by a synchronisation of node 1's is passed the writes node 1 takes
  // from the others for two send time-outs after it, as the writing node may not know it in step
  // yet: node 3 may then take node 2's write from node 1, which holds it, and nothing is lost or
  // differs. Any other way across the cut is one that must not be. A fresh mirror's nodes come
  // in step as they are: one copied by node 1 left the mirror at its start for nothing (its first
  // restore found a link still logging in).
  const bool copied_by_node1 = Occurrences(mirror_->LogTail(1, std::string::npos), kNode1CopiedNode3) != 0;
  EXPECT_FALSE(copied_by_node1) << "node 3 left the fresh mirror and was copied by node 1" << Output();
  const size_t node3_log_at_cut = mirror_->LogTail(3, std::string::npos).size();
  ASSERT_TRUE(bed_->CutBoth(2, 3, Channel::kSync, kCutLimit, &error)) << error;
  // No node decides about the cut before a send time-out from here: node 1 has the write well
  // before, and node 2 goes within two thirds of it.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(kPatientSendTimeoutSeconds * 2 / 3);
  const size_t passed_before = Occurrences(mirror_->LogTail(1, std::string::npos), kPassedOn);
  const std::vector<Expected> expected = SendThroughNode2(GetParam().kind);
  bool stood = Holds(1, expected);
  while (!stood && std::chrono::steady_clock::now() < deadline) stood = Holds(1, expected);
  // Looked at while node 2 lives: once it is gone node 1 may pass the write on at once.
  const bool crossed = Holds(3, expected);
  mirror_->nodes().Kill(2);
  // What the dead node's kernel still held to send goes with it, as with the machine.
  ASSERT_TRUE(bed_->RunIn(2, {"ss", "--kill", "--tcp", "state", "all"}, &error)) << error;
  for (std::thread& writer : writers_) writer.join();
  ASSERT_TRUE(stood) << "the write never stood on node 1" << Output();
  ASSERT_FALSE(crossed && !copied_by_node1) << "node 3 took the write across the cut" << Output();
  const auto passed_deadline = std::chrono::steady_clock::now() + kFaultStepLimit;
  while (Occurrences(mirror_->LogTail(1, std::string::npos), kPassedOn) == passed_before) {
    ASSERT_LT(std::chrono::steady_clock::now(), passed_deadline)
        << "node 1 never passed on node 2's writes" << Output();
  }
  // Each survivor decides about node 2 in its own time: node 3 once its probe across the cut has
  // waited a send time-out, which comes first, as the cut came before the kill, and node 1 once
  // its links to the dead node have; node 1 may come first on a loaded machine and tell node 3,
  // which then settles node 2's leave instead. Node 1 reaches node 2 no better and has the
  // better priority, so node 3 stays beside it: both count node 2 out, and neither leaves.
  const auto decided_deadline = std::chrono::steady_clock::now() + kFaultStepLimit;
  const auto node3_since_cut = [&] { return mirror_->LogTail(3, std::string::npos).substr(node3_log_at_cut); };
  const auto node3_decided = [&] {
    const std::string log = node3_since_cut();
    return Occurrences(log, kDecidedAboutNode2) + Occurrences(log, kOutOfMirrorAlready) +
               Occurrences(log, kStaysAfterNode1sNotice) !=
           0;
  };
  while (PartnerStatus(1, 2) != "3" || !node3_decided()) {
    ASSERT_LT(std::chrono::steady_clock::now(), decided_deadline)
        << "the survivors never both decided about node 2" << Output();
  }
  const std::string node3_log = node3_since_cut();
  EXPECT_EQ(Occurrences(node3_log, kLeaves) + Occurrences(node3_log, kShutsDown), 0u)
      << "node 3 left the mirror for the gone node" << Output();
  EXPECT_EQ(PartnerStatus(1, 3), "1") << Output();
  EXPECT_TRUE(Holds(3, expected)) << "node 3 lacks the gone node's write" << Output();
  if (GetParam().kind == LongWrite::kUnmap) {
    // What reads as zeros went as an UNMAP: node 3's image is as thin as node 1's.
    EXPECT_LT(AllocatedBytes(mirror_->ImagePath(3)), uint64_t{64} << 20) << Output();
  }
  EXPECT_EQ(Difference(1, 3), "") << Output();
  ASSERT_TRUE(bed_->Heal(&error)) << error;
  ASSERT_TRUE(mirror_->Restart(2, &error)) << error;
  ASSERT_TRUE(mirror_->WaitInStep(kFaultStepLimit, &error)) << error << Output();
  ASSERT_TRUE(mirror_->WaitServing(kFaultStepLimit, &error)) << error << Output();
  EXPECT_EQ(Difference(1, 2), "") << Output();
  EXPECT_EQ(Difference(1, 3), "") << Output();
}

INSTANTIATE_TEST_SUITE_P(
    LongWrites, GonePartnerLongWritesTest,
    ::testing::Values(Row{"OneHundredAndTwentyEightMiBOfWrites", LongWrite::kWrites},
                      Row{"OneHundredAndTwentyEightMiBOfWriteSames", LongWrite::kWriteSames},
                      Row{"AGiBUnmapped", LongWrite::kUnmap}),
    [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace duplane::e2e
