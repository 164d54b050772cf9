// The details view in a real window under the offscreen platform, over servers of the
// connection store: one a real storage node on loopback that the console is logged in to, one
// that is not connected, one that says it is an appliance. What tabs it shows, which page gets
// what, and what happens around hidden tabs and closed page windows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/group.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/server_events.h"
#include "console/model/target.h"
#include "console/model/testing/logged_in_node.h"
#include "console/pages/server/host_configuration_page.h"
#include "console/pages/server/host_events_page.h"
#include "console/pages/server/host_general_page.h"
#include "console/pages/server/host_log_page.h"
#include "console/pages/server/host_log_page_vsa.h"
#include "console/pages/server/host_performance_page.h"
#include "console/pages/server/hypervisor_log_page.h"
#include "console/pages/server/targets_access_rights_page.h"
#include "console/pages/server/targets_authentication_page.h"
#include "console/services/localization/localization_manager.h"
#include "console/shell/details/console_snapin_details_view.h"
#include "console/shell/details/lumivane_main_tabs_paint_manager.h"
#include "console/shell/panes/caption_page.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/ui/tabs/tab_control.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"

namespace {

// These count hidden tabs too: a server's tabs keep their indexes whatever its state, so the
// server log is tab 4 and the appliance log tab 5 even when one of them does not show.
constexpr int kServerTabs = 8;
constexpr int kConfigurationTab = 1;
constexpr int kLogTab = 4;
constexpr int kApplianceLogTab = 5;

// A tree item of any kind, of the test's server.
class KindItem : public SnapinItem {
 public:
  // The view picks the page set by the kind, so a test can select a device or a group without
  // building the tree that would hold it.
  KindItem(int kind, SharedPtr<Connection> connection, const std::string& name = "item")
      : SnapinItem(kind, std::move(connection), {}, {}) {
    SetName(name);
  }
};

// Each test gets its own node, two connections, a frame and a view, but the connection store, the
// products registry and the facade are shared by the whole process. SetUp therefore brings them to
// a known state and TearDown takes the test's entries out again.
class DetailsViewTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite; the application object and the command table
  // then serve every test and are not rebuilt between them.
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    CLVConnectTransformTo::LoadTable();
  }

  // A failed ASSERT in here makes GoogleTest skip the test's body, but TearDown still runs, over
  // whatever was set up by then.
  void SetUp() override {
    // The tests compare captions with English text, so the language is fixed before the view makes
    // its pages.
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    // The registry outlives a test; releasing it first makes the load below start from an empty
    // one each time.
    ReleaseLumivaneProductsRegistry();
    ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
    LumivaneFacade::Initialise(Profile::kConsole);
    // Fills node_ and host_; host_ means nothing before this line, and all that follows uses it as
    // the connected server's key.
    ASSERT_TRUE(console_testing::StartLoggedInNode(data_.path(), node_, host_));
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, {}, "root", {}, false));
    // The state is set directly in the store. The second server below gets no such call and so
    // stays kNotConnected, which the last of its checks confirms.
    GetConnectionsStorage().SetConnectionState(host_, Connection::kConnected, "root", "");
    connected_ = GetConnectionsStorage().FindConnection(host_);
    ASSERT_NE(connected_.Get(), nullptr);
    // The events tab shows for a server whose events were loaded.
    ASSERT_TRUE(connected_->GetServerEvents()->Load(host_));
    // Nothing listens on port 1 of loopback: a server the console knows but is not connected to.
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(offline_, {}, "root", {}, false));
    disconnected_ = GetConnectionsStorage().FindConnection(offline_);
    ASSERT_NE(disconnected_.Get(), nullptr);
    ASSERT_EQ(disconnected_->GetState(), Connection::kNotConnected);

    // The frame comes first because it is the view's parent; both have the same 760 by 520 area,
    // so a screenshot of the frame shows the whole view.
    ASSERT_TRUE(frame_.Create(nullptr, 0, "DetailsTestFrame", "Details", ui::Rect{0, 0, 760, 520},
                              ui::style::kVisible));
    ASSERT_TRUE(view_.Create(&frame_, ui::Rect{0, 0, 760, 520}));
    // Borrowed from view_, which owns the control; the pointer is good as long as the view is.
    tabs_ = view_.tabs();
    ASSERT_NE(tabs_, nullptr);
  }
  // Both servers leave the process-wide store, or the next test would add offline_, whose address
  // is the same in every test, on top of the old entry. The node ends last, after the facade was
  // shut down.
  void TearDown() override {
    GetConnectionsStorage().RemoveConnection(host_);
    GetConnectionsStorage().RemoveConnection(offline_);
    LumivaneFacade::Shutdown();
    node_.reset();
  }

  SharedPtr<SnapinItem> ServerItem(const SharedPtr<Connection>& connection) {
    return items_.CreateHostItem(connection, SnapinItem::kServersRoot);
  }
  // The item belongs to the connected server in every case, so a missing tab in a test using it
  // comes from the kind and not from a lost connection.
  SharedPtr<SnapinItem> Item(int kind) { return SharedPtr<SnapinItem>(new KindItem(kind, connected_)); }
  // Goes over hidden tabs as well, so the result has one caption for each page of the set; Shown
  // gives the matching flags by the same index.
  std::vector<std::string> Captions() const {
    std::vector<std::string> captions;
    for (int i = 0; i < tabs_->GetItemCount(); ++i) captions.push_back(tabs_->GetItemText(i));
    return captions;
  }
  std::vector<bool> Shown() const {
    std::vector<bool> shown;
    for (int i = 0; i < tabs_->GetItemCount(); ++i) shown.push_back(tabs_->IsItemVisible(i));
    return shown;
  }
  // The item every page of the server set holds.
  // The item a page of class `Page` holds; null for a page of another class.
  template <class Page>
  static const SnapinItem* ItemOf(const SharedPtr<IConsoleSnapInView>& page) {
    // Null has two meanings here: the page is of another class, or it is of this class and holds
    // no item yet.
    const auto* typed = dynamic_cast<const Page*>(page.Get());
    return typed != nullptr ? typed->item().Get() : nullptr;
  }
  // Gives one entry for each page in tab order. The page's class is not known here, so each class
  // is tried in turn; a page that holds no item falls through all of them and yields null, which
  // makes the comparison with the expected item fail.
  std::vector<const SnapinItem*> ServerPagesItems() const {
    std::vector<const SnapinItem*> items;
    for (const SharedPtr<IConsoleSnapInView>& page : *view_.GetPageSet(SnapinItem::kServer)) {
      items.push_back(ItemOf<CaptionPage>(page) != nullptr     ? ItemOf<CaptionPage>(page)
                      : ItemOf<HostGeneralPage>(page) != nullptr ? ItemOf<HostGeneralPage>(page)
                      : ItemOf<HostConfigurationPage>(page) != nullptr ? ItemOf<HostConfigurationPage>(page)
                      : ItemOf<HostEventsPage>(page) != nullptr  ? ItemOf<HostEventsPage>(page)
                      : ItemOf<HostPerformancePage>(page) != nullptr ? ItemOf<HostPerformancePage>(page)
                      : ItemOf<HostLogPage>(page) != nullptr     ? ItemOf<HostLogPage>(page)
                      : ItemOf<TargetsAuthenticationPage>(page) != nullptr ? ItemOf<TargetsAuthenticationPage>(page)
                      : ItemOf<TargetsAccessRightsPage>(page) != nullptr ? ItemOf<TargetsAccessRightsPage>(page)
                                                                 : ItemOf<HostLogPageVSA>(page));
    }
    return items;
  }

  // Members are destroyed in reverse order: the view goes before the frame it sits in, both before
  // the items storage, and the temporary folder last.
  os::testing::TempFolder data_;
  std::unique_ptr<storage_service::StorageNode> node_;
  HostID host_;
  const HostID offline_{"", "127.0.0.1", "1"};
  SharedPtr<Connection> connected_;
  SharedPtr<Connection> disconnected_;
  SnapinsStorage items_;
  ui::Window frame_;
  ConsoleSnapinDetailsView view_;
  ui::TabControl* tabs_ = nullptr;
};

