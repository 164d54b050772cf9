// A server's folders (devices, targets, initiators) and its target groups: rows, menus and the
// target groups the targets folder lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/snapins_storage.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/group.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/testing/scoped_config_home.h"
#include "console/services/localization/localization_manager.h"
#include "console/tree/tests/item_rows.h"
#include "console/tree/tests/menu_entries.h"
#include "platform/ui/menu/menu.h"

namespace {

using tree_testing::Entries;
using tree_testing::RowOf;

// Checks what the folders below a server show: their rows, menus, equality and children. The
// fixture puts one connected server with the targets iqn.a and iqn.b into the connections storage,
// and the tests ask the snapins storage for items over it. Target groups are kept in the groups
// manager under the server's key text, so a group added there during a test changes what the
// targets folder lists. Rows, menus and children are turned into short texts, so one comparison
// covers a whole list and its order.
class FolderItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    // Released before loading, so that the products come from a new registry and not from one an
    // earlier test left; the language is set first because the expected captions are English.
    ReleaseLumivaneProductsRegistry();
    ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
    server_.Reset(new Connection(HostID("", "127.1.0.32", "3261"), {}, "", {}, true));
    ASSERT_TRUE(GetConnectionsStorage().Add(server_));
    server_->SetIdentificationText("");
    server_->SetState(Connection::kConnected);
    server_->SetTargets(
        "<response><Target><TargetName>iqn.a</TargetName></Target><Target><TargetName>iqn.b</TargetName>"
        "</Target></response>");
    // Taken from the host id before the groups are touched: each group call in these tests finds
    // the server's target groups by this text.
    key_ = server_->GetHostID().GetValueText();
    ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
    for (const char* target : {"iqn.a", "iqn.b"}) groups.IsTargetInGroup(key_, groups.GetTargetGroup(key_, ""), target);
  }
  void TearDown() override { GetConnectionsStorage().RemoveConnection(server_->GetHostID()); }
  // Gives each child as its kind and display name, such as "2600 iqn.a" for a target. The mode
  // picks the list: in these tests 1 gives the tree's rows and 2 the rows of a list.
  static std::vector<std::string> Names(const SharedPtr<SnapinItem>& item, int mode) {
    std::vector<SharedPtr<SnapinItem>> children;
    const int count = item->GetChildren(children, mode);
    // The returned count can be compared with the size because the vector starts empty.
    EXPECT_EQ(count, static_cast<int>(children.size()));
    std::vector<std::string> names;
    for (const SharedPtr<SnapinItem>& child : children) {
      names.push_back(std::to_string(child->GetKind()) + " " + child->GetDisplayName());
    }
    return names;
  }
  static std::vector<std::string> MenuOf(const SharedPtr<SnapinItem>& item) {
    ui::Menu menu;
    // An item without a menu gives the word "none", which cannot be taken for an entry, as entries
    // begin with an id, or for a popup that is empty.
    if (!item->FillContextMenu(menu, 0)) return {"none"};
    return Entries(*menu.GetSubMenu(0));
  }
  SharedPtr<SnapinItem> GroupItem(const std::string& name) {
    return GetSnapinsStorage().CreateTargetsGroupItem(GetConnectionsGroupsManager().GetTargetGroup(key_, name), server_);
  }

  model_testing::ScopedConfigHome home_;
  SharedPtr<Connection> server_;
  std::string key_;
};

