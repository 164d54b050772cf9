// The partners page's channels as the servers report them: read in reply order, so that the
// last reply naming a target wins; a channel element without attributes is no channel; one
// without its "valid" flag, or with a false one, shows down; the CHAP values of the replies
// never reach the page's markup. A server that answers with a malformed or hostile channel list
// (a scripted peer) spoils nothing else; a tile's task reaches the configuration page once.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/operations/partners/device_info_document.h"
#include "console/controller/snapins_storage.h"
#include "console/controller/tests/scripted_server.h"
#include "console/controller/tests/view_recorder.h"
#include "console/controller/wait_dialogs/window_thread_exchange_wait.h"
#include "console/model/cluster.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/model/storage_descriptor.h"
#include "console/model/target.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/storage/clustered_storage_partners_page.h"
#include "console/services/log_manager.h"
#include "console/shell/console_images.h"
#include "console/shell/panes/configuration_task_message.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "console/shell/panes/titled_page.h"
#include "control_client/command_transform.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/support/loopback_block.h"
#include "tests/support/temporary_folder.h"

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

// A node on `server` whose target is `target` and whose device (id and name) is `device`.
SharedPtr<StorageNodeDescriptor> PartnerNode(const HostID& server, const std::string& target, const std::string& device) {
  const SharedPtr<Connection> connection(new Connection(server, {}, "root", {}, false));
  const SharedPtr<Target> shown(new Target());
  shown->SetFields(target, "copy", true, device, "", "", "");
  SharedPtr<Device> mirrored(new Device());
  mirrored->SetParameter(GetDeviceParameterName(DeviceParameter::kDeviceName), device);
  mirrored->SetParameter("DeviceId", device);
  return SharedPtr<StorageNodeDescriptor>(new StorageNodeDescriptor(connection, shown, mirrored));
}

SharedPtr<SnapinItem> StorageOf(const std::vector<SharedPtr<StorageNodeDescriptor>>& nodes) {
  SharedPtr<StorageDescriptor> storage(new StorageDescriptor());
  for (const SharedPtr<StorageNodeDescriptor>& node : nodes) storage->AddNode(node);
  return GetSnapinsStorage().CreateClusterDeviceItem(SharedPtr<Cluster>(new Cluster("pair")), storage);
}

// The page in a window of its own.
class PartnersPageWindow {
 public:
  explicit PartnersPageWindow(int width = 1300) : host_(width, 700) {
    controls_testing::PrepareConsole();
    UseConsoleThemeIcons();
    page_.Localize();
    created_ = page_.Create(&host_);
    page_.Move(ui::Rect::FromSize(0, 0, width, 700));
    page_.Show(true);
    host_.Show(true);
  }
  bool created() const { return created_; }
  controls_testing::HostWindow& host() { return host_; }
  ClusteredStoragePartnersPage& page() { return page_; }

 private:
  controls_testing::HostWindow host_;
  ClusteredStoragePartnersPage page_;
  bool created_ = false;
};

