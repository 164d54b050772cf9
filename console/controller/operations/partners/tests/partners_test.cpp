// A mirrored device's partners against scripted control-protocol peers: the device's server on
// 127.0.0.1, which names the partners and hands out one-time logins to them, and three partner
// nodes on 127.B.0.1-3 with the standard ports, whose records show what each received.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/operations/partners/collect_sync_partners.h"
#include "console/controller/operations/partners/partner_nodes.h"
#include "console/controller/operations/partners/tests/scripted_partners.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/scripted_server.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/permission.h"
#include "console/model/target.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using storage_service::control::ControlReply;
using test_support::ScriptedControlPeer;
using Match = ScriptedControlPeer::Match;

constexpr char kDeviceId[] = "ha1";
constexpr char kLocalTarget[] = "iqn.2026-12.local.lumivane:local-ha";
// Matched as a whole line, quotes included. It is both the key under which the tests swap the
// server's reply and the line by which they count attempts.
constexpr char kDeviceInfo[] = "control ha1 -GetDeviceInfoInXML:\"\"";

using scripted_partners::DeviceInfo;
using scripted_partners::Refused;
// Partners are numbered from 1 here, as in partners_[n]: "hap3" in the scripted lines below is the
// device of partner 3.
std::string PartnerTarget(size_t n) { return scripted_partners::Target(n); }
std::string PartnerDevice(size_t n) { return scripted_partners::Device(n); }
std::string PartnerAddress(size_t n) { return scripted_partners::Address(n); }

// The common ground of these tests: a device whose server names three partners and, unless a test
// scripts otherwise, partners that take what they are sent. A test replaces single answers, runs
// one controller operation and then reads the peers' records.
class MirrorPartners : public ::testing::Test {
 protected:
  // SyncPartners inherits this pair, so it runs once around each of the two suites, and the
  // console is set up again after a teardown.
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }

  // A server that does not start fails here with a fatal assertion, and the test's body is then
  // not run.
  void SetUp() override {
    ASSERT_TRUE(local_server_.Start());
    ASSERT_TRUE(partners_.Start(local_, kDeviceId));
    device_ = SharedPtr<Device>(new Device());
    device_->SetParameter("DeviceId", kDeviceId);
    device_->SetParameter("TargetName", kLocalTarget);
    // The default for the tests; those that need another answer script the same line again, and
    // the later answer counts.
    local_.Reply(Match::kExact, kDeviceInfo, scripted_partners::DeviceInfoNaming(3));
  }
  // Runs before the fixture's members are destroyed, so the facade is shut down while the scripted
  // servers still exist.
  void TearDown() override { LumivaneFacade::Shutdown(); }

  std::vector<std::string> ChapLines(size_t n) const { return partners_.ChapLines(n); }
  // The line a partner must receive for ChapPermission(). The parameters stand in the order in
  // which SetPartnerNodeChap adds them, and the texts are compared exactly, so an added parameter
  // or a changed order fails the tests. The mutual name and secret are absent because the type is
  // "Chap".
  std::string SetLine(size_t n) const {
    return "control " + PartnerDevice(n) + R"( -SetNodeCHAP:"initiator1" -password:"secret12345678" -type:"Chap" )" +
           "-partnerTargetName:\"" + kLocalTarget + "\"";
  }
  // Clearing sends both names and both secrets as empty values instead of leaving them out, and
  // names no partner target, unlike SetLine.
  std::string ClearLine(size_t n) const {
    return "control " + PartnerDevice(n) +
           R"( -SetNodeCHAP:"" -password:"" -mutualChapName:"" -mutualChapSecret:"" -type:"None")";
  }
  // Local name and secret come first, then the peer's. With the peer's pair empty this is the
  // one-way type, which SetLine spells as "Chap".
  Permission ChapPermission() const {
    return Permission("7", kLocalTarget, CHAPAuthenticationDescriptor("initiator1", "secret12345678", "", ""));
  }

  ScriptedServer local_server_;
  // This reference and the next point into local_server_, so they must stay declared after it.
  ScriptedControlPeer& local_ = local_server_.peer;
  const HostID& server_ = local_server_.host;
  scripted_partners::Partners partners_;
  SharedPtr<Device> device_;
  ConsoleFrontController controller_;
};