// Selects two servers one after the other and compares item pointers, so a page left with the
// first server is noticed even though both servers show the same captions.
TEST_F(DetailsViewTest, AnotherServerKeepsTheEightTabsAndTheSelectedTabAndEveryPageGetsIt) {
  const SharedPtr<SnapinItem> first = ServerItem(connected_);
  view_.SelectItem(first, {}, false);
  const std::vector<std::string> captions{"General", "Configuration", "CHAP Permissions", "Access Rights",
                                          "Log", "Log", "Events", "Performance"};
  EXPECT_EQ(Captions(), captions);
  EXPECT_TRUE(tabs_->IsTabStripShown());
  // A connected server that is no appliance: the server log shows, the appliance log does not.
  EXPECT_EQ(Shown(), (std::vector<bool>{true, true, true, true, true, false, true, true}));
  // Moves off the first tab, so that a selection kept over the change of server (1) can be told
  // from one that was reset (0).
  ASSERT_NE(view_.SelectPage(HostConfigurationPage::kPageId).Get(), nullptr);
  EXPECT_EQ(tabs_->GetCurSel(), 1);
  // The expected value is the same pointer eight times, which checks the number of pages along
  // with their item.
  EXPECT_EQ(ServerPagesItems(), std::vector<const SnapinItem*>(kServerTabs, first.Get()));
  ASSERT_TRUE(ui::testing::SaveScreenshot(frame_, ui::testing::ScreenshotPath("details", "server_tabs")));

  const SharedPtr<SnapinItem> second = ServerItem(disconnected_);
  view_.SelectItem(second, {}, false);
  EXPECT_EQ(Captions(), captions);
  EXPECT_EQ(tabs_->GetCurSel(), 1);
  // Six of the eight tabs are hidden for this server, yet their pages must hold the new item too;
  // otherwise a tab that shows later would still present the first server.
  EXPECT_EQ(ServerPagesItems(), std::vector<const SnapinItem*>(kServerTabs, second.Get()));
  EXPECT_EQ(view_.GetShownItem().Get(), second.Get());
  EXPECT_EQ(view_.GetCurrentConnection().Get(), disconnected_.Get());
  EXPECT_EQ(view_.GetCurrentPage().Get(), view_.FindPage(HostConfigurationPage::kPageId).Get());
  // A server that is not connected shows its general and configuration pages only: no CHAP
  // permissions, access rights, logs, events or performance.
  EXPECT_EQ(Shown(), (std::vector<bool>{true, true, false, false, false, false, false, false}));
  EXPECT_FALSE(tabs_->IsItemVisible(kLogTab));
  EXPECT_FALSE(tabs_->IsItemVisible(kApplianceLogTab));
}

