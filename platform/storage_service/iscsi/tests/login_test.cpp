// Logins through libiscsi: security negotiation (None, CHAP one-way and mutual), access
// lists (also one changed while a login goes on), unknown targets, SendTargets discovery, and
// which of two logins with the same ISID keeps the session.
#include <latch>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/storage_service/iscsi/tests/raw_initiator.h"
#include "platform/storage_service/iscsi/tests/target_fixture.h"
#include "tests/support/eventually.h"

namespace storage_service::iscsi {
namespace {

struct Credentials {
  std::string name;
  std::string secret;
};

struct LoginCase {
  const char* description;
  bool chap_required;
  std::optional<Credentials> target_credentials;  // the target's own, for mutual CHAP
  std::optional<Credentials> registered;          // secret the catalogue knows
  std::optional<Credentials> initiator;           // what the initiator answers with
  std::optional<Credentials> expected_target;     // what the initiator expects of the target
  bool on_access_list;
  bool succeeds;
  friend void PrintTo(const LoginCase& c, std::ostream* os) { *os << c.description; }
};

class LoginTest : public TargetFixture, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginTest, AdmitsExactlyTheInitiatorsThatProveThemselves) {
  const LoginCase& c = GetParam();
  disk_ = std::make_shared<RamDisk>("login", 64);
  AuthPolicy policy;
  policy.chap_required = c.chap_required;
  if (c.target_credentials) {
    policy.target_credentials =
        ChapCredentials{c.target_credentials->name, c.target_credentials->secret};
  }
  catalogue_.Add(TargetInfo{kTargetName, "", policy, {{0, disk_}}});
  if (c.registered) {
    catalogue_.AddInitiatorSecret(kTargetName, c.registered->name, c.registered->secret);
  }
  if (!c.on_access_list) catalogue_.SetAccessList(kTargetName, {"iqn.2026-12.local.other"});
  StartEngine();

  IscsiContext context = NewContext();
  if (c.initiator) {
    iscsi_set_initiator_username_pwd(context.get(), c.initiator->name.c_str(),
                                     c.initiator->secret.c_str());
  }
  if (c.expected_target) {
    iscsi_set_target_username_pwd(context.get(), c.expected_target->name.c_str(),
                                  c.expected_target->secret.c_str());
  }
  EXPECT_EQ(Connect(context.get()), c.succeeds) << c.description << ": "
                                               << iscsi_get_error(context.get());
  if (c.succeeds) {
    ScsiTaskPtr ready(iscsi_testunitready_sync(context.get(), 0));
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->status, SCSI_STATUS_GOOD);
  }
}

const Credentials kAlice{"alice", "alice-secret-12"};
const Credentials kTarget{"target-user", "target-secret-34"};

INSTANTIATE_TEST_SUITE_P(
    Security, LoginTest,
    ::testing::Values(
        LoginCase{"no authentication", false, {}, {}, {}, {}, true, true},
        LoginCase{"one-way CHAP", true, {}, kAlice, kAlice, {}, true, true},
        LoginCase{"CHAP offered where none is required", false, {}, kAlice, kAlice, {}, true,
                  true},
        LoginCase{"wrong secret", true, {}, kAlice, Credentials{"alice", "wrong-secret-99"}, {},
                  true, false},
        LoginCase{"unknown CHAP name", true, {}, kAlice, Credentials{"bob", "alice-secret-12"},
                  {}, true, false},
        LoginCase{"CHAP required, none offered", true, {}, kAlice, {}, {}, true, false},
        LoginCase{"mutual CHAP", true, kTarget, kAlice, kAlice, kTarget, true, true},
        LoginCase{"mutual CHAP, target proves the wrong secret", true, kTarget, kAlice, kAlice,
                  Credentials{"target-user", "other-secret-56"}, true, false},
        LoginCase{"mutual CHAP asked of a target without credentials", true, {}, kAlice, kAlice,
                  kTarget, true, false},
        LoginCase{"initiator not on the access list", false, {}, {}, {}, {}, false, false}));

