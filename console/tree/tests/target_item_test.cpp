// The target item's menu by its devices, the selection and the server's target groups; its
// fields and keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/snapins_storage.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/group.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/target.h"
#include "console/model/testing/scoped_config_home.h"
#include "console/model/tests/model_fixtures.h"
#include "console/services/localization/localization_manager.h"
#include "console/tree/snapin_target.h"
#include "console/tree/tests/menu_entries.h"
#include "platform/ui/controls/static_text.h"
#include "platform/ui/menu/menu.h"

namespace {

using tree_testing::Entries;

class TargetItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests compare English captions such as "Remove Target" and "General", so the language is
    // fixed before anything is built.
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    // Released before loading, so that products an earlier test loaded in the same process do not
    // carry over.
    ReleaseLumivaneProductsRegistry();
    ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
    types_->AddDeviceType(model_testing::Type("image", "Vorlanset"), 11111);
    // The mirror plug-in's type under its own module, as its description registers it.
    types_->AddDeviceType(SharedPtr<DeviceInfo>(new DeviceInfo("mirror", 0, "Duplane", "Duplane", {}, "Mirror", false)), 11111);
    server_.Reset(new Connection(HostID("", "127.1.0.31", "3261"), {}, "", {}, true));
    ASSERT_TRUE(GetConnectionsStorage().Add(server_));
    server_->SetIdentificationText("");
    server_->SetState(Connection::kConnected);
    server_->SetTargets(
        "<response><Target><TargetName>iqn.a</TargetName></Target><Target><TargetName>iqn.m</TargetName>"
        "<TargetAlias>mirrors</TargetAlias><clustered>Yes</clustered></Target></response>");
    // Devices refer to their target by TargetName, so the targets are set first. The check on
    // iqn.m below makes sure HAImage1 really got attached; without it the grayed entries expected
    // for a mirror's target would have no cause.
    server_->SetDevices(
        "<response><Device><DeviceName>image1</DeviceName><DeviceType>Vorlanset</DeviceType>"
        "<TargetName>iqn.a</TargetName></Device><Device><DeviceName>HAImage1</DeviceName>"
        "<DeviceType>Duplane</DeviceType><TargetName>iqn.m</TargetName></Device></response>");
    // Target groups are filed per server under this text, so every group call in these tests has
    // to pass the same key.
    key_ = server_->GetHostID().GetValueText();
    ASSERT_EQ(server_->FindTarget("iqn.m")->GetDevices()->size(), 1u);
    // The server's groups start with the general one, as the server's row makes it.
    ASSERT_TRUE(GetConnectionsGroupsManager().GetTargetGroup(key_, "")->IsGeneral());
  }
  // Adds a group without a description and returns it as the manager holds it. It uses EXPECT
  // because gtest's fatal ASSERT macros do not compile in a function that returns a value.
  SharedPtr<Group> TargetGroup(const std::string& name) {
    EXPECT_TRUE(GetConnectionsGroupsManager().AddTargetGroup(key_, name, ""));
    return GetConnectionsGroupsManager().GetTargetGroup(key_, name);
  }
  // Moves the target out of the general group, which it joins first as the server's row shows it.
  void Move(const char* target, const SharedPtr<Group>& group) {
    ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
    // Called for its effect, not its answer, which is why the result is dropped.
    groups.IsTargetInGroup(key_, groups.GetTargetGroup(key_, ""), target);
    // A failure here leaves only this helper; the calling test runs on with the failure recorded.
    ASSERT_TRUE(groups.MoveTargetToGroup(key_, group, target));
  }
  SharedPtr<SnapinItem> Item(const char* target) {
    return GetSnapinsStorage().CreateTargetItem(server_, server_->FindTarget(target));
  }
  // Fills a fresh menu and lists the entries of its first submenu, which is where the item puts
  // its commands. Mode 0 stands for a single selected target. A menu without that submenu gives an
  // empty list, so a comparison fails instead of dereferencing null.
  static std::vector<std::string> MenuOf(const SharedPtr<SnapinItem>& item, int mode = 0) {
    ui::Menu menu;
    EXPECT_TRUE(item->FillContextMenu(menu, mode));
    return menu.GetSubMenu(0) != nullptr ? Entries(*menu.GetSubMenu(0)) : std::vector<std::string>();
  }

  // Members are built in this order before SetUp runs and destroyed in reverse, so the scoped
  // configuration home outlives the device types and the connection.
  model_testing::ScopedConfigHome home_;
  model_testing::FreshDeviceTypes types_;
  SharedPtr<Connection> server_;
  std::string key_;
};