// The selected tab is 4. For the server that is not connected, tabs 4, 3 and 2 are hidden, so the
// search towards the front ends at tab 1, the first one still shown.
TEST_F(DetailsViewTest, AHiddenLogTabHandsTheSelectionToTheTabBeforeIt) {
  view_.SelectItem(ServerItem(connected_), {}, false);
  ASSERT_NE(view_.SelectPage(HostLogPage::kPageId).Get(), nullptr);
  ASSERT_EQ(tabs_->GetCurSel(), kLogTab);
  view_.SelectItem(ServerItem(disconnected_), {}, false);
  // The permissions and access-rights tabs before it go as well: the configuration takes it.
  EXPECT_EQ(tabs_->GetCurSel(), kConfigurationTab);
  EXPECT_EQ(view_.GetCurrentPage()->GetPageTitle(), "Configuration");

  // An appliance shows its own log instead: exactly one of the two.
  const std::string appliance =
      GetLumivaneProductsRegistry().FindProductByName("ZOZ")->GetIdentificationString();
  // The appliance is recognised by the product's identification string, placed between the build
  // and the platform; the check on GetVSAServer proves that the text was understood before the
  // tabs are looked at.
  connected_->SetIdentificationText("200 Lumivane Storage Service v8.0.0.1 (Build 1, " + appliance + ", Linux)");
  ASSERT_NE(connected_->GetVSAServer().Get(), nullptr);
  view_.SelectItem(ServerItem(connected_), {}, false);
  EXPECT_TRUE(tabs_->IsItemVisible(kLogTab));
  EXPECT_TRUE(tabs_->IsItemVisible(kApplianceLogTab));
  connected_->SetIdentificationText("200 Lumivane Storage Service v8.0.0.1 (Build 1, , Linux)");
}

