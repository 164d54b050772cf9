// The partners page's channels as the servers report them: read in reply order, so that the
// last reply naming a target wins; a channel element without attributes is no channel; one
// without its "valid" flag, or with a false one, shows down; the CHAP values of the replies
// never reach the page's markup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/operations/partners/device_info_document.h"
#include "console/model/cluster.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/model/storage_descriptor.h"
#include "console/model/target.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/storage/clustered_storage_partners_page.h"
#include "console/shell/console_images.h"
#include "console/tree/snapins_storage.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/support/loopback_block.h"

namespace {

std::string Elements(const std::vector<std::string>& names, const std::string& prefix) {
  std::string text;
  for (const std::string& name : names) text += "<" + name + ">" + prefix + name + "</" + name + ">";
  return text;
}

// A whole reply whose one partner is `target` with the given channel elements.
std::string Reply(const std::string& target, const std::string& sync, const std::string& heartbeat) {
  std::string partner;
  for (const std::string& name : PartnerNodeRequiredElements()) {
    partner += "<" + name + ">" + (name == "target_name" ? target : "secret-" + name) + "</" + name + ">";
  }
  return "<response><device_info>" + Elements(LocalNodeRequiredElements(), "v-") + "<partner_nodes><node>" + partner +
         "<sync_channels>" + sync + "</sync_channels><heartbeat_channels>" + heartbeat +
         "</heartbeat_channels></node></partner_nodes></device_info></response>";
}

TEST(ClusterPagesPartners, ChannelsAreReadInReplyOrderAndShownUpOnlyWhenValid) {
  controls_testing::PrepareConsole();
  ClusteredStoragePartnersPage::Channels channels;
  ClusteredStoragePartnersPage::ReadChannels(
      {Reply("iqn:a", "<channel ip='10.0.0.9' port='3260' valid='true'/>", ""), "not xml", "",
       Reply("iqn:a", "<channel/><channel ip='10.0.0.1' port='3260' valid='true'/><channel ip='10.0.0.2' port='3260'/>",
             "<channel ip='10.1.0.1' port='25000' valid='false'/>"),
       Reply("iqn:b", "<channel ip='10.0.0.5' valid='yes'/>", "")},
      channels);
  ASSERT_EQ(channels.size(), 2u);
  const ClusteredStoragePartnersPage::NodeInterfaces& a = channels.at("iqn:a");
  ASSERT_EQ(a.sync.size(), 2u) << "the last reply wins; an empty channel element is none";
  EXPECT_EQ(a.sync[0].ip, "10.0.0.1");
  EXPECT_EQ(a.sync[1].valid, "");
  ASSERT_EQ(a.heartbeat.size(), 1u);

  const std::string markup = ClusteredStoragePartnersPage::ChannelsMarkup(a, 650);
  struct Shown {
    const char* ip;
    unsigned icon;
  };
  for (const Shown& shown : {Shown{"10.0.0.1", 33398}, Shown{"10.0.0.2", 33399}, Shown{"10.1.0.1", 33399}}) {
    SCOPED_TRACE(shown.ip);
    EXPECT_NE(markup.find(std::string(shown.ip) + "<Image Margin = '0,-5,0,0' Source='res://#" +
                          std::to_string(shown.icon) + "'"),
              std::string::npos);
  }
  EXPECT_EQ(markup.find("10.0.0.9"), std::string::npos);
  EXPECT_EQ(markup.find("3260"), std::string::npos) << "ports are not shown";
  EXPECT_EQ(markup.find("secret-"), std::string::npos);
  EXPECT_NE(markup.find("Synchronization Channel"), std::string::npos);
  EXPECT_NE(markup.find("Heartbeat Channel"), std::string::npos);
}

}  // namespace

namespace {

// Over servers that do not answer the page shows the tiles and no channel, and asks each once.
TEST(ClusterPagesPartners, ServersThatDoNotAnswerLeaveTheTilesAndNoChannels) {
  controls_testing::PrepareConsole();
  UseConsoleThemeIcons();
  controls_testing::HostWindow host(1300, 700);
  ClusteredStoragePartnersPage page;
  page.Localize();
  ASSERT_TRUE(page.Create(&host));
  page.Move(ui::Rect::FromSize(0, 0, 1300, 700));
  page.Show(true);
  host.Show(true);
  SharedPtr<StorageDescriptor> storage(new StorageDescriptor());
  for (const char* port : {"3261", "3262"}) {
    const SharedPtr<Connection> connection(
        new Connection(HostID("", test_support::LoopbackBlock::SilentAddress(), port), {}, "root", {}, false));
    const SharedPtr<Target> target(new Target());
    target->SetFields(std::string("iqn.2026-01:copy") + port, "copy", true, "ha1", "", "", "");
    SharedPtr<Device> device(new Device());
    device->SetParameter(GetDeviceParameterName(DeviceParameter::kDeviceName), "ha1");
    device->SetParameter("DeviceId", "ha1");
    storage->AddNode(SharedPtr<StorageNodeDescriptor>(new StorageNodeDescriptor(connection, target, device)));
  }
  page.SetItem(GetSnapinsStorage().CreateClusterDeviceItem(SharedPtr<Cluster>(new Cluster("pair")), storage), {},
               false);
  EXPECT_EQ(page.GetPageTitle(), "Servers");
  EXPECT_EQ(page.tiles().visibleTiles().size(), 2u);
  EXPECT_TRUE(page.channels().empty());
  EXPECT_EQ(page.channelRows().GetMarkupText(), "");
  ASSERT_NE(page.tiles().GetSelectedNode().Get(), nullptr);
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(host, ui::testing::ScreenshotPath("storage_pages", "clustered_storage_partners")));

  // A page too narrow for both tiles: a click on the second, where it shows, makes it whole.
  host.Resize(600, 700);
  page.Move(ui::Rect::FromSize(0, 0, 600, 700));
  ui::ProcessPendingMessages();
  StorageTileItem& second = page.tiles().tile(1);
  const int view = page.GetClientSize().width - page.tiles().GetRect().left;
  ASSERT_GT(second.GetRect().right, view) << "the page cuts the second tile off";
  ui::testing::Click(second, {5, 5});
  ui::ProcessPendingMessages();
  EXPECT_TRUE(page.tiles().GetSelectedNode()->IsSameNode(second.GetNode()));
  EXPECT_GE(second.GetRect().left, 0);
  EXPECT_LE(second.GetRect().right, view);
  EXPECT_TRUE(
      ui::testing::SaveScreenshot(host, ui::testing::ScreenshotPath("storage_pages", "clustered_storage_partners_narrow")));
}

}  // namespace
