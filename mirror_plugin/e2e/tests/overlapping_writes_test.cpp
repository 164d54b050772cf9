// Writes that overlap each other sent at once through every node of a two- and a three-node
// mirror, of each kind that changes data: afterwards the images agree byte for byte, every
// portal reads those bytes, and every block holds what a write that may stand last left there.
// The same under kill -9 of a node, which then rejoins by itself: no acknowledged write lost.
// The rows with the write cache on (WCE 1) end a partner's write on the link's reader that took
// it: writes through every node at once meet each other there in the write order and the
// barrier, and a wait between the nodes' readers would stop the writers.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "mirror_plugin/e2e/tests/overlapping_writers.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using test_support::MirrorNodes;

constexpr uint64_t kOverlapImageMib = 4;
constexpr size_t kOverlapWritesPerNode = 3000;
constexpr std::chrono::seconds kOverlapStepLimit{120};

class OverlappingWritesFixture {
 protected:
  void StartMirror(size_t nodes, bool write_cache) {
    mirror_ = std::make_unique<MirrorNodes>(nodes, MirrorNodes::FaultTimes::kShort);
    std::string error;
    ASSERT_TRUE(mirror_->Start(&error)) << error;
    ASSERT_TRUE(mirror_->Create(kOverlapImageMib, &error)) << error;
    ASSERT_TRUE(mirror_->Synchronize(MirrorNodes::kClear, kOverlapStepLimit, &error)) << error << Logs();
    ASSERT_TRUE(mirror_->WaitServing(kOverlapStepLimit, &error)) << error << Logs();
    if (write_cache) {
      ASSERT_TRUE(SelectWriteCache(*mirror_, true)) << Logs();
    }
  }
  std::string Logs() { return mirror_ ? NodeLogs(*mirror_) : std::string(); }

  // The nodes in step and serving, one copy of the range on every node and portal.
  void ExpectOneCopyEverywhere(const OverlappingWriters& writers) {
    std::string error;
    ASSERT_TRUE(mirror_->WaitInStep(kOverlapStepLimit, &error)) << error << Logs();
    ASSERT_TRUE(mirror_->WaitServing(kOverlapStepLimit, &error)) << error << Logs();
    EXPECT_EQ(OneCopyEverywhere(*mirror_, writers), "") << Logs();
  }

  std::unique_ptr<MirrorNodes> mirror_;
};

struct OverlapRun {
  const char* name;
  size_t nodes;
  std::vector<WriteKind> kinds;  // the mix, each kind as often as it stands there
  bool write_cache = false;      // WCE 1: the storage writes end at once, on the readers
};

using enum WriteKind;
// Plain writes of both sizes in every row; COMPARE AND WRITE, which takes the mirror's block
// lock and a read before it, one write in six.
const std::vector<WriteKind> kPlain = {kWrite10, kWrite16};
const std::vector<WriteKind> kWithWriteSame = {kWrite10, kWrite16, kWriteSame, kWriteSame};
const std::vector<WriteKind> kWithUnmap = {kWrite10, kWrite16, kUnmap, kUnmap};
const std::vector<WriteKind> kWithCompareAndWrite = {kWrite10, kWrite16, kWrite10,
                                                     kWrite16, kWrite16, kCompareAndWrite};
const std::vector<WriteKind> kWithExtendedCopy = {kWrite10, kWrite16, kExtendedCopy, kExtendedCopy};

void PrintTo(const OverlapRun& run, std::ostream* out) { *out << run.name; }

class OverlappingWritesTest : public OverlappingWritesFixture,
                              public ::testing::TestWithParam<OverlapRun> {
 protected:
  void SetUp() override { StartMirror(GetParam().nodes, GetParam().write_cache); }
  void TearDown() override {
    if (mirror_) KeepWholeNodeLogsOfAFailure(*mirror_);
  }
};

