// A resynchronisation cut half-way, on the network bed's delayed pair (the synchronisation link
// slowed so that a copy of the image takes seconds): the synchronisation link cut, the node
// that copies killed, or the node being copied killed, while a full synchronisation runs (after
// an unclean stop of the node out of step) and while a fast one runs (the blocks written while
// the link was down). A client writes through the node in step all along. Once the fault is
// over the two come back in step by themselves, every acknowledged write reads back through
// both and the images are equal byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_fault_fixture.h"

namespace duplane::e2e {
namespace {

// How the node out of step came to need its copy.
enum class Copy { kFull, kFast };
// What stops the copy half-way.
enum class Fault { kLinkCut, kCopierKilled, kCopiedKilled };

struct CutRow {
  const char* name;
  Copy copy;
  Fault fault;
};

void PrintTo(const CutRow& row, std::ostream* out) { *out << row.name; }

// Each way of the synchronisation link while the copy runs: with 4 MiB to copy, it takes
// seconds (the writes before and after it go over the link at its own pace).
constexpr uint32_t kSlowLinkMs = 60;
// Written through the node in step while the other is out, past the writer's slots and the
// probe's block: what a fast run copies.
constexpr uint64_t kMissedFirstBlock = kProbeBlock + kProbeBytes / 512;
constexpr size_t kMissedBytes = 4u << 20;
constexpr size_t kMissedPiece = 256 * 1024;
static_assert(kMissedFirstBlock * 512 + kMissedBytes <= kFaultImageMib << 20);
// The copier's line for each run of a kind that ends, with its error.
struct EndLines {
  const char* ended;
  const char* ended_well;
};
constexpr EndLines kFullRunEnds{"synchronization has been completed (Error: ",
                                "synchronization has been completed (Error: 0)"};
constexpr EndLines kFastRunEnds{"Fast_Synchronization_Complete ErrorCode:", "Fast_Synchronization_Complete ErrorCode:0"};

class ResynchronizationCutTest : public MirrorFaultTest, public ::testing::WithParamInterface<CutRow> {
 protected:
  // Node `out`'s description shows its copy under way and not yet near its end; false with the
  // last description in `*seen` when the copy ended first or never began.
  bool WaitCopyHalfWay(size_t out, std::string* seen) {
    const auto deadline = std::chrono::steady_clock::now() + kFaultStepLimit;
    while (std::chrono::steady_clock::now() < deadline) {
      *seen = mirror_->Description(out);
      const std::string status = FieldOf(*seen, "ha_synch_status");
      if (status == "1") return false;
      const std::string percent = FieldOf(*seen, "ha_synch_percent");
      if (status == "2" && !percent.empty() && std::stoi(percent) > 0 && std::stoi(percent) < 80) return true;
      // The node moves on by itself; ask again shortly.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  size_t LinesOf(size_t n, const std::string& line) { return Occurrences(mirror_->LogTail(n, size_t{1} << 26), line); }
  // The copier's request line for a run of `type` (1 full, 2 fast) that the node out of step asked.
  static std::string Asked(size_t out, int type) {
    return "The partner " + MirrorNodes::TargetOf(out) + " has requested the " + std::to_string(type) +
           " synchronization type";
  }

  // Writes kMissedBytes through node `n` in pieces.
  void WriteMissedBlocks(size_t n) {
    storage_service::testing::IscsiContext client = ServingSession(*mirror_, n, "iqn.2026-12.local.lumivane:missed");
    ASSERT_TRUE(client) << Output();
    for (size_t done = 0; done < kMissedBytes; done += kMissedPiece) {
      std::vector<uint8_t> piece = RandomBytes(kMissedPiece, static_cast<uint32_t>(done / kMissedPiece + 1));
      ASSERT_TRUE(WriteThrough(client.get(), kMissedFirstBlock + done / 512, piece)) << Output();
    }
  }
};

TEST_P(ResynchronizationCutTest, TheNodesComeBackInStepWithEveryWriteAndEqualImages) {
  StartMirror(2, true);
  if (IsSkipped() || HasFatalFailure()) return;
  std::string error;
  VerifyingWriter writer(*mirror_, 1);
  writer.Start();
  ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites, kFaultStepLimit)) << Output();