// Over servers that do not answer the page shows the tiles and no channel, and asks each once.
TEST(ClusterPagesPartners, ServersThatDoNotAnswerLeaveTheTilesAndNoChannels) {
  PartnersPageWindow shown;
  ASSERT_TRUE(shown.created());
  controls_testing::HostWindow& host = shown.host();
  ClusteredStoragePartnersPage& page = shown.page();
  std::vector<SharedPtr<StorageNodeDescriptor>> nodes;
  for (const char* port : {"3261", "3262"}) {
    nodes.push_back(PartnerNode(HostID("", test_support::LoopbackBlock::SilentAddress(), port),
                                std::string("iqn.2026-01:copy") + port, "ha1"));
  }
  page.SetItem(StorageOf(nodes), {}, false);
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

namespace {

// A page of `Id` that records the task messages it gets.
template <int Id>
class TaskRecordingPage : public TitledPage<ui::Window, Id> {
 public:
  void SetItem(const SharedPtr<SnapinItem>&, const SharedPtr<SnapinItem>&, bool) override {}
  void UpdateItem(const SharedPtr<SnapinItem>&) override {}
  void Localize() override {}
  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    if (message == kSelectConfigurationTaskMessage) tasks.push_back(static_cast<int>(wparam));
    return ui::Window::WindowProc(message, wparam, lparam);
  }
  std::vector<int> tasks;
};

// The details view answers SelectPage with one page of the test's.
class OnePageViews : public ViewRecorder {
 public:
  SharedPtr<IConsoleSnapInView> SelectPage(int pageId) override {
    asked.push_back(pageId);
    return page;
  }
  SharedPtr<IConsoleSnapInView> page;
  std::vector<int> asked;
};

// A tile's task selects the tile's server, asks for the configuration page and posts it the
// task once; a page of another id, or none, gets nothing and the console log says why.
TEST(ClusterPagesPartners, ATilesTaskReachesTheConfigurationPageOnce) {
  PartnersPageWindow shown;
  ASSERT_TRUE(shown.created());
  ConsoleFrontController controller;
  OnePageViews views;
  SetFrontController(&controller);
  controller.SetMainFrame(&views);
  const HostID server("", test_support::LoopbackBlock::SilentAddress(), "3261");
  shown.page().SetItem(StorageOf({PartnerNode(server, "iqn.2026-01:one", "ha1")}), {}, false);

  test_support::TemporaryFolder logs("partners-page-log");
  GetLogManager().Open("console.log", logs.path() + "/", false);
  auto* configuration = new TaskRecordingPage<1144>();
  auto* general = new TaskRecordingPage<1142>();
  const SharedPtr<IConsoleSnapInView> pages[] = {SharedPtr<IConsoleSnapInView>(configuration),
                                                 SharedPtr<IConsoleSnapInView>(general)};
  ASSERT_TRUE(configuration->Create(&shown.host(), 1144, "configuration", "", ui::Rect{}, 0));
  ASSERT_TRUE(general->Create(&shown.host(), 1142, "general", "", ui::Rect{}, 0));
  struct Case {
    SharedPtr<IConsoleSnapInView> page;
    std::vector<int> configurationTasks;
  };
  const Case cases[] = {{pages[0], {33056}}, {pages[1], {}}, {{}, {}}};
  for (const Case& c : cases) {
    configuration->tasks.clear();
    views.page = c.page;
    views.asked.clear();
    views.Clear();
    shown.page().OnNodeLinkClicked(33056);
    ui::ProcessPendingMessages();
    EXPECT_EQ(views.asked, std::vector<int>{1144});
    EXPECT_EQ(views.Count("SelectHostItem " + server.GetValueText()), 1u);
    EXPECT_EQ(configuration->tasks, c.configurationTasks);
    EXPECT_TRUE(general->tasks.empty());
  }
  GetLogManager().Stop();
  std::ifstream file(logs.Path("console.log"));
  const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(pane_testing::CountOf(log, "Selected view is not configuration page!"), 2) << log;
  controller.SetMainFrame(nullptr);
  SetFrontController(nullptr);
}

using storage_service::control::ControlReply;
using Match = test_support::ScriptedControlPeer::Match;

// The page in its window over a scripted peer that the facade is logged in to.
class ClusterPagesPartnersOnPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(shown_.created());
    CLVConnectTransformTo::LoadTable();
    ASSERT_TRUE(server_.Start());
  }
  void TearDown() override { LumivaneFacade::Shutdown(); }

  PartnersPageWindow shown_;
  ScriptedServer server_;
};

