// The menu bar as the console loads it: its popups completed, its nested popups given their
// command ids and every entry's caption and prompt in English, and the English texts of every
// key of the command table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/model/testing/scoped_config_home.h"
#include "console/services/localization/localization_manager.h"
#include "console/shell/command_table.h"
#include "console/shell/main_menu.h"
#include "console/shell/menu_description.h"
#include "platform/ui/menu/menu.h"

namespace {

// Holds a menu and the description tree that the walks pair with it, both built afresh for each
// test. `home_` is constructed before `SetUp` runs, so it is in place when the language is set.
class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    BuildMenuDescription(root_);
    menu_ = MakeMainMenu();
    for (int i = 0; i < menu_.GetItemCount(); ++i) {
      // The caption decides what is completed, so this has to run while the captions are still the
      // unlocalized ones. False leaves the backup console out.
      CompleteMenuBarPopup(*menu_.GetSubMenu(i), menu_.GetCaption(i), {"English", "Deutsch"}, false);
    }
  }
  // Every caption and prompt of the menu and its popups, depth first.
  static void CollectTexts(const ui::Menu& menu, std::vector<std::string>& texts) {
    // An entry's own texts come before those of its popup; separators are skipped as they carry no
    // text.
    for (int i = 0; i < menu.GetItemCount(); ++i) {
      if (menu.IsSeparator(i)) continue;
      texts.push_back(menu.GetCaption(i));
      texts.push_back(menu.GetPrompt(i));
      if (const ui::Menu* popup = menu.GetSubMenu(i)) CollectTexts(*popup, texts);
    }
  }

  model_testing::ScopedConfigHome home_;
  MenuItemDescription root_;
  ui::Menu menu_;
};

TEST_F(MainMenuTest, NestedPopupsTakeTheirCommandsByCaptionKey) {
  // Works on the captions as loaded, so these tests do not localize the menu first.
  ASSERT_TRUE(AssignNestedPopupIds(menu_, root_.children, false, ConsoleCommandTable()));
  ui::Menu& host = *menu_.GetSubMenu(1);
  ui::Menu& options = *menu_.GetSubMenu(4);
  // The top level keeps -1; Interface, Client Side, Server Side and Language get their rows'.
  EXPECT_EQ(menu_.GetItemId(1), ui::Menu::kSubMenuId);
  // The popup is found by search, not by a fixed position; -1 survives if there is none, and the
  // assertion below stops the test before it is used as an index.
  int interface = -1;
  for (int i = 0; i < host.GetItemCount(); ++i) {
    if (host.GetSubMenu(i) != nullptr) interface = i;
  }
  ASSERT_GE(interface, 0);
  // The parent gets 34000 while its children get 33999 and 34001, so the ids cannot come from
  // counting in menu order; they are looked up in the table.
  EXPECT_EQ(host.GetItemId(interface), 34000);
  EXPECT_EQ(host.GetSubMenu(interface)->GetItemId(0), 33999);
  EXPECT_EQ(host.GetSubMenu(interface)->GetItemId(1), 34001);
  EXPECT_EQ(options.GetItemId(0), 34003);
  // Debug has no row with an image for its key.
  EXPECT_EQ(options.GetItemId(options.GetItemCount() - 1), ui::Menu::kSubMenuId);
}

TEST_F(MainMenuTest, TopLevelCaptionsInUpperCaseAndNoMissingText) {
  ASSERT_TRUE(LocalizeCommandBar(menu_, root_.children, false, GetLocalizationManager()));
  std::vector<std::string> top;
  for (int i = 0; i < menu_.GetItemCount(); ++i) top.push_back(menu_.GetCaption(i));
  // The second entry is loaded as "Host" and reads "SERVER" here, so the captions are translated
  // and not merely put in upper case.
  EXPECT_EQ(top, (std::vector<std::string>{"FILE", "SERVER", "TARGET", "TOOLS", "OPTIONS", "HELP"}));
  const ui::Menu& host = *menu_.GetSubMenu(1);
  EXPECT_EQ(host.GetCaption(0), "Add Server");
  EXPECT_EQ(host.GetPrompt(0), "Add new Lumivane Server");
  EXPECT_EQ(menu_.GetSubMenu(0)->GetPrompt(0), "Quit Lumivane Management Console");
  EXPECT_EQ(menu_.GetPrompt(0), "") << "an empty description key gives an empty prompt";
  std::vector<std::string> texts;
  CollectTexts(menu_, texts);
  // The marker " * " stands for a missing text; the check covers prompts as well as captions, at
  // all depths.
  for (const std::string& text : texts) EXPECT_EQ(text.find(" * "), std::string::npos) << text;
}

