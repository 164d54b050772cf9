// A mirror's pairs of nodes get their link secrets from the administrator alone, through the
// control sessions to both nodes: at the mirror's creation, and by the pairing request
// (PairPartnerLinks) once a node lost its own. Real nodes on loopback, real iSCSI: a session
// under a partner's initiator name that proves nothing is refused at every moment of the
// mirror's life (fresh from its creation with the partner never up, all through a three-node
// start, after a node lost its header key), nothing re-pairs a node by whoever answers at its
// partner's address, and the administrator's pairing brings the two back in step with every
// acknowledged write. Two mirrored devices on one target keep each their partners' logins.
#include <gtest/gtest.h>

#include <iscsi/iscsi.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "mirror_plugin/e2e/tests/node_link_secret.h"
#include "mirror_plugin/link/link_credentials.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::IscsiContext;
using test_support::MirrorNodes;

constexpr uint64_t kPairingImageMib = 8;
constexpr std::chrono::seconds kPairingStepLimit{120};
constexpr char kWrongSecret[] = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
constexpr char kClient[] = "iqn.2026-12.local.lumivane:pairing-client";

std::string Log(MirrorNodes& mirror, size_t n) { return mirror.LogTail(n, size_t{1} << 26); }

std::string Pair(MirrorNodes& mirror, size_t n, size_t partner, const std::string& secret) {
  return mirror.Line(n, std::string("control ") + MirrorNodes::kDeviceName + " -PairPartnerLinks:\"\" -PartnerTargetName:\"" +
                            MirrorNodes::TargetOf(partner) + "\" -LinkSecret:\"" + secret + "\"");
}

// Whoever logs in at node `n` under the initiator name of its partner `k`: by the name alone, and
// with a secret that is not the pair's, asking the target's proof back or not. The names of the
// ways that got in.
std::vector<std::string> ImpostorsLetIn(MirrorNodes& mirror, size_t n, size_t k) {
  const std::string name = MirrorNodes::TargetOf(k);
  std::vector<std::string> let_in;
  if (SessionTo(mirror, n, name)) let_in.push_back("by the name alone");
  if (LinkSessionTo(mirror, n, name, kWrongSecret, true)) let_in.push_back("another secret, mutual");
  if (LinkSessionTo(mirror, n, name, kWrongSecret, false)) let_in.push_back("another secret, one way");
  return let_in;
}

// A two-node mirror fresh from its creation, never synchronised: neither node has taken a
// session under the other's name but one that proves the pair's secret, with the partner up and
// with the partner never come up again; no node logs that it tells its partners apart by their
// names alone.
TEST(PartnerPairingTest, ASessionUnderAPartnersNameIsRefusedFromTheMirrorsCreationOn) {
  MirrorNodes mirror(2, MirrorNodes::FaultTimes::kShort);
  std::string error;
  ASSERT_TRUE(mirror.Start(&error)) << error;
  ASSERT_TRUE(mirror.Create(kPairingImageMib, &error)) << error;
  const std::string secret = NodeLinkSecret(mirror, 1, 2);
  ASSERT_TRUE(IsLinkSecret(secret)) << "the creation gave node 1 the pair's secret";
  EXPECT_EQ(NodeLinkSecret(mirror, 2, 1), secret) << "and node 2 the same";
  for (const char* moment : {"both nodes up", "node 2 never came up again"}) {
    if (moment[0] == 'n') {
      ASSERT_EQ(mirror.nodes().Stop(2), 0) << NodeLogs(mirror);
    }
    EXPECT_EQ(ImpostorsLetIn(mirror, 1, 2), std::vector<std::string>{}) << moment;
    // The rig: the pair's secret gets in, so the refusals above are the sender rule's.
    EXPECT_TRUE(LinkSessionTo(mirror, 1, MirrorNodes::TargetOf(2), secret, true)) << moment << NodeLogs(mirror);
  }
  EXPECT_EQ(Occurrences(Log(mirror, 1), "told apart by the initiator name only"), 0u);
  EXPECT_EQ(Occurrences(Log(mirror, 1), secret), 0u) << "no secret logged";
}

