// A node added to a two-node mirror, as a console's Add Replica adds it (its header names its
// partners with no CHAP secret, since the nodes show them starred to every console), gets the
// administrator's CHAP settings of its partners' targets from the partners themselves, sealed
// under the secret of each pair's links, and keeps them for what it does as a client of those
// targets (the Kestrin mount). With targets that ask every initiator for CHAP the new node,
// which has nothing they take, links by the pairs' secrets its creation carried and the
// administrator's pairing gave its partners, and the three come in step, every link proving its
// pair's secret. Nothing else opens or takes such a hand-over, and no secret stands
// in a log, reply or file of the nodes.
#include <gtest/gtest.h>

#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "mirror_plugin/e2e/tests/node_link_secret.h"
#include "mirror_plugin/link/link_credentials.h"
#include "mirror_plugin/link/partner_chap_settings.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::IscsiContext;
using test_support::MirrorNodes;

constexpr uint64_t kJoinImageMib = 8;
constexpr std::chrono::seconds kJoinStepLimit{120};
constexpr char kHandedLogin[] = "partner-login";
constexpr char kHandedSecret[] = "handed-chap-secret-131";

// The lines of `text` that hold every one of `parts`.
size_t LinesWith(const std::string& text, const std::vector<std::string>& parts) {
  std::istringstream lines(text);
  size_t count = 0;
  for (std::string line; std::getline(lines, line);) {
    bool all = true;
    for (const std::string& part : parts) all = all && line.find(part) != std::string::npos;
    count += all ? 1 : 0;
  }
  return count;
}

class PartnerChapHandOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    mirror_.SetPartnerChap(kHandedLogin, kHandedSecret);
    mirror_.SetJoiningNode(3);
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(kJoinImageMib, &error)) << error;
    ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kClear, kJoinStepLimit, &error)) << error << NodeLogs(mirror_);
    ASSERT_NO_FATAL_FAILURE(WaitPaired({{1, 2}}));
  }
  std::string Log(size_t n) { return mirror_.LogTail(n, size_t{1} << 26); }
  std::string Control(size_t n, const std::string& request) {
    return mirror_.Line(n, std::string("control ") + MirrorNodes::kDeviceName + " " + request);
  }
  // Until each pair's two nodes hold one secret of their own.
  void WaitPaired(const std::vector<std::pair<size_t, size_t>>& pairs) {
    const auto deadline = std::chrono::steady_clock::now() + kJoinStepLimit;
    for (const auto& [n, k] : pairs) {
      while (!IsLinkSecret(NodeLinkSecret(mirror_, n, k)) || NodeLinkSecret(mirror_, k, n) != NodeLinkSecret(mirror_, n, k)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "nodes " << n << " and " << k << NodeLogs(mirror_);
        mirror_.Description(n);
      }
    }
  }
  // Node 3 joins, and is asked to copy node 1's data.
  void JoinAndSynchronize() {
    std::string error;
    ASSERT_TRUE(mirror_.Join(kJoinImageMib, &error)) << error << NodeLogs(mirror_);
    // Asked until it copies (its links may not take partner commands yet), or it asked a
    // partner in step by itself.
    const auto deadline = std::chrono::steady_clock::now() + kJoinStepLimit;
    std::string reply;
    while (!mirror_.WaitInStep(std::chrono::seconds(5), &error)) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << reply << "\n" << error << NodeLogs(mirror_);
      reply = Control(3, "-SyncFrom:\"" + MirrorNodes::TargetOf(1) + "\"");
    }
    ASSERT_NO_FATAL_FAILURE(WaitPaired({{1, 3}, {2, 3}}));
  }

  void JoinWhereTargetsAskForChap(const std::vector<size_t>& guarded);

  MirrorNodes mirror_{3, MirrorNodes::FaultTimes::kShort};
};

