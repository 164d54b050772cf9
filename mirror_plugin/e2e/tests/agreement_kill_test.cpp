// A node killed while a pair agrees on the secret of its links: the receiver of the offer may
// keep the secret and start again before its answer reaches the beginner, whose checks then go
// unanswered; the beginner may die before it keeps what the receiver took. Whatever each kept,
// the two come to hold one secret, their links prove it both ways and the mirror comes in step:
// a login the beginner took for the secret while it waited lasts no longer than its waiting. A
// receiver killed as it keeps the secret, its answer lost, keeps it as the pair's: the beginner,
// whose links its partner's target then refuses, checks over a login made of that secret.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "mirror_plugin/e2e/tests/node_link_secret.h"
#include "mirror_plugin/e2e/tests/stop_at_log_line.h"
#include "mirror_plugin/link/link_credentials.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using test_support::MirrorNodes;

constexpr uint64_t kAgreementKillImageMib = 8;
constexpr std::chrono::seconds kAgreementKillLimit{150};

// When a kill comes: once the watched node logged that it took the secret its partner offered,
// or as it keeps it, before its answer can reach the beginner.
enum class KillMoment { kTaken, kKept };

// One kill: once node `watched` has logged that it took (or keeps) the secret offered by its
// partner `beginner` (at once if it did before the row's earlier kills), node `killed` is killed
// and started again; with no node watched, at once.
struct AgreementKillStep {
  size_t watched, beginner, killed;
  KillMoment moment = KillMoment::kTaken;
};
struct AgreementKill {
  const char* name;
  std::vector<AgreementKillStep> steps;
};
void PrintTo(const AgreementKill& row, std::ostream* out) { *out << row.name; }

// Node 3 joins a mirror of nodes 1 and 2; nodes 1 and 2, whose names sort first, begin the
// agreements with it.
const AgreementKill kAgreementKills[] = {
    {"TheReceiverAsItTakesTheSecret", {{3, 2, 3}}},
    {"TheBeginnerAsItsPartnerTakesTheSecret", {{3, 1, 1}}},
    {"TheReceiverThenTheOtherBeginner", {{3, 2, 3}, {3, 1, 1}}},
    {"TheReceiverTheBeginnerAndTheReceiverAgainAtOnce", {{0, 0, 3}, {0, 0, 1}, {0, 0, 3}}},
    {"TheReceiverAsItKeepsTheSecret", {{3, 1, 3, KillMoment::kKept}}},
};

class AgreementKillTest : public ::testing::TestWithParam<AgreementKill> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(StartForAJoiningNode(mirror_, kAgreementKillImageMib, kAgreementKillLimit, &error)) << error;
  }
  void TearDown() override { KeepWholeNodeLogsOfAFailure(mirror_); }
  std::string Log(size_t n) { return mirror_.LogTail(n, size_t{1} << 26); }
  // What node `watched` logs at `step`'s moment.
  static std::string Line(const AgreementKillStep& step) {
    if (step.moment == KillMoment::kKept) {
      return MirrorNodes::TargetOf(step.watched) + " and its partner " + MirrorNodes::TargetOf(step.beginner) +
             " hold a secret of their links";
    }
    return "took a secret of its links agreed with its partner " + MirrorNodes::TargetOf(step.beginner);
  }
  bool Agreed(size_t n, size_t k) {
    const std::string secret = NodeLinkSecret(mirror_, n, k);
    return IsLinkSecret(secret) && NodeLinkSecret(mirror_, k, n) == secret;
  }

  MirrorNodes mirror_{3, MirrorNodes::FaultTimes::kShort};
};

