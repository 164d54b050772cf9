// Context menus as a description declares them: the items kept, their command ids, what
// disables or hides them, and the UI menu the registrator builds.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "console/model/configuration_manager.h"
#include "console/plugins/menus/context_menu_description.h"
#include "console/plugins/menus/context_menu_registrator.h"
#include "console/plugins/testing/fake_device.h"
#include "console/plugins/testing/loaded.h"
#include "console/services/options/options_application.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "platform/ui/images/image.h"
#include "platform/ui/menu/menu.h"

namespace {

using plugins_testing::FakeDevice;

DeviceContextMenuSpecification MenuOf(const std::string& items) {
  return plugins_testing::Loaded<DeviceContextMenuSpecification>("<menu name='m'>" + items + "</menu>");
}

DeviceContextMenuItemSpecification ItemOf(const std::string& conditions) {
  return plugins_testing::Loaded<DeviceContextMenuItemSpecification>("<menuItem caption='c'>" + conditions +
                                                                     "</menuItem>");
}

// Runs first in this program: the ids start at 35000 for the process.
TEST(ContextMenus, AAItemsAndSubItemsTakeIdsInLoadOrderAlsoWhenDropped) {
  const DeviceContextMenuSpecification menu = MenuOf(
      "<menuItem caption='a'><subMenuItem caption='s1'/><subMenuItem caption='s2'/></menuItem>"
      "<menuItem caption='b'/><menuItem/><menuItem caption='d'><subMenuItem/></menuItem>");
  ASSERT_EQ(menu.GetItemCount(), 3u) << "an item without caption is dropped";
  EXPECT_EQ(menu.GetItem(0)->GetCommandId(), 35000);
  EXPECT_EQ(menu.GetItem(0)->GetSubItem(0)->GetCommandId(), 35001);
  EXPECT_EQ(menu.GetItem(0)->GetSubItem(1)->GetCommandId(), 35002);
  EXPECT_EQ(menu.GetItem(1)->GetCommandId(), 35003);
  EXPECT_EQ(menu.GetItem(2)->GetCommandId(), 35005) << "the dropped item used 35004";
  EXPECT_EQ(menu.GetItem(2)->GetSubItemCount(), 0u) << "its sub-item without caption used 35006";
  EXPECT_EQ(MenuOf("<menuItem caption='e'/>").GetItem(0)->GetCommandId(), 35007);
  EXPECT_EQ(menu.FindItemById(35003), menu.GetItem(1));
  EXPECT_EQ(menu.FindItemById(35001), nullptr) << "sub-items are not items";
  EXPECT_EQ(menu.GetItem(0)->GetSubItem(2), nullptr);
  EXPECT_FALSE(MenuOf("<menuItem/>").IsValid());
}

TEST(ContextMenus, ACommandWinsOverACallback) {
  const DeviceContextMenuSpecification menu = MenuOf(
      "<menuItem caption='a' command='Run'><callback id='Named'/></menuItem>"
      "<menuItem caption='b'><callback id='Named'/></menuItem><menuItem caption='c'>"
      "<callback id=''/><subMenuItem caption='s' command='Sub'><callback id='x'/></subMenuItem>"
      "<subMenuItem caption='t'><callback id='SubNamed'/></subMenuItem></menuItem>");
  EXPECT_EQ(menu.GetItem(0)->GetCommand(), "Run");
  EXPECT_EQ(menu.GetItem(0)->GetCallbackId().Get(), nullptr);
  ASSERT_NE(menu.GetItem(1)->GetCallbackId().Get(), nullptr);
  EXPECT_EQ(*menu.GetItem(1)->GetCallbackId(), "Named");
  EXPECT_EQ(menu.GetItem(2)->GetCallbackId().Get(), nullptr) << "an empty id is none";
  EXPECT_EQ(menu.GetItem(2)->GetSubItem(0)->GetCallbackId().Get(), nullptr);
  EXPECT_EQ(*menu.GetItem(2)->GetSubItem(1)->GetCallbackId(), "SubNamed");
}

TEST(ContextMenus, AccessConditionsDisableAndHide) {
  struct Case {
    const char* conditions;
    std::map<std::string, std::string> device;
    bool enabled;
    bool visible;
  };
  const Case cases[] = {
      {"<disableIf propertyName='m' function='Equal' param1='x'/>", {{"m", "X"}}, false, true},
      {"<disableIf propertyName='m' function='NotEqual' param1='x'/>", {{"m", "X"}}, true, true},
      {"<disableIf propertyName='m' function='Empty'/>", {}, false, true},
      {"<disableIf propertyName='m' function='NotEmpty'/>", {}, true, true},
      {"<disableIf propertyName='m' function='ContainNoCase' param1='B'/>", {{"m", "abc"}}, false, true},
      {"<disableIf propertyName='m' function='More' param1='1'/>", {{"m", "5"}}, true, true},
      {"<disableIf function='Empty'/>", {}, true, true},  // no propertyName: dropped
      {"<hideIf propertyName='m' function='Equal' param1='x'/>", {{"m", "x"}}, true, false},
      {"<hideIf propertyName='m' function='Equal' param1='x'/><disableIf propertyName='n' "
       "function='Empty'/><disableIfFunction name='IsActionDisabled' param1='Sync'/>",
       {{"m", "x"}}, false, false},
      // Mirrored-device functions.
      {"<disableIfFunction name='IsSyncNodeAndNotEqualNotSynchronized'/>",
       {{"ha_synch_status", "1"}, {"ha_node_type", "1"}}, false, true},
      {"<disableIfFunction name='IsSyncNodeAndNotEqualNotSynchronized'/>",
       {{"ha_synch_status", "3"}, {"ha_node_type", "1"}}, true, true},
      {"<disableIfFunction name='AllNodesNotSynchronized'/>",
       {{"ha_synch_status", "3"}, {"ha_partner_nodes_count", "2"},
        {"ha_partner_node1_sync_status", "3"}, {"ha_partner_node2_sync_status", "3"}},
       false, true},
      {"<disableIfFunction name='AllNodesNotSynchronized'/>",
       {{"ha_synch_status", "3"}, {"ha_partner_nodes_count", "2"},
        {"ha_partner_node1_sync_status", "3"}, {"ha_partner_node2_sync_status", "2"}},
       true, true},
      {"<disableIfFunction name='AllNodesNotSynchronized'/>",
       {{"ha_synch_status", "3"}, {"ha_partner_nodes_count", "many"}}, false, true},
      {"<disableIfFunction name='IsActionDisabled' param1='Sync'/>",
       {{"AvailableActions", "Extend:1,Sync:1,Remove:0"}}, true, true},
      {"<disableIfFunction name='IsActionDisabled' param1='Sync'/>",
       {{"AvailableActions", "Sync:0"}}, false, true},
      {"<disableIfFunction name='IsActionDisabled' param1='Sync'/>", {}, false, true},
      {"<disableIfFunction name='DeviceDoesntASourceOfAsyncReplica'/>", {{"ha_node_type", "1"}}, true, true},
      {"<disableIfFunction name='DeviceDoesntASourceOfAsyncReplica'/>", {{"ha_node_type", "2"}}, false, true},
      {"<disableIfFunction name='DeviceDoesntASourceOfAsyncReplica'/>", {}, false, true},
      {"<disableIfFunction name='allnodesnotsynchronized'/>", {{"ha_synch_status", "3"}}, true, true},
      {"<disableIfFunction name='NoSuchFunction'/>", {}, true, true},
  };
  for (const Case& c : cases) {
    const DeviceContextMenuItemSpecification item = ItemOf(c.conditions);
    const FakeDevice device(c.device);
    EXPECT_EQ(item.IsEnabled(&device), c.enabled) << c.conditions;
    EXPECT_EQ(item.IsVisible(&device), c.visible) << c.conditions;
  }
}

TEST(ContextMenus, TheRamDiskReplicationOptionDecidesItsFunction) {
  OptionsApplication& options = GetConfigurationManager().GetApplicationOptions();
  const DeviceContextMenuItemSpecification item =
      ItemOf("<disableIfFunction name='IsReplicationManagerForRAMDiskDoesntAllow'/>");
  const FakeDevice device;
  options.SetReplicationManagerForRamAllowed(false);
  EXPECT_FALSE(item.IsEnabled(&device));
  options.SetReplicationManagerForRamAllowed(true);
  EXPECT_TRUE(item.IsEnabled(&device));
}

TEST(ContextMenus, TheRegistratorLeavesHiddenEntriesOutAndNestsSubEntries) {
  ui::Menu menu;
  MenuContextMenuRegistrator registrator(menu, nullptr);
  registrator.AddItem("Open", 1, ui::Image(), true, true);
  IContextMenuRegistrator* hidden = registrator.AddItem("Hidden", 2, ui::Image(), true, false);
  hidden->AddItem("Lost", 20, ui::Image(), true, true);
  IContextMenuRegistrator* partners = registrator.AddItem("Partners", 3, ui::Image(), false, true);
  partners->AddItem("node-a", 30, ui::Image(), true, true);
  partners->AddItem("node-b", 31, ui::Image(), true, true);
  registrator.AddItem("Remove", 4, ui::Image(), false, true);
  EXPECT_EQ(menu.GetItemCount(), 3);
  EXPECT_EQ(menu.GetItemId(0), 1);
  EXPECT_EQ(menu.GetItemId(1), ui::Menu::kSubMenuId);
  ASSERT_NE(menu.GetSubMenu(1), nullptr);
  EXPECT_EQ(menu.GetSubMenu(1)->CommandIds(), (std::vector<int>{30, 31}));
  EXPECT_FALSE(menu.IsEnabledById(4));
  EXPECT_EQ(menu.GetCaptionById(20), "");
}

}  // namespace
