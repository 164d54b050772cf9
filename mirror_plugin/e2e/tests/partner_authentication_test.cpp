// Partner links let in only the partners, over two real nodes and real iSCSI: the secret of the
// two nodes' links, agreed on over the link at the initial synchronisation, is what every partner
// login proves both ways. A session under a partner's initiator name that proves nothing, a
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
#include "platform/os/key_agreement.h"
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
  // The first `element` of the header of node `n` with its text, as it stands there; empty for none.
  std::string HeaderElement(size_t n, const std::string& element) {
    const std::string text = AllTextOf(HeaderPath(n));
    const std::string open = "<" + element + ">", close = "</" + element + ">";
    const size_t at = text.find(open), end = text.find(close, at);
    return at == std::string::npos || end == std::string::npos ? "" : text.substr(at, end + close.size() - at);
  }
  // The first `element` of the header of node `n`, which is stopped, replaced by `whole`.
  void ReplaceInHeader(size_t n, const std::string& element, const std::string& whole) {
    std::string text = AllTextOf(HeaderPath(n));
    const std::string was = HeaderElement(n, element);
    ASSERT_FALSE(was.empty()) << element;
    text.replace(text.find(was), was.size(), whole);
    std::ofstream(HeaderPath(n), std::ios::binary | std::ios::trunc) << text;
  }
  std::string HeaderPath(size_t n) {
    return std::filesystem::path(mirror_.ImagePath(n)).replace_extension(".lvdsk").string();
  }
  // Until both nodes' headers hold one secret of their links other than those of `not_these`.
  void WaitForOneSecretBut(const std::vector<std::string>& not_these, const std::function<void()>& meanwhile = {}) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    const auto agreed = [&] {
      const std::string secret = NodeLinkSecret(mirror_, 1, 2);
      if (!IsLinkSecret(secret) || NodeLinkSecret(mirror_, 2, 1) != secret) return false;
      for (const std::string& old : not_these) {
        if (secret == old) return false;
      }
      return true;
    };
    while (!agreed()) {
      if (std::chrono::steady_clock::now() >= deadline) KeepWholeNodeLogs(mirror_, "no-new-secret");
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no new secret" << NodeLogs(mirror_);
      if (meanwhile) meanwhile();
      mirror_.Description(1);
    }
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

// The secret of two nodes' links is replaced over the link only by an agreement the partner
// backs over the node's own link to it: not by whoever holds the partner's credentials and plays
// an agreement of its own, nor by keys out of turn, of the wrong form or replayed.
TEST_F(PartnerAuthenticationTest, ALinkSecretIsReplacedOnlyByAnAgreementThePartnerBacks) {
  IscsiContext partner = PartnerSessionTo(mirror_, 1, 2);
  ASSERT_TRUE(partner) << NodeLogs(mirror_);
  const os::KeyAgreement own;
  ASSERT_TRUE(own.Made());
  const std::string half = PublicKeyText(own.Public());
  const std::vector<uint8_t> offer(half.begin(), half.end());
  const auto key_request = [&] { return SendControl(partner.get(), {COMMAND_HA_LINK_SECRET, 1, 0}, {}, 64); };
  const auto send = [&](const std::vector<uint8_t>& data) {
    return SendControl(partner.get(), {COMMAND_HA_LINK_SECRET, 1, 0}, data).status;
  };
  EXPECT_EQ(send(offer), SCSI_STATUS_CHECK_CONDITION) << "an offer before any key was handed";
  const ControlOutcome handed = key_request();
  ASSERT_EQ(handed.status, SCSI_STATUS_GOOD);
  EXPECT_TRUE(PublicKeyFromText(std::string(handed.data.begin(), handed.data.end()))) << "node 1's half";
  EXPECT_EQ(send(std::vector<uint8_t>(64, 'z')), SCSI_STATUS_CHECK_CONDITION) << "a text that is no key";
  ASSERT_EQ(key_request().status, SCSI_STATUS_GOOD);
  EXPECT_EQ(send(std::vector<uint8_t>(offer.begin(), offer.begin() + 40)), SCSI_STATUS_CHECK_CONDITION) << "a cut key";
  EXPECT_EQ(send(std::vector<uint8_t>(64, '0')), SCSI_STATUS_CHECK_CONDITION) << "a key no node makes";
  ASSERT_EQ(key_request().status, SCSI_STATUS_GOOD);
  EXPECT_EQ(send(offer), SCSI_STATUS_CHECK_CONDITION) << "an agreement node 2 does not back";
  EXPECT_EQ(send(offer), SCSI_STATUS_CHECK_CONDITION) << "the same offer replayed";
  EXPECT_EQ(NodeLinkSecret(mirror_, 1, 2), link_secret_);
  EXPECT_EQ(Occurrences(Log(1), "which did not show over this node's own link to it that it holds that secret"), 1u);
  // The links still prove the one secret: node 2 comes back after a restart.
  std::string error;
  ASSERT_TRUE(mirror_.Restart(2, &error)) << error;
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(120), &error)) << error << NodeLogs(mirror_);
}

