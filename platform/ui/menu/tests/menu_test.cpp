/*
 * Tests menus from template text to chosen command: lookup by position and id, removal, pop-up
 * runs answered by a script, and refused documents. The fixture loads one template into the
 * process-wide registry before each of its tests, and those tests work on copies of menu 131. The
 * test of refused documents uses registries of its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/menu/menu.h"
#include "platform/ui/menu/menu_templates.h"
#include "platform/ui/menu/popup_menu.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/window.h"

namespace ui {
namespace {

const char* kMenus = R"(<menus>
  <menu id="131">
    <popup text="Server">
      <item id="32771" text="IDS_CTX_MENU_CONNECT_HOST"/>
      <item id="32772" text="" />
      <separator/>
      <popup text="IDS_CTX_MENU_MOVE_TO">
        <item id="32800" text="IDS_GROUP_A"/>
        <item id="32801" text="IDS_GROUP_B" style="disabled"/>
      </popup>
      <item id="32773" text="IDS_CTX_MENU_REFRESH" style="checked"/>
    </popup>
  </menu>
</menus>)";

// The console's translation pass: every non-empty caption that is a key becomes its text.
void Translate(Menu& menu) {
  for (int i = 0; i < menu.GetItemCount(); ++i) {
    // Separators answer 0 and are passed over; sub-menu items answer kSubMenuId, so their captions
    // are changed too before the walk goes down.
    if (menu.GetItemId(i) == 0) continue;
    const std::string caption = menu.GetCaption(i);
    if (!caption.empty()) menu.SetCaption(i, caption == "IDS_CTX_MENU_CONNECT_HOST" ? "Connect" : " * " + caption);
    if (Menu* sub = menu.GetSubMenu(i)) Translate(*sub);
  }
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestApplication();
    std::string error;
    // Loading again before each test replaces menu 131 under the same id, so the repeat adds no
    // second menu.
    ASSERT_TRUE(MenuTemplateRegistry::Instance().LoadXml(kMenus, &error)) << error;
  }
};

TEST_F(MenuTest, ATemplateMenuIsWalkedByPositionAndIdAndCopiesStandApart) {
  std::optional<Menu> loaded = MenuTemplateRegistry::Instance().Find(131);
  ASSERT_TRUE(loaded);
  ASSERT_EQ(loaded->GetItemCount(), 1);
  EXPECT_EQ(loaded->GetItemId(0), Menu::kSubMenuId);
  // A reference into loaded, so the translation below shows through it.
  Menu& context = *loaded->GetSubMenu(0);
  struct Case {
    int position;
    int id;
    const char* caption;
  };
  // Position 5 is one past the last of the five items and gives the bad-position answers, -2 and
  // an empty caption.
  const Case before[] = {{0, 32771, "IDS_CTX_MENU_CONNECT_HOST"}, {1, 32772, ""}, {2, 0, ""},
                         {3, Menu::kSubMenuId, "IDS_CTX_MENU_MOVE_TO"}, {4, 32773, "IDS_CTX_MENU_REFRESH"}, {5, -2, ""}};
  for (const Case& c : before) {
    EXPECT_EQ(context.GetItemId(c.position), c.id) << c.position;
    EXPECT_EQ(context.GetCaption(c.position), c.caption) << c.position;
  }
  Translate(*loaded);
  EXPECT_EQ(loaded->GetCaptionById(32771), "Connect");
  EXPECT_EQ(loaded->GetCaptionById(32772), "");  // empty captions are left alone
  EXPECT_EQ(context.GetCaption(3), " * IDS_CTX_MENU_MOVE_TO");
  EXPECT_EQ(loaded->GetCaptionById(32801), " * IDS_GROUP_B");  // found inside the sub-menu
  EXPECT_FALSE(loaded->IsEnabledById(32801));
  EXPECT_TRUE(loaded->IsCheckedById(32773));
  // The ids of a sub-menu stand where its item does: 32800 and 32801 come before 32773.
  EXPECT_EQ(loaded->CommandIds(), (std::vector<int>{32771, 32772, 32800, 32801, 32773}));
  // The registry keeps the untranslated template.
  EXPECT_EQ(MenuTemplateRegistry::Instance().Find(131)->GetCaptionById(32771), "IDS_CTX_MENU_CONNECT_HOST");
}

TEST_F(MenuTest, RemovingByIdTakesTheFirstCommandOfThatIdWhereverItStands) {
  Menu menu = *MenuTemplateRegistry::Instance().Find(131);
  struct Case {
    int id;
    bool removed;
    std::vector<int> left;
  };
  // The cases share one menu and build on each other, so their order matters: 32771 is removed by
  // the second and no longer found by the third.
  const Case cases[] = {
      {32801, true, {32771, 32772, 32800, 32773}},  // inside the sub-menu
      {32771, true, {32772, 32800, 32773}},
      {32771, false, {32772, 32800, 32773}},         // already gone
      {0, false, {32772, 32800, 32773}},             // a separator is no command
      {Menu::kSubMenuId, false, {32772, 32800, 32773}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(menu.RemoveById(c.id), c.removed) << c.id;
    EXPECT_EQ(menu.CommandIds(), c.left) << c.id;
  }
  // The separator and the sub-menu keep their places.
  EXPECT_EQ(menu.GetSubMenu(0)->GetItemCount(), 4);
}

TEST_F(MenuTest, APopupMenuAnswersTheChosenCommandAndMayTellItsOwner) {
  Window owner;
  ASSERT_TRUE(owner.Create(nullptr, 0, "ConsoleTreeView", "", Rect::FromSize(0, 0, 100, 100), 0));
  std::vector<int> commands;
  // The range takes in every command id of the template, so an unwanted notice would be recorded
  // too.
  owner.OnCommandRange(32771, 32801, 0, [&](int id) { commands.push_back(id); });
  // The sub-menu belongs to the temporary that Find returns, so it is copied before that temporary
  // ends with the statement.
  const Menu context = *MenuTemplateRegistry::Instance().Find(131)->GetSubMenu(0);
  struct Case {
    int answer;
    bool notify;
    int result;
  };
  // Only the first case both chooses a command and notifies, which is why commands ends as
  // {32800}; 32773 is returned without a notice.
  const Case cases[] = {
      {32800, true, 32800},  // inside the sub-menu
      {32773, false, 32773},
      {32801, true, 0},      // disabled: the menu is dismissed
      {0, true, 0},
  };
  for (const Case& c : cases) {
    // A new script for each run, made before Track blocks, keeps menus_shown at one entry.
    testing::ModalScript script;
    script.AnswerMenu(c.answer);
    PopupMenu popup(context, &owner);
    EXPECT_EQ(popup.Track({50, 50}, c.notify), c.result) << c.answer;
    ASSERT_EQ(script.menus_shown().size(), 1u);
    EXPECT_EQ(script.menus_shown()[0].front(), "IDS_CTX_MENU_CONNECT_HOST");
  }
  EXPECT_EQ(commands, (std::vector<int>{32800}));
}

TEST(MenuTemplates, DocumentsAreReadWholeOrRefusedWithTheFailingValue) {
  struct Case {
    const char* xml;
    const char* error;
  };
  // Errors start with the place reached: "menu" alone while the id is unread, then "menu 9", with
  // ", item" added inside an item. A wrong root fails before there is any place to name.
  const Case cases[] = {
      {R"(<menus><menu id="7"><item id="x" text="a"/></menu></menus>)", "menu 7, item: the attribute 'id' is not a number: 'x'"},
      {R"(<menus><menu><item id="1"/></menu></menus>)", "menu: the attribute 'id' is missing"},
      {R"(<menus><menu id="8"><item id="1" style="grey"/></menu></menus>)", "menu 8, item: unknown style word 'grey'"},
      {R"(<menus><menu id="9"><button/></menu></menus>)", "menu 9: unknown element 'button'"},
      {R"(<menu id="1"/>)", "the document's root element is not 'menus'"},
  };
  for (const Case& c : cases) {
    MenuTemplateRegistry registry;
    std::string error;
    EXPECT_FALSE(registry.LoadXml(c.xml, &error)) << c.xml;
    EXPECT_EQ(error, c.error) << c.xml;
  }
}

}  // namespace
}  // namespace ui
