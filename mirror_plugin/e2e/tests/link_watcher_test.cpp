// What a watcher of the partner links sees: every byte between two real nodes goes through a
// relay that keeps it, from the mirror's creation, which gave both nodes the secret of their
// links, through a restart that logs the links in proving it. Neither the secret nor anything made of
// it for the logins stands in those bytes, in text or in binary.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "mirror_plugin/e2e/tests/node_link_secret.h"
#include "mirror_plugin/link/link_credentials.h"
#include "platform/iscsi/testing/tcp_relay.h"
#include "tests/support/loopback_block.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using test_support::LoopbackBlock;
using test_support::MirrorNodes;
using test_support::StorageNodes;

constexpr uint64_t kWatchedImageMib = 4;
// Where the partners' links reach node N: an address of this process's block beside the
// node's own, on which the relay listens.
constexpr size_t kRelayedNodeOffset = 100;

std::vector<test_support::NodePlacement> RelayedPlacements() {
  std::vector<test_support::NodePlacement> placements;
  for (size_t n = 1; n <= 2; ++n) {
    const std::string own = StorageNodes::AddressOf(n);
    const std::string relayed = LoopbackBlock::Address(kRelayedNodeOffset + n);
    placements.push_back({own, own, relayed, relayed, {}});
  }
  return placements;
}

std::string Binary(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

TEST(LinkWatcherTest, TheSecretOfTheLinksNeverCrossesThem) {
  std::vector<std::unique_ptr<initiator::testing::TcpRelay>> relays;
  for (size_t n = 1; n <= 2; ++n) {
    relays.push_back(std::make_unique<initiator::testing::TcpRelay>(
        LoopbackBlock::Address(kRelayedNodeOffset + n), StorageNodes::kIscsiPort, StorageNodes::AddressOf(n),
        StorageNodes::kIscsiPort));
    ASSERT_NE(relays.back()->port(), 0) << "relay " << n;
  }
  MirrorNodes mirror(2, {std::nullopt, {}, 30000}, RelayedPlacements(), MirrorNodes::FaultTimes::kShort);
  std::string error;
  ASSERT_TRUE(mirror.Start(&error)) << error;
  ASSERT_TRUE(mirror.Create(kWatchedImageMib, &error)) << error;
  ASSERT_TRUE(mirror.Synchronize(MirrorNodes::kClear, std::chrono::seconds(120), &error)) << error << NodeLogs(mirror);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!IsLinkSecret(NodeLinkSecret(mirror, 1, 2)) || NodeLinkSecret(mirror, 2, 1) != NodeLinkSecret(mirror, 1, 2)) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << NodeLogs(mirror);
    mirror.Description(1);
  }
  ASSERT_TRUE(mirror.Restart(2, &error)) << error;
  ASSERT_TRUE(mirror.WaitInStep(std::chrono::seconds(120), &error)) << error << NodeLogs(mirror);

  const std::string secret = NodeLinkSecret(mirror, 1, 2);
  std::string watched;
  for (const auto& relay : relays) watched += relay->Moved();
  // The relays carried the links: the partners' logins went by.
  ASSERT_NE(watched.find("InitiatorName=" + MirrorNodes::TargetOf(1)), std::string::npos);
  ASSERT_NE(watched.find("InitiatorName=" + MirrorNodes::TargetOf(2)), std::string::npos);
  std::vector<std::string> made = {secret, Binary(secret)};
  for (size_t n = 1; n <= 2; ++n) {
    made.push_back(LinkInitiatorSecret(secret, MirrorNodes::TargetOf(n)));
    made.push_back(LinkTargetSecret(secret, MirrorNodes::TargetOf(n)));
  }
  for (const std::string& part : made) {
    EXPECT_EQ(watched.find(part), std::string::npos) << "a watcher of the links read the secret or what is made of it";
    EXPECT_EQ(watched.find(part.substr(0, 16)), std::string::npos) << "a piece of it";
  }
}

}  // namespace
}  // namespace duplane::e2e