// All through a three-node mirror's initial synchronisation, sessions under each node's name at
// each other node are refused, however often they come; the mirror comes in step meanwhile.
TEST(PartnerPairingTest, NoSessionUnderAPartnersNameGetsInDuringAThreeNodeStart) {
  MirrorNodes mirror(3, MirrorNodes::FaultTimes::kShort);
  std::string error;
  ASSERT_TRUE(mirror.Start(&error)) << error;
  ASSERT_TRUE(mirror.Create(kPairingImageMib, &error)) << error;
  std::atomic<bool> stop{false};
  std::atomic<size_t> tries{0}, admitted{0};
  std::vector<std::thread> threads;
  const ThreadsJoinedOnExit joined{stop, threads};
  for (size_t n = 1; n <= 3; ++n) {
    threads.emplace_back([&, n] {
      while (!stop) {
        for (size_t k = 1; k <= 3; ++k) {
          if (k == n) continue;
          admitted += SessionTo(mirror, n, MirrorNodes::TargetOf(k)) ? 1 : 0;
          ++tries;
        }
      }
    });
  }
  ASSERT_TRUE(mirror.Synchronize(MirrorNodes::kClear, kPairingStepLimit, &error)) << error << NodeLogs(mirror);
  // A few more after the start, while the nodes serve.
  const size_t at_step = tries.load();
  while (tries.load() < at_step + 12) std::this_thread::yield();
  stop = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_GT(at_step, 0u) << "no session was tried during the start";
  EXPECT_EQ(admitted.load(), 0u) << "of " << tries.load() << " sessions by a partner's name alone";
  for (size_t n = 1; n <= 3; ++n) {
    EXPECT_EQ(Occurrences(Log(mirror, n), "told apart by the initiator name only"), 0u) << "node " << n;
  }
}

class LostHeaderKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(kPairingImageMib, &error)) << error;
    ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kClear, kPairingStepLimit, &error)) << error << NodeLogs(mirror_);
    ASSERT_TRUE(mirror_.WaitServing(std::chrono::seconds(60), &error)) << error << NodeLogs(mirror_);
    IscsiContext writer = ServingSession(mirror_, 1, kClient);
    ASSERT_TRUE(writer) << NodeLogs(mirror_);
    ASSERT_TRUE(WriteThrough(writer.get(), 0, written_)) << NodeLogs(mirror_);
    old_secret_ = NodeLinkSecret(mirror_, 1, 2);
    ASSERT_TRUE(IsLinkSecret(old_secret_));
  }
  void TearDown() override { KeepWholeNodeLogsOfAFailure(mirror_); }
  std::string KeyPath(size_t n) { return mirror_.nodes().node(n).data_folder + "/config/duplane-header.key"; }

  MirrorNodes mirror_{2, MirrorNodes::FaultTimes::kShort};
  std::vector<uint8_t> written_ = RandomBytes(64 * 512, 173);
  std::string old_secret_;
};

