// Each pair of a three-node mirror's nodes has a secret of its links of its own, given to both
// at the mirror's creation: what one node holds tells nothing of the links between the other two. A node
// removed from the mirror keeps what it held, and none of it logs in to the nodes that remain,
// under its own name or under the name of another node, with or without the target's proof.
#include <gtest/gtest.h>

#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>

#include <chrono>
#include <string>
#include <vector>

#include "mirror_plugin/commands/partner_commands.h"
#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "mirror_plugin/e2e/tests/node_link_secret.h"
#include "mirror_plugin/link/link_credentials.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::IscsiContext;
using test_support::MirrorNodes;

constexpr uint64_t kLinkSecretsImageMib = 8;
constexpr std::chrono::seconds kLinkSecretsStepLimit{120};

class ThreeNodeLinkSecretsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(kLinkSecretsImageMib, &error)) << error;
    ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kClear, kLinkSecretsStepLimit, &error)) << error << NodeLogs(mirror_);
    // Every node holds a secret with each of its partners, the two of a pair the same one.
    const auto deadline = std::chrono::steady_clock::now() + kLinkSecretsStepLimit;
    while (!EveryPairHoldsOne()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << NodeLogs(mirror_);
      mirror_.Description(1);
    }
  }
  bool EveryPairHoldsOne() {
    for (size_t n = 1; n <= 3; ++n) {
      for (size_t k = n + 1; k <= 3; ++k) {
        const std::string secret = NodeLinkSecret(mirror_, n, k);
        if (!IsLinkSecret(secret) || NodeLinkSecret(mirror_, k, n) != secret) return false;
      }
    }
    return true;
  }
  MirrorNodes mirror_{3, MirrorNodes::FaultTimes::kShort};
};

TEST_F(ThreeNodeLinkSecretsTest, NoPairsSecretIsAnotherPairsAndARemovedNodesSecretsLogInNowhere) {
  const std::string s12 = NodeLinkSecret(mirror_, 1, 2), s13 = NodeLinkSecret(mirror_, 1, 3),
                    s23 = NodeLinkSecret(mirror_, 2, 3);
  EXPECT_NE(s12, s13);
  EXPECT_NE(s12, s23);
  EXPECT_NE(s13, s23);
  // The rig: node 2's own credentials towards node 1 log in, both ways proved.
  const std::string node1 = MirrorNodes::TargetOf(1), node2 = MirrorNodes::TargetOf(2), node3 = MirrorNodes::TargetOf(3);
  ASSERT_TRUE(LinkSessionTo(mirror_, 1, node2, s12, true)) << NodeLogs(mirror_);
  // Sessions proving each partner's link, open when node 3 is removed: node 3's ends with the
  // login node 1's target took for it, node 2's goes on.
  IscsiContext as_node3 = LinkSessionTo(mirror_, 1, node3, s13, true);
  IscsiContext as_node2 = LinkSessionTo(mirror_, 1, node2, s12, true);
  ASSERT_TRUE(as_node3 && as_node2) << NodeLogs(mirror_);

  const std::string reply = mirror_.Line(1, std::string("control ") + MirrorNodes::kDeviceName +
                                                " -RemovePartner:\"" + node3 + "\"");
  ASSERT_NE(reply.find("Completed"), std::string::npos) << reply << NodeLogs(mirror_);
  ASSERT_EQ(mirror_.nodes().Stop(3), 0) << NodeLogs(mirror_);
  EXPECT_TRUE(ReadThrough(as_node3.get(), 0, 512).empty()) << "the session that proved the removed node's link still reads";
  EXPECT_EQ(SendControl(as_node2.get(), {COMMAND_HA_IS_DEVICE_READY, 1, 0}, {}).status, SCSI_STATUS_GOOD)
      << NodeLogs(mirror_);

  // Everything node 3 kept, tried under its own name and under node 2's and node 1's, at both
  // nodes that remain, with and without the target's proof asked back.
  std::vector<std::string> kept = {NodeLinkSecret(mirror_, 3, 1), NodeLinkSecret(mirror_, 3, 2)};
  ASSERT_EQ(kept, (std::vector<std::string>{s13, s23})) << "node 3 keeps what it held";
  for (size_t n : {1u, 2u}) {
    for (const std::string& secret : kept) {
      for (const std::string& name : {node1, node2, node3}) {
        if (name == MirrorNodes::TargetOf(n)) continue;
        for (bool mutual : {true, false}) {
          EXPECT_FALSE(LinkSessionTo(mirror_, n, name, secret, mutual))
              << "node " << n << " let in " << name << " with a removed node's secret, mutual " << mutual;
        }
      }
    }
  }
  // The two that remain still take each other's links.
  EXPECT_TRUE(LinkSessionTo(mirror_, 1, node2, s12, true)) << NodeLogs(mirror_);
  EXPECT_TRUE(LinkSessionTo(mirror_, 2, node1, s12, true)) << NodeLogs(mirror_);
}

}  // namespace
}  // namespace duplane::e2e