// A target whose device registered a partner link: the link's CHAP name takes only the link's
// secret, only from the initiator of that name, and only when it asks the target back; a target
// with partner links chooses CHAP whenever it is offered.
TEST_F(TargetFixture, APartnerLinksNameTakesOnlyTheLinksSecretFromThatPartnerBothWays) {
  const std::string partner = "iqn.2026-12.local.lumivane:node-b";
  const Credentials link{partner, "link-initiator-secret-1"};
  const Credentials target{kTargetName, "link-target-secret-12"};
  AuthPolicy policy;
  policy.chap_when_offered = true;
  catalogue_.Add(TargetInfo{kTargetName, "", policy, {{0, disk_}}});
  catalogue_.AddPartnerLink(kTargetName, {{link.name, link.secret}, {target.name, target.secret}});
  catalogue_.AddInitiatorSecret(kTargetName, partner, "a-permissions-secret");  // loses to the link's
  catalogue_.AddInitiatorSecret(kTargetName, kAlice.name, kAlice.secret);
  StartEngine();
  struct Case {
    const char* what;
    std::string initiator;
    std::optional<Credentials> offered, expected_target;
    bool admitted;
  };
  const Case cases[] = {
      {"the partner proving the link both ways", partner, link, target, true},
      {"the partner not asking the target back", partner, link, {}, false},
      {"another initiator with the link's name and secret", "iqn.2026-12.local.lumivane:mallory", link, target,
       false},
      {"the partner with the secret of a permission of its name", partner,
       Credentials{partner, "a-permissions-secret"}, target, false},
      {"the partner expecting another target secret", partner, link, Credentials{target.name, "other-secret-99"},
       false},
      {"a client's own CHAP, offered beside None", kInitiatorName, kAlice, {}, true},
      {"CHAP credentials the target does not know", kInitiatorName, Credentials{"carol", "carol-secret-12"}, {},
       false},
      {"no CHAP", kInitiatorName, {}, {}, true},
  };
  for (const Case& c : cases) {
    IscsiContext context = NewContext(c.initiator);
    if (c.offered) iscsi_set_initiator_username_pwd(context.get(), c.offered->name.c_str(), c.offered->secret.c_str());
    if (c.expected_target) {
      iscsi_set_target_username_pwd(context.get(), c.expected_target->name.c_str(), c.expected_target->secret.c_str());
    }
    EXPECT_EQ(Connect(context.get()), c.admitted) << c.what << ": " << iscsi_get_error(context.get());
  }
  EXPECT_EQ(disk_->counts().partner_link_sessions, 1u) << "the one partner login is marked as the link's";
}

// A target with partner links but no LUN yet (a mirrored device's target while its device is
// being made) turns logins away for a while: a session would find no LUN for good. With its LUN,
// and a target without partner links even without one, it takes them.
TEST_F(TargetFixture, ATargetWithPartnerLinksTakesNoLoginBeforeItHasItsLun) {
  AuthPolicy with_links;
  with_links.chap_when_offered = true;
  const std::string being_made = "iqn.2026-12.local.lumivane:being-made";
  const std::string empty = "iqn.2026-12.local.lumivane:empty";
  catalogue_.Add(TargetInfo{kTargetName, "", with_links, {{0, disk_}}});
  catalogue_.Add(TargetInfo{being_made, "", with_links, {}});
  catalogue_.Add(TargetInfo{empty, "", {}, {}});
  StartEngine();
  const struct {
    const std::string& target;
    uint16_t status;
  } cases[] = {
      {kTargetName, 0},
      {being_made, uint16_t(LoginStatus::kServiceUnavailable)},
      {empty, 0},
  };
  for (const auto& c : cases) {
    RawInitiator raw(engine_->port());
    ASSERT_TRUE(raw.connected());
    TwoStepLogin login(raw);
    ASSERT_TRUE(login.Begin(c.target)) << c.target;
    EXPECT_EQ(login.Finish(), c.status) << c.target;
  }
}