// Node 2's header key is there but holds no key (a damaged file): started again, node 2 cannot
// open its secret with node 1. Sessions under either node's name are refused at the other, and
// nothing re-pairs the two by whoever answers at the address a header names: node 2's links
// reach node 1 again and again and are refused, node 2 holds no secret and does not come in step. The
// administrator's pairing through both nodes' control sessions sets the unreadable key aside,
// gives the pair a new secret, and the two are in step again with every acknowledged write; a
// pairing with a malformed secret is refused, and no secret reaches a log or a reply.
TEST_F(LostHeaderKeyTest, ANodeWhoseKeyFileCannotBeReadIsPairedAgainOnlyByTheAdministrator) {
  const std::string node1 = MirrorNodes::TargetOf(1), node2 = MirrorNodes::TargetOf(2);
  ASSERT_EQ(mirror_.nodes().Stop(2), 0) << NodeLogs(mirror_);
  std::ofstream(KeyPath(2), std::ios::binary | std::ios::trunc) << "not a key, but there";
  std::string error;
  ASSERT_TRUE(mirror_.Restart(2, &error)) << error;

  // Node 2's links reach node 1 at the address node 2's header names, again and again (a login
  // pause apart, some seconds in all), and are refused every time: nobody re-pairs them.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (Occurrences(Log(mirror_, 1), "login of '" + node2 + "' to '" + node1 + "'") < 20) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << NodeLogs(mirror_);
    mirror_.Description(2);
  }
  EXPECT_GT(Occurrences(Log(mirror_, 2), "that this node cannot open is taken out of its header"), 0u) << mirror_.LogTail(2);
  EXPECT_EQ(ImpostorsLetIn(mirror_, 2, 1), std::vector<std::string>{});
  EXPECT_FALSE(LinkSessionTo(mirror_, 2, node1, old_secret_, true)) << "node 2 takes no secret it cannot open";
  EXPECT_EQ(ImpostorsLetIn(mirror_, 1, 2), std::vector<std::string>{});
  EXPECT_FALSE(NodeKnowsPartnerHoldsLinkSecret(mirror_, 2, node1)) << "re-paired by address";
  EXPECT_NE(mirror_.DescriptionValue(2, "ha_synch_status"), "1") << "in step without its secret";
  EXPECT_FALSE(SessionTo(mirror_, 2, kClient)) << "node 2 serves out of step";

  EXPECT_NE(Pair(mirror_, 2, 1, "not-a-secret").find("Failed"), std::string::npos);
  EXPECT_NE(Pair(mirror_, 2, 3, kWrongSecret).find("Failed"), std::string::npos) << "no such partner";
  const std::string fresh = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
  const std::string replies = Pair(mirror_, 2, 1, fresh) + Pair(mirror_, 1, 2, fresh);
  EXPECT_EQ(Occurrences(replies, "Completed"), 2u) << replies;
  EXPECT_EQ(Occurrences(replies, fresh), 0u) << "a reply carries the secret";
  EXPECT_TRUE(std::filesystem::exists(KeyPath(2) + ".unreadable")) << "the unreadable key set aside";
  ASSERT_TRUE(mirror_.WaitInStep(kPairingStepLimit, &error)) << error << NodeLogs(mirror_);
  EXPECT_EQ(NodeLinkSecret(mirror_, 1, 2), fresh);
  EXPECT_EQ(NodeLinkSecret(mirror_, 2, 1), fresh);
  IscsiContext reader = ServingSession(mirror_, 2, kClient);
  ASSERT_TRUE(reader) << NodeLogs(mirror_);
  EXPECT_EQ(ReadThrough(reader.get(), 0, written_.size()), written_) << "the acknowledged write through node 2";
  EXPECT_EQ(ImpostorsLetIn(mirror_, 2, 1), std::vector<std::string>{});
  EXPECT_FALSE(LinkSessionTo(mirror_, 2, node1, old_secret_, true)) << "the old secret";
  for (size_t n = 1; n <= 2; ++n) {
    EXPECT_EQ(Occurrences(Log(mirror_, n), fresh), 0u) << "node " << n << " logged the secret";
  }
}

