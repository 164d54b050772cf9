// The server item's context menu by the server's state, its groups and its cluster.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/snapins_storage.h"
#include "console/model/cluster.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/group.h"
#include "console/model/lumivane_product_descriptor.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/testing/scoped_config_home.h"
#include "console/services/localization/localization_manager.h"
#include "console/tree/snapin_host.h"
#include "console/tree/tests/menu_entries.h"
#include "platform/ui/controls/static_text.h"
#include "platform/ui/menu/menu.h"

namespace {

using tree_testing::Entries;

// Checks which entries a server's context menu has and which of them are enabled, along with the
// menus of the root and of a server group. Helpers add servers and groups to the process-wide
// stores, and a test then creates the tree item and reads its menu as id and state texts. The menu
// depends on the connection's state, its identification text, the kind the item is created with,
// its cluster and the groups known at the moment the menu is filled. Groups get command ids by
// their place in the list, so the order in which a test adds them matters.
class ServerItemMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    ReleaseLumivaneProductsRegistry();
    ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
  }
  // Adds a server that starts out in the general group. Adding has to succeed, so each call within
  // a test uses an address of its own.
  SharedPtr<Connection> Server(const char* address, int state, const std::string& identification = "") {
    SharedPtr<Connection> connection(new Connection(HostID("", address, "3261"), {}, "", {}, true));
    EXPECT_TRUE(GetConnectionsStorage().Add(connection));
    GetConnectionsGroupsManager().AddConnectionToGeneralGroup(connection);
    connection->SetIdentificationText(identification);
    connection->SetState(state);
    return connection;
  }
  SharedPtr<Group> ServerGroup(const std::string& name) {
    EXPECT_TRUE(GetConnectionsGroupsManager().AddServerGroup(name, ""));
    // The new group is taken from the end of the list, which relies on groups being appended in
    // the order they are added.
    return GetConnectionsGroupsManager().GetServerGroups().back();
  }
  // The move-to popup: the popup's one sub-menu.
  static const ui::Menu& MoveTo(const ui::Menu& menu) {
    // The result refers into the given menu, so that menu has to outlive it.
    const ui::Menu& popup = *menu.GetSubMenu(0);
    for (int i = 0; i < popup.GetItemCount(); ++i) {
      if (const ui::Menu* sub = popup.GetSubMenu(i)) return *sub;
    }
    // ADD_FAILURE marks the test as failed without returning, which FAIL could not do in a
    // function with a result; the popup is then returned so that the reference stays valid.
    ADD_FAILURE() << "no move-to menu";
    return popup;
  }
  static std::vector<std::string> MenuOf(const SharedPtr<SnapinItem>& item) {
    ui::Menu menu;
    EXPECT_TRUE(item->FillContextMenu(menu, 0));
    // A menu that was filled but has no popup gives an empty list, so the comparison fails instead
    // of a null pointer being read.
    return menu.GetSubMenu(0) != nullptr ? Entries(*menu.GetSubMenu(0)) : std::vector<std::string>();
  }

  // The stores start empty and are emptied again.
  model_testing::ScopedConfigHome home_;
};