// A mirror made before there were link secrets (headers without one) tells its partners apart by
// their names until its next synchronisation, which gives it a secret; from then on a session
// under a partner's name that proves nothing is refused.
TEST_F(PartnerAuthenticationTest, AnOlderMirrorGetsItsLinkSecretAtItsNextSynchronisation) {
  constexpr char kByName[] = "its sessions are told apart by the initiator name only";
  const size_t by_name_before = Occurrences(Log(1), kByName);
  ASSERT_NO_FATAL_FAILURE(StopAsAnOlderMirror());
  std::string error;
  for (size_t n = 1; n <= 2; ++n) ASSERT_TRUE(mirror_.Restart(n, &error)) << error;
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(120), &error)) << error << NodeLogs(mirror_);
  // Coming back the older mirror took its partners' links by their names (until the nodes'
  // return synchronised one of them, which may have given it its secret already).
  EXPECT_GT(Occurrences(Log(1), kByName), by_name_before);
  // Node 2 away and back: node 1 synchronises it, and the mirror has a secret again.
  mirror_.nodes().Kill(2);
  ASSERT_TRUE(mirror_.Restart(2, &error)) << error;
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(120), &error)) << error << NodeLogs(mirror_);
  ASSERT_NO_FATAL_FAILURE(WaitBothHoldTheLinkSecret());
  const std::string secret = NodeLinkSecret(mirror_, 1, 2);
  EXPECT_TRUE(IsLinkSecret(secret));
  EXPECT_NE(secret, link_secret_) << "a new secret";
  EXPECT_EQ(NodeLinkSecret(mirror_, 2, 1), secret);
  EXPECT_FALSE(AsNode2("", "")) << "a session by the partner's name alone";
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(60), &error)) << error << NodeLogs(mirror_);
}