// A server stays selected while its login completes or its connection drops: the refresh that
// follows shows or hides the log tab without a new selection.
TEST_F(DetailsViewTest, ARefreshShowsTheLogOfAServerThatLoggedInAndHidesItWhenTheServerGoes) {
  view_.SelectItem(ServerItem(disconnected_), {}, false);
  ASSERT_FALSE(tabs_->IsItemVisible(kLogTab));
  // The selected item holds this very connection, so UpdatePages can see the new state although
  // SelectItem is not called again.
  GetConnectionsStorage().SetConnectionState(offline_, Connection::kConnected, "root", "");
  view_.UpdatePages();
  EXPECT_TRUE(tabs_->IsItemVisible(kLogTab));
  EXPECT_FALSE(tabs_->IsItemVisible(kApplianceLogTab));

  // The log becomes the selected tab before the connection drops, so the refresh has to hide the
  // current tab and move the selection from 4 to 1.
  ASSERT_NE(view_.SelectPage(HostLogPage::kPageId).Get(), nullptr);
  GetConnectionsStorage().SetConnectionState(offline_, Connection::kNotConnected, "root", "");
  view_.UpdatePages();
  EXPECT_FALSE(tabs_->IsItemVisible(kLogTab));
  EXPECT_EQ(tabs_->GetCurSel(), kConfigurationTab);
  EXPECT_EQ(view_.GetCurrentPage()->GetPageTitle(), "Configuration");
}

// The strip depends on the number of tabs: none for one page, shown for two or more. Kinds that
// have no page set leave the view with neither tabs nor a current page.
TEST_F(DetailsViewTest, OnePageHidesTheStripAndKindsWithoutPagesShowNoTabs) {
  const struct {
    int kind;
    int pageId;  // of the one page shown
  } singles[] = {
      {SnapinItem::kServersRoot, 1136}, {SnapinItem::kBackupRoot, 4011}, {SnapinItem::kTarget, 33925},
      {SnapinItem::kDevice, 33918},     {SnapinItem::kTargetGroup, 33957}, {SnapinItem::kServerGroup, 3371},
      {SnapinItem::kDevicesList, 2250}, {SnapinItem::kXenServers, 4034},  {SnapinItem::kStoragePools, 3382},
      {SnapinItem::kTargetsList, 1148},
  };
  for (const auto& single : singles) {
    // Going back to the server before each kind brings the strip up again; without this, a strip
    // hidden by the previous kind would let the next check pass by itself.
    view_.SelectItem(ServerItem(connected_), {}, false);
    ASSERT_TRUE(tabs_->IsTabStripShown());
    view_.SelectItem(Item(single.kind), {}, false);
    ASSERT_EQ(tabs_->GetItemCount(), 1) << single.kind;
    EXPECT_FALSE(tabs_->IsTabStripShown()) << single.kind;
    EXPECT_EQ(view_.GetCurrentPage()->GetPageId(), single.pageId) << single.kind;
  }
  // The last kind of the table, the targets list, is still selected here and is what the picture
  // shows.
  ASSERT_TRUE(ui::testing::SaveScreenshot(frame_, ui::testing::ScreenshotPath("details", "one_page")));

  // A cluster device has two pages: the strip shows.
  view_.SelectItem(Item(SnapinItem::kClusterDevice), {}, false);
  EXPECT_EQ(tabs_->GetItemCount(), 2);
  EXPECT_TRUE(tabs_->IsTabStripShown());

  // With no tabs there is no current page, and the calls that ask for a selection must answer with
  // null instead of something left from the kind selected before.
  for (const int kind : {SnapinItem::kInitiators, SnapinItem::kMachine}) {
    view_.SelectItem(Item(kind), {}, false);
    EXPECT_EQ(tabs_->GetItemCount(), 0) << kind;
    EXPECT_EQ(view_.GetCurrentPage().Get(), nullptr) << kind;
    EXPECT_EQ(view_.GetSelectedTargetItem().Get(), nullptr) << kind;
  }
}