TEST_P(AgreementKillTest, ThePairStillAgreesOnOneSecretAndLinksWithIt) {
  std::string error;
  // Counted from the logs of before the join: a node started again logs on after its old lines.
  std::vector<size_t> before;
  for (const AgreementKillStep& step : GetParam().steps) {
    before.push_back(step.watched == 0 ? 0 : Occurrences(Log(step.watched), Line(step)));
  }
  // What a node killed as it kept a secret holds: the pair's secret at the end, the beginner's too
  // (it waited for the answer, and checks over a login of that secret whether its partner kept it).
  std::vector<std::pair<const AgreementKillStep*, std::string>> kept;
  // The first step's node is stopped the moment it keeps the secret: the join's synchronisation
  // begins the agreements, and the node answers a few milliseconds after it kept.
  const AgreementKillStep& first = GetParam().steps.front();
  std::optional<StopAtLogLine> stop;
  if (first.moment == KillMoment::kKept) {
    stop.emplace(mirror_.nodes().node(first.watched).data_folder + "/logs/service.log", Line(first),
                 mirror_.nodes().node(first.watched).process.pid(), kAgreementKillLimit);
  }
  ASSERT_TRUE(mirror_.Join(kAgreementKillImageMib, &error)) << error << NodeLogs(mirror_);
  for (size_t i = 0; i < GetParam().steps.size(); ++i) {
    const AgreementKillStep& step = GetParam().steps[i];
    const auto taken_by = std::chrono::steady_clock::now() + kAgreementKillLimit;
    if (step.moment == KillMoment::kKept) {
      ASSERT_EQ(&step, &first) << "only a row's first kill comes as a node keeps the secret";
      ASSERT_TRUE(stop->Stopped()) << "node " << step.watched << " kept no secret of node " << step.beginner
                                   << NodeLogs(mirror_);
    }
    while (step.moment == KillMoment::kTaken && step.watched != 0 &&
           Occurrences(Log(step.watched), Line(step)) <= before[i]) {
      ASSERT_LT(std::chrono::steady_clock::now(), taken_by) << "node " << step.watched << " took no secret of node "
                                                            << step.beginner << NodeLogs(mirror_);
      mirror_.Description(step.watched);
    }
    ASSERT_TRUE(mirror_.Restart(step.killed, &error)) << "node " << step.killed << ": " << error;
    if (step.moment == KillMoment::kKept) kept.emplace_back(&step, NodeLinkSecret(mirror_, step.watched, step.beginner));
  }

  // Every pair holds one secret: what one side kept, the other holds too, agreed again if need be.
  const auto deadline = std::chrono::steady_clock::now() + kAgreementKillLimit;
  while (!Agreed(1, 2) || !Agreed(1, 3) || !Agreed(2, 3)) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline)
        << "1-2 " << Agreed(1, 2) << ", 1-3 " << Agreed(1, 3) << ", 2-3 " << Agreed(2, 3) << NodeLogs(mirror_);
    mirror_.Description(3);
  }
  for (const auto& [step, secret] : kept) {
    EXPECT_EQ(NodeLinkSecret(mirror_, step->beginner, step->watched), secret)
        << "node " << step->watched << " was killed as it kept node " << step->beginner
        << "'s secret: the two agreed anew instead of keeping it" << NodeLogs(mirror_);
  }
  // The links come up with it: node 3, killed during its first synchronisation, is asked to
  // synchronise again until it is in step.
  while (!mirror_.WaitInStep(std::chrono::seconds(5), &error)) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << error << NodeLogs(mirror_);
    mirror_.Line(3, std::string("control ") + MirrorNodes::kDeviceName + " -SyncFrom:\"" + MirrorNodes::TargetOf(2) + "\"");
  }
  for (size_t n = 1; n <= 3; ++n) {
    for (size_t k = 1; k <= 3; ++k) {
      if (k == n) continue;
      EXPECT_TRUE(LinkSessionTo(mirror_, n, MirrorNodes::TargetOf(k), NodeLinkSecret(mirror_, n, k), true))
          << "node " << n << " takes node " << k << "'s links with the pair's secret";
      EXPECT_FALSE(SessionTo(mirror_, n, MirrorNodes::TargetOf(k))) << "node " << n << " by node " << k << "'s name alone";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kills, AgreementKillTest, ::testing::ValuesIn(kAgreementKills),
                         [](const ::testing::TestParamInfo<AgreementKill>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace duplane::e2e