TEST_F(MirrorPartners, EveryPartnerGetsTheCredentialsOnItsDeviceOfThePartnerTarget) {
  std::string error;
  EXPECT_TRUE(controller_.ApplyChapToPartners(server_, device_, ChapPermission(), error)) << error;
  // Comparing the whole list also proves that no partner was sent a second setting or an undo.
  for (size_t n = 1; n <= 3; ++n) {
    EXPECT_EQ(ChapLines(n), std::vector<std::string>{SetLine(n)}) << "partner " << n;
    // The one-time login of the partner's own target, and the channel logged off afterwards.
    EXPECT_EQ(local_.CountLines("control ha1 -GetOneTimeAuthToPartner:\"" + PartnerTarget(n) + "\""), 1u);
    EXPECT_EQ(partners_[n].CountLines("logoff"), 1u) << "partner " << n;
  }
}

TEST_F(MirrorPartners, ARefusingThirdPartnerTakesTheCredentialsBackFromTheFirstTwoInOrder) {
  // The prefix covers settings and clearings alike, since both start with -SetNodeCHAP:, so
  // partner 3 would refuse either.
  partners_[3].Reply(Match::kPrefix, "control hap3 -SetNodeCHAP:", Refused());
  std::string error;
  EXPECT_FALSE(controller_.ApplyChapToPartners(server_, device_, ChapPermission(), error));
  EXPECT_EQ(error, "Unable to retrieve partner information.");
  EXPECT_EQ(ChapLines(1), (std::vector<std::string>{SetLine(1), ClearLine(1)}));
  EXPECT_EQ(ChapLines(2), (std::vector<std::string>{SetLine(2), ClearLine(2)}));
  // The partner that refused has nothing to take back, so it sees the setting and no clearing.
  EXPECT_EQ(ChapLines(3), std::vector<std::string>{SetLine(3)});
  // The first partner was cleared before the second.
  const std::vector<std::string> asked = local_.Lines();
  // Each partner's record shows only its own lines, so the order across partners is read from the
  // device's server: each setting or clearing first asks it for new one-time credentials.
  std::vector<std::string> oneTime;
  for (const std::string& line : asked) {
    // The first colon ends the command's name, so what is kept is the quoted target name, with any
    // colons of its own.
    if (line.rfind("control ha1 -GetOneTimeAuthToPartner:", 0) == 0) oneTime.push_back(line.substr(line.find(':') + 1));
  }
  const std::string quoted1 = "\"" + PartnerTarget(1) + "\"", quoted2 = "\"" + PartnerTarget(2) + "\"",
                    quoted3 = "\"" + PartnerTarget(3) + "\"";
  // Three settings, then the two undos: 1, 2, 3, 1, 2. An undo in reverse order would end in 2, 1.
  EXPECT_EQ(oneTime, (std::vector<std::string>{quoted1, quoted2, quoted3, quoted1, quoted2}));
}

TEST_F(MirrorPartners, AFailingUndoLeavesThePartnersAfterItAsTheyAre) {
  partners_[3].Reply(Match::kPrefix, "control hap3 -SetNodeCHAP:", Refused());
  // Only a clearing carries "None" as its type, so partner 1 takes the setting and refuses just
  // the undo. That gives a failure within the rollback that partner 3's refusal starts.
  partners_[1].Respond(Match::kPrefix, "control hap1 -SetNodeCHAP:", [](const std::string& line) {
    return line.find("\"None\"") != std::string::npos ? Refused() : ControlReply::Ok();
  });
  std::string error;
  EXPECT_FALSE(controller_.ApplyChapToPartners(server_, device_, ChapPermission(), error));
  EXPECT_EQ(ChapLines(1), (std::vector<std::string>{SetLine(1), ClearLine(1)}));
  // Partner 2 took the setting and keeps it: the rollback starts at partner 1 and ends at its
  // first failure.
  EXPECT_EQ(ChapLines(2), std::vector<std::string>{SetLine(2)}) << "not cleared after the failed undo";
}

