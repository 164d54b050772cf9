// SendTargets discovery through send-target portals, static targets, what the service reports
// of them, and the list protocol that asks for more room.
#include <algorithm>

#include "platform/iscsi/initiator_service/tests/service_fixture.h"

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