// While a node holds no link secret anyone may log in under its partner's name; an offer of a
// secret on such a session is taken only when the partner, reached over the node's own link to
// the address its header names, shows it holds that secret. Else an impostor quick enough to
// offer its own secret first would be taken for the partner from then on, and the real partner
// refused. Nor does a session that logged in by the name alone then stay the partner's for ever.
TEST_F(PartnerAuthenticationTest, AnOfferOfALinkSecretThePartnerDoesNotBackIsRefused) {
  ASSERT_NO_FATAL_FAILURE(StopAsAnOlderMirror());
  std::string error;
  // The nodes' own links log in again within a moment here: the sessions of before are given
  // half a second, not the product's three, so the row below waits for that setting alone.
  ASSERT_TRUE(mirror_.SetPluginSettings(std::string("name_only_grace_ms=500\n") + kEveryRefusalLogged, &error))
      << error;
  ASSERT_TRUE(mirror_.Restart(2, &error)) << error;  // node 1 stays away
  IscsiContext impostor = SessionTo(mirror_, 2, MirrorNodes::TargetOf(1));
  ASSERT_TRUE(impostor) << "a session by node 1's name alone, as an older mirror takes it\n" << mirror_.LogTail(2);
  // The impostor plays node 1's side of an agreement: node 2 hands it a key, and the secret
  // agreed on would be known to the impostor.
  const os::KeyAgreement chosen;
  ASSERT_TRUE(chosen.Made());
  const ControlOutcome handed = SendControl(impostor.get(), {COMMAND_HA_LINK_SECRET, 1, 0}, {}, 64);
  ASSERT_EQ(handed.status, SCSI_STATUS_GOOD);
  const auto node2_half = PublicKeyFromText(std::string(handed.data.begin(), handed.data.end()));
  ASSERT_TRUE(node2_half);
  const auto known = AgreedLinkSecret(chosen, MirrorNodes::TargetOf(1), *node2_half, MirrorNodes::TargetOf(2));
  ASSERT_TRUE(known);
  const std::string half = PublicKeyText(chosen.Public());
  EXPECT_EQ(SendControl(impostor.get(), {COMMAND_HA_LINK_SECRET, 1, 0}, std::vector<uint8_t>(half.begin(), half.end()))
                .status,
            SCSI_STATUS_CHECK_CONDITION);
  EXPECT_TRUE(NodeLinkSecret(mirror_, 2, 1).empty()) << "node 2 took the impostor's secret";
  EXPECT_EQ(Occurrences(Log(2), "which did not show over this node's own link to it that it holds that secret"), 1u);

  // Node 1 comes back: the real partners synchronise and agree on a secret of their own.
  ASSERT_TRUE(mirror_.Restart(1, &error)) << error;
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(120), &error)) << error << NodeLogs(mirror_);
  ASSERT_NO_FATAL_FAILURE(WaitBothHoldTheLinkSecret());
  const std::string secret = NodeLinkSecret(mirror_, 1, 2);
  EXPECT_TRUE(IsLinkSecret(secret));
  EXPECT_NE(secret, *known);
  EXPECT_EQ(NodeLinkSecret(mirror_, 2, 1), secret);

  // The impostor's session of before keeps no partner's rights once node 1's links have logged
  // in again proving the secret, half a second after node 1 came to hold it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (SendControl(impostor.get(), {COMMAND_HA_IS_DEVICE_READY, 1, 0}, {}).status == SCSI_STATUS_GOOD) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the impostor's session is still taken for node 1";
    mirror_.Description(2);
  }
  EXPECT_EQ(Occurrences(Log(2), "is no longer taken for it"), 1u) << mirror_.LogTail(2);
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(60), &error)) << error << NodeLogs(mirror_);
}

// How a node comes to hold no secret of its links with its partner while the partner holds one.
// The last three: taken out of its header while sessions under the partner's name ask it for
// keys without pause all through the recovery (a few, and more than the 64 the node once counted
// at most), or offer it secrets of their own with them (well-formed offers, each with the key its
// session was handed).
enum class SecretLoss {
  kTakenOutOfItsHeader,
  kItsHeaderKeyLost,
  kTakenOutWhileImpostorsAskForKeys,
  kTakenOutWhileImpostorsOfferSecrets,
  kTakenOutWhileManyImpostorsAskForKeys,
};

// The sessions under node 1's name that ask node 2's agreement all through a recovery.
struct ImpostorFlood {
  size_t sessions = 0;
  bool offers = false;  // each key handed is met with an offer
};

ImpostorFlood FloodOf(SecretLoss loss) {
  switch (loss) {
    case SecretLoss::kTakenOutWhileImpostorsAskForKeys:
      return {3, false};
    case SecretLoss::kTakenOutWhileImpostorsOfferSecrets:
      return {3, true};
    case SecretLoss::kTakenOutWhileManyImpostorsAskForKeys:
      return {70, false};
    default:
      return {};
  }
}

// The nodes log as the product does, a line an interval of each refusal: a flood's refusals would
// otherwise be millions of lines, and what the waits' requests bring about while the partner
// refuses is bounded in the log.
class LostLinkSecretTest : public PartnerAuthenticationTest, public ::testing::WithParamInterface<SecretLoss> {
 protected:
  std::string PluginSettings() const override { return ""; }
};

