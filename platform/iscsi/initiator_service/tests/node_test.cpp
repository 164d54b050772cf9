// The service's start, its test hook that keeps it "not running", and the node's own state
// in its folder: the name and the mutual-CHAP secret, kept across starts and sealed at rest.
#include <fstream>
#include <sstream>

#include "platform/iscsi/initiator_service/tests/service_fixture.h"

namespace initiator::service {
namespace {

std::string NodeName(testing::InitiatorServiceLibrary& library, uint32_t* result) {
  char name[kNameSize] = {};
  *result = library.GetInitiatorNodeName(name);
  return name;
}

std::string FileText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST_F(ServiceTest, AnswersNotRunningUntilStartedAndWhileTheHookSaysSo) {
  uint32_t result = 0;
  NodeName(library_, &result);
  EXPECT_EQ(result, kStatusServiceNotRunning);
  StartService();
  const TestHooks hooks{2, 0};
  library_.SetTestHooks(&hooks);
  for (const uint32_t expected : {kStatusServiceNotRunning, kStatusServiceNotRunning, 0u}) {
    NodeName(library_, &result);
    EXPECT_EQ(result, expected);
  }
  const TestHooks always{0xFFFFFFFF, 0};
  library_.SetTestHooks(&always);
  for (int i = 0; i < 3; ++i) {
    NodeName(library_, &result);
    EXPECT_EQ(result, kStatusServiceNotRunning);
  }
  library_.SetTestHooks(nullptr);
  NodeName(library_, &result);
  EXPECT_EQ(result, 0u);
}

TEST_F(ServiceTest, KeepsTheNodesNameAndSecretInItsFolder) {
  StartService();
  uint32_t result = 0;
  const std::string default_name = NodeName(library_, &result);
  EXPECT_EQ(default_name.rfind("iqn.2026-12.local.lumivane:initiator.", 0), 0u) << default_name;

  struct NameCase {
    const char* name;
    uint32_t expected;
  } cases[] = {
      {"iqn.2026-12.local.lumivane:node7", 0},
      {"eui.0123456789abcdef", 0},
      {"node7", os::kErrorInvalidName},
      {"iqn.2026-12.local.lumivane:with space", os::kErrorInvalidName},
  };
  for (const NameCase& c : cases) EXPECT_EQ(library_.SetInitiatorNodeName(c.name), c.expected) << c.name;
  ASSERT_EQ(library_.SetInitiatorNodeName("iqn.2026-12.local.lumivane:node7"), 0u);
  const std::string secret = "node-wide-mutual-secret";
  ASSERT_EQ(library_.SetInitiatorChapSharedSecret(uint32_t(secret.size()),
                                                  reinterpret_cast<const uint8_t*>(secret.data())),
            0u);

  library_.Stop();
  StartService();
  EXPECT_EQ(NodeName(library_, &result), "iqn.2026-12.local.lumivane:node7");
  const std::string stored = FileText(folder_.Path("node.conf"));
  EXPECT_EQ(stored.find(secret), std::string::npos) << stored;
  EXPECT_NE(stored.find("sealed1:"), std::string::npos) << stored;

  // A null name gives the default back.
  ASSERT_EQ(library_.SetInitiatorNodeName(nullptr), 0u);
  EXPECT_EQ(NodeName(library_, &result), default_name);
}

TEST_F(ServiceTest, NodesOnOneMachineKeepTheirOwnState) {
  test_support::TemporaryFolder other("initiator-service-other");
  StartService();
  ASSERT_EQ(library_.SetInitiatorNodeName("iqn.2026-12.local.lumivane:first"), 0u);
  library_.Stop();
  ASSERT_EQ(library_.Start(other.path().c_str()), 0u);
  uint32_t result = 0;
  EXPECT_NE(NodeName(library_, &result), "iqn.2026-12.local.lumivane:first");
  library_.Stop();
  StartService();
  EXPECT_EQ(NodeName(library_, &result), "iqn.2026-12.local.lumivane:first");
}

}  // namespace
}  // namespace initiator::service