// Entries read as command id plus "+" for enabled or "-" for grayed; a leading blank marks an
// entry inside the submenu named in brackets before it.
TEST_F(TargetItemTest, TheMenuFollowsTheDevicesTheSelectionAndTheGroups) {
  // Only the general group: the move-to menu is grayed.
  const std::vector<std::string> tail = {"32870+", "32872+", "33704+", "[Move to]", " 33366-", "32814+"};
  // Takes the head by value, so each call appends the shared tail to its own copy and the tail
  // stays unchanged for the next expectation.
  auto with = [&](std::vector<std::string> head, std::vector<std::string> rest) {
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
  };
  EXPECT_EQ(MenuOf(Item("iqn.a")), with({"33781+", "33782+", "34102+"}, tail));
  EXPECT_EQ(MenuOf(Item("iqn.m")), with({"33781-", "33782-", "34102-"}, tail)) << "a mirror's target takes no device";
  // The same target as in the first check, whose device commands were enabled there: the
  // several-selected mode alone grays them.
  EXPECT_EQ(MenuOf(Item("iqn.a"), SnapinTarget::kSeveralSelected), with({"33781-", "33782-", "34102-"}, tail));

  // Groups general, Prod (holding iqn.m), Test: each target is offered the groups it is not in.
  const SharedPtr<Group> prod = TargetGroup("Prod");
  TargetGroup("Test");
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  Move("iqn.m", prod);
  ASSERT_TRUE(groups.IsTargetInGroup(key_, groups.GetTargetGroup(key_, ""), "iqn.a"));
  // Group ids count from 33501 in the order the groups were added, so Prod is 33501 and Test is
  // 33502. The general group has its own id, 33366, and is listed even for iqn.a, which is in it.
  EXPECT_EQ(MenuOf(Item("iqn.a")), (std::vector<std::string>{"33781+", "33782+", "34102+", "32870+", "32872+", "33704+",
                                                             "[Move to]", " 33366+", " 33501+", " 33502+", "32814+"}));
  // Prod holds iqn.m, so 33501 is left out, yet Test keeps 33502: the id follows the group's place
  // in the whole list, not its place in the menu. A handler can therefore map an id back to its
  // group whatever was skipped.
  EXPECT_EQ(MenuOf(Item("iqn.m")), (std::vector<std::string>{"33781-", "33782-", "34102-", "32870+", "32872+", "33704+",
                                                             "[Move to]", " 33366+", " 33502+", "32814+"}));
}

// The command ids stay the same in both modes and only the captions change, so the captions are
// looked up by id. Mnemonic marks are stripped to compare the plain words.
TEST_F(TargetItemTest, SeveralSelectedTargetsAreRemovedUnderTheSelectionsCaptions) {
  ui::Menu menu;
  ASSERT_TRUE(Item("iqn.a")->FillContextMenu(menu, SnapinTarget::kSeveralSelected));
  EXPECT_EQ(ui::StripMnemonics(menu.GetSubMenu(0)->GetCaptionById(32870)), "Remove Selected Targets");
  EXPECT_EQ(ui::StripMnemonics(menu.GetSubMenu(0)->GetCaptionById(32872)), "Force Remove Selected Targets");
  ui::Menu one;
  ASSERT_TRUE(Item("iqn.a")->FillContextMenu(one, 0));
  EXPECT_EQ(ui::StripMnemonics(one.GetSubMenu(0)->GetCaptionById(32870)), "Remove Target");
}

// Group n has the id 33500 + n, and the last one offered is 33620, which is group 120. With 122
// groups, G121 and G122 would need 33621 and 33622, so both must be missing from the menu.
TEST_F(TargetItemTest, GroupsBeyondTheLastHandledCommandAreLeftOut) {
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  ASSERT_TRUE(groups.IsTargetInGroup(key_, groups.GetTargetGroup(key_, ""), "iqn.a"));
  for (int i = 1; i <= 122; ++i) TargetGroup("G" + std::to_string(i));
  ui::Menu menu;
  ASSERT_TRUE(Item("iqn.a")->FillContextMenu(menu, 0));
  const ui::Menu& moveTo = *menu.GetSubMenu(0)->GetSubMenu(SnapinTarget::kMoveToPosition);
  const std::vector<int> ids = moveTo.CommandIds();
  ASSERT_EQ(ids.size(), 121u);  // the general entry and groups 1 to 120
  EXPECT_EQ(ids.back(), 33620);
  EXPECT_EQ(moveTo.GetCaptionById(33620), "G120");
}

// Only iqn.m is moved, so iqn.a still reports General. Having no clustered element in the server's
// answer, iqn.a reads "No", and its NAME_COMMON is empty although it has a display name. The
// display name is the alias where there is one, otherwise the target's own name.
TEST_F(TargetItemTest, FieldsNameTheTargetAndTheLastGroupHoldingIt) {
  const SharedPtr<Group> prod = TargetGroup("Prod");
  Move("iqn.m", prod);
  struct Case {
    const char* target;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"iqn.m", "TARGET_IQN_NAME", "iqn.m"}, {"iqn.m", "TARGET_ALIAS", "mirrors"},
      {"iqn.m", "TARGET_GROUP", "Prod"},     {"iqn.a", "TARGET_GROUP", "General"},
      {"iqn.a", "TARGET_CLUSTERING", "No"},  {"iqn.a", "NAME_COMMON", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Item(c.target)->GetFieldValue(c.key), c.value) << c.target << " " << c.key;
  EXPECT_EQ(Item("iqn.a")->GetDisplayName(), "iqn.a");
  EXPECT_EQ(Item("iqn.m")->GetDisplayName(), "mirrors");
}

}  // namespace