// SelectPage searches the set of the selected kind alone, while FindPage goes through all the
// sets; the test holds the two apart.
TEST_F(DetailsViewTest, SelectPageOfAMissingPageLeavesTheTabsAlone) {
  view_.SelectItem(ServerItem(connected_), {}, false);
  ASSERT_NE(view_.SelectPage(HostConfigurationPage::kPageId).Get(), nullptr);
  const std::vector<std::string> captions = Captions();
  const std::vector<bool> shown = Shown();
  // The targets list (1148) and the devices list (2250) are in other kinds' sets.
  for (const int missing : {1148, 2250, 0, -1}) {
    EXPECT_EQ(view_.SelectPage(missing).Get(), nullptr) << missing;
    EXPECT_EQ(tabs_->GetCurSel(), 1) << missing;
    EXPECT_EQ(Captions(), captions);
    EXPECT_EQ(Shown(), shown);
  }
  EXPECT_NE(view_.FindPage(2250).Get(), nullptr) << "FindPage looks in every set";
  // Page 1146 is the server log and, in other sets, the hypervisor log: the server's is chosen.
  const SharedPtr<IConsoleSnapInView> log = view_.SelectPage(HostLogPage::kPageId);
  EXPECT_EQ(log.Get(), view_.GetCurrentPage().Get());
  // Comparing the page itself matters because the number 1146 occurs in three sets: server, backup
  // server and hypervisor. Tab 4 of the server's set is the expected one.
  EXPECT_EQ(log.Get(), view_.GetPageSet(SnapinItem::kServer)->at(kLogTab).Get());
  EXPECT_EQ(tabs_->GetCurSel(), kLogTab);
}

TEST_F(DetailsViewTest, AClosedPageWindowLeavesThePageReachable) {
  // Found before any item is selected, since the pages are made together with the view and not on
  // the first selection.
  const SharedPtr<IConsoleSnapInView> general = view_.FindPage(HostGeneralPage::kPageId);
  ASSERT_NE(general.Get(), nullptr);
  view_.SelectItem(ServerItem(connected_), {}, false);
  ASSERT_EQ(tabs_->GetItemCount(), kServerTabs);
  // Only the window goes. The page object stays alive through the view's set and through the
  // pointer held here, so its number and title can still be asked for.
  general->GetPageWindow()->Destroy();
  EXPECT_FALSE(general->GetPageWindow()->IsCreated());
  EXPECT_EQ(view_.FindPage(HostGeneralPage::kPageId).Get(), general.Get());
  EXPECT_EQ(general->GetPageTitle(), "General");
  // The view goes on: other items and the server again, with the page still in its set.
  view_.SelectItem(Item(SnapinItem::kDevice), {}, false);
  view_.SelectItem(ServerItem(disconnected_), {}, false);
  EXPECT_EQ(tabs_->GetItemCount(), kServerTabs);
  EXPECT_EQ(tabs_->GetItemText(0), "General");
  EXPECT_EQ(view_.GetPageSet(SnapinItem::kServer)->front().Get(), general.Get());
  view_.UpdatePages();
  // Selects through the tab control and not through SelectPage, so the view has to follow a change
  // that starts at the tabs.
  ASSERT_TRUE(tabs_->SetCurSel(1));
  EXPECT_EQ(view_.GetCurrentPage()->GetPageId(), HostConfigurationPage::kPageId);
}