TEST_F(MainMenuTest, AMenuLongerThanItsDescriptionEndsTheWalk) {
  // The added entry has no description to pair with. The walk has already done "Exit" when it
  // meets it, then stops and returns false.
  menu_.GetSubMenu(0)->AppendCommand(1, "extra");
  EXPECT_FALSE(LocalizeCommandBar(menu_, root_.children, false, GetLocalizationManager()));
  EXPECT_EQ(menu_.GetSubMenu(0)->GetCaption(0), "Exit") << "entries before the end are done";
  EXPECT_EQ(menu_.GetCaption(1), "Host") << "nothing after it";
}

TEST_F(MainMenuTest, LoadingCompletesTheLanguageAndHostPopups) {
  struct Case {
    int languages;
    int entries;
  };
  // The popup takes at most 13 languages: 13 fill it, with ids 33013 to 33025, and of 14 names the
  // last is dropped. With no names it ends up empty.
  for (const Case c : {Case{0, 0}, Case{2, 2}, Case{13, 13}, Case{14, 13}}) {
    ui::Menu menu = MakeMainMenu();
    std::vector<std::string> names;
    for (int i = 0; i < c.languages; ++i) names.push_back("Language " + std::to_string(i));
    CompleteMenuBarPopup(*menu.GetSubMenu(4), "&Options", names, false);
    CompleteMenuBarPopup(*menu.GetSubMenu(4), "&Options", names, false);  // again: no duplicates
    const ui::Menu& languages = *menu.GetSubMenu(4)->GetSubMenu(0);
    ASSERT_EQ(languages.GetItemCount(), c.entries) << c.languages;
    for (int i = 0; i < c.entries; ++i) {
      EXPECT_EQ(languages.GetItemId(i), 33013 + i);
      EXPECT_EQ(languages.GetCaption(i), names[static_cast<size_t>(i)]);
    }
  }
  // "Add Backup Host" stays only while the backup console is present.
  for (const bool backupConsole : {false, true}) {
    ui::Menu host = MakeMainMenu();
    // Makes sure the entry is there to begin with; otherwise its absence afterwards would prove
    // nothing.
    ASSERT_NE(host.GetSubMenu(1)->GetCaptionById(33800), "");
    CompleteMenuBarPopup(*host.GetSubMenu(1), "Host", {}, backupConsole);
    // An id that is not in the popup gives an empty caption, so comparing with "" tests for
    // presence.
    EXPECT_EQ(host.GetSubMenu(1)->GetCaptionById(33800) != "", backupConsole);
  }
  ui::Menu fresh = MakeMainMenu();
  // Another popup's caption leaves it as it is.
  const int before = fresh.GetSubMenu(2)->GetItemCount();
  CompleteMenuBarPopup(*fresh.GetSubMenu(2), "Target", {"English"}, false);
  EXPECT_EQ(fresh.GetSubMenu(2)->GetItemCount(), before);
}

TEST_F(MainMenuTest, EveryKeyOfTheCommandTableHasAnEnglishText) {
  const LocalizationManager& texts = GetLocalizationManager();
  std::string text;
  for (const CommandTableRow& row : ConsoleCommandTable().Rows()) {
    for (const std::string& key : {row.caption, row.description}) {
      // A row may leave a key empty, which means it has no such text, so there is nothing to
      // translate.
      if (key.empty()) continue;
      EXPECT_TRUE(texts.Translate(key, text)) << row.command << " " << key;
    }
  }
  // Checked by name because the loop above reaches just the keys held in table rows.
  EXPECT_TRUE(texts.Translate("IDS_ERR_MSG_DEVICE_NAME_GENERATE_FAILED", text));
}

}  // namespace
