// Partner links let in only the partners, over two real nodes and real iSCSI: the secret of the
// two nodes' links, which the mirror's creation gave both, is what every partner login proves
// both ways. A session under a partner's initiator name that proves nothing, a
// wrong secret, a replayed response, or credentials that a client of the target holds sends
// each partner command code and is refused each time, logged, with nothing changed; the real
// partners go on mirroring through a restart. No secret of the mirror, of its partners' CHAP
// settings or of its target's permissions stands in any log, reply or file of the nodes.
#include <gtest/gtest.h>

#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mirror_plugin/commands/partner_commands.h"
#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "mirror_plugin/e2e/tests/node_link_secret.h"
#include "mirror_plugin/e2e/tests/raw_chap_login.h"
#include "mirror_plugin/link/link_credentials.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "platform/storage_service/iscsi/chap.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::IscsiContext;
using test_support::MirrorNodes;

constexpr uint64_t kAuthenticatedImageMib = 8;
constexpr char kAdministeredLogin[] = "partner-login";
constexpr char kAdministeredSecret[] = "partner-chap-secret-31";
constexpr char kPermittedName[] = "client-user";
constexpr char kPermittedSecret[] = "client-chap-secret-31";
constexpr char kPartnerNamedPermissionSecret[] = "partner-named-secret-31";
constexpr char kStrangerInitiator[] = "iqn.2026-12.local.lumivane:stranger";

constexpr char kEveryRefusalLogged[] = "refusal_log_interval_ms=0\n";

class PartnerAuthenticationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    started_ = std::chrono::steady_clock::now();
    std::string error;
    // The partners' CHAP settings as an administrator gives them: kept, shown starred, and
    // no longer what the links prove.
    mirror_.SetPartnerChap(kAdministeredLogin, kAdministeredSecret);
    ASSERT_TRUE(mirror_.SetPluginSettings(PluginSettings(), &error)) << error;
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(kAuthenticatedImageMib, &error)) << error;
    ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kClear, std::chrono::seconds(120), &error))
        << error << NodeLogs(mirror_);
    // Each node's header records that the other holds the secret once it was handed over.
    ASSERT_NO_FATAL_FAILURE(WaitBothHoldTheLinkSecret());
    link_secret_ = NodeLinkSecret(mirror_, 1, 2);
    ASSERT_TRUE(IsLinkSecret(link_secret_));
    ASSERT_EQ(NodeLinkSecret(mirror_, 2, 1), link_secret_) << "one secret for the two";
    // Node 2 starts again: from now on its links to node 1, and node 1's to it, log in proving
    // the secret, and none of the sessions from before the handover is left.
    ASSERT_TRUE(mirror_.Restart(2, &error)) << error;
    ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(120), &error)) << error << NodeLogs(mirror_);
    // In step node 2 may still be restoring: a snapshot made meanwhile reaches node 1 alone.
    ASSERT_TRUE(mirror_.WaitServing(std::chrono::seconds(60), &error)) << error << NodeLogs(mirror_);
  }
  // Every refusal is counted here: each writes its line (the product writes one an interval).
  virtual std::string PluginSettings() const { return kEveryRefusalLogged; }
  std::string Log(size_t n) { return mirror_.LogTail(n, size_t{1} << 26); }
  std::string Control(size_t n, const std::string& request) {
    return mirror_.Line(n, std::string("control ") + MirrorNodes::kDeviceName + " " + request);
  }
  void Permit(size_t n, const std::string& name, const std::string& secret) {
    const std::string reply = mirror_.Line(n, "permission -cmd:add -target:\"" + MirrorNodes::TargetOf(n) +
                                                  "\" -chapName:\"" + name + "\" -chapSecret:\"" + secret + "\"");
    ASSERT_EQ(reply.rfind("200", 0), 0u) << reply;
  }
  // A session to node 1 under node 2's initiator name with the CHAP name and secret given (an
  // empty name: no CHAP); null when the login is refused.
  IscsiContext AsNode2(const std::string& user, const std::string& secret) { return AsNodeAt(2, 1, user, secret); }
  // The same under node `k`'s initiator name to node `n` (any thread).
  IscsiContext AsNodeAt(size_t k, size_t n, const std::string& user, const std::string& secret) {
    const std::string name = MirrorNodes::TargetOf(k);
    IscsiContext context(iscsi_create_context(name.c_str()));
    iscsi_set_targetname(context.get(), MirrorNodes::TargetOf(n).c_str());
    iscsi_set_session_type(context.get(), ISCSI_SESSION_NORMAL);
    iscsi_set_noautoreconnect(context.get(), 1);
    if (!user.empty()) iscsi_set_initiator_username_pwd(context.get(), user.c_str(), secret.c_str());
    const std::string portal = mirror_.nodes().node(n).address + ":" +
                               std::to_string(test_support::StorageNodes::kIscsiPort);
    if (iscsi_full_connect_sync(context.get(), portal.c_str(), 0) != 0) return nullptr;
    return context;
  }

  // Every `element` taken out of the header of node `n`, which is stopped.
  void StripFromHeader(size_t n, const std::vector<std::string>& elements) {
    const std::string header = HeaderPath(n);
    std::string text = AllTextOf(header);
    for (const std::string& element : elements) {
      const std::string open = "<" + element + ">", close = "</" + element + ">";
      for (size_t at; (at = text.find(open)) != std::string::npos;) {
        text.erase(at, text.find(close, at) + close.size() - at);
      }
    }
    std::ofstream(header, std::ios::binary | std::ios::trunc) << text;
  }
  std::string HeaderPath(size_t n) {
    return std::filesystem::path(mirror_.ImagePath(n)).replace_extension(".lvdsk").string();
  }
  // Both nodes stopped, their headers as a mirror made before there were link secrets has them.
  void StopAsAnOlderMirror() {
    for (size_t n = 1; n <= 2; ++n) ASSERT_EQ(mirror_.nodes().Stop(n), 0) << NodeLogs(mirror_);
    for (size_t n = 1; n <= 2; ++n) {
      StripFromHeader(n, {"pair_link_secret", "link_secret", "holds_link_secret", "must_prove_link"});
      ASSERT_TRUE(NodeLinkSecret(mirror_, n, 3 - n).empty());
    }
  }
  // Until both nodes' headers record that the other holds the secret.
  void WaitBothHoldTheLinkSecret() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(NodeKnowsPartnerHoldsLinkSecret(mirror_, 1, MirrorNodes::TargetOf(2)) &&
             NodeKnowsPartnerHoldsLinkSecret(mirror_, 2, MirrorNodes::TargetOf(1)))) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << NodeLogs(mirror_);
      mirror_.Description(1);
    }
  }

  MirrorNodes mirror_{2, MirrorNodes::FaultTimes::kShort};
  std::string link_secret_;
  std::chrono::steady_clock::time_point started_;  // when the nodes' logs began
};

