// A node added to a mirror whose links prove secrets holds none with its partners until the two
// of each pair agree on one, and it may never come up at all: meanwhile anyone may log in to the
// partners' targets under its initiator name. Such a session takes part in the agreement alone:
// every other partner command, every partner and plain data write and every read is refused and
// logged, also after a partner starts again, and an agreement it plays is not taken. The real
// node, once it comes up, agrees with each partner and comes in step, and the impostor's session
// of before is refused from then on.
#include <gtest/gtest.h>

#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "mirror_plugin/commands/partner_commands.h"
#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "mirror_plugin/e2e/tests/node_link_secret.h"
#include "mirror_plugin/link/link_credentials.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_wire.h"
#include "platform/os/key_agreement.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::IscsiContext;
using storage_service::testing::RunToEnd;
using storage_service::testing::ScsiTask;
using test_support::MirrorNodes;

constexpr uint64_t kJoiningImageMib = 8;
constexpr std::chrono::seconds kJoiningStepLimit{120};
constexpr char kRefusedRequest[] = "takes part in the agreement on one alone";

// A partner data write of `data` at `first_block` through `session`: its SCSI status (-1 for no
// answer).
int PartnerWriteThrough(iscsi_context* session, uint64_t first_block, std::vector<uint8_t>& data) {
  uint8_t cdb[16];
  EncodePartnerWriteCdb({first_block, static_cast<uint32_t>(data.size() / 512), kPartnerWriteSynchronized}, cdb);
  iscsi_data out{data.size(), data.data()};
  const ScsiTask task = RunToEnd(
      session, ScsiTask(scsi_create_task(16, cdb, SCSI_XFER_WRITE, static_cast<int>(data.size()))),
      &out);
  return task ? task->status : -1;
}

class JoiningNodeImpostorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // Every refusal is counted here: each writes its line (the product writes one an interval).
    ASSERT_TRUE(StartForAJoiningNode(mirror_, kJoiningImageMib, kJoiningStepLimit, &error, settings_)) << error;
    ASSERT_NO_FATAL_FAILURE(WaitAgreed(1, 2));
  }
  std::string Log(size_t n) { return mirror_.LogTail(n, size_t{1} << 26); }
  // Until nodes `n` and `k` hold one secret of their own.
  void WaitAgreed(size_t n, size_t k) {
    const auto deadline = std::chrono::steady_clock::now() + kJoiningStepLimit;
    while (!IsLinkSecret(NodeLinkSecret(mirror_, n, k)) || NodeLinkSecret(mirror_, k, n) != NodeLinkSecret(mirror_, n, k)) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "nodes " << n << " and " << k << NodeLogs(mirror_);
      mirror_.Description(n);
    }
  }
  // Until `node`'s log holds `text` `count` times.
  void WaitLogged(size_t node, const std::string& text, size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Occurrences(Log(node), text) < count) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << text << "\n" << mirror_.LogTail(node);
      mirror_.Description(node);
    }
  }

  MirrorNodes mirror_{3, MirrorNodes::FaultTimes::kShort};
  std::string settings_ = "refusal_log_interval_ms=0\n";
};