TEST_P(OverlappingWritesTest, TheImagesAgreeByteForByteAndEveryPortalReadsThem) {
  OverlappingWriters writers(*mirror_, GetParam().kinds, 130);
  writers.Start(kOverlapWritesPerNode);
  writers.Join();
  EXPECT_EQ(writers.failed(), 0u) << Logs();
  EXPECT_EQ(writers.acknowledged(), kOverlapWritesPerNode * mirror_->count());
  ExpectOneCopyEverywhere(writers);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, OverlappingWritesTest,
    ::testing::Values(OverlapRun{"TwoNodesWrite10And16", 2, kPlain},
                      OverlapRun{"TwoNodesWriteSame", 2, kWithWriteSame},
                      OverlapRun{"TwoNodesUnmap", 2, kWithUnmap},
                      OverlapRun{"TwoNodesCompareAndWrite", 2, kWithCompareAndWrite},
                      OverlapRun{"TwoNodesExtendedCopy", 2, kWithExtendedCopy},
                      OverlapRun{"ThreeNodesWrite10And16", 3, kPlain},
                      OverlapRun{"ThreeNodesWriteSame", 3, kWithWriteSame},
                      OverlapRun{"ThreeNodesUnmap", 3, kWithUnmap},
                      OverlapRun{"ThreeNodesCompareAndWrite", 3, kWithCompareAndWrite},
                      OverlapRun{"ThreeNodesExtendedCopy", 3, kWithExtendedCopy},
                      OverlapRun{"TwoNodesWrite10And16Cached", 2, kPlain, true},
                      OverlapRun{"ThreeNodesWrite10And16Cached", 3, kPlain, true},
                      OverlapRun{"ThreeNodesUnmapCached", 3, kWithUnmap, true}),
    [](const ::testing::TestParamInfo<OverlapRun>& run) { return std::string(run.param.name); });

struct KillRun {
  const char* name;
  size_t nodes;
  size_t killed;
  bool write_cache = false;
};

void PrintTo(const KillRun& run, std::ostream* out) { *out << run.name; }

class OverlappingWritesKillTest : public OverlappingWritesFixture,
                                  public ::testing::TestWithParam<KillRun> {
 protected:
  void SetUp() override { StartMirror(GetParam().nodes, GetParam().write_cache); }
  void TearDown() override {
    if (mirror_) KeepWholeNodeLogsOfAFailure(*mirror_);
  }
};

TEST_P(OverlappingWritesKillTest, NoAcknowledgedWriteIsLostAndTheImagesAgreeAfterTheRejoin) {
  constexpr size_t kWritesBetweenSteps = 300;
  const size_t killed = GetParam().killed;
  OverlappingWriters writers(
      *mirror_, {kWrite10, kWrite16, kWrite16, kWriteSame, kUnmap, kCompareAndWrite, kExtendedCopy},
      killed);
  writers.Start(SIZE_MAX / 2);
  ASSERT_TRUE(writers.WaitForAcknowledged(kWritesBetweenSteps, kOverlapStepLimit)) << Logs();

  mirror_->nodes().Kill(killed);
  ASSERT_TRUE(writers.WaitForAcknowledged(kWritesBetweenSteps, kOverlapStepLimit))
      << "the writers stopped with node " << killed << " gone" << Logs();
  std::string error;
  ASSERT_TRUE(mirror_->Restart(killed, &error)) << error;
  ASSERT_TRUE(mirror_->WaitInStep(kOverlapStepLimit, &error)) << error << Logs();
  ASSERT_TRUE(writers.WaitForAcknowledged(kWritesBetweenSteps, kOverlapStepLimit))
      << "the writers stopped once node " << killed << " was back" << Logs();
  writers.Stop();
  ExpectOneCopyEverywhere(writers);
}

INSTANTIATE_TEST_SUITE_P(Kills, OverlappingWritesKillTest,
                         ::testing::Values(KillRun{"TwoNodesNode1", 2, 1},
                                           KillRun{"TwoNodesNode2", 2, 2},
                                           KillRun{"ThreeNodesNode1", 3, 1},
                                           KillRun{"ThreeNodesNode2", 3, 2},
                                           KillRun{"ThreeNodesNode3", 3, 3},
                                           KillRun{"TwoNodesNode2Cached", 2, 2, true},
                                           KillRun{"ThreeNodesNode1Cached", 3, 1, true}),
                         [](const ::testing::TestParamInfo<KillRun>& run) {
                           return std::string(run.param.name);
                         });

}  // namespace
}  // namespace duplane::e2e