// A wrong CHAP answer makes the next answers of that address for that CHAP name wait their turn
// before they are checked, right ones too, so that a guesser learns nothing sooner; a partner
// link's name keeps its pace whatever is sent under it. On a ManualClock: every wait is seen.
TEST_F(TargetFixture, AnswersForACHAPNameAfterAWrongOneAreCheckedAtTheirTurnButAPartnerLinksAtOnce) {
  os::ManualClock clock;
  os::ScopedClockOverride on(clock);
  const std::string partner = "iqn.2026-12.local.lumivane:node-b";
  const Credentials link{partner, "link-initiator-secret-1"};
  const Credentials target{kTargetName, "link-target-secret-12"};
  AuthPolicy policy;
  policy.chap_required = true;
  catalogue_.Add(TargetInfo{kTargetName, "", policy, {{0, disk_}}});
  catalogue_.AddPartnerLink(kTargetName, {{link.name, link.secret}, {target.name, target.secret}});
  catalogue_.AddInitiatorSecret(kTargetName, kAlice.name, kAlice.secret);
  StartEngine();
  struct Answer {
    const char* what;
    std::string initiator;
    Credentials offered;
    std::optional<Credentials> expected_target;
    bool admitted;
    bool waits;  // for its turn (how long: GuessPacingTest)
  };
  const Credentials wrong_alice{kAlice.name, "not-alices-secret"};
  const Credentials wrong_link{partner, "not-the-links-secret"};
  const Answer answers[] = {
      {"a first wrong answer", kInitiatorName, wrong_alice, {}, false, false},
      {"the right answer after it", kInitiatorName, kAlice, {}, true, true},
      {"a wrong answer after the right one", kInitiatorName, wrong_alice, {}, false, false},
      {"a second wrong answer", kInitiatorName, wrong_alice, {}, false, true},
      {"a wrong answer under a partner link's name", partner, wrong_link, target, false, false},
      {"another", partner, wrong_link, target, false, false},
      {"the partner's right answer", partner, link, target, true, false},
  };
  for (const Answer& a : answers) {
    IscsiContext context = NewContext(a.initiator);
    iscsi_set_initiator_username_pwd(context.get(), a.offered.name.c_str(), a.offered.secret.c_str());
    if (a.expected_target) {
      iscsi_set_target_username_pwd(context.get(), a.expected_target->name.c_str(), a.expected_target->secret.c_str());
    }
    os::Event done(os::EventReset::kManual, false);
    bool admitted = false;
    std::thread login([&] {
      admitted = Connect(context.get());
      done.Set();
    });
    bool waited = false;
    while (clock.AwaitSleepersUnless(1, done)) {
      waited = true;
      clock.Advance(1);
    }
    login.join();
    EXPECT_EQ(admitted, a.admitted) << a.what << ": " << iscsi_get_error(context.get());
    EXPECT_EQ(waited, a.waits) << a.what;
  }
}

TEST_F(TargetFixture, LoginToAnUnknownTargetFails) {
  StartEngine();
  IscsiContext context = NewContext();
  iscsi_set_targetname(context.get(), "iqn.2026-12.local.lumivane:missing");
  EXPECT_FALSE(Connect(context.get()));
}

// An initiator that the rules refuse from between the start of its login and its end is refused
// at the end: a change made meanwhile found no session of it to end.
TEST_F(TargetFixture, AnInitiatorRefusedWhileItLogsInIsRefusedAtTheEndOfItsLogin) {
  StartEngine();
  RawInitiator raw(engine_->port());
  ASSERT_TRUE(raw.connected());
  TwoStepLogin login(raw);
  ASSERT_TRUE(login.Begin(kTargetName));
  catalogue_.SetAccessList(kTargetName, {kInitiatorName});
  EXPECT_EQ(login.Finish(), uint16_t(LoginStatus::kAuthorizationFailure));
  EXPECT_EQ(disk_->counts().sessions, 0u);
}