// Node 3 joins where the targets of `guarded` ask every initiator for CHAP.
void PartnerChapHandOverTest::JoinWhereTargetsAskForChap(const std::vector<size_t>& guarded) {
  const std::string node1 = MirrorNodes::TargetOf(1), node2 = MirrorNodes::TargetOf(2), node3 = MirrorNodes::TargetOf(3);
  // The targets ask every initiator for CHAP: the administrator's credentials, which the other
  // node's header keeps for each and the console cannot hand node 3.
  for (const size_t n : guarded) {
    const std::string permitted =
        mirror_.Line(n, "permission -cmd:add -target:\"" + MirrorNodes::TargetOf(n) + "\" -chapName:\"" +
                            kHandedLogin + "\" -chapSecret:\"" + kHandedSecret + "\"");
    ASSERT_EQ(permitted.rfind("200", 0), 0u) << permitted;
    ASSERT_FALSE(SessionTo(mirror_, n, "iqn.2026-12.local.lumivane:writer")) << "a client without CHAP";
  }
  ASSERT_NO_FATAL_FAILURE(JoinAndSynchronize());

  // Each of node 3's partners handed it the other's settings; node 3 keeps them sealed.
  EXPECT_EQ(NodePartnerChapSecret(mirror_, 3, node1), kHandedSecret);
  EXPECT_EQ(NodePartnerChapSecret(mirror_, 3, node2), kHandedSecret);
  EXPECT_GT(Occurrences(Log(3), "took from its partner " + node2 + " the CHAP settings of the targets " + node1), 0u);
  EXPECT_GT(Occurrences(Log(3), "took from its partner " + node1 + " the CHAP settings of the targets " + node2), 0u);
  // Node 3's links came into a guarded target with CHAP (it takes nothing else), and now prove
  // the pair's secret to both partners.
  for (size_t n : {1u, 2u}) {
    EXPECT_GT(Occurrences(Log(n), "Partner initiator " + node3 + " has registered a new session that proved its link credentials"), 0u)
        << "node " << n;
  }
  // Node 3 came with its pairs' secrets from its creation: no guarded target saw a login of it
  // that did not offer CHAP.
  for (const size_t n : guarded) {
    EXPECT_EQ(LinesWith(Log(n), {"login of '" + node3 + "' to '" + MirrorNodes::TargetOf(n) + "'", "requires CHAP"}), 0u)
        << "node " << n;
  }

  // The data reaches node 3: written through node 1 with CHAP, read through node 3.
  IscsiContext writer = SessionTo(mirror_, 1, "iqn.2026-12.local.lumivane:writer", kHandedLogin, kHandedSecret);
  ASSERT_TRUE(writer) << NodeLogs(mirror_);
  std::vector<uint8_t> written = RandomBytes(32 * 512, 131);
  ASSERT_TRUE(WriteThrough(writer.get(), 0, written));
  IscsiContext reader = ServingSession(mirror_, 3, "iqn.2026-12.local.lumivane:reader");
  ASSERT_TRUE(reader) << NodeLogs(mirror_);
  EXPECT_EQ(ReadThrough(reader.get(), 0, written.size()), written);

  // No secret in a log, a reply or a file of any node's data folder.
  std::string replies;
  for (size_t n = 1; n <= 3; ++n) {
    replies += mirror_.Description(n);
    replies += Control(n, "-GetDeviceInfoInXML:\"\"");
    replies += mirror_.Line(n, "list -what:\"permissions\"");
  }
  std::vector<std::string> secrets = {kHandedSecret};
  for (const auto& [n, k] : std::vector<std::pair<size_t, size_t>>{{1, 2}, {1, 3}, {2, 3}}) {
    const std::string secret = NodeLinkSecret(mirror_, n, k);
    secrets.push_back(secret);
    for (size_t m : {n, k}) {
      secrets.push_back(LinkInitiatorSecret(secret, MirrorNodes::TargetOf(m)));
      secrets.push_back(LinkTargetSecret(secret, MirrorNodes::TargetOf(m)));
    }
  }
  std::string stored;
  for (size_t n = 1; n <= 3; ++n) stored += AllTextOf(mirror_.nodes().node(n).data_folder);
  for (const std::string& secret : secrets) {
    EXPECT_EQ(replies.find(secret), std::string::npos) << "a secret in a reply";
    EXPECT_EQ(stored.find(secret), std::string::npos) << "a secret in a log or a file of a data folder";
  }
}

TEST_F(PartnerChapHandOverTest, ANodeAddedIsHandedItsPartnersTargetCredentialsOverTheLinksAlone) {
  JoinWhereTargetsAskForChap({1});
}

