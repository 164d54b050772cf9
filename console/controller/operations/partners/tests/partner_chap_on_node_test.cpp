// A partner node's CHAP settings sent to a real partner: the device's server is a scripted peer
// that hands out the partner's root login as the one-time credentials, the partner a whole
// storage node in the test's process whose mirror plug-in holds a mirrored device without
// reachable partners. What the partner's device received is read from the node's service log;
// the device cannot change the CHAP settings of a partner it cannot reach, and that refusal
// fails the operation.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/scripted_server.h"
#include "console/model/device.h"
#include "console/model/permission.h"
#include "console/model/testing/logged_in_node.h"
#include "console/model/testing/mirrored_device.h"
#include "console/services/notifications/notification_manager.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/node/storage_node.h"
#include "tests/support/file_lines.h"

namespace {

using storage_service::control::ControlReply;
using Match = test_support::ScriptedControlPeer::Match;

constexpr char kMirroredDeviceOfPartner[] = "Duplane1";
constexpr char kTargetOfPartner[] = "iqn.2026-12.local.lumivane:partner-chap";
// The partner target name the partner's device lists for this node.
constexpr char kPartnersNameOfThisNode[] = "iqn.local";

class PartnerChapOnNode : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }

  void SetUp() override {
    ASSERT_TRUE(local_.Start());
    std::string password;
    ASSERT_TRUE(console_testing::StartLoggedInNode(data_.path(), node_, partner_, &password));
    ASSERT_TRUE(console_testing::AddMirroredDevice(partner_, kMirroredDeviceOfPartner, kTargetOfPartner, node_->iscsi_port()));
    local_.peer.Reply(Match::kPrefix, "control ha1 -GetOneTimeAuthToPartner:",
                      ControlReply::Ok().Field("login", "root").Field("password", password));
    device_ = SharedPtr<Device>(new Device());
    device_->SetParameter("DeviceId", "ha1");
    device_->SetParameter("TargetName", kPartnersNameOfThisNode);
  }
  void TearDown() override {
    LumivaneFacade::Shutdown();
    node_.reset();
  }
  // The service log's lines of the partner device's CHAP change.
  std::vector<std::string> ChapChanges() const {
    std::vector<std::string> lines;
    for (const std::string& line : test_support::LinesOf(test_support::FileTextFrom(data_.path() + "/logs/service.log", 0))) {
      if (line.find("ChangePartnerAuthChap: device") != std::string::npos) {
        lines.push_back(line.substr(line.find(", partner")));
      }
    }
    return lines;
  }

  ScriptedServer local_;
  os::testing::TempFolder data_;
  std::unique_ptr<storage_service::StorageNode> node_;
  HostID partner_;
  SharedPtr<Device> device_;
  ConsoleFrontController controller_;
};

TEST_F(PartnerChapOnNode, ThePartnersMirroredDeviceReceivesEachTypeAndItsRefusalFailsTheSetting) {
  const Permission mutual("8", kPartnersNameOfThisNode, CHAPAuthenticationDescriptor("n1", "s1234567890a", "m1", "q1234567890b"));
  const Permission none;
  for (const Permission* permission : {&mutual, &none}) {
    std::string error;
    EXPECT_FALSE(controller_.SetPartnerNodeChap(local_.host, device_, kTargetOfPartner, partner_, error, *permission));
    EXPECT_EQ(error, "Unable to retrieve partner information.");
  }
  std::string error;
  EXPECT_FALSE(controller_.ClearPartnerNodeChap(local_.host, device_, kTargetOfPartner, partner_, error));
  EXPECT_EQ(ChapChanges(),
            (std::vector<std::string>{", partner 'iqn.local', type 'MutualChap', login 'n1', mutual name 'm1'.",
                                      ", partner 'iqn.local', type 'None', login '', mutual name ''.",
                                      // Clearing names no partner target: the device has no partner of that name.
                                      ", partner '', type 'None', login '', mutual name ''."}));
  EXPECT_EQ(local_.peer.CountLines("control ha1 -GetOneTimeAuthToPartner:"), 3u);
}

}  // namespace