// The codes of every partner control command a node takes.
std::vector<uint8_t> EveryPartnerCommandCode() {
  std::vector<uint8_t> codes;
  for (int code = 1; code < 256; ++code) {
    if (IsPartnerCommandCode(uint8_t(code))) codes.push_back(uint8_t(code));
  }
  return codes;
}

TEST_F(PartnerAuthenticationTest, ImpostorsUnderAPartnersNameAreRefusedEveryCommandAndTheMirrorGoesOn) {
  const std::string node1 = MirrorNodes::TargetOf(1), node2 = MirrorNodes::TargetOf(2);
  EXPECT_GT(Occurrences(Log(1), "Partner initiator " + node2 + " has registered a new session that proved its link credentials"), 0u)
      << "node 2's links came back proving the secret";
  IscsiContext client = ServingSession(mirror_, 1, "iqn.2026-12.local.lumivane:writer");
  ASSERT_TRUE(client) << NodeLogs(mirror_);
  std::vector<uint8_t> written = RandomBytes(64 * 512, 31);
  ASSERT_TRUE(WriteThrough(client.get(), 0, written));
  const std::string before = mirror_.Description(1);

  // The rig itself: the partner's own link credentials log in, as a partner, and a harmless
  // command is answered.
  const std::string proof = LinkInitiatorSecret(link_secret_, node2);
  {
    IscsiContext partner = PartnerSessionTo(mirror_, 1, 2);
    ASSERT_TRUE(partner) << NodeLogs(mirror_);
    EXPECT_EQ(SendControl(partner.get(), {COMMAND_HA_IS_DEVICE_READY, 1, 0}, {}).status, SCSI_STATUS_GOOD);
  }
  // A response recorded from a login that proved the partner's secret, and that login's own
  // mutual check of node 1's target: the recording is right.
  std::vector<uint8_t> recorded;
  {
    RawChapLogin login(mirror_.nodes().node(1).address, test_support::StorageNodes::kIscsiPort);
    ASSERT_TRUE(login.Begin(node2, node1));
    const auto digest = storage_service::iscsi::ChapResponse(login.identifier(), proof, login.challenge());
    ASSERT_TRUE(digest);
    recorded.assign(digest->begin(), digest->end());
    const std::vector<uint8_t> mine(16, 0x5A);
    ASSERT_EQ(login.Answer(node2, recorded, 7, mine), 0u);
    const auto expected = storage_service::iscsi::ChapResponse(7, LinkTargetSecret(link_secret_, node1), mine);
    EXPECT_EQ(login.target_name(), node1);
    EXPECT_EQ(login.target_response(), std::vector<uint8_t>(expected->begin(), expected->end()))
        << "node 1's target proved the link secret back";
    EXPECT_TRUE(login.Finish());
  }

  struct Impostor {
    const char* what;
    std::function<bool()> logs_in;  // true when the login got through (it must not)
    const char* logged;             // what node 1's log says of each refusal
  };
  const std::string refused_session = "The session of '" + node2 + "' was refused";
  const std::string wrong_response = "wrong CHAP response for CHAP name '" + node2 + "'";
  const auto replayed = [&] {
    RawChapLogin login(mirror_.nodes().node(1).address, test_support::StorageNodes::kIscsiPort);
    return login.Begin(node2, node1) && login.Answer(node2, recorded, 9, std::vector<uint8_t>(16, 0x3C)) == 0 &&
           login.Finish();
  };
  // Against the target as the mirror made it (no CHAP permission), then with a client's CHAP
  // permission and one under node 2's own name.
  const std::vector<Impostor> without_permissions = {
      {"no credentials", [&] { return bool(AsNode2("", "")); }, refused_session.c_str()},
      {"a wrong secret", [&] { return bool(AsNode2(node2, "not-the-link-secret")); }, wrong_response.c_str()},
      {"a replayed response", replayed, wrong_response.c_str()},
  };
  const std::vector<Impostor> with_permissions = {
      {"a client's CHAP credentials", [&] { return bool(AsNode2(kPermittedName, kPermittedSecret)); },
       refused_session.c_str()},
      {"the secret of the target's permission of that name",
       [&] { return bool(AsNode2(node2, kPartnerNamedPermissionSecret)); }, wrong_response.c_str()},
      {"no credentials where the target asks for CHAP", [&] { return bool(AsNode2("", "")); },
       "the target requires CHAP"},
  };
  const std::vector<uint8_t> codes = EveryPartnerCommandCode();
  ASSERT_GT(codes.size(), 60u);
  const auto refuse_all = [&](const std::vector<Impostor>& impostors) {
    for (const Impostor& impostor : impostors) {
      const size_t refusals_before = Occurrences(Log(1), impostor.logged);
      // One login for each command the impostor would send: none gets as far as sending it.
      for (const uint8_t code : codes) {
        EXPECT_FALSE(impostor.logs_in()) << impostor.what << ", for " << GetPartnerCommandName(code);
      }
      // A refusal is logged as the connection ends, a moment after the initiator saw it.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (Occurrences(Log(1), impostor.logged) - refusals_before < codes.size() &&
             std::chrono::steady_clock::now() < deadline) {
        mirror_.Description(1);
      }
      EXPECT_EQ(Occurrences(Log(1), impostor.logged) - refusals_before, codes.size())
          << impostor.what << ": every refusal is logged";
    }
  };
  refuse_all(without_permissions);
  Permit(1, kPermittedName, kPermittedSecret);
  Permit(1, node2, kPartnerNamedPermissionSecret);
  refuse_all(with_permissions);

  // A client that logs in with its own CHAP credentials is no partner, and is refused each
  // partner command.
  IscsiContext stranger = SessionTo(mirror_, 1, kStrangerInitiator, kPermittedName, kPermittedSecret);
  ASSERT_TRUE(stranger) << NodeLogs(mirror_);
  const std::string no_partner = std::string("there is no such partner as '") + kStrangerInitiator;
  const size_t unknown_before = Occurrences(Log(1), no_partner);
  for (const uint8_t code : codes) {
    const ControlOutcome outcome = SendControl(stranger.get(), {code, 1, 0}, {}, 512);
    EXPECT_EQ(outcome.status, SCSI_STATUS_CHECK_CONDITION) << GetPartnerCommandName(code);
  }
  EXPECT_EQ(Occurrences(Log(1), no_partner) - unknown_before, codes.size());

  // Nothing changed: the node describes itself as before, and the mirror goes on in step,
  // the written data the same through either node.
  for (const char* field : {"ha_synch_status", "ha_partner_nodes_count", "ha_partner_node1_target_name",
                            "ha_partner_node1_sync_status", "ha_node_priority"}) {
    EXPECT_EQ(FieldOf(mirror_.Description(1), field), FieldOf(before, field)) << field;
  }
  std::string error;
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(60), &error)) << error << NodeLogs(mirror_);
  IscsiContext other = ServingSession(mirror_, 2, "iqn.2026-12.local.lumivane:reader");
  ASSERT_TRUE(other) << NodeLogs(mirror_);
  EXPECT_EQ(ReadThrough(other.get(), 0, written.size()), written);
}