// Two mirrored devices on one target of each node, each pair of devices with a secret of its
// own: the partners of both log in, also anew after a node's restart, and stay linked (neither
// device's logins take the other's away), and writes to both devices through either node land
// on both nodes' images alike.
TEST(PartnerPairingTest, TwoMirroredDevicesOnOneTargetStayInStepUnderWritesToBoth) {
  constexpr char kSecond[] = "second";
  MirrorNodes mirror(2, MirrorNodes::FaultTimes::kShort);
  std::string error;
  ASSERT_TRUE(mirror.Start(&error)) << error;
  ASSERT_TRUE(mirror.Create(kPairingImageMib, &error)) << error;
  ASSERT_TRUE(mirror.CreateAnother(kSecond, kPairingImageMib, &error)) << error;
  ASSERT_TRUE(mirror.StartSynchronization(MirrorNodes::kClear, &error)) << error;
  ASSERT_TRUE(mirror.StartSynchronization(MirrorNodes::kClear, &error, kSecond)) << error;
  ASSERT_TRUE(mirror.WaitInStep(kPairingStepLimit, &error)) << error << NodeLogs(mirror);
  ASSERT_TRUE(mirror.WaitInStepOf(kSecond, kPairingStepLimit, &error)) << error << NodeLogs(mirror);
  // Node 1 starts again: both its devices give their logins anew, one after the other, and every
  // link of node 2's two devices logs in to node 1's one target again.
  ASSERT_TRUE(mirror.Restart(1, &error)) << error;
  ASSERT_TRUE(mirror.WaitInStep(kPairingStepLimit, &error)) << error << NodeLogs(mirror);
  ASSERT_TRUE(mirror.WaitInStepOf(kSecond, kPairingStepLimit, &error)) << error << NodeLogs(mirror);
  ASSERT_TRUE(mirror.WaitServing(std::chrono::seconds(60), &error)) << error << NodeLogs(mirror);

  const size_t kBlocks = 128;
  std::vector<IscsiContext> clients;
  for (size_t n = 1; n <= 2; ++n) {
    clients.push_back(ServingSession(mirror, n, kClient));
    ASSERT_TRUE(clients.back()) << "node " << n << NodeLogs(mirror);
  }
  // A node reports a device in step a moment before its restore lets clients in: each LUN is
  // read through each node until it answers.
  const auto serving_by = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (const IscsiContext& client : clients) {
    for (int lun = 0; lun <= 1; ++lun) {
      while (ReadThrough(client.get(), 0, 512, lun).empty()) {
        ASSERT_LT(std::chrono::steady_clock::now(), serving_by) << "LUN " << lun << NodeLogs(mirror);
      }
    }
  }
  for (uint32_t round = 0; round < 8; ++round) {
    for (int lun = 0; lun <= 1; ++lun) {
      std::vector<uint8_t> data = RandomBytes(16 * 512, 1000 + round * 2 + lun);
      iscsi_context* through = clients[(round + lun) % 2].get();
      ASSERT_TRUE(WriteThrough(through, (round * 16) % kBlocks, data, lun)) << "round " << round << ", LUN " << lun
                                                                            << NodeLogs(mirror);
    }
  }
  // Both devices' partners are still in step, their links valid both ways.
  ASSERT_TRUE(mirror.WaitInStep(std::chrono::seconds(10), &error)) << error << NodeLogs(mirror);
  ASSERT_TRUE(mirror.WaitInStepOf(kSecond, std::chrono::seconds(10), &error)) << error << NodeLogs(mirror);
  for (const std::string& device : {std::string(MirrorNodes::kDeviceName), std::string(kSecond)}) {
    const std::vector<uint8_t> on1 = ImageBytes(mirror.ImagePath(1, device), 0, kBlocks * 512);
    ASSERT_EQ(on1.size(), kBlocks * 512) << device;
    EXPECT_TRUE(on1 == ImageBytes(mirror.ImagePath(2, device), 0, kBlocks * 512)) << device << ": the images differ";
  }
  const std::vector<uint8_t> first = ReadThrough(clients[0].get(), 0, 16 * 512, 0);
  const std::vector<uint8_t> second = ReadThrough(clients[0].get(), 0, 16 * 512, 1);
  EXPECT_FALSE(first.empty());
  EXPECT_NE(first, second) << "the two LUNs are two devices";
  for (size_t n = 1; n <= 2; ++n) {
    EXPECT_EQ(Occurrences(Log(mirror, n), "the partner link login it proved was taken out"), 0u)
        << "node " << n << ": a device ended the other's partner sessions";
  }
}

}  // namespace
}  // namespace duplane::e2e