TEST_F(JoiningNodeImpostorTest, TheNameOfANodeAddedThatIsNotUpGetsNoFurtherThanTheAgreement) {
  const std::string node3 = MirrorNodes::TargetOf(3);
  IscsiContext client = ServingSession(mirror_, 1, "iqn.2026-12.local.lumivane:writer");
  ASSERT_TRUE(client) << NodeLogs(mirror_);
  std::vector<uint8_t> written = RandomBytes(64 * 512, 131);
  ASSERT_TRUE(WriteThrough(client.get(), 0, written));
  client.reset();

  // Node 3 is made, then stopped before node 1 is asked to add it: it is not up when it joins,
  // and node 1 starts again meanwhile (what it knows of node 3 is what its header keeps).
  std::string error;
  ASSERT_TRUE(mirror_.MakeJoiningNode(kJoiningImageMib, &error)) << error << NodeLogs(mirror_);
  ASSERT_EQ(mirror_.nodes().Stop(3), 0) << NodeLogs(mirror_);
  ASSERT_TRUE(mirror_.AddJoiningNode(&error)) << error << NodeLogs(mirror_);
  ASSERT_TRUE(mirror_.Restart(1, &error)) << error;

  // The impostor's session is admitted at each partner (the real node's links come in so; node 1
  // takes logins again once its device is up).
  for (size_t n : {1u, 2u}) {
    IscsiContext impostor;
    const auto admitted_by = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(impostor = SessionTo(mirror_, n, node3))) {
      ASSERT_LT(std::chrono::steady_clock::now(), admitted_by) << "node " << n << "\n" << mirror_.LogTail(n);
      mirror_.Description(n);
    }
    const size_t refused_before = Occurrences(Log(n), kRefusedRequest);
    size_t refused = 0;
    for (int code = 1; code < 256; ++code) {
      if (!IsPartnerCommandCode(uint8_t(code))) continue;
      const bool agreement = code == COMMAND_HA_IS_DEVICE_READY || code == COMMAND_HA_CHECK_BACKWARD_CONNECTION ||
                             code == COMMAND_HA_PARTNER_NODE_VERSION_REQUEST || code == COMMAND_HA_LINK_SECRET;
      if (agreement) continue;
      const ControlOutcome outcome = SendControl(impostor.get(), {uint8_t(code), 1, 0}, {}, 512);
      EXPECT_EQ(outcome.status, SCSI_STATUS_CHECK_CONDITION) << "node " << n << ": " << GetPartnerCommandName(uint8_t(code));
      ++refused;
    }
    // What a link asks when it logs in and probes is answered; nothing of it changes anything.
    EXPECT_EQ(SendControl(impostor.get(), {COMMAND_HA_IS_DEVICE_READY, 1, 0}, {}).status, SCSI_STATUS_GOOD);
    const ControlOutcome backward = SendControl(impostor.get(), {COMMAND_HA_CHECK_BACKWARD_CONNECTION, 1, 1}, {}, 4);
    EXPECT_EQ(backward.status, SCSI_STATUS_GOOD);
    EXPECT_EQ(backward.data, std::vector<uint8_t>(4, 0)) << "no link of node " << n << " reaches node 3";

    // Data: a partner write, a plain write and a read, each refused.
    std::vector<uint8_t> junk(8 * 512, 0xA5);
    EXPECT_EQ(PartnerWriteThrough(impostor.get(), 0, junk), SCSI_STATUS_CHECK_CONDITION) << "node " << n;
    EXPECT_FALSE(WriteThrough(impostor.get(), 0, junk)) << "node " << n;
    EXPECT_TRUE(ReadThrough(impostor.get(), 0, 512).empty()) << "node " << n;
    refused += 3;

    // The impostor plays node 3's side of an agreement: the partner hands it a key (anyone may
    // ask), but takes no secret that node 3, reached at the address the header names, does not
    // back.
    const ControlOutcome handed = SendControl(impostor.get(), {COMMAND_HA_LINK_SECRET, 1, 0}, {}, kPublicKeyTextLength);
    if (handed.status == SCSI_STATUS_GOOD) {
      const os::KeyAgreement chosen;
      ASSERT_TRUE(chosen.Made());
      const std::string half = PublicKeyText(chosen.Public());
      EXPECT_EQ(SendControl(impostor.get(), {COMMAND_HA_LINK_SECRET, 1, 0}, std::vector<uint8_t>(half.begin(), half.end()))
                    .status,
                SCSI_STATUS_CHECK_CONDITION);
    }
    EXPECT_TRUE(NodeLinkSecret(mirror_, n, 3).empty()) << "node " << n << " took the impostor's secret";
    ASSERT_NO_FATAL_FAILURE(WaitLogged(n, kRefusedRequest, refused_before + refused));
    EXPECT_EQ(Occurrences(Log(n), kRefusedRequest) - refused_before, refused) << "node " << n << ": every refusal logged";
  }
  // The impostor's session stays open while the real node 3 comes up: node 3 agrees with each
  // partner, is synchronised and serves the data.
  IscsiContext lingering = SessionTo(mirror_, 1, node3);
  ASSERT_TRUE(lingering) << mirror_.LogTail(1);
  ASSERT_TRUE(mirror_.Restart(3, &error)) << error;
  ASSERT_NO_FATAL_FAILURE(WaitAgreed(1, 3));
  ASSERT_NO_FATAL_FAILURE(WaitAgreed(2, 3));
  ASSERT_TRUE(mirror_.WaitInStep(kJoiningStepLimit, &error)) << error << NodeLogs(mirror_);
  // No node took the impostor's writes: every one holds what the client wrote.
  for (size_t n = 1; n <= 3; ++n) {
    IscsiContext reader = ServingSession(mirror_, n, "iqn.2026-12.local.lumivane:reader");
    ASSERT_TRUE(reader) << "node " << n << NodeLogs(mirror_);
    EXPECT_EQ(ReadThrough(reader.get(), 0, written.size()), written) << "node " << n;
  }
  EXPECT_GT(Occurrences(Log(1), "Partner initiator " + node3 + " has registered a new session that proved its link credentials"), 0u);

  // Now that node 3 holds a secret with node 1, a new session of node 3's name alone is refused,
  // and the impostor's of before gets no further than it did, then nothing once the grace after
  // the agreement is over.
  EXPECT_FALSE(SessionTo(mirror_, 1, node3)) << "a session by node 3's name alone";
  std::vector<uint8_t> junk(8 * 512, 0x5A);
  EXPECT_EQ(PartnerWriteThrough(lingering.get(), 0, junk), SCSI_STATUS_CHECK_CONDITION);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (SendControl(lingering.get(), {COMMAND_HA_IS_DEVICE_READY, 1, 0}, {}).status == SCSI_STATUS_GOOD) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the impostor's session still answered" << mirror_.LogTail(1);
    mirror_.Description(1);
  }
}