// A node started alone after its partner went refuses its clients until it knows it is in
// step; a session under its partner's name that proves nothing is refused too, so the stale
// data never leaves it.
TEST_F(PartnerAuthenticationTest, AStaleNodeStartedAloneServesNoImpostorOfItsPartner) {
  mirror_.nodes().Kill(1);
  std::string error;
  ASSERT_TRUE(mirror_.Restart(2, &error)) << error;
  EXPECT_FALSE(SessionTo(mirror_, 2, "iqn.2026-12.local.lumivane:client")) << "a client of the stale node";
  EXPECT_FALSE(SessionTo(mirror_, 2, MirrorNodes::TargetOf(1))) << "a session by node 1's name alone";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Occurrences(Log(2), "The session of '" + MirrorNodes::TargetOf(1) + "' was refused") == 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << mirror_.LogTail(2);
    mirror_.Description(2);
  }
}

// A mirror made before there were link secrets (no secret, no partner marked to prove one)
// keeps working with its partners taken by their names, logged; the administrator's pairing of
// its two nodes gives it a secret, after which a session by a partner's name alone is refused and
// the two are in step over links that prove it, every acknowledged write kept.
TEST_F(PartnerAuthenticationTest, AnOlderMirrorKeepsWorkingAndIsPairedByTheAdministrator) {
  const std::string node1 = MirrorNodes::TargetOf(1), node2 = MirrorNodes::TargetOf(2);
  IscsiContext writer = ServingSession(mirror_, 1, "iqn.2026-12.local.lumivane:older-writer");
  ASSERT_TRUE(writer) << NodeLogs(mirror_);
  std::vector<uint8_t> written = RandomBytes(32 * 512, 211);
  ASSERT_TRUE(WriteThrough(writer.get(), 8, written));
  writer.reset();
  ASSERT_NO_FATAL_FAILURE(StopAsAnOlderMirror());
  std::string error;
  for (size_t n = 1; n <= 2; ++n) ASSERT_TRUE(mirror_.Restart(n, &error)) << error;
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(120), &error)) << error << NodeLogs(mirror_);
  EXPECT_GT(Occurrences(Log(1), "told apart by the initiator name only"), 0u) << "an older mirror's partners by name";

  const std::string fresh = "fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210";
  for (const auto& [n, partner] : {std::pair<size_t, std::string>{1, node2}, {2, node1}}) {
    const std::string reply = Control(n, "-PairPartnerLinks:\"\" -PartnerTargetName:\"" + partner + "\" -LinkSecret:\"" +
                                             fresh + "\"");
    EXPECT_NE(reply.find("Completed"), std::string::npos) << "node " << n << ": " << reply;
  }
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(120), &error)) << error << NodeLogs(mirror_);
  EXPECT_EQ(NodeLinkSecret(mirror_, 1, 2), fresh);
  EXPECT_EQ(NodeLinkSecret(mirror_, 2, 1), fresh);
  // Within the grace the sessions of before are the partner's; after it, by name alone nobody is.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (SessionTo(mirror_, 1, node2)) ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "by node 2's name alone";
  EXPECT_FALSE(SessionTo(mirror_, 2, node1)) << "by node 1's name alone";
  EXPECT_TRUE(LinkSessionTo(mirror_, 1, node2, fresh, true)) << NodeLogs(mirror_);
  IscsiContext reader = ServingSession(mirror_, 2, "iqn.2026-12.local.lumivane:older-reader");
  ASSERT_TRUE(reader) << NodeLogs(mirror_);
  EXPECT_EQ(ReadThrough(reader.get(), 8, written.size()), written);
  for (size_t n = 1; n <= 2; ++n) EXPECT_EQ(Occurrences(Log(n), fresh), 0u) << "node " << n << " logged the secret";
}

