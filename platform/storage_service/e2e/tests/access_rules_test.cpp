// The access rules that the console keeps on a node decide who logs in over iSCSI, and the
// console's disconnect command ends an initiator's sessions: the real daemon on loopback, driven
// by the console's control-protocol client and by libiscsi initiators.
#include <gtest/gtest.h>
#include <iscsi/iscsi.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "control_client/command_builder.h"
#include "control_client/command_transform.h"
#include "control_client/connection/lv_socket.h"
#include "control_client/connection/sockets_storage.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/storage_service/e2e/tests/daemon_process.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "platform/storage_service/node/naming.h"
#include "platform/storage_service/node/testing/loopback_node.h"
#include "tests/support/file_lines.h"

namespace storage_service::e2e {
namespace {

constexpr char kAlice[] = "iqn.2026-12.local.lumivane:alice";
constexpr char kBob[] = "iqn.2026-12.local.lumivane:bob";
// libiscsi's text for the login status of an initiator that is not allowed (0x0202).
constexpr char kNotAllowed[] = "Authorization failure(514)";

class AccessRulesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CLVConnectTransformTo::LoadTable(); }
  void SetUp() override {
    std::string error;
    iscsi_port_ = daemon_.StartReady(LoopbackArguments(folder_.path(), {"--demo-image", "8"}), &error);
    ASSERT_NE(iscsi_port_, 0) << error;
    const std::string& output = daemon_.output();
    const size_t control = output.find("control=");
    ASSERT_NE(control, std::string::npos) << output;
    host_ = HostID("127.0.0.1", std::to_string(std::stoul(output.substr(control + 8))));
    LumivaneFacade::Initialise(Profile::kConsole);
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::Login(host_, &response, "root",
                                    storage_service::testing::ReadControlPassword(folder_.path())),
              0);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  }
  void TearDown() override {
    LumivaneFacade::Shutdown();
    EXPECT_EQ(daemon_.Terminate(), 0) << daemon_.output();
  }

  // Adds a rule as the console's rule model sends it; its id.
  std::string AddRule(const std::string& action, const std::vector<std::string>& sources,
                      const std::vector<std::string>& destinations,
                      const std::vector<std::string>& interfaces) {
    LVCommandBuilder rule("addACLPolicy");
    rule.AddParam("action", action);
    rule.AddParam("position", "-1");
    rule.AddParam("ruleName", "rule " + std::to_string(++rules_made_));
    const std::pair<const char*, const std::vector<std::string>*> groups[] = {
        {"sources", &sources}, {"destinations", &destinations}, {"interfaces", &interfaces}};
    for (const auto& [name, items] : groups) {
      for (const std::string& item : *items) rule.GetGroup(name)->AddItem(item);
    }
    CLVResponse response;
    EXPECT_EQ(LumivaneFacade::SendCommand(host_, &response, rule.GetXml()), 0);
    EXPECT_TRUE(response.IsOK()) << response.GetDescription();
    return response.GetParam("aclId");
  }

  void SetDefault(const std::string& action) {
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::SetDefaultACLPolicy(host_, &response, action), 0);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  }

  void RemoveRule(const std::string& id) {
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::RemoveACLPolicy(host_, &response, id, 0), 0);
    ASSERT_TRUE(response.IsOK()) << id << ": " << response.GetDescription();
  }

  // The reply's text to one command line, sent as it stands on the console's connection.
  std::string Line(const std::string& line) {
    CLVSocket* socket = LumivaneFacade::SocketsStorage().GetSocket(host_.GetKey(), 0);
    std::string reply;
    if (socket == nullptr || socket->Send(line + "\r\n") != 0 ||
        socket->ReceiveText(reply, CLVSocket::kModeWholeReply) <= 0) {
      return "no reply to '" + line + "'";
    }
    return reply;
  }

  // Every event the node keeps, one line each.
  std::string Events() {
    CLVResponse response;
    EXPECT_EQ(LumivaneFacade::GetEvents(host_, &response), 0);
    return response.GetRawBody();
  }

  // Whether `initiator` logs in to the demo target; a refusal must carry the not-allowed status.
  bool LogsIn(const std::string& initiator) {
    IscsiSession session;
    std::string error;
    if (session.Connect(iscsi_port_, demo_, initiator, &error)) return true;
    EXPECT_NE(error.find(kNotAllowed), std::string::npos) << initiator << ": " << error;
    return false;
  }

  TemporaryFolder folder_;
  DaemonProcess daemon_;
  uint16_t iscsi_port_ = 0;
  HostID host_;
  const std::string demo_ = TargetNameFor("demo");
  int rules_made_ = 0;
};

