// SendTargets discovery through send-target portals, static targets, what the service reports
// of them, the list protocol that asks for more room, and the ISIDs of discoveries and logins.
#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/iscsi/initiator_service/tests/service_fixture.h"
#include "platform/os/net.h"

namespace initiator::service {
namespace {

std::vector<std::string> Texts(const std::vector<char>& buffer) {
  std::vector<std::string> texts;
  for (size_t at = 0; at < buffer.size() && buffer[at] != '\0'; at += texts.back().size() + 1) {
    texts.emplace_back(&buffer[at]);
  }
  return texts;
}

std::vector<std::string> ReportedTargets(testing::InitiatorServiceLibrary& library, bool refresh) {
  uint32_t size = 0;
  EXPECT_EQ(library.ReportTargets(refresh, &size, nullptr), os::kErrorInsufficientBuffer);
  std::vector<char> buffer(size);
  EXPECT_EQ(library.ReportTargets(0, &size, buffer.data()), 0u);
  return Texts(buffer);
}

TEST_F(ServiceTest, DiscoveryFindsTheTargetsOfASendTargetPortal) {
  StartService();
  const TargetPortal portal = Portal();
  ASSERT_EQ(library_.AddSendTargetPortal(nullptr, kAllInitiatorPorts, nullptr, 0, &portal), 0u);
  EXPECT_EQ(ReportedTargets(library_, false),
            (std::vector<std::string>{testing::kChapTarget, testing::kMutualTarget, testing::kOpenTarget}));

  uint32_t count = 0;
  EXPECT_EQ(library_.ReportSendTargetPortals(&count, nullptr), os::kErrorInsufficientBuffer);
  ASSERT_EQ(count, 1u);
  std::vector<SendTargetPortalInfo> portals(count);
  ASSERT_EQ(library_.ReportSendTargetPortals(&count, portals.data()), 0u);
  EXPECT_STREQ(portals[0].Portal.Address, "127.0.0.1");
  EXPECT_EQ(portals[0].Portal.Socket, site_.port());

  // Without a portal of its own, a login uses the one discovery found.
  UniqueId session{};
  UniqueId connection{};
  ASSERT_EQ(library_.LoginTarget(testing::kOpenTarget, 0, nullptr, kAllInitiatorPorts, nullptr, 0, nullptr, nullptr, 0,
                                 nullptr, 0, &session, &connection),
            0u);
  EXPECT_EQ(Sessions().size(), 1u);

  // The portal is kept: the next start knows it, and refreshing it finds the targets again.
  library_.Stop();
  StartService();
  EXPECT_TRUE(ReportedTargets(library_, false).empty());
  EXPECT_EQ(ReportedTargets(library_, true).size(), 3u);
}

TEST_F(ServiceTest, DiscoveryFailuresAndUnknownTargetsAreReported) {
  StartService();
  const TargetPortal nobody = testing::PortalRecord("127.0.0.1", 1);
  EXPECT_EQ(library_.AddSendTargetPortal(nullptr, kAllInitiatorPorts, nullptr, 0, &nobody), os::kErrorConnectionRefused);
  uint32_t count = 0;
  EXPECT_EQ(library_.ReportSendTargetPortals(&count, nullptr), 0u);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(library_.RefreshSendTargetPortal(nullptr, kAllInitiatorPorts, &nobody), os::kErrorNotFound);
  UniqueId session{}, connection{};
  EXPECT_EQ(library_.LoginTarget(testing::kOpenTarget, 0, nullptr, kAllInitiatorPorts, nullptr, 0, nullptr, nullptr, 0,
                                 nullptr, 0, &session, &connection),
            os::kErrorNotFound);
  uint32_t size = 64;
  char buffer[64];
  EXPECT_EQ(library_.GetTargetInformation(testing::kOpenTarget, nullptr, kTargetAlias, &size, buffer),
            os::kErrorNotFound);
}

// Each discovery session logs in with an ISID of its own, as each login does: a target takes a
// login with a live session's ISID for that session's reinstatement, so two discoveries at once
// (a refresh beside an added portal) would end each other. A listener that keeps the ISID of
// the first request of each connection (bytes 8 to 13) and closes it stands in for the target,
// which tells no test the ISID of a discovery session.
TEST_F(ServiceTest, EachDiscoveryLogsInWithAnIsidOfItsOwn) {
  StartService();
  os::Socket listener;
  ASSERT_EQ(listener.Create(os::SocketKind::kStream), os::kErrorSuccess);
  ASSERT_EQ(listener.Listen(*os::ParseIpv4("127.0.0.1"), 0, 4), os::kErrorSuccess);
  std::vector<std::vector<uint8_t>> isids;
  std::thread recorder([&] {
    for (int n = 0; n < 2 && listener.WaitReadable(30000) == os::ReadWait::kReadable; ++n) {
      os::Socket connection;
      if (listener.Accept(&connection) != os::kErrorSuccess) return;
      uint8_t header[48];
      size_t got = 0;
      while (got < sizeof header) {
        const long count = connection.Receive(header + got, sizeof header - got);
        if (count <= 0) break;
        got += size_t(count);
      }
      if (got == sizeof header) isids.emplace_back(header + 8, header + 14);
    }
  });
  const TargetPortal portal = Portal(listener.LocalPort());
  for (int n = 0; n < 2; ++n) {
    EXPECT_NE(library_.AddSendTargetPortal(nullptr, kAllInitiatorPorts, nullptr, 0, &portal), 0u);
  }
  recorder.join();
  ASSERT_EQ(isids.size(), 2u);
  EXPECT_NE(isids[0], isids[1]);
  EXPECT_EQ(isids[0][0], 0x80);
  EXPECT_TRUE(std::equal(isids[0].begin(), isids[0].begin() + 4, isids[1].begin())) << "the node's own part";
}

// The qualifiers are 16 bits and every discovery takes one too, so in a node that runs long
// they wrap; past the wrap a new session skips those that live sessions hold, or its login would
// reinstate, i.e. end, the live session with that ISID (a mirror's partner link, dropped by its
// own node's discoveries). The target sees each session with an ISID of its own.
TEST_F(ServiceTest, PastTheWrapANewSessionSkipsTheIsidsOfLiveOnes) {
  StartService();
  library_.SetNextIsidQualifier(1);
  UniqueId live{};
  ASSERT_EQ(Login(testing::kOpenTarget, Options::None(), &live), 0u);
  library_.SetNextIsidQualifier(UINT16_MAX);
  const TargetPortal portal = Portal();
  ASSERT_EQ(library_.AddSendTargetPortal(nullptr, kAllInitiatorPorts, nullptr, 0, &portal), 0u);  // the last one
  UniqueId wrapped{}, next{};
  ASSERT_EQ(Login(testing::kOpenTarget, Options::None(), &wrapped), 0u);  // qualifier 0
  ASSERT_EQ(Login(testing::kOpenTarget, Options::None(), &next), 0u);     // not 1: the live session's
  const auto seen = site_.open_disk().Sessions();
  ASSERT_EQ(seen.size(), 3u);
  std::set<std::string> isids;
  for (const auto& session : seen) isids.insert(testing::IsidOf(session));
  EXPECT_EQ(isids.size(), 3u) << testing::IsidOf(seen[0]) << " " << testing::IsidOf(seen[2]);
}

TEST_F(ServiceTest, StaticTargetsAreKnownWithoutDiscovery) {
  StartService();
  const TargetPortal portal = Portal();
  ASSERT_EQ(library_.AddStaticTarget(testing::kOpenTarget, "the open disk", 1, &portal), 0u);
  EXPECT_EQ(ReportedTargets(library_, false), std::vector<std::string>{testing::kOpenTarget});

  uint32_t size = 0;
  EXPECT_EQ(library_.GetTargetInformation(testing::kOpenTarget, nullptr, kTargetAlias, &size, nullptr),
            os::kErrorInsufficientBuffer);
  std::vector<char> alias(size);
  ASSERT_EQ(library_.GetTargetInformation(testing::kOpenTarget, nullptr, kTargetAlias, &size, alias.data()), 0u);
  EXPECT_STREQ(alias.data(), "the open disk");
  size = 0;
  library_.GetTargetInformation(testing::kOpenTarget, nullptr, kTargetDiscovery, &size, nullptr);
  std::vector<char> mechanisms(size);
  ASSERT_EQ(library_.GetTargetInformation(testing::kOpenTarget, nullptr, kTargetDiscovery, &size, mechanisms.data()),
            0u);
  EXPECT_EQ(Texts(mechanisms), std::vector<std::string>{"Static"});
  size = 0;
  library_.GetTargetInformation(testing::kOpenTarget, nullptr, kTargetPortals, &size, nullptr);
  ASSERT_EQ(size, sizeof(TargetPortal));
  TargetPortal listed{};
  ASSERT_EQ(library_.GetTargetInformation(testing::kOpenTarget, nullptr, kTargetPortals, &size, &listed), 0u);
  EXPECT_EQ(listed.Socket, site_.port());
  EXPECT_EQ(library_.GetTargetInformation(testing::kOpenTarget, nullptr, 99, &size, &listed), os::kErrorNotSupported);

  library_.Stop();
  StartService();  // a persisted static target survives
  EXPECT_EQ(ReportedTargets(library_, false), std::vector<std::string>{testing::kOpenTarget});
}

}  // namespace
}  // namespace initiator::service