// The numbers are in tab order, so a page that is added, removed or moved in the view needs the
// same change in this table. Constants such as kLogTab depend on that order too.
TEST_F(DetailsViewTest, EveryPageSetHoldsItsPagesInTabOrder) {
  const struct {
    int kind;
    std::vector<int> pages;
  } sets[] = {
      {SnapinItem::kServersRoot, {1136}},
      {SnapinItem::kClustersRoot, {4082}},
      {SnapinItem::kCluster, {4083}},
      {SnapinItem::kClusterDevicesList, {4083}},
      {SnapinItem::kClusterServersList, {4083}},
      {SnapinItem::kClusterDevice, {4085, 4087}},
      {SnapinItem::kBackupRoot, {4011}},
      {SnapinItem::kBackupServersList, {4080}},
      {SnapinItem::kServerGroup, {3371}},
      {SnapinItem::kTargetGroup, {33957}},
      {SnapinItem::kServer, {1142, 1144, 1150, 1152, 1146, 2249, 1247, 33626}},
      {SnapinItem::kTarget, {33925}},
      {SnapinItem::kArchivesList, {3407}},
      {SnapinItem::kStoragePool, {3407}},
      {SnapinItem::kBackupServer, {1249, 4025, 1146}},
      {SnapinItem::kStoragePools, {3382}},
      {SnapinItem::kPhysicalMachines, {3388}},
      {SnapinItem::kHyperVServers, {4009}},
      {SnapinItem::kHyperVServerGroup, {4009}},
      {SnapinItem::kEsxServers, {4033}},
      {SnapinItem::kEsxServerGroup, {4033}},
      {SnapinItem::kEsxServer, {1253, 3390}},
      {SnapinItem::kXenServers, {4034}},
      {SnapinItem::kHypervisor, {3390, 1146}},
      {SnapinItem::kDevicesList, {2250}},
      {SnapinItem::kDevice, {33918}},
  };
  for (const auto& set : sets) {
    // A kind without pages has no set at all, hence the null check before the loop.
    const ConsoleSnapinDetailsView::PageSet* pages = view_.GetPageSet(set.kind);
    ASSERT_NE(pages, nullptr) << set.kind;
    std::vector<int> ids;
    for (const SharedPtr<IConsoleSnapInView>& page : *pages) {
      ids.push_back(page->GetPageId());
      // No item was selected in this test: every page must already have its window and its title
      // from the creation of the view.
      EXPECT_TRUE(page->GetPageWindow()->IsCreated()) << page->GetPageId();
      // A title that contains this text would show a string identifier where the caption belongs.
      EXPECT_EQ(page->GetPageTitle().find(" * IDS_"), std::string::npos) << page->GetPageId();
    }
    EXPECT_EQ(ids, set.pages) << set.kind;
  }
  // Kinds listed together share one set; equal classes in two sets are two pages.
  EXPECT_EQ(view_.GetPageSet(SnapinItem::kCluster), view_.GetPageSet(SnapinItem::kClusterServersList));
  EXPECT_EQ(view_.GetPageSet(SnapinItem::kArchivesList), view_.GetPageSet(SnapinItem::kStoragePool));
  // Page 3390 is the last of the ESX server's set and the first of the hypervisor's: one number
  // and class, but two objects, each with its own item and window.
  EXPECT_NE(view_.GetPageSet(SnapinItem::kEsxServer)->back().Get(),
            view_.GetPageSet(SnapinItem::kHypervisor)->front().Get());
  EXPECT_NE(view_.GetPageSet(SnapinItem::kServersRoot), view_.GetPageSet(SnapinItem::kBackupRoot));
  // The one log page class serves a backup server (with its selector of agents) and a
  // hypervisor (its own agent's log).
  const auto logPage = [this](int kind) {
    // Relies on the log being the last page of both sets, {1249, 4025, 1146} and {3390, 1146}; a
    // page put after it would turn the cast into null.
    return dynamic_cast<HypervisorLogPage*>(view_.GetPageSet(kind)->back().Get());
  };
  ASSERT_NE(logPage(SnapinItem::kBackupServer), nullptr);
  ASSERT_NE(logPage(SnapinItem::kHypervisor), nullptr);
  EXPECT_TRUE(logPage(SnapinItem::kBackupServer)->with_selector());
  EXPECT_FALSE(logPage(SnapinItem::kHypervisor)->with_selector());
  EXPECT_NE(dynamic_cast<const HostPerformancePage*>(view_.GetPageSet(SnapinItem::kServer)->back().Get()), nullptr)
      << "a server's last tab is its performance page";
  // The hypervisors and virtual machines pages need 300 by 300; of the server pages the
  // performance page needs most, 690 by 600.
  EXPECT_EQ(view_.FindPage(4009)->GetMinimumSize().width, 300);
  EXPECT_EQ(view_.GetLargestServerPageSize().width, 690);
  EXPECT_EQ(view_.GetLargestServerPageSize().height, 600);
}

// Nothing is picked in a list here and the items are bare ones without a device or target behind
// them, so every question about the selection has to come back empty.
TEST_F(DetailsViewTest, SelectionsOfListsAndUpdatesWithoutAnItemAreEmpty) {
  view_.UpdatePages();  // before the first selection: nothing to update
  EXPECT_EQ(view_.GetShownItem().Get(), nullptr);
  EXPECT_EQ(view_.GetCurrentPage().Get(), nullptr);
  EXPECT_EQ(view_.GetCurrentConnection().Get(), nullptr);
  // A null item is a valid selection: it clears the tabs.
  view_.SelectItem({}, {}, false);
  EXPECT_EQ(tabs_->GetItemCount(), 0);
  for (const int kind : {SnapinItem::kDevicesList, SnapinItem::kDevice, SnapinItem::kTarget, SnapinItem::kServer}) {
    view_.SelectItem(Item(kind), {}, false);
    EXPECT_EQ(view_.GetSelectedDeviceItem().Get(), nullptr) << kind;
    EXPECT_EQ(view_.GetSelectedTargetItem().Get(), nullptr) << kind;
    EXPECT_EQ(view_.GetSelectedTargetChildItem().Get(), nullptr) << kind;
    for (const bool child : {false, true}) {
      const auto selected = view_.GetSelectedItems(child);
      // For both values of the flag the answer is an empty list and not null, so a caller can go
      // through it without a check.
      ASSERT_NE(selected.Get(), nullptr);
      EXPECT_TRUE(selected->empty()) << kind;
    }
  }
}