TEST_F(AccessRulesTest, TheFirstMatchingRuleDecidesALoginElseTheDefaultAction) {
  struct Rule {
    const char* action;
    std::vector<std::string> sources, destinations, interfaces;
  };
  struct Case {
    const char* what;
    const char* default_action;
    std::vector<Rule> rules;
    bool alice, bob;  // admitted
  };
  const std::string demo = demo_;
  const std::string other = TargetNameFor("other");
  const Case cases[] = {
      {"no rule, default allow", "allow", {}, true, true},
      {"no rule, default deny", "deny", {}, false, false},
      {"the initiator's name, letter case aside", "allow",
       {{"deny", {"IQN.2026-12.local.lumivane:ALICE"}, {demo}, {}}}, false, true},
      {"the initiator's address", "allow", {{"deny", {"127.0.0.1"}, {}, {}}}, false, false},
      {"a DNS name of the initiator's address", "allow", {{"deny", {"localhost"}, {}, {}}}, false, false},
      {"another address", "allow", {{"deny", {"10.9.9.9"}, {}, {}}}, true, true},
      {"another target", "allow", {{"deny", {}, {other}, {}}}, true, true},
      {"the portal's interface", "allow", {{"deny", {}, {}, {"127.0.0.1"}}}, false, false},
      {"another interface", "allow", {{"deny", {}, {}, {"10.9.9.9"}}}, true, true},
      {"every list must match", "allow", {{"deny", {kAlice}, {other}, {}}}, true, true},
      {"one entry of a list is enough", "allow", {{"deny", {"10.9.9.9", kBob}, {}, {}}}, true, false},
      {"the first match decides", "deny",
       {{"allow", {kAlice}, {}, {}}, {"deny", {kAlice, kBob}, {}, {}}, {"allow", {kBob}, {}, {}}}, true, false},
  };
  for (const Case& c : cases) {
    SetDefault(c.default_action);
    std::vector<std::string> ids;
    for (const Rule& rule : c.rules) ids.push_back(AddRule(rule.action, rule.sources, rule.destinations, rule.interfaces));
    EXPECT_EQ(LogsIn(kAlice), c.alice) << c.what;
    EXPECT_EQ(LogsIn(kBob), c.bob) << c.what;
    for (const std::string& id : ids) RemoveRule(id);
  }
  // A refused login is an event of the node (code 256, a warning) naming who was refused.
  const std::string events = Events();
  EXPECT_NE(events.find("code=256;sev=2;"), std::string::npos) << events;
  EXPECT_NE(events.find("iSCSI login of '" + std::string(kBob) + "' from 127.0.0.1 to '" + demo + "' refused"),
            std::string::npos)
      << events;
}