  size_t copier = 1, out = 2;
  const EndLines& ends = GetParam().copy == Copy::kFull ? kFullRunEnds : kFastRunEnds;
  const auto runs_ended = [&] { return LinesOf(1, ends.ended) + LinesOf(2, ends.ended); };
  size_t ended_before = 0;  // when the copy is let start
  if (GetParam().copy == Copy::kFull) {
    // Stopped uncleanly, node 2 copies the whole image when it is back.
    mirror_->nodes().Kill(2);
    ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites, kDecisionLimit)) << Output();
    ASSERT_TRUE(bed_->SetDelay(kSlowLinkMs, 0, &error)) << error;
    ended_before = runs_ended();
    ASSERT_TRUE(mirror_->Restart(2, &error)) << error;
  } else {
    ASSERT_TRUE(bed_->CutBoth(1, 2, Channel::kSync, kCutLimit, &error)) << error;
    ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites, kDecisionLimit)) << "no writes with the link cut" << Output();
    copier = writer.node();
    out = 3 - copier;
    ASSERT_TRUE(EventuallyDescribes(copier, [](const std::string& description) {
      return FieldOf(description, "ha_partner_node1_sync_status") != "1";
    })) << "node " << copier << " still counts its partner in step: " << mirror_->Description(copier);
    WriteMissedBlocks(copier);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(bed_->SetDelay(kSlowLinkMs, 0, &error)) << error;
    ended_before = runs_ended();
    ASSERT_TRUE(bed_->Heal(&error)) << error;
  }
  std::string seen;
  ASSERT_TRUE(WaitCopyHalfWay(out, &seen)) << "node " << out << "'s copy was not seen half-way: " << seen << Output();
  const int type = GetParam().copy == Copy::kFull ? 1 : 2;
  ASSERT_GT(LinesOf(copier, Asked(out, type)), 0u) << "node " << out << " asked node " << copier
                                                   << " for no run of type " << type << Output();
  const size_t failed_at_fault = LinesOf(copier, ends.ended) - LinesOf(copier, ends.ended_well);
  ASSERT_EQ(runs_ended(), ended_before) << "the copy ended before the fault" << Output();

  switch (GetParam().fault) {
    case Fault::kLinkCut:
      ASSERT_TRUE(bed_->CutBoth(1, 2, Channel::kSync, kCutLimit, &error)) << error;
      ASSERT_TRUE(EventuallyDescribes(out, [](const std::string& description) {
        return FieldOf(description, "ha_synch_status") == "3";
      })) << "node " << out << "'s copy went on over the cut link: " << mirror_->Description(out) << Output();
      ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites, kDecisionLimit)) << Output();
      ASSERT_TRUE(bed_->Heal(&error)) << error;
      break;
    case Fault::kCopierKilled:
      mirror_->nodes().Kill(copier);
      ASSERT_TRUE(mirror_->Restart(copier, &error)) << error;
      break;
    case Fault::kCopiedKilled:
      mirror_->nodes().Kill(out);
      ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites, kDecisionLimit)) << Output();
      ASSERT_TRUE(mirror_->Restart(out, &error)) << error;
      break;
  }
  ASSERT_TRUE(bed_->SetDelay(0, 0, &error)) << error;
  ASSERT_TRUE(writer.WaitForAcknowledged(kFaultWrites, kDecisionLimit)) << "no writes after the fault" << Output();
  ExpectEveryWriteEverywhere(writer);
  if (GetParam().fault != Fault::kCopierKilled) {
    // The run the fault cut ended failed at the copier, which lived through it.
    EXPECT_GT(LinesOf(copier, ends.ended) - LinesOf(copier, ends.ended_well), failed_at_fault)
        << "node " << copier << "'s run was not cut" << Output();
  }
  if (GetParam().copy == Copy::kFast) {
    EXPECT_TRUE(ImageBytes(mirror_->ImagePath(1), kMissedFirstBlock, kMissedBytes) ==
                ImageBytes(mirror_->ImagePath(2), kMissedFirstBlock, kMissedBytes))
        << "the blocks written while node " << out << " was out differ";
  }
}

INSTANTIATE_TEST_SUITE_P(
    HalfWay, ResynchronizationCutTest,
    ::testing::Values(CutRow{"FullLinkCut", Copy::kFull, Fault::kLinkCut},
                      CutRow{"FullCopierKilled", Copy::kFull, Fault::kCopierKilled},
                      CutRow{"FullCopiedKilled", Copy::kFull, Fault::kCopiedKilled},
                      CutRow{"FastLinkCut", Copy::kFast, Fault::kLinkCut},
                      CutRow{"FastCopierKilled", Copy::kFast, Fault::kCopierKilled},
                      CutRow{"FastCopiedKilled", Copy::kFast, Fault::kCopiedKilled}),
    [](const ::testing::TestParamInfo<CutRow>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace duplane::e2e
