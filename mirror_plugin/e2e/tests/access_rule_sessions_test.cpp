// A change of a node's access rules under a mirrored device: the clients' sessions the rules now
// refuse end through whichever node they came, the allowed ones go on, and the mirror's own
// partner links go on whatever the rules say of them (a node that cut them would leave its
// partner out of step without a word); a rule that refuses a link is said in the node's log and
// events, and the link's next login is refused. Also while a node that came back resynchronises.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "control_client/connection/lv_socket.h"
#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::IscsiContext;
using test_support::MirrorNodes;

constexpr uint64_t kRuledImageMib = 16;
constexpr char kRefusedClient[] = "iqn.2026-12.local.client:alice";
constexpr char kAllowedClient[] = "iqn.2026-12.local.client:bob";

// The line that adds a rule of `action` for `source` on node `n`'s target, last.
std::string AddRuleLine(size_t n, const std::string& name, const std::string& source, const char* action) {
  return "acl -cmd:insert -name:\"" + name + "\" -source:\"" + source + "\" -destination:\"" +
         MirrorNodes::TargetOf(n) + "\" -action:\"" + action + "\"";
}

// The id the reply of an inserted rule gives.
std::string AddedRuleId(const std::string& reply) {
  const size_t at = reply.find("aclId=");
  return at == std::string::npos ? "" : reply.substr(at + 6, reply.find_first_of("\r\n", at) - at - 6);
}

class AccessRuleSessionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(kRuledImageMib, &error)) << error;
    ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kClear, std::chrono::seconds(120), &error)) << error << Output();
  }
  std::string Output() { return "node 1:\n" + mirror_.LogTail(1) + "\nnode 2:\n" + mirror_.LogTail(2); }

  // `pattern` written through node `from` by `writer` is what `reader` reads through the other
  // node and what both images hold.
  void ExpectMirrored(iscsi_context* writer, iscsi_context* reader, uint64_t block, uint8_t pattern) {
    std::vector<uint8_t> data(4096, pattern);
    ASSERT_TRUE(WriteThrough(writer, block, data)) << Output();
    EXPECT_EQ(ReadThrough(reader, block, data.size()), data) << Output();
    EXPECT_EQ(ImageBytes(mirror_.ImagePath(1), block, data.size()), data);
    EXPECT_EQ(ImageBytes(mirror_.ImagePath(2), block, data.size()), data);
  }

  MirrorNodes mirror_{2, MirrorNodes::FaultTimes::kShort};
};

TEST_F(AccessRuleSessionsTest, ARuleEndsTheClientsItRefusesThroughEitherNodeAndTheMirrorGoesOn) {
  IscsiContext alice[] = {ServingSession(mirror_, 1, kRefusedClient), ServingSession(mirror_, 2, kRefusedClient)};
  IscsiContext bob[] = {ServingSession(mirror_, 1, kAllowedClient), ServingSession(mirror_, 2, kAllowedClient)};
  for (size_t n = 1; n <= 2; ++n) {
    ASSERT_TRUE(alice[n - 1] && bob[n - 1]) << "node " << n << Output();
    ASSERT_EQ(ReadThrough(alice[n - 1].get(), 0, 512).size(), 512u) << "node " << n;
  }
  for (size_t n = 1; n <= 2; ++n) {
    const std::string reply = mirror_.Line(n, AddRuleLine(n, "no alice", kRefusedClient, "deny"));
    ASSERT_EQ(reply.rfind("200", 0), 0u) << "node " << n << ": " << reply;
  }
  std::vector<uint8_t> data(512, 0x4D);
  for (size_t n = 1; n <= 2; ++n) {
    EXPECT_TRUE(ReadThrough(alice[n - 1].get(), 0, 512).empty()) << "alice read through node " << n;
    EXPECT_FALSE(WriteThrough(alice[n - 1].get(), 0, data)) << "alice wrote through node " << n;
    EXPECT_FALSE(SessionTo(mirror_, n, kRefusedClient)) << "alice logged in again to node " << n;
  }
  // Bob's sessions and the partner links go on: a write through either node reaches both.
  ExpectMirrored(bob[1].get(), bob[0].get(), 64, 0xB2);
  ExpectMirrored(bob[0].get(), bob[1].get(), 128, 0xB1);
  std::string error;
  EXPECT_TRUE(mirror_.WaitInStep(std::chrono::seconds(30), &error)) << error << Output();
  for (size_t n = 1; n <= 2; ++n) {
    const std::string log = mirror_.LogTail(n, 1u << 20);
    EXPECT_NE(log.find("closing the session of '" + std::string(kRefusedClient)), std::string::npos) << log;
    EXPECT_EQ(log.find("closing the session of '" + MirrorNodes::TargetOf(3 - n)), std::string::npos) << log;
  }
}