TEST_F(MirrorPartners, WhatTheDevicesServerAnswersDecidesBeforeAnyPartnerIsAsked) {
  struct Case {
    const char* name;
    ControlReply reply;
    bool result;
    const char* error;
  };
  // A reply with a good status code can still fail: here the body has no "device_info", so the
  // reader gives no value.
  ControlReply noDeviceInfo;
  noDeviceInfo.xmlBody = "<response code=\"200\" ext_code=\"0\"><other/></response>";
  // The partner list is present but empty, as in the first case; only the missing "serial_id" of
  // the local node turns success into an error.
  ControlReply broken;
  broken.xmlBody = device_info_xml::Document({}, {}, {"serial_id"});
  // A mirror without partners is a success with nothing to do, and the error text stays empty.
  const Case cases[] = {
      {"no partner nodes", DeviceInfo({}), true, ""},
      {"no device_info", noDeviceInfo, false, "Unable to retrieve device information."},
      {"a device_info without an element it always has", broken, false, "Unable to retrieve device information."},
  };
  for (const Case& c : cases) {
    local_.Reply(Match::kExact, kDeviceInfo, c.reply);
    std::string error;
    EXPECT_EQ(controller_.ApplyChapToPartners(server_, device_, ChapPermission(), error), c.result) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    // The count runs over the whole test, so it also covers the cases before this one. Without
    // one-time credentials no login on a partner can follow.
    EXPECT_EQ(local_.CountLines("control ha1 -GetOneTimeAuthToPartner:"), 0u) << c.name;
  }
}

// The partners' reader is the replication manager's: a node without an element every node's
// description has is left out, the others keep their order.
TEST(MirrorPartnerNodes, ANodeLackingARequiredElementIsLeftOut) {
  // The middle node has its host and target names and lacks just one required element, so a reader
  // that checked only the names it returns would wrongly list it. "YES" in the first node checks
  // that case is ignored.
  device_info_xml::Node first, broken, last;
  first.texts = {{"host_name", "a"}, {"target_name", "iqn.a"}, {"is_exist_sync_valid_connection", "YES"}};
  broken.texts = {{"host_name", "b"}, {"target_name", "iqn.b"}};
  broken.without = {"auth_mutual_chap_secret"};
  last.texts = {{"host_name", "c"}, {"target_name", "iqn.c"}, {"is_exist_sync_valid_connection", "no"}};
  const std::optional<std::vector<PartnerNode>> partners =
      ReadPartnerNodes(device_info_xml::Document({}, {first, broken, last}));
  ASSERT_TRUE(partners);
  // Three nodes were written and two are read: the faulty one costs neither its neighbours nor the
  // whole reply.
  ASSERT_EQ(partners->size(), 2u);
  EXPECT_EQ((*partners)[0].targetName, "iqn.a");
  EXPECT_TRUE((*partners)[0].syncValid);
  EXPECT_EQ((*partners)[1].hostName, "c");
  EXPECT_FALSE((*partners)[1].syncValid);
  // This tests the optional itself, not its length: an empty list would count as true and fail the
  // expectation.
  EXPECT_FALSE(ReadPartnerNodes(device_info_xml::Document({}, {first}, {}, false))) << "no partner_nodes";
  EXPECT_FALSE(ReadPartnerNodes("<response><device_info><partner_nodes/></device_info></response>"))
      << "a device part without its elements";
}

TEST_F(MirrorPartners, APartnerWithoutADeviceOfThePartnerTargetGetsNoChapCommand) {
  // The partner's only device exports "iqn.other". The search by exact target name finds nothing,
  // so the operation ends after the login and before a command is built.
  partners_[1].Reply(Match::kPrefix, "list -what:\"devices\"",
                      ControlReply::Ok().Field("DeviceName", "x").Field("TargetName", "iqn.other").Field("DeviceId", "x"));
  std::string error;
  EXPECT_FALSE(controller_.SetPartnerNodeChap(server_, device_, PartnerTarget(1), HostID(PartnerAddress(1), "3261"),
                                              error, ChapPermission()));
  EXPECT_EQ(error, "Unable to retrieve partner information.");
  EXPECT_TRUE(ChapLines(1).empty());
}

