// Logins with and without CHAP, a login's own initiator name and mutual-CHAP secret, the
// session list, logouts, and persistent logins that the next start logs in again.
#include <arpa/inet.h>

#include <fstream>
#include <sstream>

#include "platform/iscsi/initiator_service/tests/service_fixture.h"

namespace initiator::service {
namespace {

TEST_F(ServiceTest, LogsInWithoutAuthenticationWithChapAndWithMutualChap) {
  StartService();
  const std::string node_secret = testing::kTargetChapSecret;
  struct LoginCase {
    const char* description;
    const char* target;
    Options options;
    bool node_secret;  // the node-wide mutual-CHAP secret is set
    uint32_t expected;
  } cases[] = {
      {"no authentication", testing::kOpenTarget, Options::None(), false, 0},
      {"CHAP", testing::kChapTarget, Options::Chap(testing::kChapName, testing::kChapSecret), false, 0},
      {"mutual CHAP with the node's secret", testing::kMutualTarget,
       Options::Chap(testing::kChapName, testing::kChapSecret, kAuthMutualChap), true, 0},
      {"a wrong secret", testing::kChapTarget, Options::Chap(testing::kChapName, "wrong-secret-99"), false,
       os::kErrorLogonFailure},
      {"no CHAP where it is required", testing::kChapTarget, Options::None(), false, os::kErrorLogonFailure},
      {"mutual CHAP without any secret to expect", testing::kMutualTarget,
       Options::Chap(testing::kChapName, testing::kChapSecret, kAuthMutualChap), false, os::kErrorInvalidParameter},
  };
  for (auto& c : cases) {
    const uint32_t length = c.node_secret ? uint32_t(node_secret.size()) : 0;
    ASSERT_EQ(library_.SetInitiatorChapSharedSecret(length, reinterpret_cast<const uint8_t*>(node_secret.data())), 0u);
    UniqueId session{};
    EXPECT_EQ(Login(c.target, c.options, &session), c.expected) << c.description;
    if (c.expected == 0) {
      EXPECT_EQ(library_.LogoutTarget(&session), 0u) << c.description;
    }
  }
}

TEST_F(ServiceTest, ALoginCarriesItsOwnNameAndSecretWithoutChangingTheNodes) {
  StartService();
  const std::string node_secret = "node-secret-that-targets-do-not-know";
  ASSERT_EQ(library_.SetInitiatorChapSharedSecret(uint32_t(node_secret.size()),
                                                  reinterpret_cast<const uint8_t*>(node_secret.data())),
            0u);
  char before[kNameSize] = {};
  ASSERT_EQ(library_.GetInitiatorNodeName(before), 0u);

  Options own = Options::Chap(testing::kChapName, testing::kChapSecret, kAuthMutualChap);
  own.initiator_name = "iqn.2026-12.local.lumivane:partner-channel";
  own.mutual_secret = testing::kTargetChapSecret;
  UniqueId session{};
  ASSERT_EQ(Login(testing::kMutualTarget, own, &session), 0u);

  const auto seen = site_.mutual_disk().Sessions();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].initiator_name, "iqn.2026-12.local.lumivane:partner-channel");
  char after[kNameSize] = {};
  ASSERT_EQ(library_.GetInitiatorNodeName(after), 0u);
  EXPECT_STREQ(after, before);
  // The node's own secret is still the one a login without its own uses: that one fails.
  UniqueId refused{};
  EXPECT_EQ(Login(testing::kMutualTarget, Options::Chap(testing::kChapName, testing::kChapSecret, kAuthMutualChap),
                  &refused),
            os::kErrorLogonFailure);
  const auto sessions = Sessions();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_STREQ(sessions[0].InitiatorName, "iqn.2026-12.local.lumivane:partner-channel");
  EXPECT_STREQ(sessions[0].TargetName, testing::kMutualTarget);
  EXPECT_EQ(sessions[0].ConnectionCount, 1u);
}