// A rule that lands while the refused client writes through both nodes: its sessions end with
// writes in flight, as a logout with tasks would, and the mirror keeps both images equal (a
// write cut off on one node is no write the other holds alone), the allowed client reading
// through either node what it wrote.
TEST_F(AccessRuleSessionsTest, ARuleLandingUnderWritesThroughBothNodesLeavesTheImagesEqual) {
  std::mutex lock;
  std::condition_variable progressed;
  size_t written[2] = {0, 0};  // guarded by lock
  std::vector<std::thread> writers;
  for (size_t n = 1; n <= 2; ++n) {
    writers.emplace_back([&, n] {
      IscsiContext session = ServingSession(mirror_, n, kRefusedClient);
      if (!session) return;
      // Node n writes its own half of the image, 64 KiB at a time, until its session ends.
      for (uint32_t round = 0;; ++round) {
        std::vector<uint8_t> data = RandomBytes(64 * 1024, static_cast<uint32_t>(n * 1000 + round));
        const uint64_t block = (n - 1) * 8192 + (round % 64) * 128;
        if (!WriteThrough(session.get(), block, data)) return;
        std::lock_guard hold(lock);
        ++written[n - 1];
        progressed.notify_all();
      }
    });
  }
  {
    std::unique_lock hold(lock);
    ASSERT_TRUE(progressed.wait_for(hold, std::chrono::seconds(60), [&] { return written[0] >= 8 && written[1] >= 8; }))
        << Output();
  }
  for (size_t n = 1; n <= 2; ++n) {
    const std::string reply = mirror_.Line(n, AddRuleLine(n, "no writer", kRefusedClient, "deny"));
    EXPECT_EQ(reply.rfind("200", 0), 0u) << "node " << n << ": " << reply;
  }
  for (std::thread& writer : writers) writer.join();
  std::string error;
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(60), &error)) << error << Output();
  const uint64_t image_bytes = kRuledImageMib << 20;
  EXPECT_TRUE(ImageBytes(mirror_.ImagePath(1), 0, image_bytes) == ImageBytes(mirror_.ImagePath(2), 0, image_bytes))
      << "the images differ" << Output();
  IscsiContext through_1 = ServingSession(mirror_, 1, kAllowedClient), through_2 = ServingSession(mirror_, 2, kAllowedClient);
  ASSERT_TRUE(through_1 && through_2) << Output();
  EXPECT_EQ(ReadThrough(through_1.get(), 0, image_bytes / 2), ReadThrough(through_2.get(), 0, image_bytes / 2));
}

// A rule that names a partner's link by mistake (its initiator is the partner's target name)
// does not cut the mirror: the link goes on and the nodes stay in step, and the node says that
// the rules refuse it, in its log and its events; the link's next login is what the rule refuses,
// so a partner that goes and comes back stays out of step until the rule is gone.
TEST_F(AccessRuleSessionsTest, ARuleThatRefusesAPartnersLinkLeavesTheLinkAndSaysSo) {
  const std::string link = MirrorNodes::TargetOf(2);
  const std::string reply = mirror_.Line(1, AddRuleLine(1, "no partner", link, "deny"));
  ASSERT_EQ(reply.rfind("200", 0), 0u) << reply;
  IscsiContext through_1 = ServingSession(mirror_, 1, kAllowedClient), through_2 = ServingSession(mirror_, 2, kAllowedClient);
  ASSERT_TRUE(through_1 && through_2) << Output();
  ExpectMirrored(through_2.get(), through_1.get(), 256, 0x2C);
  ExpectMirrored(through_1.get(), through_2.get(), 512, 0x1C);
  std::string error;
  EXPECT_TRUE(mirror_.WaitInStep(std::chrono::seconds(30), &error)) << error << Output();
  const std::string said = "the access rules refuse the partner link of '" + link + "'";
  EXPECT_NE(mirror_.LogTail(1, 1u << 20).find(said), std::string::npos) << Output();
  EXPECT_NE(mirror_.Line(1, "list -what:\"events\"").find(said), std::string::npos);
  EXPECT_FALSE(PartnerSessionTo(mirror_, 1, 2)) << "a new login of the link is refused while the rule stands";


  // What the rule refuses is the link's next login: node 2 killed and started again cannot link
  // back to node 1 while it stands (each try refused, and said), and node 1 goes on alone with
  // node 2 out of step; the rule taken away, node 2 links again and comes back in step.
  mirror_.nodes().Kill(2);
  ASSERT_TRUE(mirror_.Restart(2, &error)) << error;
  // Each wait asks node 1 again after a round trip to it, for up to a minute.
  const auto until = [&](const std::function<bool()>& done, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return ::testing::AssertionFailure() << what << Output();
      mirror_.Line(1, "list -what:\"targets\"");
    }
    return ::testing::AssertionSuccess();
  };
  const auto partner_in_step = [&] { return mirror_.DescriptionValue(1, "ha_partner_node1_sync_status") == "1"; };
  ASSERT_TRUE(until([&] { return !partner_in_step(); }, "node 1 never saw node 2 go"));
  const size_t logged = mirror_.LogTail(1, 1u << 24).size();
  const std::string refused_login = "login of '" + link + "' to '" + MirrorNodes::TargetOf(1) + "' from";
  ASSERT_TRUE(until([&] { return mirror_.LogTail(1, 1u << 24).substr(logged).find(refused_login) != std::string::npos; },
                    "node 2's link tried no login"));
  EXPECT_FALSE(partner_in_step()) << "node 2 came back in step through a refused link";
  EXPECT_EQ(mirror_.DescriptionValue(1, "ha_synch_status"), "1") << "node 1 serves alone";
  ASSERT_EQ(mirror_.Line(1, "acl -cmd:remove -id:\"" + AddedRuleId(reply) + "\"").rfind("200", 0), 0u);
  EXPECT_TRUE(mirror_.WaitInStep(std::chrono::seconds(60), &error)) << error << Output();
  EXPECT_TRUE(PartnerSessionTo(mirror_, 1, 2)) << "and taken once it is gone";
}