// One initiator logs in with the same ISID on two connections, the one the target took first
// ending its login first or last. The session belongs to the connection taken later, whichever
// login ends last: an initiator that gave a login up (an unmount, its time limit) and at once
// logged in anew must keep its new session when the target comes late to the old login, whose
// request was already on its way.
struct ReinstatementCase {
  const char* description;
  bool earlier_ends_first;
  friend void PrintTo(const ReinstatementCase& c, std::ostream* os) { *os << c.description; }
};

class ReinstatementTest : public TargetFixture, public ::testing::WithParamInterface<ReinstatementCase> {};

TEST_P(ReinstatementTest, TheSessionGoesToTheConnectionTakenLast) {
  const ReinstatementCase& c = GetParam();
  StartEngine();
  RawInitiator earlier_raw(engine_->port());
  ASSERT_TRUE(earlier_raw.connected());
  TwoStepLogin earlier(earlier_raw);
  // Answered: the target has taken this connection before the next one is made.
  ASSERT_TRUE(earlier.Begin(kTargetName));
  RawInitiator later_raw(engine_->port());
  ASSERT_TRUE(later_raw.connected());
  TwoStepLogin later(later_raw);
  ASSERT_TRUE(later.Begin(kTargetName));
  if (c.earlier_ends_first) {
    ASSERT_EQ(earlier.Finish(), 0);
    ASSERT_TRUE(Pings(earlier_raw, 1));
    EXPECT_EQ(later.Finish(), 0);
    EXPECT_TRUE(earlier_raw.ClosedByTarget());  // reinstated by the later login
  } else {
    ASSERT_EQ(later.Finish(), 0);
    EXPECT_EQ(earlier.Finish(), uint16_t(LoginStatus::kServiceUnavailable));
    EXPECT_TRUE(earlier_raw.ClosedByTarget());
  }
  EXPECT_TRUE(Pings(later_raw, 1));
  EXPECT_TRUE(test_support::Eventually([&] { return disk_->counts().sessions == 1; }));
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ReinstatementTest,
    ::testing::Values(ReinstatementCase{"the earlier connection ends its login first", true},
                      ReinstatementCase{"the earlier connection ends its login last", false}),
    [](const ::testing::TestParamInfo<ReinstatementCase>& info) {
      return info.param.earlier_ends_first ? "EarlierEndsFirst" : "EarlierEndsLast";
    });

