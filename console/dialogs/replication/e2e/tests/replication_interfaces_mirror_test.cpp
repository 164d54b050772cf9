// The replication interfaces dialog against a real mirrored device over two storage nodes on
// loopback (each loading the mirror plug-in): the channels it shows are the plug-in's, and what
// its Remove and Add Interface links send is carried out by the plug-in, as both nodes then
// describe the device.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "console/dialogs/replication/modify_network_interface_dialog.h"
#include "console/dialogs/replication/replication_interfaces_dialog.h"
#include "console/dialogs/replication/tests/markup_links.h"
#include "console/model/device.h"
#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/model/partner_channels.h"
#include "console/services/localization/localization_manager.h"
#include "console/shell/console_images.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/test_application.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"
#include "tests/support/temporary_folder.h"

namespace {

using partner_channels_testing::ClickLink;
using test_support::MirrorNodes;
using test_support::StorageNodes;

HostID NodeHost(size_t n) {
  return HostID(StorageNodes::AddressOf(n), std::to_string(StorageNodes::kControlPort));
}

class InterfacesListsMirroredDevice : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static test_support::TemporaryFolder home("lumivane-replication-interfaces-mirror");
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    ui::testing::TestApplication();
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    UseConsoleThemeIcons();
    CLVConnectTransformTo::LoadTable();
    // The type the console's mirror plug-in description gives the server's mirrored devices.
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("Du Plane", 0, "Duplane", "Duplane", {}, "Mirror", false)), 3);
  }
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(16, &error)) << error;
    ASSERT_TRUE(mirror_.WaitLinked(std::chrono::seconds(60), &error)) << error << Logs();
    LumivaneFacade::Initialise(Profile::kConsole);
    for (size_t n = 1; n <= 2; ++n) {
      CLVResponse reply;
      ASSERT_EQ(LumivaneFacade::Login(NodeHost(n), &reply, "root", Password(n)), 0);
      ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
    }
    device_.SetParameter("DeviceId", MirrorNodes::kDeviceName);
  }
  void TearDown() override { LumivaneFacade::Shutdown(); }

  std::string Password(size_t n) {
    std::ifstream file(mirror_.nodes().node(n).data_folder + "/control_password");
    std::string password;
    std::getline(file, password);
    return password;
  }
  std::string Logs() { return "\nnode 1:\n" + mirror_.LogTail(1) + "\nnode 2:\n" + mirror_.LogTail(2); }

  // The partners' channels as node `n` describes the device through the console's reader.
  std::vector<PartnerNodeChannels> ChannelsAt(size_t n) {
    const SharedPtr<Device> device = ReadDeviceInfo(NodeHost(n), MirrorNodes::kDeviceName, nullptr);
    if (device.Get() == nullptr) return {};
    return ReadPartnerChannels(*device);
  }
  // The channels of type `type` that node `n` has toward `partner`, as "address:port".
  std::vector<std::string> ChannelsOf(size_t n, const std::string& partner, int type) {
    std::vector<std::string> found;
    for (const PartnerNodeChannels& node : ChannelsAt(n)) {
      if (node.targetName != partner) continue;
      for (const PartnerChannel& channel : node.channels) {
        if (channel.type == type) found.push_back(channel.address + ":" + channel.port);
      }
    }
    return found;
  }

  // The change `action` of the heartbeat channel to the partner's portal, sent to node 1
  // past the console: its reply.
  std::string ChangeHeartbeatAtNode(const char* action) {
    std::string line = "control ";
    line.append(MirrorNodes::kDeviceName).append(" -AddRemovePartnerInterface:\"\" -Action:\"").append(action);
    line.append("\" -PartnerTargetName:\"").append(MirrorNodes::TargetOf(2)).append("\" -ChannelType:\"heartbeat\"");
    line.append(" -IP:\"").append(StorageNodes::AddressOf(2)).append("\" -Port:\"3260\" -Priority:\"1\"");
    return mirror_.Line(1, line);
  }

  MirrorNodes mirror_{2};
  Device device_;
  ui::testing::ModalScript script_;
};

