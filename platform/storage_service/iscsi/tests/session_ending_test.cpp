// The engine ends the sessions of chosen initiators on a target, or those a predicate picks by
// who they are, and leaves every other session, discovery sessions and other targets alone.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/storage_service/iscsi/tests/target_fixture.h"

namespace storage_service::iscsi {
namespace {

constexpr char kOtherTarget[] = "iqn.2026-12.local.lumivane:other";
constexpr char kAliceInitiator[] = "iqn.2026-12.local.lumivane:alice";
constexpr char kBob[] = "iqn.2026-12.local.lumivane:bob";

// Runs the engine with two targets that each have a LUN 0, so that one initiator name can hold a
// session on both and a test can tell whether an ending reached past the target it was meant for.
class SessionEndingTest : public TargetFixture {
 protected:
  void SetUp() override {
    TargetFixture::SetUp();
    catalogue_.Add(TargetInfo{kOtherTarget, "", {}, {{0, std::make_shared<RamDisk>("other", 64)}}});
    StartEngine();
  }
  IscsiContext LoggedIn(const std::string& initiator, const char* target = kTargetName) {
    IscsiContext context = NewContext(initiator);
    // NewContext has already set kTargetName; this replaces it, and has to come before Connect,
    // whose login carries the name.
    iscsi_set_targetname(context.get(), target);
    // EXPECT_TRUE and not ASSERT_TRUE, which returns without a value and so cannot stand in a
    // function that returns a context. A failed login is reported and the test goes on.
    EXPECT_TRUE(Connect(context.get())) << iscsi_get_error(context.get());
    return context;
  }
  static bool Serves(iscsi_context* context) {
    // No task at all, or any status but GOOD, counts as not serving. NewContext turned automatic
    // reconnecting off; with it on, an ended session could log in again here and look alive.
    ScsiTaskPtr ready(iscsi_testunitready_sync(context, 0));
    return ready && ready->status == SCSI_STATUS_GOOD;
  }
};

TEST_F(SessionEndingTest, EndsTheNamedInitiatorsOrAllButThem) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    SessionChoice choice;
    bool alice_ends, bob_ends;
  } cases[] = {
      {"alice by name, in other letter case", {"IQN.2026-12.local.lumivane:Alice"}, SessionChoice::kNamed, true, false},
      {"all but bob", {kBob}, SessionChoice::kAllButNamed, true, false},
      {"all but nobody", {}, SessionChoice::kAllButNamed, true, true},
      {"nobody by name", {}, SessionChoice::kNamed, false, false},
      {"someone without a session", {"iqn.2026-12.local.lumivane:carol"}, SessionChoice::kNamed, false, false},
  };
  // Each case needs three fresh logins, since the case before may have ended some of its sessions.
  // The contexts go at the end of each turn, which closes their connections.
  for (const Case& c : cases) {
    IscsiContext alice = LoggedIn(kAliceInitiator), bob = LoggedIn(kBob), elsewhere = LoggedIn(kAliceInitiator, kOtherTarget);
    std::vector<std::string> expected;
    // Alice goes in before bob because `ended` is sorted before the comparison: "all but nobody"
    // expects {alice, bob} in that order.
    if (c.alice_ends) expected.push_back(kAliceInitiator);
    if (c.bob_ends) expected.push_back(kBob);
    std::vector<std::string> ended =
        engine_->EndSessions(kTargetName, c.names, c.choice, std::chrono::seconds(10));
    // The sessions of the case before may still be closing, and count again when picked.
    std::sort(ended.begin(), ended.end());
    // unique drops only neighbouring repeats, so it relies on the sort: {alice, alice, bob}
    // becomes {alice, bob}.
    ended.erase(std::unique(ended.begin(), ended.end()), ended.end());
    EXPECT_EQ(ended, expected) << c.what;
    // The returned names are only what the engine reports; a command on each session shows whether
    // it really ended or still works.
    EXPECT_EQ(!Serves(alice.get()), c.alice_ends) << c.what;
    EXPECT_EQ(!Serves(bob.get()), c.bob_ends) << c.what;
    EXPECT_TRUE(Serves(elsewhere.get())) << c.what << ": a session on another target stays";
  }
}

// The host picks the sessions to end by who they are, as their logins were decided: each is
// offered with its initiator, both addresses and its target, and those picked end alone.
TEST_F(SessionEndingTest, EndsTheSessionsOfEveryTargetThatAPredicatePicksByWhoTheyAre) {
  IscsiContext alice = LoggedIn(kAliceInitiator), bob = LoggedIn(kBob), elsewhere = LoggedIn(kAliceInitiator, kOtherTarget);
  std::vector<std::string> offered;
  const std::vector<SessionRegistry::Identity> ended = engine_->EndSessionsWhere(
      [&](const SessionRegistry::Identity& session) {
        // Notes each session offered, picked or not, so that the test can check the whole offer
        // and not just its outcome. A session marked as a partner link would gain " link" and fail
        // the comparison below.
        offered.push_back(session.initiator_name + " " + session.initiator_address + " " + session.target_name + " " +
                          session.portal_address + (session.partner_link ? " link" : ""));
        // Looks at the initiator alone, so alice's sessions on both targets are picked.
        return session.initiator_name == kAliceInitiator;
      },
      std::chrono::seconds(10));
  std::sort(offered.begin(), offered.end());
  const std::string at = " 127.0.0.1 ";
  std::vector<std::string> sessions{kAliceInitiator + at + kTargetName + " 127.0.0.1",
                                    kAliceInitiator + at + kOtherTarget + " 127.0.0.1",
                                    kBob + at + kTargetName + " 127.0.0.1"};
  // Both lists are sorted, so the test does not depend on the order in which sessions are offered.
  std::sort(sessions.begin(), sessions.end());
  EXPECT_EQ(offered, sessions);
  std::vector<std::string> targets;
  for (const SessionRegistry::Identity& session : ended) targets.push_back(session.target_name);
  std::sort(targets.begin(), targets.end());
  // ":other" sorts before ":test", hence this order.
  EXPECT_EQ(targets, (std::vector<std::string>{kOtherTarget, kTargetName}));
  EXPECT_FALSE(Serves(alice.get()));
  EXPECT_FALSE(Serves(elsewhere.get()));
  EXPECT_TRUE(Serves(bob.get()));
}

// Both calls would pick any session there was: an empty list of exceptions spares nobody, and the
// predicate accepts everyone. TearDown then stops the engine a second time.
TEST_F(SessionEndingTest, AStoppedEngineEndsNothing) {
  engine_->Stop();
  EXPECT_TRUE(engine_->EndSessions(kTargetName, {}, SessionChoice::kAllButNamed).empty());
  EXPECT_TRUE(engine_->EndSessionsWhere([](const SessionRegistry::Identity&) { return true; }).empty());
}

}  // namespace
}  // namespace storage_service::iscsi