TEST_F(ServerItemMenuTest, TheMenuFollowsTheStateAndWhereTheServerIsListed) {
  const std::string appliance = " Lumivane Storage Service v2.1.0.1 (Build 7, [LumivaneVSA], Linux)";
  SharedPtr<Cluster> cluster(new Cluster("one node"));
  SnapinsStorage& storage = GetSnapinsStorage();
  struct Case {
    const char* what;
    SharedPtr<SnapinItem> item;
    std::vector<std::string> entries;
  };
  // The sub-menu as it looks while no group was added: the general group is the one entry, and it
  // is grayed because the server is already in it.
  const std::vector<std::string> moveTo = {"[Move to]", " 33366-"};
  // Puts the move-to part between the entries before and after it, so a case spells out just what
  // changes with the state or the cluster.
  auto with = [&](std::vector<std::string> head, std::vector<std::string> tail) {
    head.insert(head.end(), moveTo.begin(), moveTo.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // Made before the table because two items use it: one created with its cluster, and one created
  // later without.
  const SharedPtr<Connection> inCluster = Server("127.1.0.14", Connection::kConnected);
  cluster->AddNode(inCluster);
  const Case cases[] = {
      {"connected", storage.CreateHostItem(Server("127.1.0.11", Connection::kConnected), 1000),
       with({"32828-", "32827+", "32829+"}, {"33704+", "33967+", "33968+", "34102+", "33960+", "32814+"})},
      {"connected appliance", storage.CreateHostItem(Server("127.1.0.12", Connection::kConnected, appliance), 1000),
       with({"32828-", "32827+", "32829+"}, {"33704+", "33967+", "33968+", "34102+", "33960+", "32814+", "33348+"})},
      {"disconnected", storage.CreateHostItem(Server("127.1.0.13", 1, appliance), 3000),
       with({"32828+", "32827-", "32829+"}, {"33704-", "33967-", "33968-", "34102-", "33960-", "32814-"})},
      {"below a one-node cluster's servers", storage.CreateHostItem(inCluster, 7800, cluster),
       with({"32828-", "32827+", "32829+", "33974+"}, {"33704+", "33967+", "33968+", "34102+", "33976-", "33960+", "32814+"})},
      {"third state", storage.CreateHostItem(Server("127.1.0.15", 2), 1000),
       with({"32828+", "32827-", "32829+"}, {"33704-", "33967-", "33968-", "34102-", "33960-", "32814-"})},
      {"state 3 leaves the entries", storage.CreateHostItem(Server("127.1.0.16", 3), 1000),
       with({"32828+", "32827+", "32829+"}, {"33704+", "33967+", "33968+", "34102+", "33960+", "32814+", "33348+"})},
  };
  // The state turns 32828 and 32827 into opposites: connected grays the first, states 1 and 2 gray
  // the second. The appliance's text adds 33348 while connected but not when disconnected. State 3
  // grays none of these entries and shows 33348 even without that text. In the one-node cluster
  // 33976 is grayed and 33981 is left out.
  for (const Case& c : cases) EXPECT_EQ(MenuOf(c.item), c.entries) << c.what;
  // A servers folder that lost its cluster shows the menu without the cluster's changes.
  EXPECT_EQ(MenuOf(storage.CreateHostItem(inCluster, 7800)),
            with({"32828-", "32827+", "32829+", "33974+"},
                 {"33704+", "33967+", "33968+", "34102+", "33976+", "33981+", "33960+", "32814+"}));
}

TEST_F(ServerItemMenuTest, TheMoveToMenuOffersTheOtherGroupsByTheirPlace) {
  const SharedPtr<Connection> server = Server("127.1.0.11", Connection::kConnected);
  const SharedPtr<SnapinItem> item = GetSnapinsStorage().CreateHostItem(server, 3000);
  // A becomes group 1 and B group 2, after the general group at 0.
  const SharedPtr<Group> a = ServerGroup("A");
  ServerGroup("B");
  ASSERT_TRUE(GetConnectionsGroupsManager().MoveConnectionToGroup(a, server));
  ui::Menu menu;
  ASSERT_TRUE(item->FillContextMenu(menu, 0));
  const ui::Menu& moveTo = MoveTo(menu);
  // A group's id is 33367 plus its index, so B at index 2 gets 33369. A would be 33368, but it is
  // the server's own group and is left out, and B does not move up to fill the gap. The general
  // group has the separate id 33366.
  EXPECT_EQ(moveTo.CommandIds(), (std::vector<int>{33366, 33369}));
  EXPECT_EQ(moveTo.GetCaptionById(33369), "B");
  EXPECT_EQ(moveTo.GetCaptionById(33366), "General");
  // Enabled here since the server has moved to A; while it is in the general group this entry is
  // grayed.
  EXPECT_TRUE(moveTo.IsEnabledById(33366));
}

// A menu caption marks its mnemonic with "&": a group's name shows in the move-to menu as the
// group has it.
TEST_F(ServerItemMenuTest, TheMoveToMenuShowsTheGroupsNamesAsTheyStand) {
  const SharedPtr<Connection> server = Server("127.1.0.11", Connection::kConnected);
  // Each name tries a different use of the mark: one inside a word, a doubled one, one alone, and
  // none at all.
  const std::string names[] = {"R&D", "A && B", "&", "plain"};
  for (const std::string& name : names) ServerGroup(name);
  ui::Menu menu;
  ASSERT_TRUE(GetSnapinsStorage().CreateHostItem(server, 1000)->FillContextMenu(menu, 0));
  for (int i = 0; i < 4; ++i) {
    // The general group has index 0, so the first added name is at index 1, hence the 1 added to
    // i.
    const int id = SnapinHost::kMoveToGroupFirstCommand + 1 + i;
    // Stripping has to give the name back, so the caption must carry a doubled mark: from a bare
    // "R&D" it would leave "RD".
    EXPECT_EQ(ui::StripMnemonics(MoveTo(menu).GetCaptionById(id)), names[i]) << id;
  }
}

TEST_F(ServerItemMenuTest, GroupsBeyondTheCommandRangeAreNotOfferedUnderAnotherCommandsId) {
  const SharedPtr<Connection> server = Server("127.1.0.11", Connection::kConnected);
  // 21 groups after the general one: indexes 1 to 21.
  for (int i = 1; i <= 21; ++i) ServerGroup("G" + std::to_string(i));
  ui::Menu menu;
  ASSERT_TRUE(GetSnapinsStorage().CreateHostItem(server, 1000)->FillContextMenu(menu, 0));
  const std::vector<int> ids = MoveTo(menu).CommandIds();
  std::vector<int> expected{33366};
  // The range ends at index 19, as 33367 plus 19 is 33386. Index 21 would come to 33388, an id the
  // targets folder's menu uses for an entry of its own.
  for (int id = 33368; id <= 33386; ++id) expected.push_back(id);  // indexes 1 to 19
  EXPECT_EQ(ids, expected);
  // Shows that the last id stands for the group at index 19, so the two left out are the last ones
  // added, G20 and G21.
  EXPECT_EQ(MoveTo(menu).GetCaptionById(33386), "G19");
}

TEST_F(ServerItemMenuTest, TheRootAndGroupMenus) {
  const SharedPtr<Group> lab = ServerGroup("Lab");
  SnapinsStorage& storage = GetSnapinsStorage();
  // The root and a group share the first and last entries; between them the root has 33359, where
  // a group has 33361 and 33362.
  EXPECT_EQ(MenuOf(storage.CreateConnectionsItem()), (std::vector<std::string>{"32808+", "33359+", "32823+"}));
  EXPECT_EQ(MenuOf(storage.CreateHostGroupItem(lab)),
            (std::vector<std::string>{"32808+", "33361+", "33362+", "32823+"}));
  ui::Menu menu;
  ASSERT_TRUE(storage.CreateConnectionsItem()->FillContextMenu(menu, 0));
  EXPECT_EQ(menu.GetSubMenu(0)->GetCaptionById(32808), "Add Server");
}

TEST_F(ServerItemMenuTest, FieldsAreThePartsOfTheServersIdentity) {
  // This connection is not added to the storage: the fields are read from the host id it was made
  // with.
  SharedPtr<Connection> connection(new Connection(HostID("lab-7", "127.1.0.7", "3261"), {}, "", {}, true));
  const SharedPtr<SnapinItem> item = GetSnapinsStorage().CreateHostItem(connection, 1000);
  // Keys are matched with their case, so "name" does not give lab-7 as "NAME" does.
  const std::pair<const char*, const char*> cases[] = {
      {"NAME", "lab-7"}, {"IPADDRESS", "127.1.0.7"}, {"PORT", "3261"}, {"NAME_COMMON", ""}, {"name", ""}};
  for (const auto& [key, value] : cases) EXPECT_EQ(item->GetFieldValue(key), value) << key;
  EXPECT_EQ(item->GetFields()->size(), 1u);
}

}  // namespace