// The header is built as markup, so a name holding elements, quotes and an ampersand must be
// escaped before it is put in; otherwise part of the name would become a link or coloured text.
TEST_F(DetailsViewTest, AnItemsNameShowsOnThePagesAsTextNeverAsMarkup) {
  const std::string hostile = "Lab <Hyperlink Tag='x'>click</Hyperlink> & <Run Foreground='#FF0000'>red</Run>";
  // The archives folder's page, whose header shows the item's name (a device's page shows its
  // device's name instead).
  view_.SelectItem(SharedPtr<SnapinItem>(new KindItem(SnapinItem::kArchivesList, connected_, hostile)), {}, false);
  const auto* page = dynamic_cast<const CaptionPage*>(view_.GetCurrentPage().Get());
  ASSERT_NE(page, nullptr);
  const std::string markup = page->header().GetMarkupText();
  EXPECT_EQ(markup.find("<Hyperlink"), std::string::npos);
  EXPECT_EQ(markup.find("<Run Foreground"), std::string::npos);
  // The two checks above would also pass if the name were missing. This one requires its escaped
  // form: < as &lt;, the apostrophe as &apos; and & as &amp;.
  EXPECT_NE(markup.find("Lab &lt;Hyperlink Tag=&apos;x&apos;&gt;click&lt;/Hyperlink&gt; &amp; &lt;Run"), std::string::npos)
      << markup;
  ASSERT_TRUE(ui::testing::SaveScreenshot(frame_, ui::testing::ScreenshotPath("details", "device_with_markup_name")));
}

TEST_F(DetailsViewTest, LocalizeGivesTheTabsTheirPagesCaptionsAgain) {
  view_.SelectItem(ServerItem(connected_), {}, false);
  const std::vector<std::string> captions = Captions();
  // Overwrites every caption, those of hidden tabs included, so that the equality below can only
  // come from Localize writing them again.
  for (int i = 0; i < tabs_->GetItemCount(); ++i) tabs_->SetItemText(i, "stale");
  view_.Localize();
  EXPECT_EQ(Captions(), captions);
}

TEST_F(DetailsViewTest, TabsAreFlatWithTheConsolesColoursAndMargins) {
  // The control must hold the manager's own values; the literal numbers further down also catch a
  // change made in the manager itself.
  EXPECT_EQ(tabs_->color_set(), LumivaneMainTabsPaintManager::ColorSet());
  EXPECT_EQ(tabs_->metrics().button_height, 24);
  EXPECT_EQ(tabs_->metrics().client, (ui::TabMargins{1, 0, 1, 1}));
  EXPECT_EQ(tabs_->color_set().frame, (ui::Color{200, 200, 200}));
  EXPECT_EQ(tabs_->color_set().selected_tab, (ui::Color{255, 255, 255}));
  view_.SelectItem(ServerItem(connected_), {}, false);
  // The condition is never true, so this pumps messages up to its limit and lets the tabs paint
  // before their pixels are read.
  ui::testing::PumpUntil([] { return false; }, 50);
  EXPECT_EQ(tabs_->GetItemRect(0).Height(), 24);
  // The selected tab's face is white, the others' light grey.
  const ui::Rect selected = tabs_->GetItemRect(0);
  const ui::Rect other = tabs_->GetItemRect(1);
  // Three pixels in from the corner is past the border but short of the caption, which starts 10
  // from the left and 4 from the top, so the colour read is that of the tab's face.
  EXPECT_EQ(ui::testing::PixelAt(*tabs_, {selected.left + 3, selected.top + 3}), (ui::Color{255, 255, 255}));
  EXPECT_EQ(ui::testing::PixelAt(*tabs_, {other.left + 3, other.top + 3}), (ui::Color{240, 240, 240}));
}

}  // namespace
