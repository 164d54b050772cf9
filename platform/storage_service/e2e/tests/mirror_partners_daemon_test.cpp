// Two storage daemons side by side (node N on 127.1.0.N, standard ports), each creating a
// mirrored device whose header names the other node's device as its partner, through the same
// requests the console sends: the image, its header with both nodes, and "add" on a target.
// Each device comes up with its partner node, whose channels log in to the other node's target
// under this device's own target name, which that target's statistic lists; a partner killed
// and started again logs in once more.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "control_client/command_transform.h"
#include "control_client/facade/facade_commands.h"
#include "platform/storage_service/e2e/tests/daemon_lines.h"

namespace {


std::string TargetOf(size_t n) {
  return "iqn.2026-12.local.lumivane:mirror-n" + std::to_string(n);
}

class MirrorPartnersDaemonTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CLVConnectTransformTo::LoadTable(); }
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    std::string error;
    ASSERT_TRUE(nodes_.StartAll(&error)) << error;
    for (size_t n = 1; n <= 2; ++n) {
      ASSERT_NO_FATAL_FAILURE(storage_service::e2e::LogInToNode(nodes_.node(n), &hosts_[n]));
    }
  }
  void TearDown() override {
    LumivaneFacade::Shutdown();
    for (size_t n = 1; n <= 2; ++n) {
      if (nodes_.node(n).process.IsStarted()) {
        EXPECT_EQ(nodes_.Stop(n), 0) << nodes_.node(n).process.output();
      }
    }
  }

  // One protocol line to node `n`: the reply parsed with `resultKey` as its result.
  CLVResponse Line(size_t n, const std::string& line, const std::string& resultKey = "") {
    return storage_service::e2e::SendLine(hosts_[n], line, resultKey, &reply_);
  }

  // Node `n`'s mirrored device: its image, a header naming it (#p0) and the other node (#p1),
  // and the device added on its own target.
  void CreateMirror(size_t n) {
    const size_t other = 3 - n;
    EXPECT_EQ(Line(n, std::string("control ") + storage_service::e2e::kMirrorModule +
                          " -CreateImage:\"images\\mirror.img\" -Size:\"4\"",
                   "CreateImage")
                  .GetResultValue(),
              "Completed")
        << reply_;
    const std::string own = test_support::StorageNodes::AddressOf(n);
    const std::string far = test_support::StorageNodes::AddressOf(other);
    const CLVResponse header = Line(
        n, std::string("control ") + storage_service::e2e::kMirrorModule +
               " -CreateHeader:\"\" -DeviceHeaderPath:\"images\\mirror.img\""
               " -file:\"C:\\images\\mirror.img\" -size:\"4\" -name:\"mirror\""
               " -PartnerTargetName:\"#p0=" + TargetOf(n) + ";#p1=" + TargetOf(other) + "\""
               " -Priority:\"#p0=" + std::to_string(n) + ";#p1=" + std::to_string(other) + "\""
               " -PartnerIP:\"#p0=" + own + ":sync:3260:1;#p1=" + far + ":sync:3260:1," + far +
               ":heartbeat:3260:2\" -AuthChapType:\"#p0=None;#p1=None\""
               " -AuthChapLogin:\"#p0=;#p1=\" -AuthChapPassword:\"#p0=;#p1=\""
               " -AuthMChapName:\"#p0=;#p1=\" -AuthMChapSecret:\"#p0=;#p1=\"",
        "CreateHeader");
    ASSERT_EQ(header.GetResultValue(), "Completed") << reply_;
    const CLVResponse added = Line(n, "add mirror " + TargetOf(n) + " -module:" + storage_service::e2e::kMirrorModule +
                                          " -file:\"images\\mirror.img\" -SerialId:\"SERMIRROR\"");
    ASSERT_TRUE(added.IsOK()) << added.GetCode() << " " << added.GetDescription()
                              << nodes_.node(n).process.output();
  }

  // Whether node `n`'s target statistic lists `initiator`, asked until it does or `limit` is up.
  bool StatisticLists(size_t n, const std::string& initiator, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      CLVResponse response;
      if (LumivaneFacade::GetTargetStatistic(hosts_[n], &response, TargetOf(n)) == 0 &&
          response.GetXmlText().find(initiator) != std::string::npos) {
        return true;
      }
      last_statistic_ = response.GetXmlText();
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  test_support::StorageNodes nodes_{2, test_support::NodeOptions{std::nullopt, {}, 30000}};
  HostID hosts_[3];
  std::string reply_;
  std::string last_statistic_;
};

TEST_F(MirrorPartnersDaemonTest, EachNodesDeviceLogsInToTheOthersTargetAsItsPartner) {
  ASSERT_NO_FATAL_FAILURE(CreateMirror(1));
  ASSERT_NO_FATAL_FAILURE(CreateMirror(2));
  for (size_t n = 1; n <= 2; ++n) {
    const size_t other = 3 - n;
    // The other node's partner node reaches this node's target under its own target name.
    EXPECT_TRUE(StatisticLists(n, TargetOf(other), std::chrono::seconds(30)))
        << "node " << n << ": " << last_statistic_ << "\n"
        << nodes_.node(n).process.output() << nodes_.node(other).process.output();
  }
  // A partner killed leaves the device serving; started again, the node opens its device from
  // its records and its partner node logs in once more.
  nodes_.Kill(2);
  EXPECT_EQ(Line(1, "control mirror -GetType:\"\"", "Type").GetResultValue(), "Duplane") << reply_;
  std::string error;
  ASSERT_TRUE(nodes_.Restart(2, &error)) << error;
  // The client's connection to the killed node is gone: it logs in to both afresh.
  LumivaneFacade::Shutdown();
  LumivaneFacade::Initialise(Profile::kConsole);
  for (size_t n = 1; n <= 2; ++n) {
    ASSERT_NO_FATAL_FAILURE(storage_service::e2e::LogInToNode(nodes_.node(n), &hosts_[n]));
  }
  EXPECT_TRUE(StatisticLists(1, TargetOf(2), std::chrono::seconds(30)))
      << last_statistic_ << "\n" << nodes_.node(2).process.output();
  // Both devices close with their partner nodes.
  for (size_t n = 1; n <= 2; ++n) {
    const CLVResponse removed = Line(n, "remove mirror -force:yes");
    EXPECT_TRUE(removed.IsOK()) << removed.GetCode() << " " << removed.GetDescription();
  }
}

}  // namespace