TEST_F(InterfacesListsMirroredDevice, RemoveAndAddInterfaceChangeThePartnersChannelsOfTheNode) {
  const std::string second = MirrorNodes::TargetOf(2);
  const std::string first = MirrorNodes::TargetOf(1);
  const std::string partnerAddress = StorageNodes::AddressOf(2);
  const std::string own = partnerAddress + ":" + std::to_string(StorageNodes::kIscsiPort);
  ASSERT_EQ(ChannelsOf(1, second, PartnerChannel::kHeartbeat), std::vector<std::string>{own}) << Logs();
  const std::vector<std::string> secondsView = {StorageNodes::AddressOf(1) + ":3260"};
  ASSERT_EQ(ChannelsOf(2, first, PartnerChannel::kHeartbeat), secondsView);

  script_.AnswerDialog([&](ui::Dialog& shown) {
    auto& dialog = dynamic_cast<ReplicationInterfacesDialog&>(shown);
    MarkupStatic& page = *dialog.GetPage();
    ASSERT_EQ(dialog.GetChannels().count(second), 1u) << page.GetMarkupText();

    // Remove on the heartbeat channel's row (the second; the synchronisation channel, on the
    // same address, is the first): the plug-in takes that channel away and leaves the other.
    ASSERT_NE(page.GetMarkupText().find("Name='channel1'"), std::string::npos) << page.GetMarkupText();
    script_.AnswerDialog([](ui::Dialog&) {});  // the wait dialog
    ClickLink(page, partnerAddress + "$" + second, "channel1");
    EXPECT_TRUE(script_.task_dialogs_shown().empty()) << script_.task_dialogs_shown()[0].content << Logs();
    EXPECT_EQ(ChannelsOf(1, second, PartnerChannel::kSync), std::vector<std::string>{own});
    EXPECT_TRUE(ChannelsOf(1, second, PartnerChannel::kHeartbeat).empty()) << mirror_.Description(1) << Logs();

    // Add Interface of a heartbeat channel on the partner's portal: the plug-in links it.
    script_.AnswerDialog([&](ui::Dialog& add) {
      add.SetDlgItemText(ModifyNetworkInterfaceDialog::kAddress, partnerAddress);
      add.CheckDlgButton(ModifyNetworkInterfaceDialog::kHeartbeat, 1);
      add.PressButton(ui::id::kOk);
    });
    script_.AnswerDialog([](ui::Dialog&) {});
    ClickLink(page, std::string(kAddInterfaceLink) + "$" + second);
    EXPECT_TRUE(script_.task_dialogs_shown().empty()) << script_.task_dialogs_shown()[0].content << Logs();
    EXPECT_EQ(ChannelsOf(1, second, PartnerChannel::kHeartbeat), std::vector<std::string>{own}) << Logs();
    EXPECT_EQ(dialog.GetChannels().at(second).size(), 2u) << page.GetMarkupText();

    // A channel removed elsewhere since the page was read: the node refuses its Remove, and
    // the dialog shows the node's description.
    const std::string elsewhere = ChangeHeartbeatAtNode("remove");
    ASSERT_NE(elsewhere.find("Completed"), std::string::npos) << elsewhere;
    script_.AnswerDialog([](ui::Dialog&) {});
    script_.AnswerTaskDialog(ui::testing::PressButton(1));
    ClickLink(page, partnerAddress + "$" + second, "channel1");
    ASSERT_EQ(script_.task_dialogs_shown().size(), 1u) << Logs();
    EXPECT_EQ(script_.task_dialogs_shown()[0].content, "Failed: operation cannot be completed.");
    dialog.PressButton(ui::id::kCancel);
  });
  ReplicationInterfacesDialog(NodeHost(1), device_).DoModal();
  EXPECT_EQ(script_.unanswered(), 0);
  // The partner's own channels toward node 1 are its own: the changes at node 1 leave them be.
  EXPECT_EQ(ChannelsOf(2, first, PartnerChannel::kHeartbeat), secondsView);
  EXPECT_EQ(ChannelsOf(2, first, PartnerChannel::kSync), secondsView);

  // The node keeps what was changed: started again, it brings up the same channels (the
  // heartbeat channel added back).
  ASSERT_NE(ChangeHeartbeatAtNode("add").find("Completed"), std::string::npos);
  std::string error;
  ASSERT_TRUE(mirror_.Restart(1, &error)) << error;
  LumivaneFacade::RemoveConnection(NodeHost(1), 0);
  CLVResponse reply;
  ASSERT_EQ(LumivaneFacade::Login(NodeHost(1), &reply, "root", Password(1)), 0);
  EXPECT_EQ(ChannelsOf(1, second, PartnerChannel::kSync), std::vector<std::string>{own}) << Logs();
  EXPECT_EQ(ChannelsOf(1, second, PartnerChannel::kHeartbeat), std::vector<std::string>{own}) << Logs();
}

}  // namespace