TEST_F(FolderItemsTest, FoldersShowTheirCaptionsIconsAndMenus) {
  SnapinsStorage& storage = GetSnapinsStorage();
  struct Case {
    SharedPtr<SnapinItem> item;
    const char* row;
    std::vector<std::string> menu;
  };
  const Case cases[] = {
      {storage.CreateDevicesItem(server_), "2200 Devices, 189, 184", {"33724+", "33884+", "32837+"}},
      {storage.CreateTargetsItem(server_), "1300 Targets, 193, 157", {"33704+", "33388+", "32814+"}},
      {storage.CreateInitiatorsItem(), "1600 Initiators, 194, 155", {"none"}},
  };
  // The row text goes into the menu's failure message, so a mismatch tells which folder it belongs
  // to.
  for (const Case& c : cases) {
    EXPECT_EQ(RowOf(*c.item), c.row);
    EXPECT_EQ(MenuOf(c.item), c.menu) << c.row;
    EXPECT_EQ(c.item->QueryPluginValue(), 0);
  }
  std::vector<std::string> classes;
  EXPECT_EQ(storage.CreateDevicesItem(server_)->GetChildrenClasses(classes), 1);
  EXPECT_EQ(classes, std::vector<std::string>{"SnapinDevice"});
  EXPECT_EQ(Names(storage.CreateDevicesItem(server_), 2), std::vector<std::string>{}) << "a page lists the devices";

  // Folders of one server are equal; of another server, or of another kind, not.
  const SharedPtr<Connection> other(new Connection(HostID("", "127.1.0.33", "3261"), {}, "", {}, true));
  EXPECT_TRUE(storage.CreateDevicesItem(server_)->IsEqual(storage.CreateDevicesItem(server_)));
  EXPECT_FALSE(storage.CreateDevicesItem(server_)->IsEqual(storage.CreateDevicesItem(other)));
  EXPECT_FALSE(storage.CreateDevicesItem(server_)->IsEqual(storage.CreateTargetsItem(server_)));
  EXPECT_TRUE(storage.CreateTargetsItem(server_)->IsEqual(storage.CreateTargetsItem(server_)));
  EXPECT_FALSE(storage.CreateTargetsItem(server_)->IsEqual(storage.CreateTargetsItem(other)));
  // An initiators folder is created without a server, so there is no second server to tell it
  // apart by.
  EXPECT_TRUE(storage.CreateInitiatorsItem()->IsEqual(storage.CreateInitiatorsItem()));
}

TEST_F(FolderItemsTest, TheTargetsFolderListsGroupsInTheTreeAndTheirTargetsInLists) {
  const SharedPtr<SnapinItem> folder = GetSnapinsStorage().CreateTargetsItem(server_);
  // The general group alone: no group rows, every target in lists.
  EXPECT_EQ(Names(folder, 1), std::vector<std::string>{});
  // Mode 2 looks past the groups to the targets themselves, while mode 0 gives nothing.
  EXPECT_EQ(Names(folder, 2), (std::vector<std::string>{"2600 iqn.a", "2600 iqn.b"}));
  EXPECT_EQ(Names(folder, 0), std::vector<std::string>{});

  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  ASSERT_TRUE(groups.AddTargetGroup(key_, "Prod", ""));
  // The target's group is looked up by name again, so the group has to be added first.
  ASSERT_TRUE(groups.MoveTargetToGroup(key_, groups.GetTargetGroup(key_, "Prod"), "iqn.b"));
  // A second group brings both rows into the tree: the general group, hidden while it was alone,
  // now appears before Prod.
  EXPECT_EQ(Names(folder, 1), (std::vector<std::string>{"3200 General", "3200 Prod"}));
  // Moving iqn.b changed its group but not this list: both targets are still there, in the same
  // order.
  EXPECT_EQ(Names(folder, 2), (std::vector<std::string>{"2600 iqn.a", "2600 iqn.b"}));
}

TEST_F(FolderItemsTest, TheGeneralTargetGroupCanBeNeitherRenamedNorRemoved) {
  ASSERT_TRUE(GetConnectionsGroupsManager().AddTargetGroup(key_, "Prod", ""));
  // The two menus have the same entries in the same order and differ in 33361 and 33362, which are
  // grayed for the general group and enabled for Prod.
  EXPECT_EQ(MenuOf(GroupItem("")), (std::vector<std::string>{"33704+", "33361-", "33362-", "32823+"}));
  EXPECT_EQ(MenuOf(GroupItem("Prod")), (std::vector<std::string>{"33704+", "33361+", "33362+", "32823+"}));
}

}  // namespace