// A node whose header lost the secret of its links with its partner, or whose key no longer
// opens it (the key file lost: a new one is made at its start), is refused by the partner under
// its name, and takes the partner's links only for the agreement: the partner, which reaches it
// over its own link to the address its header names and hears that it holds no secret, agrees
// on a new one with it, and the two link and come in step again. Whoever logs in under the
// node's name with nothing, with the old secret or the new one's wrong form, is still refused.
// Sessions under the partner's name that ask for keys and offer secrets meanwhile, however many,
// neither keep the two from agreeing nor get an offer of theirs taken.
TEST_P(LostLinkSecretTest, ANodeThatLostItsLinkSecretAgreesOnANewOneWithItsPartner) {
  const std::string node1 = MirrorNodes::TargetOf(1), node2 = MirrorNodes::TargetOf(2);
  ASSERT_EQ(mirror_.nodes().Stop(2), 0) << NodeLogs(mirror_);
  const ImpostorFlood flood = FloodOf(GetParam());
  const bool flooded = flood.sessions > 0;
  if (GetParam() != SecretLoss::kItsHeaderKeyLost) {
    StripFromHeader(2, {"pair_link_secret"});
  } else {
    ASSERT_TRUE(std::filesystem::remove(mirror_.nodes().node(2).data_folder + "/config/duplane-header.key"));
  }
  ASSERT_TRUE(NodeLinkSecret(mirror_, 2, 1).empty());
  std::string error;
  ASSERT_TRUE(mirror_.Restart(2, &error)) << error;
  // Sessions under node 1's name at node 2, which holds no secret with it now, ask node 2 for
  // keys all along, each from its login on: node 1's own agreement is neither refused for them
  // nor does it meet their keys. Those that offer secrets keep what each offer would make them
  // share with node 2.
  std::atomic<bool> stop{false};
  std::atomic<size_t> handed{0}, refused{0}, offers_taken{0}, garbled{0};
  std::mutex offered_lock;
  std::set<std::string> offered;  // the secrets the impostors' offers would have made
  // One step of an impostor's session: false once the session is gone.
  const auto ask = [&](iscsi_context* session, const os::KeyAgreement& chosen) {
    const ControlOutcome key = SendControl(session, {COMMAND_HA_LINK_SECRET, 1, 0}, {}, kPublicKeyTextLength);
    if (key.status == -1) return false;
    (key.status == SCSI_STATUS_GOOD ? handed : refused)++;
    if (!flood.offers || key.status != SCSI_STATUS_GOOD) return true;
    const auto node2_half = PublicKeyFromText(std::string(key.data.begin(), key.data.end()));
    const auto agreed = node2_half ? AgreedLinkSecret(chosen, node1, *node2_half, node2) : std::nullopt;
    if (!agreed) return true;
    {
      std::lock_guard hold(offered_lock);
      offered.insert(*agreed);
    }
    const std::string half = PublicKeyText(chosen.Public());
    const int status = SendControl(session, {COMMAND_HA_LINK_SECRET, 1, 0}, std::vector<uint8_t>(half.begin(), half.end())).status;
    if (status == SCSI_STATUS_GOOD) offers_taken++;
    return status != -1;
  };
  const auto flood_began = std::chrono::steady_clock::now();
  std::vector<IscsiContext> impostors;
  const os::KeyAgreement first_chosen;
  // One more session sends what such a session may send (the probes, code 90 asking to show the
  // secret) with versions and lengths of no sense, each refused: node 2's log takes a line an
  // interval of each kind of refusal.
  const size_t garbling = flooded ? 1 : 0;
  for (size_t i = 0; i < flood.sessions + garbling; ++i) {
    const auto admitted_by = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(impostors.emplace_back(SessionTo(mirror_, 2, node1)))) {
      impostors.pop_back();
      ASSERT_LT(std::chrono::steady_clock::now(), admitted_by) << mirror_.LogTail(2);
      mirror_.Description(2);
    }
    if (i < flood.sessions) {
      ASSERT_TRUE(ask(impostors.back().get(), first_chosen));
    }
  }
  std::vector<std::thread> floods;
  const ThreadsJoinedOnExit joined{stop, floods};
  const size_t threads = std::min<size_t>(flood.sessions, 8);
  for (size_t t = 0; t < threads; ++t) {
    floods.emplace_back([&, t] {
      const os::KeyAgreement chosen;
      while (!stop.load()) {
        for (size_t i = t; i < flood.sessions && !stop.load(); i += threads) {
          if (!ask(impostors[i].get(), chosen)) return;
        }
      }
    });
  }
  if (flooded) {
    floods.emplace_back([&, session = impostors.back().get()] {
      const uint8_t codes[] = {COMMAND_HA_IS_DEVICE_READY, COMMAND_HA_CHECK_BACKWARD_CONNECTION,
                               COMMAND_HA_PARTNER_NODE_VERSION_REQUEST, COMMAND_HA_LINK_SECRET};
      for (uint32_t i = 0; !stop.load(); ++i) {
        const PartnerControlCdb control{codes[i % 4], uint16_t(i % 3 == 0 ? 0xFFFF : 0), 1};
        const int status = i % 2 == 0 ? SendControl(session, control, {}, 3).status
                                      : SendControl(session, control, std::vector<uint8_t>(7, 0xEE)).status;
        if (status == -1) return;
        garbled += status == SCSI_STATUS_CHECK_CONDITION;
      }
    });
  }
  EXPECT_FALSE(AsNode2("", "")) << "a session by node 2's name alone while node 2 holds nothing";
  // Most of the wait is node 2's links logging in again after its start (about 35 s); a loaded
  // machine needs more.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  size_t descriptions = 0;
  while (!IsLinkSecret(NodeLinkSecret(mirror_, 2, 1)) || NodeLinkSecret(mirror_, 1, 2) != NodeLinkSecret(mirror_, 2, 1)) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no new secret" << NodeLogs(mirror_);
    mirror_.Description(1);
    ++descriptions;
  }
  stop = true;
  for (std::thread& flood : floods) flood.join();
  const std::string renewed = NodeLinkSecret(mirror_, 1, 2);
  if (flooded) {
    // Each session is handed 16 keys a window of 10 s at most (keys and offers count alike).
    const auto windows = size_t((std::chrono::steady_clock::now() - flood_began) / std::chrono::seconds(10)) + 1;
    EXPECT_LE(handed.load(), flood.sessions * 16 * windows) << "the keys node 2 handed are bounded";
    EXPECT_GT(handed.load(), 0u);
    EXPECT_GT(refused.load(), handed.load()) << "the sessions asked more than they may";
  }
  if (flood.offers) {
    EXPECT_EQ(offers_taken.load(), 0u) << "an impostor's offer was taken";
    EXPECT_EQ(offered.count(renewed), 0u) << "the pair holds a secret an impostor made";
    EXPECT_GE(Occurrences(Log(2), "which did not show over this node's own link to it that it holds that secret"), 1u)
        << "the impostors' offers were checked";
  }
  EXPECT_NE(renewed, link_secret_);
  // Once or more: the first agreement's end takes the old login out, which ends the sessions of
  // node 2's links, and a link that logs in again before the new secret stands finds it once more.
  EXPECT_GE(Occurrences(Log(1), "holds no secret of their links: it lost it, and the two agree on a new one"), 1u);
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(120), &error)) << error << NodeLogs(mirror_);
  // Node 2's links prove the new secret; nobody else gets in under its name.
  EXPECT_GT(Occurrences(Log(1), "Partner initiator " + node2 + " has registered a new session that proved its link credentials"), 1u);
  EXPECT_FALSE(AsNode2("", "")) << "no credentials";
  EXPECT_FALSE(AsNode2(node2, LinkInitiatorSecret(link_secret_, node2))) << "the lost secret";
  EXPECT_FALSE(LinkSessionTo(mirror_, 1, node2, link_secret_, true)) << "the lost secret, both ways";
  EXPECT_FALSE(AsNode2(node2, renewed)) << "the new secret itself in place of what it makes";
  EXPECT_TRUE(LinkSessionTo(mirror_, 1, node2, renewed, true)) << "the new one's own credentials";
  if (GetParam() == SecretLoss::kItsHeaderKeyLost) {
    EXPECT_EQ(Occurrences(Log(2), "that this node cannot open is taken out of its header"), 1u);
  }
  // Node 1's description asks node 2 for its node's information each time, and node 2 refused
  // it until they agreed (and, flooded, refused the garbled commands): no line of the partner
  // commands' path stands in either log once a request, only about once a second (what the
  // links do on their own times) and the first of each outcome.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_).count();
  const size_t bound = 40 + size_t(seconds);
  EXPECT_GT(descriptions, 10 * bound) << "the descriptions asked many times over";
  if (flooded) {
    EXPECT_GT(garbled.load(), 10 * bound) << "the refused commands many times over";
  }
  for (size_t n : {1u, 2u}) {
    for (const auto& [message, count] : MessageCounts(Log(n))) {
      const bool command_path = message.find("CHAPartnerNode::") != std::string::npos ||
                                message.find("CHAPartnerISCSI") != std::string::npos ||
                                message.find("ISCSITransport::Send") != std::string::npos ||
                                message.find("CHADevice::OnScsiOp_Custom") != std::string::npos;
      EXPECT_TRUE(!command_path || count <= bound)
          << "node " << n << ", " << descriptions << " descriptions in " << seconds << " s: " << count << " x " << message;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Losses, LostLinkSecretTest,
                         ::testing::Values(SecretLoss::kTakenOutOfItsHeader, SecretLoss::kItsHeaderKeyLost,
                                           SecretLoss::kTakenOutWhileImpostorsAskForKeys,
                                           SecretLoss::kTakenOutWhileImpostorsOfferSecrets,
                                           SecretLoss::kTakenOutWhileManyImpostorsAskForKeys),
                         [](const ::testing::TestParamInfo<SecretLoss>& info) {
                           switch (info.param) {
                             case SecretLoss::kTakenOutOfItsHeader:
                               return "TakenOutOfItsHeader";
                             case SecretLoss::kItsHeaderKeyLost:
                               return "ItsHeaderKeyLost";
                             case SecretLoss::kTakenOutWhileImpostorsAskForKeys:
                               return "TakenOutWhileImpostorsAskForKeys";
                             case SecretLoss::kTakenOutWhileImpostorsOfferSecrets:
                               return "TakenOutWhileImpostorsOfferSecrets";
                             case SecretLoss::kTakenOutWhileManyImpostorsAskForKeys:
                               return "TakenOutWhileManyImpostorsAskForKeys";
                           }
                           return "";
                         });

// A node that lost the secret of its links is frozen (a hung host) while its partner agrees on a
// new one with it: the partner's questions go unanswered and it gives the agreement up. Its link
// to the frozen node stays logged in with its other credentials all the while, so no new login
// would come to begin again: the link tells its login again after pauses, and the partner asks
// and agrees once more, within the pauses the settings give.
TEST_F(PartnerAuthenticationTest, AnAgreementThatGotNoAnswerIsTriedAgainWhileTheLinkStaysLoggedIn) {
  ASSERT_EQ(mirror_.nodes().Stop(2), 0) << NodeLogs(mirror_);
  StripFromHeader(2, {"pair_link_secret"});
  std::string error;
  // Node 2's links wait a second between logins, so node 2 checks node 1's offer for a second or
  // more (its check logs in with the secret offered): the freeze comes within it. Node 1's link
  // tells its login again half a second after its login and then each two seconds at most.
  ASSERT_TRUE(mirror_.SetPluginSettings(std::string("partner_login_retry_ms=1000\nlink_recovery_retry_ms=500\n"
                                                    "link_recovery_retry_max_ms=2000\n") +
                                            kEveryRefusalLogged,
                                        &error))
      << error;
  const std::string begun = "holds no secret of their links: it lost it, and the two agree on a new one";
  const std::vector<std::string> given_up = {"did not come to hold a link secret with",
                                             "handed no usable key for a link secret"};
  const auto gave_up = [&] {
    size_t count = 0;
    for (const std::string& line : given_up) count += Occurrences(Log(1), line);
    return count;
  };
  const size_t begun_before = Occurrences(Log(1), begun), given_up_before = gave_up();
  ASSERT_TRUE(mirror_.Restart(2, &error)) << error;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (Occurrences(Log(1), begun) == begun_before) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "node 1 began no agreement" << NodeLogs(mirror_);
  }
  const pid_t frozen = mirror_.nodes().node(2).process.pid();
  ASSERT_EQ(kill(frozen, SIGSTOP), 0);
  struct Thaw {
    pid_t pid;
    ~Thaw() { kill(pid, SIGCONT); }
  } thaw{frozen};
  while (gave_up() == given_up_before) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline)
        << "node 1 did not give its agreement up: node 2 froze after it" << NodeLogs(mirror_);
  }
  ASSERT_EQ(kill(frozen, SIGCONT), 0);
  while (!IsLinkSecret(NodeLinkSecret(mirror_, 2, 1)) || NodeLinkSecret(mirror_, 1, 2) != NodeLinkSecret(mirror_, 2, 1)) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no new secret" << NodeLogs(mirror_);
    mirror_.Description(1);
  }
  EXPECT_GT(Occurrences(Log(1), begun), begun_before + 1) << "node 1 began again";
  EXPECT_NE(NodeLinkSecret(mirror_, 1, 2), link_secret_);
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(120), &error)) << error << NodeLogs(mirror_);
}