// The same name flooded: sessions at each partner send the agreement's requests (keys, offers,
// requests to begin), commands it may not send and reads without pause while the real node
// comes up. The real node agrees with each partner and comes in step all the same, and the
// partners' logs hold about a line a second of each kind of refusal (the interval set here), the
// count of the refusals each left out on the line after; the flood goes on past an interval
// before the node comes up. Meanwhile the nodes' headers are read without pause, and no save of
// a secret fails for it.
class JoiningNodeImpostorFloodTest : public JoiningNodeImpostorTest {
 protected:
  JoiningNodeImpostorFloodTest() { settings_ = "refusal_log_interval_ms=1000\n"; }
};

// The refusals the log reports of lines holding `kind`: the lines and the counts they say were
// left out.
size_t ReportedRefusals(const std::string& log, const std::string& kind) {
  constexpr char kLeftOut[] = " more refusals like it since its last line";
  size_t reported = 0, from = 0;
  while ((from = log.find(kind, from)) != std::string::npos) {
    const size_t end = log.find('\n', from);
    const std::string line = log.substr(from, end == std::string::npos ? std::string::npos : end - from);
    ++reported;
    if (const size_t count = line.find(kLeftOut); count != std::string::npos) {
      const size_t open = line.rfind('(', count);
      reported += std::stoul(line.substr(open + 1, count - open - 1));
    }
    from += kind.size();
  }
  return reported;
}

