// The network bed with real storage nodes in its namespaces: which channel a cut takes and in
// which direction, that a cut ends at its bound, that the delaying wire delays, and that the
// bed leaves nothing behind, also what an ended process's bed left.
#include "tests/support/network_bed/network_bed.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/storage_nodes.h"

namespace test_support {
namespace {

using Channel = NetworkBed::Channel;

constexpr uint32_t kConnectLimitMs = 1500;

class NetworkBedTest : public ::testing::Test {
 protected:
  void Make(bool delayed_pair = false) {
    const std::string unavailable = NetworkBed::Unavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    bed_ = std::make_unique<NetworkBed>(2, delayed_pair);
    ASSERT_TRUE(bed_->ok()) << bed_->error();
    nodes_ = std::make_unique<StorageNodes>(2, NodeOptions{std::nullopt, {}, 30000}, bed_->Placements());
    std::string error;
    ASSERT_TRUE(nodes_->StartAll(&error)) << error;
  }

  // Whether a TCP connection from node `from`'s namespace to node `to`'s iSCSI port on
  // `channel`'s address is made within the connect limit.
  bool Connects(size_t from, size_t to, Channel channel) {
    const std::string script = "exec 3<>/dev/tcp/" + bed_->ChannelAddress(to, channel) + "/" +
                               std::to_string(StorageNodes::kIscsiPort);
    return ChildProcess::Run("ip", {"netns", "exec", bed_->Namespace(from), "bash", "-c", script}, {},
                             kConnectLimitMs)
               .exit_status == 0;
  }

  // Whether node `n`'s namespace holds a half-open connection (SYN received, state 03 of
  // /proc/net/tcp) from `address`.
  bool HalfOpenAt(size_t n, const std::string& address) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    std::sscanf(address.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d);
    char hex[9];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", d, c, b, a);  // as the kernel prints it here
    std::ifstream tcp("/proc/" + std::to_string(nodes_->node(n).process.pid()) + "/net/tcp");
    std::string line;
    while (std::getline(tcp, line)) {
      char remote[64] = {}, state[8] = {};
      if (std::sscanf(line.c_str(), "%*s %*s %63s %7s", remote, state) == 2 &&
          std::string(remote).rfind(hex, 0) == 0 && std::string(state) == "03") {
        return true;
      }
    }
    return false;
  }

  std::unique_ptr<NetworkBed> bed_;
  std::unique_ptr<StorageNodes> nodes_;
};

struct CutCase {
  const char* name;
  Channel channel;
  bool both_ways;
};

class NetworkBedCutTest : public NetworkBedTest, public ::testing::WithParamInterface<CutCase> {};

// A cut takes its channel (the other still connects) and its direction: with 1 -> 2 cut, no
// TCP connection is made either way (2's SYN reaches 1, 1's SYN-ACK does not reach 2), but 2's
// SYN arrives, which leaves a half-open connection at node 1; both ways cut, nothing arrives.
TEST_P(NetworkBedCutTest, TakesItsChannelAndNothingElse) {
  const CutCase& cut = GetParam();
  Make();
  if (IsSkipped() || HasFatalFailure()) return;
  const Channel other = cut.channel == Channel::kSync ? Channel::kHeartbeat : Channel::kSync;
  ASSERT_TRUE(Connects(1, 2, cut.channel));
  ASSERT_TRUE(Connects(2, 1, cut.channel));
  std::string error;
  ASSERT_TRUE(cut.both_ways ? bed_->CutBoth(1, 2, cut.channel, std::chrono::seconds(60), &error)
                            : bed_->Cut(1, 2, cut.channel, std::chrono::seconds(60), &error))
      << error;
  EXPECT_FALSE(Connects(1, 2, cut.channel));
  EXPECT_FALSE(Connects(2, 1, cut.channel));
  EXPECT_EQ(HalfOpenAt(1, bed_->ChannelAddress(2, cut.channel)), !cut.both_ways);
  EXPECT_TRUE(Connects(1, 2, other));
  EXPECT_TRUE(Connects(2, 1, other));
  // The test process's own link to each node stays.
  EXPECT_TRUE(ChildProcess::Run("bash", {"-c", "exec 3<>/dev/tcp/" + NetworkBed::ClientAddress(2) + "/3260"}, {},
                                kConnectLimitMs)
                  .exit_status == 0);
  ASSERT_TRUE(bed_->Heal(&error)) << error;
  EXPECT_TRUE(Connects(1, 2, cut.channel));
  EXPECT_TRUE(Connects(2, 1, cut.channel));
}

INSTANTIATE_TEST_SUITE_P(Cuts, NetworkBedCutTest,
                         ::testing::Values(CutCase{"SyncOneWay", Channel::kSync, false},
                                           CutCase{"SyncBothWays", Channel::kSync, true},
                                           CutCase{"HeartbeatOneWay", Channel::kHeartbeat, false},
                                           CutCase{"HeartbeatBothWays", Channel::kHeartbeat, true}),
                         [](const ::testing::TestParamInfo<CutCase>& cut) { return std::string(cut.param.name); });

// A refusal resets node 1's connections to node 2 on both channels, at once rather than at the
// connect limit, and leaves node 2's own connections to node 1 as they were.
TEST_F(NetworkBedTest, ARefusalResetsOneNodesConnectionsToTheOther) {
  Make();
  if (IsSkipped() || HasFatalFailure()) return;
  std::string error;
  ASSERT_TRUE(bed_->Refuse(1, 2, std::chrono::seconds(60), &error)) << error;
  for (const Channel channel : {Channel::kSync, Channel::kHeartbeat}) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(Connects(1, 2, channel));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(kConnectLimitMs))
        << "the connection was dropped, not refused";
    EXPECT_TRUE(Connects(2, 1, channel));
  }
  ASSERT_TRUE(bed_->Heal(&error)) << error;
  EXPECT_TRUE(Connects(1, 2, Channel::kSync));
}