// Two nodes that kept different secrets of their links (node 2's header given back its older
// record while it was stopped, as a restored copy of its disk would) refuse each other's links
// with every credential, and neither would take the other's again. Each then takes the other's
// sessions of its name for the agreement alone, hears over its own link that the other shows
// another secret, and the two agree on a new one. Meanwhile whoever logs in under either name
// with no secret, a wrong one or the one the other node does not hold is taken for no more than
// the agreement: no write of it goes through and no offer of it is taken.
TEST_F(PartnerAuthenticationTest, TwoNodesThatKeptDifferentSecretsAgreeOnANewOne) {
  const std::string node1 = MirrorNodes::TargetOf(1), node2 = MirrorNodes::TargetOf(2);
  ASSERT_EQ(mirror_.nodes().Stop(2), 0) << NodeLogs(mirror_);
  const std::string older_record = HeaderElement(2, "pair_link_secret");
  ASSERT_FALSE(older_record.empty());
  // A newer secret, agreed as after a lost one.
  StripFromHeader(2, {"pair_link_secret"});
  std::string error;
  ASSERT_TRUE(mirror_.Restart(2, &error)) << error;
  ASSERT_NO_FATAL_FAILURE(WaitForOneSecretBut({link_secret_}));
  const std::string newer = NodeLinkSecret(mirror_, 1, 2);
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(120), &error)) << error << NodeLogs(mirror_);
  ASSERT_EQ(mirror_.nodes().Stop(2), 0) << NodeLogs(mirror_);
  ASSERT_NO_FATAL_FAILURE(ReplaceInHeader(2, "pair_link_secret", older_record));
  ASSERT_EQ(NodeLinkSecret(mirror_, 2, 1), link_secret_) << "node 2 holds its older secret again";
  // Both nodes start again with the shortest pauses: an agreement whose check found no link up
  // yet is tried again within two seconds, not after the product's minutes.
  ASSERT_TRUE(mirror_.SetPluginSettings(std::string("link_recovery_retry_ms=500\nlink_recovery_retry_max_ms=2000\n"
                                                    "partner_version_retry_max_ms=1000\n") +
                                            kEveryRefusalLogged,
                                        &error))
      << error;
  ASSERT_TRUE(mirror_.Restart(1, &error)) << error;
  ASSERT_TRUE(mirror_.Restart(2, &error)) << error;

  // Impostors under each node's name at the other, a round of them each time the test looks
  // whether the two agreed: the CHAP answers of a wrong secret or of the one the node does not
  // hold are refused at the login; a session without CHAP may be taken for the agreement, and
  // then writes, asks a key and offers a secret of its own once.
  struct Impostor {
    size_t at;  // the node it logs in to, under the other's name
    const char* what;
    std::string secret;  // the one its CHAP answers are made of; empty: no CHAP
    bool offered = false;
  };
  std::vector<Impostor> impostors = {
      {1, "no secret", ""}, {1, "a wrong secret", std::string(64, 'a')}, {1, "node 2's older secret", link_secret_},
      {2, "no secret", ""}, {2, "a wrong secret", std::string(64, 'b')}, {2, "node 1's newer secret", newer},
  };
  std::vector<std::string> known;  // the secrets the impostors' offers would have made
  const auto impostors_try = [&] {
    for (Impostor& impostor : impostors) {
      const std::string name = MirrorNodes::TargetOf(3 - impostor.at);
      const IscsiContext session =
          AsNodeAt(3 - impostor.at, impostor.at, impostor.secret.empty() ? "" : name,
                   impostor.secret.empty() ? "" : LinkInitiatorSecret(impostor.secret, name));
      const std::string where = std::string(impostor.what) + " at node " + std::to_string(impostor.at);
      if (!impostor.secret.empty()) {
        EXPECT_FALSE(session) << where;
      }
      if (!session || impostor.offered) continue;
      std::vector<uint8_t> block(512, 0x5A);
      EXPECT_FALSE(WriteThrough(session.get(), 2048, block)) << where;
      const ControlOutcome handed = SendControl(session.get(), {COMMAND_HA_LINK_SECRET, 1, 0}, {}, kPublicKeyTextLength);
      const auto half = PublicKeyFromText(std::string(handed.data.begin(), handed.data.end()));
      if (handed.status != SCSI_STATUS_GOOD || !half) continue;
      const os::KeyAgreement chosen;
      const auto made = AgreedLinkSecret(chosen, name, *half, MirrorNodes::TargetOf(impostor.at));
      ASSERT_TRUE(made);
      known.push_back(*made);
      const std::string text = PublicKeyText(chosen.Public());
      EXPECT_NE(SendControl(session.get(), {COMMAND_HA_LINK_SECRET, 1, 0}, std::vector<uint8_t>(text.begin(), text.end()))
                    .status,
                SCSI_STATUS_GOOD)
          << where << ": its offer was taken";
      impostor.offered = true;
    }
  };
  ASSERT_NO_FATAL_FAILURE(WaitForOneSecretBut({link_secret_, newer}, impostors_try));
  const std::string renewed = NodeLinkSecret(mirror_, 1, 2);
  for (const std::string& secret : known) EXPECT_NE(secret, renewed) << "an impostor's secret";
  EXPECT_GE(Occurrences(Log(1) + Log(2), "another secret of their links than this node holds: the two agree on a new one"),
            1u);
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(120), &error)) << error << NodeLogs(mirror_);
  // The new secret's credentials link the two; neither older one does, either way.
  for (const std::string& old : {link_secret_, newer}) {
    EXPECT_FALSE(AsNode2(node2, LinkInitiatorSecret(old, node2))) << "an older secret";
    EXPECT_FALSE(LinkSessionTo(mirror_, 1, node2, old, true)) << "an older secret, both ways";
    EXPECT_FALSE(LinkSessionTo(mirror_, 2, node1, old, true)) << "an older secret, both ways";
  }
  EXPECT_FALSE(AsNode2("", "")) << "no credentials";
  EXPECT_TRUE(LinkSessionTo(mirror_, 1, node2, renewed, true));
  EXPECT_TRUE(LinkSessionTo(mirror_, 2, node1, renewed, true));
}