// One server (a scripted peer) holds both copies. The reply about the first copy is no document
// at all; the one about the second names the first copy as its partner with channel lists an
// outsider made: elements inside a channel, text between them, markup and a huge text in the
// addresses, a "valid" that is no flag, CHAP values beside them. The page lists the channels
// that are channels, shows every text as text, shows nothing for the copy no reply names, keeps
// no CHAP value, and asks each copy once.
TEST_F(ClusterPagesPartnersOnPeer, AServerThatAnswersWithAHostileChannelListSpoilsNothingElse) {
  const std::string huge(200000, 'x');
  const std::string sync = "text<channel ip='10.9.0.1' valid='true'><channel ip='10.9.9.9' valid='true'/></channel>"
                           "<channel ip=\"&lt;Image Source='res://#33915'/&gt;\" valid='true'/>"
                           "<channel ip='10.9.0.2' valid='maybe'/><channel port='3260'/><channel/>"
                           "<channel ip='" + huge + "' valid='true'/>";
  ControlReply second = ControlReply::Ok();
  second.xmlBody = Reply("iqn.2026-01:first", sync, "<heartbeat>no channel</heartbeat>");
  server_.peer.Reply(Match::kPrefix, "control ha2 -GetDeviceInfoInXML", second);
  ControlReply first = ControlReply::Ok();
  first.xmlBody = "<response><device_info><partner_nodes><node><target_name>iqn.2026-01:second";
  server_.peer.Reply(Match::kPrefix, "control ha1 -GetDeviceInfoInXML", first);

  ClusteredStoragePartnersPage& page = shown_.page();
  page.SetItem(StorageOf({PartnerNode(server_.host, "iqn.2026-01:first", "ha1"),
                          PartnerNode(server_.host, "iqn.2026-01:second", "ha2")}),
               {}, false);
  EXPECT_EQ(server_.peer.CountLines("control ha1 -GetDeviceInfoInXML"), 1u);
  EXPECT_EQ(server_.peer.CountLines("control ha2 -GetDeviceInfoInXML"), 1u);
  ASSERT_EQ(page.channels().size(), 1u);
  const ClusteredStoragePartnersPage::NodeInterfaces& channels = page.channels().at("iqn.2026-01:first");
  std::vector<std::string> ips;
  for (const DeviceInfoChannel& channel : channels.sync) ips.push_back(channel.ip);
  EXPECT_EQ(ips, (std::vector<std::string>{"10.9.0.1", "<Image Source='res://#33915'/>", "10.9.0.2", "", huge}));
  EXPECT_TRUE(channels.heartbeat.empty());

  // The first copy's tile is selected: its channels as the second copy's server reports them.
  ASSERT_TRUE(page.tiles().GetSelectedNode()->IsSameNode(page.tiles().tile(0).GetNode()));
  ui::markup::Element* rows = page.channelRows().GetMarkupElement();
  ASSERT_NE(rows, nullptr) << "the rows' markup parses";
  EXPECT_EQ(pane_testing::ByTag(rows, "Image", "33915"), nullptr);
  EXPECT_EQ(pane_testing::CountTyped(rows, "Image"), 5) << "one icon a channel";
  const std::string texts = pane_testing::TextsOf(page.channelRows());
  EXPECT_NE(texts.find("<Image Source='res://#33915'/>"), std::string::npos) << "shown as text";
  EXPECT_EQ(texts.find("10.9.9.9"), std::string::npos) << "a channel inside a channel is none";
  EXPECT_EQ(page.channelRows().GetMarkupText().find("secret-"), std::string::npos);
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(shown_.host(),
                                          ui::testing::ScreenshotPath("storage_pages", "clustered_storage_partners_hostile")));

  // The second copy's tile: no reply names it, so no channel row.
  ui::testing::Click(page.tiles().tile(1), {5, 5});
  EXPECT_TRUE(page.tiles().GetSelectedNode()->IsSameNode(page.tiles().tile(1).GetNode()));
  EXPECT_EQ(page.channelRows().GetMarkupText(), "");
}

// Another storage set while the page waits for the first one's server (as a tree rebuilt from
// the wait's loop does): once the first reply is in, the page asks for the second storage and
// shows its tiles and its channels alone.
TEST_F(ClusterPagesPartnersOnPeer, AStorageSetWhileThePageWaitsIsAskedForAfterwardsAndShownAlone) {
  ClusteredStoragePartnersPage& page = shown_.page();
  const SharedPtr<SnapinItem> second = StorageOf({PartnerNode(server_.host, "iqn.2026-01:second", "hb1")});
  ControlReply secondReply = ControlReply::Ok();
  secondReply.xmlBody = Reply("iqn.2026-01:second", "<channel ip='10.8.0.1' valid='true'/>", "");
  server_.peer.Reply(Match::kPrefix, "control hb1 -GetDeviceInfoInXML", secondReply);
  // The console's wait, whose dialog serves the window while the server is slow.
  ScopedWindowThreadExchangeWait wait;
  std::promise<void> setMeanwhile;
  std::future<void> set = setMeanwhile.get_future();
  server_.peer.Respond(Match::kPrefix, "control ha1 -GetDeviceInfoInXML", [&](const std::string&) {
    ui::PostToUiThread([&] {
      page.SetItem(second, {}, false);
      setMeanwhile.set_value();
    });
    // The worker's reply waits until the page was given the second storage inside the wait.
    set.wait_for(std::chrono::seconds(30));
    ControlReply first = ControlReply::Ok();
    first.xmlBody = Reply("iqn.2026-01:first-partner", "<channel ip='10.7.0.1' valid='true'/>", "");
    return first;
  });

  page.SetItem(StorageOf({PartnerNode(server_.host, "iqn.2026-01:first", "ha1")}), {}, false);
  ASSERT_EQ(set.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(server_.peer.CountLines("control ha1 -GetDeviceInfoInXML"), 1u);
  EXPECT_EQ(server_.peer.CountLines("control hb1 -GetDeviceInfoInXML"), 1u);
  ASSERT_EQ(page.tiles().visibleTiles().size(), 1u);
  EXPECT_EQ(page.tiles().tile(0).GetNode()->GetTarget()->GetName(), "iqn.2026-01:second");
  ASSERT_EQ(page.channels().size(), 1u);
  EXPECT_EQ(page.channels().count("iqn.2026-01:second"), 1u) << "the first storage's reply is dropped";
  EXPECT_NE(page.channelRows().GetMarkupText().find("10.8.0.1"), std::string::npos);
}

}  // namespace