TEST_F(JoiningNodeImpostorFloodTest, AFloodUnderTheNameOfANodeAddedNeitherHoldsItsAgreementNorFillsTheLog) {
  const std::string node3 = MirrorNodes::TargetOf(3);
  std::string error;
  ASSERT_TRUE(mirror_.MakeJoiningNode(kJoiningImageMib, &error)) << error << NodeLogs(mirror_);
  ASSERT_EQ(mirror_.nodes().Stop(3), 0) << NodeLogs(mirror_);
  ASSERT_TRUE(mirror_.AddJoiningNode(&error)) << error << NodeLogs(mirror_);

  uint8_t forbidden = 0;  // the first partner command such a session may not send
  for (int code = 1; code < 256 && forbidden == 0; ++code) {
    if (IsPartnerCommandCode(uint8_t(code)) && code != COMMAND_HA_IS_DEVICE_READY &&
        code != COMMAND_HA_CHECK_BACKWARD_CONNECTION && code != COMMAND_HA_PARTNER_NODE_VERSION_REQUEST &&
        code != COMMAND_HA_LINK_SECRET) {
      forbidden = uint8_t(code);
    }
  }
  constexpr size_t kSessionsPerNode = 3;
  std::vector<IscsiContext> impostors;
  for (size_t n : {1u, 2u}) {
    for (size_t s = 0; s < kSessionsPerNode; ++s) {
      impostors.push_back(SessionTo(mirror_, n, node3));
      ASSERT_TRUE(impostors.back()) << "node " << n << "\n" << mirror_.LogTail(n);
    }
  }
  const os::KeyAgreement chosen;
  ASSERT_TRUE(chosen.Made());
  const std::string half = PublicKeyText(chosen.Public());
  const std::vector<uint8_t> offer(half.begin(), half.end());
  std::atomic<bool> stop{false};
  // Per node: the refusals of what the session may not send (forbidden codes, reads), and of
  // the agreement's requests.
  std::atomic<size_t> forbidden_refused[3] = {}, agreement_refused[3] = {};
  std::vector<std::thread> floods;
  const ThreadsJoinedOnExit joined{stop, floods};
  for (size_t i = 0; i < impostors.size(); ++i) {
    const size_t n = i < kSessionsPerNode ? 1 : 2;
    floods.emplace_back([&, n, session = impostors[i].get()] {
      while (!stop.load()) {
        const int answers[] = {
            SendControl(session, {COMMAND_HA_LINK_SECRET, 1, 0}, {}, kPublicKeyTextLength).status,
            SendControl(session, {COMMAND_HA_LINK_SECRET, 1, 0}, offer).status,
            SendControl(session, {COMMAND_HA_LINK_SECRET, 1, 0}, {}).status,
        };
        for (int status : answers) agreement_refused[n] += status == SCSI_STATUS_CHECK_CONDITION;
        const int refused_code = SendControl(session, {forbidden, 1, 0}, {}, 512).status;
        const bool read = !ReadThrough(session, 0, 512).empty();
        if (refused_code == -1) return;  // the session is gone
        forbidden_refused[n] += (refused_code == SCSI_STATUS_CHECK_CONDITION) + !read;
      }
    });
  }
  // Someone reads the nodes' headers all along, as an administrator's tools may: no save of an
  // agreed secret may fail for it.
  floods.emplace_back([&] {
    while (!stop.load()) {
      for (size_t n = 1; n <= 3; ++n) NodeLinkSecret(mirror_, n, n == 3 ? 1 : 3);
    }
  });
  const auto flood_start = std::chrono::steady_clock::now();
  // Until each partner's log has reported the count of refusals it left out: the flood has gone
  // on past an interval.
  for (size_t n : {1u, 2u}) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string log;
    while (ReportedRefusals(log = Log(n), kRefusedRequest) <= Occurrences(log, kRefusedRequest)) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "node " << n << "\n" << mirror_.LogTail(n);
      mirror_.Description(n);
    }
  }
  ASSERT_TRUE(mirror_.Restart(3, &error)) << error;
  ASSERT_NO_FATAL_FAILURE(WaitAgreed(1, 3));
  ASSERT_NO_FATAL_FAILURE(WaitAgreed(2, 3));
  ASSERT_TRUE(mirror_.WaitInStep(kJoiningStepLimit, &error)) << error << NodeLogs(mirror_);
  stop = true;
  for (std::thread& flood : floods) flood.join();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - flood_start).count();

  for (size_t n = 1; n <= 3; ++n) {
    EXPECT_EQ(Occurrences(Log(n), "cannot be kept in its header"), 0u) << "node " << n << "\n" << mirror_.LogTail(n);
  }
  for (size_t n : {1u, 2u}) {
    const std::string log = Log(n);
    // Two kinds of refusal share the text (partner commands, and other commands), a line a
    // second each at most, and the first line of each.
    const size_t bound = 2 * (size_t(seconds) + 2);
    const size_t lines = Occurrences(log, kRefusedRequest);
    EXPECT_LE(lines, bound) << "node " << n << ", " << seconds << " s";
    EXPECT_GT(forbidden_refused[n].load(), 4 * bound) << "node " << n << ": the flood was one";
    EXPECT_LE(ReportedRefusals(log, kRefusedRequest), forbidden_refused[n].load()) << "node " << n;
    // Once node 3 holds the secret, the impostors' refusals are of sessions that did not prove
    // it; the agreement's requests refused at once have a line of their own.
    for (const char* kind : {"did not prove that partner's link credentials", "was refused at once"}) {
      EXPECT_LE(Occurrences(log, kind), bound / 2) << "node " << n << ": " << kind;
    }
    EXPECT_GT(agreement_refused[n].load(), 0u) << "node " << n;
  }
  // The secret each partner holds with node 3 is the real node's, which its links prove.
  for (size_t n : {1u, 2u}) {
    EXPECT_TRUE(LinkSessionTo(mirror_, n, node3, NodeLinkSecret(mirror_, n, 3), true)) << "node " << n;
  }
}

}  // namespace
}  // namespace duplane::e2e