// A mirror made before there were secrets per pair keeps one secret for the whole mirror in every
// node's header: after the upgrade its links log in with it as before, and the two nodes then
// agree on a secret of their own over those links, which the mirror's old one, known to every
// node it ever had, no longer opens.
TEST_F(PartnerAuthenticationTest, AnOlderMirrorsOneSecretKeepsItsLinksUntilThePairAgreesOnItsOwn) {
  for (size_t n = 1; n <= 2; ++n) ASSERT_EQ(mirror_.nodes().Stop(n), 0) << NodeLogs(mirror_);
  const std::string older(64, 'e');
  for (size_t n = 1; n <= 2; ++n) {
    ASSERT_TRUE(WriteAsAnOlderMirrorsSecret(mirror_, n, older));
    ASSERT_EQ(NodeLinkSecret(mirror_, n, 3 - n), older) << "read as the pair's secret";
  }
  std::string error;
  for (size_t n = 1; n <= 2; ++n) ASSERT_TRUE(mirror_.Restart(n, &error)) << error;
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(120), &error)) << error << NodeLogs(mirror_);
  const std::string node1 = MirrorNodes::TargetOf(1), node2 = MirrorNodes::TargetOf(2);
  EXPECT_GT(Occurrences(Log(1), "Partner initiator " + node2 + " has registered a new session that proved its link credentials"), 0u);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (NodeLinkSecret(mirror_, 1, 2) == older || NodeLinkSecret(mirror_, 1, 2) != NodeLinkSecret(mirror_, 2, 1)) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the pair kept the mirror's one secret" << NodeLogs(mirror_);
    mirror_.Description(1);
  }
  EXPECT_TRUE(IsLinkSecret(NodeLinkSecret(mirror_, 1, 2)));
  EXPECT_FALSE(AsNode2(node2, LinkInitiatorSecret(older, node2))) << "the older secret, one way";
  EXPECT_FALSE(LinkSessionTo(mirror_, 1, node2, older, true)) << "the older secret, both ways";
  EXPECT_TRUE(LinkSessionTo(mirror_, 1, node2, NodeLinkSecret(mirror_, 1, 2), true)) << "the pair's own";
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(60), &error)) << error << NodeLogs(mirror_);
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
    id = SnapshotIdNamed(Control(1, "-GetSnapshotsList:\"\""), "guarded");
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