// A snapshot of the mirror exposed on a target of its own lets in only whom the mirror's target
// lets in, under the same credentials; a target that serves something else takes no snapshot.
TEST_F(PartnerAuthenticationTest, AnExposedSnapshotsTargetAsksForTheSourcesCredentials) {
  Permit(1, kPermittedName, kPermittedSecret);
  const std::string created = Control(1, "-CreateSnapshot:\"\" -SnapshotName:\"guarded\" -SnapshotDescription:\"d\"");
  ASSERT_NE(created.find("CreateSnapshot="), std::string::npos) << created;
  std::string id;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (id.empty()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << NodeLogs(mirror_);
    // Made, not only named: a mount while the creation runs is refused as busy.
    id = SnapshotIdNamed(Control(1, "-GetSnapshotsList:\"\""), "guarded", SnapshotListed::kMade);
  }
  const std::string open_target = "iqn.2026-12.local.lumivane:open";
  ASSERT_EQ(mirror_.Line(1, "addtarget -name:\"" + open_target + "\"").rfind("200", 0), 0u);
  EXPECT_EQ(Control(1, "-MountSnapshot:\"" + id + "\" -TargetName:\"" + open_target + "\"").find("Completed"),
            std::string::npos)
      << "a snapshot on a target the mirror's does not guard";
  const std::string exposed = "iqn.2026-12.local.lumivane:mirror-snapshot";
  const std::string mounted = Control(1, "-MountSnapshot:\"" + id + "\" -TargetName:\"" + exposed + "\"");
  ASSERT_NE(mounted.find("Completed"), std::string::npos) << mounted << NodeLogs(mirror_);

  const test_support::StorageNode& node = mirror_.nodes().node(1);
  const std::string portal = node.address + ":" + std::to_string(test_support::StorageNodes::kIscsiPort);
  struct Login {
    const char* what;
    std::string user, secret;
    bool admitted;
  } logins[] = {
      {"no CHAP", "", "", false},
      {"a wrong secret", kPermittedName, "not-the-secret", false},
      {"the mirror's permission", kPermittedName, kPermittedSecret, true},
  };
  for (const Login& login : logins) {
    IscsiContext context(iscsi_create_context("iqn.2026-12.local.lumivane:snapshot-reader"));
    iscsi_set_targetname(context.get(), exposed.c_str());
    iscsi_set_session_type(context.get(), ISCSI_SESSION_NORMAL);
    iscsi_set_noautoreconnect(context.get(), 1);
    if (!login.user.empty()) iscsi_set_initiator_username_pwd(context.get(), login.user.c_str(), login.secret.c_str());
    EXPECT_EQ(iscsi_full_connect_sync(context.get(), portal.c_str(), 0) == 0, login.admitted) << login.what;
  }
  const std::string targets = mirror_.Line(1, "list -what:\"targets\"");
  const size_t open_entry = targets.find("TargetName=" + open_target + "\r\n");
  ASSERT_NE(open_entry, std::string::npos) << targets;
  EXPECT_EQ(FieldOf(targets.substr(open_entry), "TargetLuns"), "") << "the open target took no snapshot: " << targets;
}