// Both partners' targets ask for CHAP: the new node has nothing either takes but its pairs'
// secrets (with one guarded target it could have come in through the other).
TEST_F(PartnerChapHandOverTest, ANodeAddedWhereEveryTargetAsksForChapLinksWithItsPairsSecrets) {
  JoinWhereTargetsAskForChap({1, 2});
}

// A hand-over is taken only when it opens under the secret the receiver holds with its sender,
// sealed for that sender and receiver; what opens changes no setting the receiver has.
TEST_F(PartnerChapHandOverTest, AHandOverNotSealedForThePairIsRefusedAndOneThatIsReplacesNothing) {
  const std::string node1 = MirrorNodes::TargetOf(1), node2 = MirrorNodes::TargetOf(2), node3 = MirrorNodes::TargetOf(3);
  ASSERT_NO_FATAL_FAILURE(JoinAndSynchronize());
  ASSERT_EQ(NodePartnerChapSecret(mirror_, 3, node2), kHandedSecret);
  const std::string s13 = NodeLinkSecret(mirror_, 1, 3), s12 = NodeLinkSecret(mirror_, 1, 2);
  std::vector<PartnerChapSetting> other(1);
  other[0].target = node2;
  other[0].type = 1;
  other[0].login = "another-login";
  other[0].password = "another-chap-secret-131";
  const auto bytes = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
  const std::string proper = SealPartnerChapSettings(s13, node1, node3, other);
  std::string altered = proper;
  altered[altered.size() / 2] = altered[altered.size() / 2] == '0' ? '1' : '0';
  struct Refused {
    const char* what;
    std::vector<uint8_t> data;
  } refused[] = {
      {"sealed under another pair's secret", bytes(SealPartnerChapSettings(s12, node1, node3, other))},
      {"sealed for the other direction", bytes(SealPartnerChapSettings(s13, node3, node1, other))},
      {"sealed as from another sender", bytes(SealPartnerChapSettings(s13, node2, node3, other))},
      {"one digit changed", bytes(altered)},
      {"clear settings", bytes(std::string("partner chap settings 1\n") + node1 + "\n" + node3 + "\n")},
  };
  IscsiContext partner = PartnerSessionTo(mirror_, 3, 1);
  ASSERT_TRUE(partner) << NodeLogs(mirror_);
  const std::string refusal = "not sealed under the secret of their links: refused";
  const size_t refused_before = Occurrences(Log(3), refusal);
  for (const Refused& row : refused) {
    EXPECT_EQ(SendControl(partner.get(), {COMMAND_HA_PARTNER_CHAP_SETTINGS, 1, 0}, row.data).status,
              SCSI_STATUS_CHECK_CONDITION)
        << row.what;
  }
  EXPECT_EQ(Occurrences(Log(3), refusal) - refused_before, std::size(refused));
  EXPECT_EQ(SendControl(partner.get(), {COMMAND_HA_PARTNER_CHAP_SETTINGS, 1, 0}, {}, 64).status,
            SCSI_STATUS_CHECK_CONDITION)
      << "a request to read settings";
  EXPECT_EQ(SendControl(partner.get(), {COMMAND_HA_PARTNER_CHAP_SETTINGS, 1, 0},
                        std::vector<uint8_t>(kMaxSealedPartnerChapSettings + 1, '0'))
                .status,
            SCSI_STATUS_CHECK_CONDITION)
      << "more than any hand-over holds";
  EXPECT_EQ(SendControl(partner.get(), {COMMAND_HA_PARTNER_CHAP_SETTINGS, 2, 0}, bytes(proper)).status,
            SCSI_STATUS_CHECK_CONDITION)
      << "a version the node does not know";
  // Sealed as node 1 seals (the test holds the pair's secret): taken, and changes nothing the
  // node holds; sent again, the same.
  for (int time = 0; time < 2; ++time) {
    EXPECT_EQ(SendControl(partner.get(), {COMMAND_HA_PARTNER_CHAP_SETTINGS, 1, 0}, bytes(proper)).status, SCSI_STATUS_GOOD);
  }
  EXPECT_EQ(NodePartnerChapSecret(mirror_, 3, node2), kHandedSecret) << "a setting the node had was replaced";
  std::string error;
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(60), &error)) << error << NodeLogs(mirror_);
}

}  // namespace
}  // namespace duplane::e2e