// Each kind of change of the rules, sent as the control command itself: the sessions a login
// would now be refused end before its reply (no read or write of theirs succeeds after it, and a
// new login is refused), each an event as a disconnect is; the sessions still allowed go on.
TEST_F(AccessRulesTest, EveryChangeOfTheRulesEndsTheSessionsTheyNowRefuseAndNoOther) {
  struct Case {
    const char* what;
    const char* default_action;
    // The rules before the change, which admit alice and bob: action and source each.
    std::vector<std::pair<const char*, std::string>> rules;
    // The change; "{0}" and "{1}" stand for the ids of the first and the second rule.
    std::string change;
  };
  const std::string alice = kAlice;
  const std::string bob = kBob;
  const std::string deny_alice = "-source:\"" + alice + "\" -destination:\"" + demo_ + "\" -action:\"deny\"";
  const Case cases[] = {
      {"a rule inserted", "allow", {}, "acl -cmd:insert -name:\"no alice\" " + deny_alice},
      {"a rule inserted ahead of the one that admits", "deny", {{"allow", alice}, {"allow", bob}},
       "acl -cmd:insert -name:\"no alice\" -position:\"1\" " + deny_alice},
      {"a rule updated", "allow", {{"allow", alice}}, "acl -cmd:update -id:\"{0}\" -action:\"deny\""},
      {"a rule removed", "deny", {{"allow", alice}, {"allow", bob}}, "acl -cmd:remove -id:\"{0}\""},
      {"a rule moved ahead", "allow", {{"allow", alice}, {"deny", alice}},
       "acl -cmd:setposition -id:\"{1}\" -position:\"0\""},
      {"the default action", "allow", {{"allow", bob}}, "acl -cmd:setdefault -action:\"deny\""},
      {"the default action as an option", "allow", {{"allow", bob}}, "set DefaultAccessPolicy = \"deny\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetDefault(c.default_action);
    std::vector<std::string> ids;
    for (const auto& [action, source] : c.rules) ids.push_back(AddRule(action, {source}, {demo_}, {}));
    // The sessions are gone before the rules of the case are taken away, which may refuse bob.
    auto alice_session = std::make_unique<IscsiSession>(), bob_session = std::make_unique<IscsiSession>();
    std::string error;
    ASSERT_TRUE(alice_session->Connect(iscsi_port_, demo_, kAlice, &error)) << error;
    ASSERT_TRUE(bob_session->Connect(iscsi_port_, demo_, kBob, &error)) << error;
    std::vector<uint8_t> block;
    ASSERT_TRUE(alice_session->Read(0, 512, &block));
    ASSERT_TRUE(bob_session->Read(0, 512, &block));

    std::string change = c.change;
    for (size_t i = 0; i < ids.size(); ++i) {
      const std::string mark = "{" + std::to_string(i) + "}";
      if (const size_t at = change.find(mark); at != std::string::npos) change.replace(at, mark.size(), ids[i]);
    }
    const std::string reply = Line(change);
    ASSERT_EQ(reply.rfind("200", 0), 0u) << change << ": " << reply;
    const std::vector<uint8_t> written(512, 0x6B);
    EXPECT_FALSE(alice_session->Read(0, 512, &block)) << "alice's session read after the change";
    EXPECT_FALSE(alice_session->Write(0, written)) << "and wrote";
    EXPECT_FALSE(LogsIn(kAlice)) << "alice logs in again";
    EXPECT_TRUE(bob_session->Write(0, written)) << "bob's session goes on";
    EXPECT_TRUE(bob_session->Read(0, 512, &block));
    EXPECT_EQ(block, written);

    alice_session.reset();
    bob_session.reset();

    for (const std::string& line : test_support::LinesOf(Line("acl -cmd:list"))) {
      if (line.rfind("aclId=", 0) == 0) RemoveRule(line.substr(6));
    }
  }
  const std::string events = Events();
  EXPECT_NE(events.find("code=262;sev=2;"), std::string::npos) << events;
  EXPECT_NE(events.find(std::string(kAlice) + ";" + demo_), std::string::npos) << events;
  EXPECT_EQ(events.find(std::string(kBob) + ";" + demo_), std::string::npos) << events;
}

// Twelve initiators, each on a thread of its own that logs in, writes and reads its own blocks
// and logs in again whenever its session ends, while a rule that refuses half of them comes and
// goes: no command or login of a refused initiator made between the rule's reply and its
// removal succeeds, the others never lose a command, and every refused one comes back once the
// rule is gone.
TEST_F(AccessRulesTest, ManyInitiatorsOnThreadsWhileARuleComesAndGoes) {
  using Clock = std::chrono::steady_clock;
  constexpr size_t kInitiators = 12;
  constexpr int kRounds = 8;
  struct Window {
    Clock::time_point from, until;
  };
  struct Attempt {
    Clock::time_point start, end;
    bool ok;
    bool login;
  };
  std::mutex lock;
  std::condition_variable progressed;
  std::vector<size_t> done(kInitiators, 0);   // guarded by lock: attempts that succeeded
  std::vector<size_t> tried(kInitiators, 0);  // guarded by lock: attempts that ended
  std::vector<std::vector<Attempt>> attempts(kInitiators);
  std::vector<size_t> lost(kInitiators, 0);
  std::atomic<bool> stop{false};
  const auto name = [](size_t i) { return "iqn.2026-12.local.lumivane:thread-" + std::to_string(i); };
  std::string refused_sources;
  for (size_t i = 0; i < kInitiators; i += 2) refused_sources += (refused_sources.empty() ? "" : "|") + name(i);

  std::vector<std::thread> threads;
  for (size_t i = 0; i < kInitiators; ++i) {
    threads.emplace_back([&, i] {
      std::unique_ptr<IscsiSession> session;
      const std::vector<uint8_t> data(512, static_cast<uint8_t>(i + 1));
      std::vector<uint8_t> read;
      while (!stop) {
        const Clock::time_point start = Clock::now();
        bool ok;
        const bool login = !session;
        if (!session) {
          session = std::make_unique<IscsiSession>();
          std::string error;
          ok = session->Connect(iscsi_port_, demo_, name(i), &error);
          if (!ok) session.reset();
        } else {
          ok = session->Write(static_cast<uint32_t>(i), data) && session->Read(static_cast<uint32_t>(i), 512, &read) &&
               read == data;
          if (!ok) session.reset();
        }
        std::lock_guard hold(lock);
        attempts[i].push_back({start, Clock::now(), ok, login});
        ++tried[i];
        if (ok) ++done[i];
        if (!ok && i % 2 == 1) ++lost[i];
        progressed.notify_all();
      }
    });
  }
  // Waits until every initiator of the kind (refused from 0, allowed from 1) has `more` more
  // attempts in `counts` (succeeded or ended) than now; with `other`, the other kind `more` more
  // in `other` (the kind's partner initiator, i ^ 1) as well.
  const auto await = [&](size_t first, std::vector<size_t>& counts, size_t more,
                         std::vector<size_t>* other = nullptr) {
    std::unique_lock hold(lock);
    const std::vector<size_t> from = counts;
    const std::vector<size_t> other_from = other ? *other : std::vector<size_t>();
    return progressed.wait_for(hold, std::chrono::seconds(60), [&] {
      for (size_t i = first; i < kInitiators; i += 2) {
        if (counts[i] < from[i] + more) return false;
        if (other && (*other)[i ^ 1] < other_from[i ^ 1] + more) return false;
      }
      return true;
    });
  };
  std::vector<Window> windows;
  ASSERT_TRUE(await(0, done, 3)) << "every initiator got in";
  for (int round = 0; round < kRounds; ++round) {
    const std::string added = Line("acl -cmd:insert -name:\"half\" -source:\"" + refused_sources +
                                   "\" -destination:\"" + demo_ + "\" -action:\"deny\"");
    ASSERT_EQ(added.rfind("200", 0), 0u) << added;
    Window window{Clock::now(), {}};
    // Each refused initiator tries twice while the rule stands (the second try starts after
    // the reply), and the allowed ones go on meanwhile.
    EXPECT_TRUE(await(0, tried, 2, &done)) << "round " << round;
    window.until = Clock::now();
    windows.push_back(window);
    RemoveRule(added.substr(added.find("aclId=") + 6, added.find_first_of("\r\n", added.find("aclId=")) -
                                                          added.find("aclId=") - 6));
    EXPECT_TRUE(await(0, done, 3)) << "the refused initiators come back, round " << round;
  }
  stop = true;
  for (std::thread& thread : threads) thread.join();

  size_t refused_tries = 0;
  for (size_t i = 0; i < kInitiators; i += 2) {
    for (const Attempt& attempt : attempts[i]) {
      for (const Window& window : windows) {
        // One that began before the reply or ended after the removal may have been decided
        // outside the rule's time.
        if (attempt.start < window.from || attempt.end > window.until) continue;
        ++refused_tries;
        EXPECT_FALSE(attempt.ok) << name(i) << " got through while the rule stood: "
                                 << (attempt.login ? "a login" : "a command") << " started "
                                 << std::chrono::duration_cast<std::chrono::microseconds>(attempt.start - window.from).count()
                                 << " us after the rule's reply";
      }
    }
  }
  EXPECT_GT(refused_tries, 0u) << "the refused initiators tried while the rule stood";
  for (size_t i = 1; i < kInitiators; i += 2) EXPECT_EQ(lost[i], 0u) << name(i) << " lost a command";
}

// A discovery session reaches no target, so a change of the rules leaves it: its next
// SendTargets lists what the rules allow then.
TEST_F(AccessRulesTest, ADiscoverySessionGoesOnAfterAChangeOfTheRules) {
  iscsi_context* discovery = iscsi_create_context(kAlice);
  ASSERT_NE(discovery, nullptr);
  iscsi_set_session_type(discovery, ISCSI_SESSION_DISCOVERY);
  iscsi_set_noautoreconnect(discovery, 1);
  const std::string portal = "127.0.0.1:" + std::to_string(iscsi_port_);
  ASSERT_EQ(iscsi_connect_sync(discovery, portal.c_str()), 0) << iscsi_get_error(discovery);
  ASSERT_EQ(iscsi_login_sync(discovery), 0) << iscsi_get_error(discovery);
  const auto listed = [&] {
    std::vector<std::string> names;
    iscsi_discovery_address* found = iscsi_discovery_sync(discovery);
    for (iscsi_discovery_address* a = found; a != nullptr; a = a->next) names.push_back(a->target_name);
    if (found != nullptr) iscsi_free_discovery_data(discovery, found);
    return names;
  };
  ASSERT_EQ(listed(), std::vector<std::string>{demo_});
  AddRule("deny", {kBob}, {demo_}, {});
  EXPECT_EQ(listed(), std::vector<std::string>{demo_}) << iscsi_get_error(discovery);
  iscsi_destroy_context(discovery);
}

TEST_F(AccessRulesTest, DisconnectEndsTheNamedInitiatorsSessionsOnly) {
  IscsiSession alice, alice_again, bob;
  std::string error;
  ASSERT_TRUE(alice.Connect(iscsi_port_, demo_, kAlice, &error)) << error;
  ASSERT_TRUE(alice_again.Connect(iscsi_port_, demo_, kAlice, &error)) << error;
  ASSERT_TRUE(bob.Connect(iscsi_port_, demo_, kBob, &error)) << error;

  CLVResponse response;
  ASSERT_EQ(LumivaneFacade::DisconnectInitiator(host_, &response, demo_, kAlice), 0);
  EXPECT_TRUE(response.IsOK()) << response.GetCode() << " " << response.GetDescription();
  std::vector<uint8_t> block;
  EXPECT_FALSE(alice.Read(0, 512, &block)) << "the target ended alice's first session";
  EXPECT_FALSE(alice_again.Read(0, 512, &block)) << "and her second";
  EXPECT_TRUE(bob.Read(0, 512, &block)) << "bob's session goes on";

  // The target's statistic, which the console asks for next, already lists bob alone.
  ASSERT_EQ(LumivaneFacade::GetTargetStatistic(host_, &response, demo_), 0);
  EXPECT_EQ(response.GetXmlText().find(kAlice), std::string::npos) << response.GetXmlText();
  EXPECT_NE(response.GetXmlText().find(kBob), std::string::npos) << response.GetXmlText();
  const std::string events = Events();
  EXPECT_NE(events.find("code=262;sev=2;"), std::string::npos) << events;
  EXPECT_NE(events.find(std::string(kAlice) + ";" + demo_), std::string::npos) << events;

  struct Refusal {
    const char* what;
    std::string target, initiator;
    int code;
    std::string named;  // in the description
  } refusals[] = {
      {"an initiator without a session", demo_, kAlice, 201, kAlice},
      {"an unknown target", TargetNameFor("nowhere"), kBob, 201, TargetNameFor("nowhere")},
      {"no initiator", demo_, "", 106, "initiator"},
  };
  for (const Refusal& r : refusals) {
    ASSERT_EQ(LumivaneFacade::DisconnectInitiator(host_, &response, r.target, r.initiator), 0);
    EXPECT_EQ(response.GetCode(), r.code) << r.what << ": " << response.GetDescription();
    EXPECT_NE(response.GetDescription().find(r.named), std::string::npos) << r.what << ": " << response.GetDescription();
  }
  EXPECT_TRUE(bob.Read(0, 512, &block));
}

}  // namespace
}  // namespace storage_service::e2e