// A cut the test never heals ends at its bound by itself.
TEST_F(NetworkBedTest, ACutEndsAtItsBound) {
  Make();
  if (IsSkipped() || HasFatalFailure()) return;
  std::string error;
  ASSERT_TRUE(bed_->Cut(1, 2, Channel::kSync, std::chrono::seconds(2), &error)) << error;
  ASSERT_FALSE(Connects(1, 2, Channel::kSync));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool connects = false;
  while (!connects && std::chrono::steady_clock::now() < deadline) connects = Connects(1, 2, Channel::kSync);
  EXPECT_TRUE(connects) << "the cut outlived its bound of 2 s";
}

// The delaying wire: a connection on the synchronisation channel takes at least a round trip of
// the delay, and the heartbeat channel, on the bridge, is not delayed.
TEST_F(NetworkBedTest, TheWireDelaysTheSynchronisationChannelOnly) {
  Make(true);
  if (IsSkipped() || HasFatalFailure()) return;
  constexpr uint32_t kOneWayMs = 150;
  std::string error;
  ASSERT_TRUE(bed_->SetDelay(kOneWayMs, 0, &error)) << error;
  const auto timed = [&](Channel channel) {
    const auto start = std::chrono::steady_clock::now();
    const bool made = Connects(1, 2, channel);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return made ? took.count() : -1;
  };
  // The delay command reaches the wire through its console; the first delayed connection shows it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  long long sync_ms = timed(Channel::kSync);
  while (sync_ms >= 0 && sync_ms < 2 * kOneWayMs && std::chrono::steady_clock::now() < deadline) sync_ms = timed(Channel::kSync);
  EXPECT_GE(sync_ms, 2 * kOneWayMs);
  // The fastest of a few heartbeat connections, so that a loaded machine's one slow connect is
  // not taken for the delay: each would take the round trip of it if the bridge were delayed.
  long long heartbeat_ms = -1;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const long long took = timed(Channel::kHeartbeat);
    EXPECT_GE(took, 0) << attempt;
    if (took >= 0 && (heartbeat_ms < 0 || took < heartbeat_ms)) heartbeat_ms = took;
  }
  EXPECT_GE(heartbeat_ms, 0);
  EXPECT_LT(heartbeat_ms, 2 * kOneWayMs);
}

// Nothing stays once the bed has gone, and a bed removes what an earlier holder of its block left.
TEST_F(NetworkBedTest, LeavesNothingAndSweepsWhatEndedProcessesLeft) {
  const std::string unavailable = NetworkBed::Unavailable();
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  // A name the bed does not make again itself: the leftover of a larger bed.
  const std::string leftover = "lvfault-b" + std::to_string(LoopbackBlock::Number()) + "-n9";
  ASSERT_EQ(ChildProcess::Run("ip", {"netns", "add", leftover}).exit_status, 0);
  std::string made;
  {
    NetworkBed bed(2, true);
    ASSERT_TRUE(bed.ok()) << bed.error();
    EXPECT_FALSE(std::filesystem::exists("/run/netns/" + leftover));
    made = bed.Namespace(1);
    EXPECT_TRUE(std::filesystem::exists("/run/netns/" + made));
  }
  for (const std::string& name : {made, std::string(made).replace(made.size() - 2, 2, "n2")}) {
    EXPECT_FALSE(std::filesystem::exists("/run/netns/" + name)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists("/sys/class/net/lvfb" + std::to_string(LoopbackBlock::Number())));
}

}  // namespace
}  // namespace test_support