TEST_F(ServiceTest, SessionsAreListedUntilTheyLogOut) {
  StartService();
  UniqueId first{}, second{};
  ASSERT_EQ(Login(testing::kOpenTarget, Options::None(), &first), 0u);
  ASSERT_EQ(Login(testing::kOpenTarget, Options::None(), &second), 0u);
  EXPECT_NE(first.AdapterSpecific, second.AdapterSpecific);

  uint32_t size = sizeof(SessionInfo), count = 0;
  SessionInfo one{};
  EXPECT_EQ(library_.GetSessionList(&size, &count, &one), os::kErrorInsufficientBuffer);
  EXPECT_EQ(size, 2 * sizeof(SessionInfo));
  EXPECT_EQ(count, 2u);
  const auto sessions = Sessions();
  ASSERT_EQ(sessions.size(), 2u);
  // Each session has an ISID of its own, seen by the target as sent.
  EXPECT_NE(std::vector<uint8_t>(sessions[0].Isid, sessions[0].Isid + 6),
            std::vector<uint8_t>(sessions[1].Isid, sessions[1].Isid + 6));
  EXPECT_EQ(sessions[0].Isid[0], 0x80);

  EXPECT_EQ(library_.LogoutTarget(&first), 0u);
  EXPECT_EQ(library_.LogoutTarget(&first), kStatusInvalidSessionId);
  EXPECT_EQ(Sessions().size(), 1u);
  uint32_t devices = 0;
  EXPECT_EQ(library_.GetDevicesForSession(&first, &devices, nullptr), kStatusInvalidSessionId);
}

TEST_F(ServiceTest, APersistentLoginIsRecordedAndLoggedInAgainAtTheNextStart) {
  StartService();
  Options chap = Options::Chap(testing::kChapName, testing::kChapSecret);
  chap.options.InformationSpecified |= kSpecifiedMaximumConnections;
  chap.options.MaximumConnections = 7;
  UniqueId none{};
  ASSERT_EQ(Login(testing::kChapTarget, chap, &none, true), 0u);
  EXPECT_EQ(none.AdapterUnique | none.AdapterSpecific, 0u);
  EXPECT_TRUE(Sessions().empty());  // recorded, not logged in now

  uint32_t count = 0, size = 0;
  EXPECT_EQ(library_.ReportPersistentLogins(&count, nullptr, &size), os::kErrorInsufficientBuffer);
  ASSERT_EQ(count, 1u);
  PersistentLoginInfo login{};
  ASSERT_EQ(library_.ReportPersistentLogins(&count, &login, &size), 0u);
  EXPECT_STREQ(login.TargetName, testing::kChapTarget);
  EXPECT_EQ(login.MaximumConnections, 7u);
  EXPECT_STREQ(login.Username, testing::kChapName);
  std::ifstream file(folder_.Path("persistent-logins.conf"));
  std::stringstream stored;
  stored << file.rdbuf();
  EXPECT_EQ(stored.str().find(testing::kChapSecret), std::string::npos) << stored.str();

  library_.Stop();
  StartService();
  ASSERT_EQ(library_.WaitForLogins(10000), 0u);
  const auto sessions = Sessions();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_STREQ(sessions[0].TargetName, testing::kChapTarget);
  EXPECT_EQ(site_.chap_disk().LiveSessions(), 1u);

  EXPECT_EQ(library_.RemovePersistentTarget(nullptr, kAllInitiatorPorts, testing::kChapTarget, nullptr), 0u);
  EXPECT_EQ(library_.RemovePersistentTarget(nullptr, kAllInitiatorPorts, testing::kChapTarget, nullptr),
            os::kErrorNotFound);
  library_.Stop();
  StartService();
  EXPECT_EQ(library_.WaitForLogins(0), 0u);
  EXPECT_TRUE(Sessions().empty());
}

TEST_F(ServiceTest, RefusesMalformedLogins) {
  StartService();
  struct RefusalCase {
    const char* description;
    const char* target;
    Options options;
    uint32_t expected;
  } cases[] = {
      {"no target name", "", Options::None(), os::kErrorInvalidParameter},
      {"CHAP without a secret", testing::kChapTarget, Options::Chap(testing::kChapName, ""), os::kErrorInvalidParameter},
      {"an unknown authentication", testing::kOpenTarget, Options::Chap("a", "b", 3), os::kErrorInvalidParameter},
      {"a header digest", testing::kOpenTarget,
       [] {
         Options o;
         o.options.InformationSpecified = kSpecifiedHeaderDigest;
         o.options.HeaderDigest = 1;
         return o;
       }(),
       os::kErrorNotSupported},
      {"an initiator name that is none", testing::kOpenTarget,
       [] {
         Options o;
         o.initiator_name = "not a name";
         return o;
       }(),
       os::kErrorInvalidName},
  };
  for (auto& c : cases) {
    UniqueId session{};
    EXPECT_EQ(Login(c.target, c.options, &session), c.expected) << c.description;
  }
  EXPECT_TRUE(Sessions().empty());
}

}  // namespace
}  // namespace initiator::service