// Rules changed in a loop on both nodes while node 2, back after a kill, takes what it missed
// (a default action that refuses everyone among them, which refuses the links' new logins for a
// moment): the resynchronisation ends with equal images, and no partner link is ever closed for
// the rules.
TEST_F(AccessRuleSessionsTest, RulesChangedWhileAMirrorResynchronisesEndNoLink) {
  mirror_.nodes().Kill(2);
  {
    IscsiContext client = ServingSession(mirror_, 1, kAllowedClient);
    ASSERT_TRUE(client) << Output();
    std::vector<uint8_t> missed = RandomBytes(2u << 20, 7);
    ASSERT_TRUE(WriteThrough(client.get(), 2048, missed)) << Output();
  }
  std::string error;
  ASSERT_TRUE(mirror_.Restart(2, &error)) << error;
  // The changer's own connections: the test thread keeps the nodes' logged-in ones.
  std::unique_ptr<CLVSocket> to[] = {mirror_.Connect(1, &error), mirror_.Connect(2, &error)};
  ASSERT_TRUE(to[0] && to[1]) << error;
  std::atomic<bool> done{false};
  std::atomic<int> changes{0};
  std::thread changer([&] {
    while (!done) {
      for (size_t n = 1; n <= 2; ++n) {
        const std::string id = AddedRuleId(MirrorNodes::LineOn(*to[n - 1], AddRuleLine(n, "no alice", kRefusedClient, "deny")));
        MirrorNodes::LineOn(*to[n - 1], "acl -cmd:setdefault -action:\"deny\"");
        MirrorNodes::LineOn(*to[n - 1], "acl -cmd:setdefault -action:\"allow\"");
        MirrorNodes::LineOn(*to[n - 1], "acl -cmd:remove -id:\"" + id + "\"");
        changes += 4;
      }
    }
  });
  const bool in_step = mirror_.WaitInStep(std::chrono::seconds(120), &error);
  done = true;
  changer.join();
  ASSERT_TRUE(in_step) << error << Output();
  EXPECT_GT(changes.load(), 0);
  const uint64_t image_bytes = kRuledImageMib << 20;
  EXPECT_TRUE(ImageBytes(mirror_.ImagePath(1), 0, image_bytes) == ImageBytes(mirror_.ImagePath(2), 0, image_bytes))
      << "the images differ" << Output();
  for (size_t n = 1; n <= 2; ++n) {
    const std::string log = mirror_.LogTail(n, 1u << 24);
    EXPECT_EQ(log.find("closing the session of '" + MirrorNodes::TargetOf(3 - n)), std::string::npos) << log;
  }
  IscsiContext through_2 = ServingSession(mirror_, 2, kAllowedClient);
  ASSERT_TRUE(through_2) << Output();
  EXPECT_EQ(ReadThrough(through_2.get(), 2048, 2u << 20), RandomBytes(2u << 20, 7));
}

}  // namespace
}  // namespace duplane::e2e