TEST_F(MirrorPartners, RefusedOneTimeCredentialsEndWithTheServersDescriptionAndNoLogin) {
  // Only a refusal carries the server's own description to the caller. An accepted reply has no
  // reason to pass on, so a missing or empty login gives the general text, even when a password
  // came with it.
  const struct {
    const char* name;
    ControlReply reply;
    const char* error;
  } cases[] = {
      {"refused", RefusedReply("Failed: no such partner"), "Failed: no such partner"},
      {"accepted without credentials", ControlReply::Ok(), "Unable to retrieve partner information."},
      {"accepted with an empty login", ControlReply::Ok().Field("login", "").Field("password", "x"),
       "Unable to retrieve partner information."},
  };
  for (const auto& c : cases) {
    local_.Reply(Match::kPrefix, "control ha1 -GetOneTimeAuthToPartner:", c.reply);
    // The partner's record grows through the loop, so each case is measured against the count just
    // before it.
    const size_t loginsBefore = partners_[1].CountLines("login");
    std::string error;
    EXPECT_FALSE(controller_.SetPartnerNodeChap(server_, device_, PartnerTarget(1), HostID(PartnerAddress(1), "3261"),
                                                error, ChapPermission()))
        << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(partners_[1].CountLines("login"), loginsBefore) << c.name;
  }
  EXPECT_TRUE(ChapLines(1).empty());
}

// A setting the partner took leaves the error text as the caller gave it.
TEST_F(MirrorPartners, ASettingThePartnerTookLeavesTheErrorTextAlone) {
  // The text is filled beforehand because an empty one could not show whether a success had
  // cleared it.
  std::string error = "before";
  EXPECT_TRUE(controller_.SetPartnerNodeChap(server_, device_, PartnerTarget(1), HostID(PartnerAddress(1), "3261"),
                                             error, ChapPermission()));
  EXPECT_EQ(error, "before");
}

TEST_F(MirrorPartners, MutualChapSendsEveryValueAndNoneOnlyTheType) {
  const Permission mutual("8", kLocalTarget, CHAPAuthenticationDescriptor("n1", "s1234567890a", "m1", "q1234567890b"));
  // A default permission has the type without CHAP, so the second setting sends neither a password
  // nor the mutual pair.
  Permission none;
  const HostID partner(PartnerAddress(1), "3261");
  std::string error;
  ASSERT_TRUE(controller_.SetPartnerNodeChap(server_, device_, PartnerTarget(1), partner, error, mutual)) << error;
  ASSERT_TRUE(controller_.SetPartnerNodeChap(server_, device_, PartnerTarget(1), partner, error, none)) << error;
  // Both settings went to one partner, so its record shows them in the order sent. In the first
  // the mutual pair stands between the password and the type; the second leaves the password out,
  // where a clearing would send it empty.
  EXPECT_EQ(ChapLines(1),
            (std::vector<std::string>{
                std::string(R"(control hap1 -SetNodeCHAP:"n1" -password:"s1234567890a" )"
                            R"(-mutualChapName:"m1" -mutualChapSecret:"q1234567890b" -type:"MutualChap" )"
                            R"(-partnerTargetName:")") +
                    kLocalTarget + "\"",
                // Without CHAP the login is empty, never missing: it names the request.
                std::string(R"(control hap1 -SetNodeCHAP:"" -type:"None" -partnerTargetName:")") + kLocalTarget +
                    "\""}));
}

