// A node killed while a pair agrees on the secret of its links: the receiver of the offer may
// keep the secret and start again before its answer reaches the beginner, whose checks then go
// unanswered; the beginner may die before it keeps what the receiver took. Whatever each kept,
// the two come to hold one secret, their links prove it both ways and the mirror comes in step:
// a login the beginner took for the secret while it waited lasts no longer than its waiting.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "mirror_plugin/e2e/tests/node_link_secret.h"
#include "mirror_plugin/link/link_credentials.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using test_support::MirrorNodes;

constexpr uint64_t kAgreementKillImageMib = 8;
constexpr std::chrono::seconds kAgreementKillLimit{150};

// One kill: once node `watched` has logged that it took the secret offered by its partner
// `beginner` (at once if it did before the row's earlier kills), node `killed` is killed and
// started again; with no node watched, at once.
struct AgreementKillStep {
  size_t watched, beginner, killed;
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
};

class AgreementKillTest : public ::testing::TestWithParam<AgreementKill> {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(StartForAJoiningNode(mirror_, kAgreementKillImageMib, kAgreementKillLimit, &error)) << error;
  }
  void TearDown() override { KeepWholeNodeLogsOfAFailure(mirror_); }
  std::string Log(size_t n) { return mirror_.LogTail(n, size_t{1} << 26); }
  static std::string Took(size_t beginner) {
    return "took a secret of its links agreed with its partner " + MirrorNodes::TargetOf(beginner);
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
    before.push_back(step.watched == 0 ? 0 : Occurrences(Log(step.watched), Took(step.beginner)));
  }
  ASSERT_TRUE(mirror_.Join(kAgreementKillImageMib, &error)) << error << NodeLogs(mirror_);
  for (size_t i = 0; i < GetParam().steps.size(); ++i) {
    const AgreementKillStep& step = GetParam().steps[i];
    const auto taken_by = std::chrono::steady_clock::now() + kAgreementKillLimit;
    while (step.watched != 0 && Occurrences(Log(step.watched), Took(step.beginner)) <= before[i]) {
      ASSERT_LT(std::chrono::steady_clock::now(), taken_by) << "node " << step.watched << " took no secret of node "
                                                            << step.beginner << NodeLogs(mirror_);
      mirror_.Description(step.watched);
    }
    ASSERT_TRUE(mirror_.Restart(step.killed, &error)) << "node " << step.killed << ": " << error;
  }

  // Every pair holds one secret: what one side kept, the other holds too, agreed again if need be.
  const auto deadline = std::chrono::steady_clock::now() + kAgreementKillLimit;
  while (!Agreed(1, 2) || !Agreed(1, 3) || !Agreed(2, 3)) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline)
        << "1-2 " << Agreed(1, 2) << ", 1-3 " << Agreed(1, 3) << ", 2-3 " << Agreed(2, 3) << NodeLogs(mirror_);
    mirror_.Description(3);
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
