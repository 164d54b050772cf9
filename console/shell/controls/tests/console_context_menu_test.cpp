// The entries a plug-in registers for a device's menu, and the menu entries they become.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/shell/controls/console_context_menu.h"
#include "platform/ui/images/image.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/testing/test_picture.h"

namespace {

// The popup as "id caption [greyed]" lines, sub-menus as "> caption" followed by "  id caption".
std::vector<std::string> Lines(const ui::Menu& menu, const std::string& indent = "") {
  std::vector<std::string> lines;
  for (int i = 0; i < menu.GetItemCount(); ++i) {
    if (menu.IsSeparator(i)) {
      lines.push_back(indent + "--");
    } else if (const ui::Menu* sub = menu.GetSubMenu(i)) {
      lines.push_back(indent + "> " + menu.GetCaption(i));
      for (const std::string& line : Lines(*sub, indent + "  ")) lines.push_back(line);
    } else {
      const int id = menu.GetItemId(i);
      lines.push_back(indent + std::to_string(id) + " " + menu.GetCaption(i) + (menu.IsEnabledById(id) ? "" : " greyed"));
    }
  }
  return lines;
}

TEST(ConsoleContextMenu, RegistrationTable) {
  ConsoleContextMenu entries;
  // A sub-entry before its parent registers nothing.
  EXPECT_EQ(entries.RegisterSubItem(10, "early", 11, nullptr, true, true), 0);
  entries.RegisterItem("Snapshots", 10, nullptr, true, true);
  entries.RegisterItem("Hidden and disabled", 20, nullptr, false, false);
  entries.RegisterItem("Shown and disabled", 30, nullptr, false, true);
  entries.RegisterItem("Snapshots again", 10, nullptr, true, true);
  // Two parents with the one id: each its own copy.
  EXPECT_EQ(entries.RegisterSubItem(10, "Take", 12, nullptr, true, true), 4);
  EXPECT_EQ(entries.RegisterSubItem(99, "orphan", 13, nullptr, true, true), 4);
  entries.SetMenuTitle("Device");
  ASSERT_EQ(entries.GetItemCount(), 4);
  EXPECT_EQ(entries.GetMenuTitle(), "Device");
  const auto& first = *entries.GetItem(0)->GetSubItems();
  const auto& fourth = *entries.GetItem(3)->GetSubItems();
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(fourth.size(), 1u);
  EXPECT_NE(first[0].get(), fourth[0].get()) << "a copy each";
  EXPECT_EQ(first[0]->GetCaption(), "Take");
  EXPECT_TRUE(entries.GetItem(1)->GetSubItems()->empty());

  ui::Menu popup;
  popup.AppendCommand(32838, "Remove Device");
  AppendContextMenuEntries(entries, popup);
  EXPECT_EQ(Lines(popup), (std::vector<std::string>{"32838 Remove Device", "--", "> Snapshots", "  12 Take",
                                                    "30 Shown and disabled greyed", "> Snapshots again", "  12 Take"}));
  // No entries: the menu stays as it was, without a separator.
  ConsoleContextMenu none;
  ui::Menu untouched;
  AppendContextMenuEntries(none, untouched);
  EXPECT_EQ(untouched.GetItemCount(), 0);
  // Finding an entry: top level only, the first of its id.
  EXPECT_EQ(FindContextMenuItem(entries, 10), entries.GetItem(0));
  EXPECT_EQ(FindContextMenuItem(entries, 12), nullptr);
}

TEST(ConsoleContextMenu, APlugInRegistersThroughItsRegistrator) {
  ui::testing::TestApplication();
  ConsoleContextMenu entries;
  IContextMenuRegistrator& registrator = entries;
  const ui::Image icon = ui::testing::TestPicture(16, 16);
  ASSERT_FALSE(icon.IsNull());
  IContextMenuRegistrator* sub = registrator.AddItem("Mirror", 40, icon, true, true);
  ASSERT_NE(sub, nullptr);
  sub->AddItem("Resync", 41, ui::Image(), true, true);
  registrator.AddItem("Mirror", 40, ui::Image(), true, true);
  ASSERT_EQ(entries.GetItemCount(), 2);
  EXPECT_FALSE(entries.GetItem(0)->GetIcon().IsNull());
  EXPECT_TRUE(entries.GetItem(1)->GetIcon().IsNull());
  EXPECT_EQ(entries.GetItem(0)->GetSubItems()->size(), 1u);
  EXPECT_TRUE(entries.GetItem(1)->GetSubItems()->empty()) << "registered before the second parent existed";
  // Entries outlive their menu.
  std::shared_ptr<ConsoleContextMenuItem> kept;
  {
    ConsoleContextMenu shortLived;
    shortLived.RegisterItem("Kept", 50, nullptr, true, true);
    kept = shortLived.GetItem(0);
  }
  EXPECT_EQ(kept->GetCaption(), "Kept");
}

}  // namespace