// No secret of the mirror stands anywhere it could be read: not in the nodes' logs, not in the
// replies a control client gets, not in a file of their data folders (the header and the
// accounts file keep theirs sealed).
TEST_F(PartnerAuthenticationTest, NoSecretStandsInAnyLogReplyOrFile) {
  Permit(1, kPermittedName, kPermittedSecret);
  Permit(2, kPermittedName, kPermittedSecret);
  std::string replies;
  for (size_t n = 1; n <= 2; ++n) {
    replies += mirror_.Description(n);
    replies += Control(n, "-GetDeviceInfoInXML:\"\"");
    replies += mirror_.Line(n, "list -what:\"permissions\"");
    replies += mirror_.Line(n, "list -what:\"targets\"");
  }
  EXPECT_NE(replies.find(std::string(std::string_view(kAdministeredSecret).size(), '*')), std::string::npos)
      << "the partners' CHAP secret shows starred: " << replies;
  std::vector<std::string> secrets = {link_secret_, kAdministeredSecret, kPermittedSecret};
  for (size_t n = 1; n <= 2; ++n) {
    secrets.push_back(LinkInitiatorSecret(link_secret_, MirrorNodes::TargetOf(n)));
    secrets.push_back(LinkTargetSecret(link_secret_, MirrorNodes::TargetOf(n)));
  }
  std::string stored;
  for (size_t n = 1; n <= 2; ++n) stored += AllTextOf(mirror_.nodes().node(n).data_folder);
  ASSERT_NE(stored.find("sealed1:"), std::string::npos) << "the secrets are kept sealed";
  for (const std::string& secret : secrets) {
    EXPECT_EQ(replies.find(secret), std::string::npos) << "a secret in a reply";
    EXPECT_EQ(stored.find(secret), std::string::npos) << "a secret in a log or a file of a data folder";
  }
}

}  // namespace
}  // namespace duplane::e2e