// The wait for the partners' synchronisation connections, on the test's clock: each attempt
// after the first follows a 750 ms pause.
class SyncPartners : public MirrorPartners {
 protected:
  // Runs the step on a thread of its own; `replies` answer the attempts in turn (the last one
  // again for later attempts). Returns the number of attempts made.
  size_t Collect(std::vector<ControlReply> replies) {
    // The record outlives a run, so the attempts of this run are the difference from this count.
    const size_t before = local_.CountLines(kDeviceInfo);
    size_t attempt = 0;
    local_.Respond(Match::kExact, kDeviceInfo, [&, replies](const std::string&) {
      // With three replies the attempts get indexes 0, 1, 2, and a fourth min(3, 2) = 2 again.
      // `replies` must not be empty, or size() - 1 would wrap around.
      const size_t index = std::min(attempt++, replies.size() - 1);
      return replies[index];
    });
    // The override must be in place before the thread starts, so that the step's first pause
    // already waits on this clock.
    os::ManualClock clock;
    os::ScopedClockOverride useClock(clock);
    // Manual reset keeps the event set once the step has ended, so the loop sees the end even if
    // it looks late.
    os::Event done(os::EventReset::kManual, false);
    std::thread step([&] {
      CollectSyncPartners collect(&server_, kDeviceId, &partners);
      collect();
      done.Set();
    });
    // A pause is ended only once the attempt before it has reached the server.
    size_t asked = before + 1;
    // Each round waits for one more request, then for the step to sleep or finish. For three
    // attempts the clock is advanced twice, and `done` ends the loop after the third. The 40
    // attempts of a node that never becomes valid take 39 advances, 29,250 ms of the test's clock,
    // and no such real wait. The 10000 limit keeps a missing request from hanging the test.
    while (local_.WaitForLines(kDeviceInfo, asked, 10000) && clock.AwaitSleepersUnless(1, done)) {
      clock.Advance(CollectSyncPartners::kPauseMs);
      ++asked;
    }
    // The thread uses the clock, the event and `partners`, so it must end before these locals go
    // and before a test reads the map.
    step.join();
    return local_.CountLines(kDeviceInfo) - before;
  }

  // Host name to target name, filled by the step. Not to be confused with partners_, the scripted
  // servers. It keeps its entries between runs, which some tests use to give the step a map that
  // is already filled.
  std::map<std::string, std::string> partners;
};

// In the third case the first node qualifies at once, but the reply names two, so the step asks
// again: "no" and then an empty text do not count as valid, and "yes" at the third attempt
// completes the pair. A node that never qualifies ends the wait after 40 attempts and is not
// collected.
TEST_F(SyncPartners, EndsWhenTheQualifiedNodesCoverTheReply) {
  struct Case {
    const char* name;
    std::vector<ControlReply> replies;
    size_t attempts;
    std::map<std::string, std::string> collected;
  };
  const std::string a = PartnerAddress(1), b = PartnerAddress(2);
  const Case cases[] = {
      {"no nodes", {DeviceInfo({})}, 1, {}},
      {"valid written in capitals", {DeviceInfo({{a, "t1", "YES"}})}, 1, {{a, "t1"}}},
      {"the second node valid at the third attempt",
       {DeviceInfo({{a, "t1", "yes"}, {b, "t2", "no"}}), DeviceInfo({{a, "t1", "yes"}, {b, "t2", ""}}),
        DeviceInfo({{a, "t1", "yes"}, {b, "t2", "yes"}})},
       3,
       {{a, "t1"}, {b, "t2"}}},
      {"never valid", {DeviceInfo({{a, "t1", "no"}})}, 40, {}},
  };
  for (const Case& c : cases) {
    // Entries left by the case before would otherwise appear in this one's result.
    partners.clear();
    EXPECT_EQ(Collect(c.replies), c.attempts) << c.name;
    EXPECT_EQ(partners, c.collected) << c.name;
  }
}

// An entry the caller's map held before is no partner of this run: a reply whose one node is
// not yet valid is asked again.
TEST_F(SyncPartners, AnEarlierEntryOfTheMapDoesNotEndTheWait) {
  partners = {{"127.9.9.9", "iqn.earlier"}};
  const std::string a = PartnerAddress(1);
  // The map already has one entry and the reply one node, so comparing those sizes would end the
  // wait after the first attempt; two attempts show that only nodes of this run count.
  EXPECT_EQ(Collect({DeviceInfo({{a, "t1", "no"}}), DeviceInfo({{a, "t1", "yes"}})}), 2u);
  EXPECT_EQ(partners, (std::map<std::string, std::string>{{"127.9.9.9", "iqn.earlier"}, {a, "t1"}}));
}