// Logins of one initiator with one ISID on many connections, ending all at once, leave one
// session: the newest connection's, in whatever order their ends come.
TEST_F(TargetFixture, LoginsWithOneIsidEndingAtOnceLeaveTheNewestConnectionsSession) {
  StartEngine();
  constexpr int kConnections = 8;
  std::vector<std::unique_ptr<RawInitiator>> raws;
  std::vector<std::unique_ptr<TwoStepLogin>> logins;
  for (int n = 0; n < kConnections; ++n) {
    raws.push_back(std::make_unique<RawInitiator>(engine_->port()));
    ASSERT_TRUE(raws.back()->connected());
    logins.push_back(std::make_unique<TwoStepLogin>(*raws.back()));
    ASSERT_TRUE(logins.back()->Begin(kTargetName));  // taken by the target before the next is made
  }
  std::latch start(kConnections);
  std::vector<uint16_t> statuses(kConnections);
  std::vector<std::thread> threads;
  for (int n = 0; n < kConnections; ++n) {
    threads.emplace_back([&, n] {
      start.arrive_and_wait();
      statuses[n] = logins[n]->Finish();
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(statuses.back(), 0);
  EXPECT_TRUE(Pings(*raws.back(), 1));
  // An older one was refused, or admitted and then taken over.
  for (int n = 0; n + 1 < kConnections; ++n) {
    EXPECT_TRUE(raws[n]->ClosedByTarget()) << "connection " << n << ", login status " << statuses[n];
  }
  EXPECT_TRUE(test_support::Eventually([&] { return disk_->counts().sessions == 1; }));
}

TEST_F(TargetFixture, SessionsRegisterWithTheLunAndUnregisterWhenTheyEnd) {
  StartEngine();
  {
    IscsiContext first = NewContext(), second = NewContext("iqn.2026-12.local.lumivane:second");
    ASSERT_TRUE(Connect(first.get()));
    ASSERT_TRUE(Connect(second.get()));
    EXPECT_EQ(disk_->counts().sessions, 2u);
  }
  engine_->Stop();  // returns once every connection has ended
  EXPECT_EQ(disk_->counts().sessions, 0u);
}

struct DiscoveryCase {
  const char* description;
  std::vector<std::string> portals;  // settings; empty reports the reached portal
  bool chap_required;
  bool with_credentials;
  bool succeeds;
  friend void PrintTo(const DiscoveryCase& c, std::ostream* os) { *os << c.description; }
};

class DiscoveryTest : public TargetFixture, public ::testing::WithParamInterface<DiscoveryCase> {};

TEST_P(DiscoveryTest, ListsTheTargetsTheInitiatorMayReach) {
  const DiscoveryCase& c = GetParam();
  catalogue_.Add(TargetInfo{"iqn.2026-12.local.lumivane:hidden", "", {}, {{0, disk_}}});
  catalogue_.SetAccessList("iqn.2026-12.local.lumivane:hidden", {"iqn.2026-12.local.other"});
  AuthPolicy policy;
  policy.chap_required = c.chap_required;
  catalogue_.SetDiscoveryAuth(policy);
  catalogue_.AddInitiatorSecret("", kAlice.name, kAlice.secret);
  EngineSettings settings;
  settings.portals = c.portals;
  StartEngine(settings);

  IscsiContext context(iscsi_create_context(kInitiatorName));
  iscsi_set_session_type(context.get(), ISCSI_SESSION_DISCOVERY);
  if (c.with_credentials) {
    iscsi_set_initiator_username_pwd(context.get(), kAlice.name.c_str(), kAlice.secret.c_str());
  }
  const bool logged_in = iscsi_connect_sync(context.get(), portal_.c_str()) == 0 &&
                         iscsi_login_sync(context.get()) == 0;
  ASSERT_EQ(logged_in, c.succeeds) << c.description;
  if (!logged_in) return;
  iscsi_discovery_address* found = iscsi_discovery_sync(context.get());
  ASSERT_NE(found, nullptr) << iscsi_get_error(context.get());
  std::vector<std::string> names, portals;
  for (iscsi_discovery_address* a = found; a; a = a->next) {
    names.push_back(a->target_name);
    for (iscsi_target_portal* p = a->portals; p; p = p->next) portals.push_back(p->portal);
  }
  iscsi_free_discovery_data(context.get(), found);
  EXPECT_EQ(names, std::vector<std::string>{kTargetName});
  std::vector<std::string> expected;
  for (const std::string& portal : c.portals) expected.push_back(portal + ",1");
  if (expected.empty()) expected.push_back(portal_ + ",1");
  EXPECT_EQ(portals, expected);
}

INSTANTIATE_TEST_SUITE_P(
    SendTargets, DiscoveryTest,
    ::testing::Values(
        DiscoveryCase{"the reached portal", {}, false, false, true},
        DiscoveryCase{"configured portals", {"192.0.2.10:3260", "[2001:db8::1]:3260"}, false,
                      false, true},
        DiscoveryCase{"CHAP for discovery", {}, true, true, true},
        DiscoveryCase{"CHAP for discovery, none offered", {}, true, false, false}));

}  // namespace
}  // namespace storage_service::iscsi