// A partner the caller named by the address it reaches it on, which reports another host name
// for itself (every node of one machine calls itself "vm"): one entry, the caller's, so that
// no rule lists it twice and no server is asked under the name.
TEST_F(SyncPartners, APartnerTheMapHoldsUnderItsAddressStaysOneEntry) {
  const std::string a = PartnerAddress(1);
  partners = {{a, "iqn.t1"}};
  EXPECT_EQ(Collect({DeviceInfo({{"vm", "IQN.T1", "yes"}})}), 1u) << "the node qualified";
  // The target names differ only in case, which makes "vm" the partner already listed. Neither the
  // key nor the spelling of the value changes.
  EXPECT_EQ(partners, (std::map<std::string, std::string>{{a, "iqn.t1"}}));
}

// A server that cannot be reached is not asked 40 times, and a cancelled wait asks no more.
TEST_F(SyncPartners, StopsAtALostServerAndWhenCancelled) {
  const std::string a = PartnerAddress(1);
  local_.CloseAt(Match::kExact, kDeviceInfo, 1);
  // The request reached the record before the connection closed, hence one attempt and not none.
  // The scripted reply would have led to further attempts.
  EXPECT_EQ(Collect({DeviceInfo({{a, "t1", "no"}})}), 1u);
  EXPECT_TRUE(partners.empty());

  const size_t before = local_.CountLines(kDeviceInfo);
  // Cancelled before it is run, so it is called directly, without the thread and the clock of
  // Collect.
  CollectSyncPartners cancelled(&server_, kDeviceId, &partners);
  cancelled.Cancel();
  cancelled();
  EXPECT_EQ(local_.CountLines(kDeviceInfo), before);
}

// The access rules that admit a target's partners, on the device's server.
TEST_F(MirrorPartners, EveryRuleNamedAfterTheTargetsPartnersGoesEachWithItsOwnRefresh) {
  // Rules 1 and 3 carry the wanted name in different case, 2 has another name and 4 has none. This
  // answer is fixed, so a removed rule is still listed on the next reading, and the walk must not
  // remove it again.
  local_.Reply(Match::kPrefix, "acl -cmd:list",
               ControlReply::Ok()
                   .Field("aclId", "1").Field("name", "Mirror partner connection")
                   .Field("aclId", "2").Field("name", "other")
                   .Field("aclId", "3").Field("name", "MIRROR PARTNER CONNECTION")
                   .Field("aclId", "4").Field("name", ""));
  local_.Reply(Match::kPrefix, "acl -cmd:remove", ControlReply::Ok());
  // The storage is shared by the whole process, so the connection added here is removed at the end
  // of the test, or later tests would find it.
  ASSERT_TRUE(GetConnectionsStorage().AddConnection(server_, {}, "root", {}, false));
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server_);
  ASSERT_TRUE(controller_.RefreshACL(server_));
  SharedPtr<Target> target(new Target());
  // The alias "Mirror" with the suffix " partner connection" gives the name that is looked for.
  target->SetFields("iqn.2026-12.local.lumivane:mirror", "Mirror", false, "", "iqn.2026-12.local.lumivane:mirror", "", "");

  controller_.RemovePartnerConnectionRule(connection, SharedPtr<Target>());
  EXPECT_EQ(local_.CountLines("acl -cmd:remove"), 0u) << "no target: not even the rule without a name";

  // Lists requested before this point are left out of the count. Two removals with two readings
  // each give the 4 expected below.
  const size_t listsBefore = local_.CountLines("acl -cmd:list");
  controller_.RemovePartnerConnectionRule(connection, target);
  std::vector<std::string> removals;
  for (const std::string& line : local_.Lines()) {
    if (line.rfind("acl -cmd:remove", 0) == 0) removals.push_back(line);
  }
  // Exact and in list order: one removal for each matching rule.
  EXPECT_EQ(removals, (std::vector<std::string>{R"(acl -cmd:remove -id:"1")", R"(acl -cmd:remove -id:"3")"}));
  // Each removal reads the rules again, and so does the walk after it.
  EXPECT_EQ(local_.CountLines("acl -cmd:list") - listsBefore, 4u);
  GetConnectionsStorage().RemoveConnection(server_);
}

}  // namespace
