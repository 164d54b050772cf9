// The main window's menus and toolbars over a real storage node on loopback: the enable rules
// and button faces for each kind of selection, the text position and visibility messages, the
// saved layout, and a switch of the language.
#include <gtest/gtest.h>

#include "build_tree_paths.h"

#include <cctype>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/devices/tests/scripted_device_wizards.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/testing/image_file_device.h"
#include "console/model/testing/logged_in_node.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/localization/testing/marked_language.h"
#include "console/services/options/options_application.h"
#include "console/services/options/options_view.h"
#include "console/shell/command_bars.h"
#include "console/shell/console_shell_commands.h"
#include "console/shell/tab_customize_toolbar_page.h"
#include "console/shell/tests/e2e/main_window_over_node.h"
#include "console/pages/controls/markup_static.h"
#include "console/shell/console_main_frame.h"
#include "console/shell/details/console_snapin_details_view.h"
#include "console/shell/tree/console_tree_view.h"
#include "console/shell/tree/lv_console_tree_ctrl.h"
#include "console/shell/tree/lv_console_tree_ctrl_record.h"
#include "console/shell/tree/tests/tree_fixture.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/tabs/tab_control.h"
#include "platform/ui/app/profile.h"
#include "platform/ui/app/skin.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/testing/idle_events.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/wizard/property_sheet.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/command_update.h"
#include "platform/ui/window/messages.h"

namespace {

constexpr int kStandard = ConsoleCommandBars::kStandardBarId;
constexpr int kTools = ConsoleCommandBars::kToolsBarId;

class MainWindowBarsTest : public MainWindowOverNode {
 protected:
  ConsoleSnapinDetailsView& Details() { return *dynamic_cast<ConsoleSnapinDetailsView*>(frame_->GetDetailsView()); }
  void SelectNothing() {
    Tree().tree_control().ClearSelection();
    frame_->UpdateCommandBars();
  }
  ui::ToolBar& Bar(int id) { return *frame_->FindToolBar(id); }
  // The menu's commands and the toolbar's buttons that are enabled, as one line.
  std::string EnabledCommands() {
    std::string line;
    for (int id : {31892, 32892, 32891, 31893, 33392, 32893, 32895, 32896, 32897, 32898, 32905, 32906, 32907,
                   32908, 57665, 32888}) {
      if (frame_->menu().IsEnabledById(id)) line.append(std::to_string(id)).append(" ");
    }
    line += "|";
    ui::ToolBar& bar = Bar(kStandard);
    for (int i = 0; i < bar.GetControlCount(); ++i) {
      if (bar.IsControlEnabledAt(i) && bar.IsControlVisibleAt(i)) line.append(" ").append(std::to_string(bar.GetControlId(i)));
    }
    return line;
  }
  // The remove button: its command, icon and whether it is enabled.
  std::string RemoveButton() {
    ui::ToolBar& bar = Bar(kStandard);
    const int index = 8;
    return std::to_string(bar.GetControlId(index))
        .append(" ")
        .append(std::to_string(bar.GetIconAt(index)))
        .append(bar.IsControlEnabledAt(index) ? " enabled" : " disabled");
  }
};

TEST_F(MainWindowBarsTest, EnableRulesAndFacesFollowTheSelection) {
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  const std::string server = host_.GetValueText();
  ASSERT_NE(groups.GetTargetGroup(server, ConnectionsGroupsManager::GetGeneralTargetGroupName()).Get(), nullptr);
  ASSERT_TRUE(groups.AddTargetGroup(server, "Backup", ""));
  controller_.UpdateHostInTree(host_);

  struct Case {
    const char* caption;  // of the selected row; "" for none
    int kind;
    int state;            // the server's connection state meanwhile
    const char* enabled;
    const char* remove;
  };
  // The target rule's commands; Remove Target and Remove Device of the menu stay disabled, as
  // no page has a selected target or device.
  const std::string connected =
      "31892 32891 33392 32893 32895 32896 32898 32907 32908 57665 32888 | 32843 32886 32801 32840 32875 34137 ";
  const std::string serverRow = server;
  const Case cases[] = {
      // Add Server, Refresh and Help whatever the selection, the remove button with its face but
      // disabled without one; Exit and the add-device button stay hidden until something is
      // selected.
      {"", 0, 0, "32895 57665 32888 | 32843 32801 33001", "32873 31889 disabled"},
      {"demo", SnapinItem::kDevice, 0, "", "32841 222 enabled"},
      {"demo", SnapinItem::kTarget, 0, "", "32873 31889 enabled"},
      {"demo", SnapinItem::kDevice, 0, "", "32841 222 enabled"},
      {"Backup", SnapinItem::kTargetGroup, 0, "", "32873 31889 enabled"},
      {"demo", SnapinItem::kDevice, 0, "", "32841 222 enabled"},
      {serverRow.c_str(), SnapinItem::kServer, 0, "", "32841 222 disabled"},
      {serverRow.c_str(), SnapinItem::kServer, 1, "32895 32896 32897 32905 32906 57665 32888 | 32843 32885 32801 32840 33001",
       "32841 222 disabled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.caption) + " kind " + std::to_string(c.kind) + " state " + std::to_string(c.state));
    connection_->SetState(c.state);
    if (*c.caption == '\0') {
      SelectNothing();
    } else {
      Select(c.caption, c.kind);
    }
    const std::string face = std::string(c.remove).substr(0, 5);
    const std::string enabled =
        *c.enabled != '\0' ? std::string(c.enabled)
                            : connected + (std::string(c.remove).find(" enabled") != std::string::npos ? face + " " : "") + "33001";
    EXPECT_EQ(EnabledCommands(), enabled);
    EXPECT_EQ(RemoveButton(), c.remove);
  }
}

// Whatever is selected, the window asks its bars about their commands whenever the thread has
// nothing more to do; answers that change nothing leave the window no event, so the idle
// console's loop sleeps until something happens instead of keeping a core busy.
TEST_F(MainWindowBarsTest, AnIdleWindowGetsNoEventWhateverIsSelected) {
  const std::string server = host_.GetValueText();
  const struct {
    const char* caption;  // "" for nothing selected
    int kind;
  } cases[] = {{"", 0},
               {server.c_str(), SnapinItem::kServer},
               {"demo", SnapinItem::kDevice},
               {"demo", SnapinItem::kTarget},
               {server.c_str(), SnapinItem::kServer}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.caption) + " kind " + std::to_string(c.kind));
    if (*c.caption == '\0') {
      SelectNothing();
    } else {
      Select(c.caption, c.kind);
    }
    // The first turns draw what the new selection changed.
    ui::testing::PumpUntil([&] { return ui::testing::EventsReachingOverPasses(*frame_, 3) == 0; }, 5000);
    EXPECT_EQ(ui::testing::EventsReachingOverPasses(*frame_, 10), 0) << "ten idle turns of the loop";
  }
}

// The bars are updated after a command or a new selection, not when the selected server is
// lost: the commands its rules then disable must do nothing when they still arrive.
TEST_F(MainWindowBarsTest, ACommandOfAServerLostSinceTheBarsWereUpdatedDoesNothing) {
  ui::testing::ModalScript script;  // closes the lost-connection box
  device_wizards_testing::ScriptedDeviceWizards wizards;
  controller_.SetDeviceWizards(&wizards);
  Select(host_.GetValueText(), SnapinItem::kServer);
  // Add Device (Standard toolbar), Add Target, Add Device (menu) and a device kind.
  const int commands[] = {32875, 31892, 32891, 11115};
  for (const int command : commands) frame_->WindowProc(ui::msg::kCommand, static_cast<unsigned>(command), 0);
  EXPECT_EQ(wizards.made.size(), std::size(commands)) << "run while the server is connected";

  wizards.made.clear();
  node_->Stop();
  ASSERT_FALSE(controller_.RefreshTargetsAndDevices(host_));
  ASSERT_EQ(connection_->GetState(), Connection::kNotConnected);
  for (const int command : commands) frame_->WindowProc(ui::msg::kCommand, static_cast<unsigned>(command), 0);
  EXPECT_TRUE(wizards.made.empty());
  controller_.SetDeviceWizards(nullptr);
}

// A server lost while no command runs (a background refresh finds it gone): the bars follow
// once the window's thread has nothing more to do, Connect enabled and Disconnect greyed, as
// the server's own page already shows.
TEST_F(MainWindowBarsTest, TheBarsFollowAServerLostWithoutACommand) {
  ui::testing::ModalScript script;  // closes the lost-connection box
  Select(host_.GetValueText(), SnapinItem::kServer);
  ui::ToolBar& bar = *frame_->FindToolBar(ConsoleCommandBars::kStandardBarId);
  ASSERT_TRUE(bar.IsControlEnabled(shell_command::kToolbarDisconnect));
  ASSERT_FALSE(bar.IsControlEnabled(shell_command::kToolbarConnect));
  node_->Stop();
  ASSERT_FALSE(controller_.RefreshTargetsAndDevices(host_));
  ASSERT_EQ(connection_->GetState(), Connection::kNotConnected);
  EXPECT_TRUE(ui::testing::PumpUntil([&] {
    return bar.IsControlEnabled(shell_command::kToolbarConnect) && !bar.IsControlEnabled(shell_command::kToolbarDisconnect);
  }));
}

std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Every caption and tip of the bar, and of the menu with its popups.
void CollectTexts(const ui::Menu& menu, std::vector<std::string>& texts) {
  for (int i = 0; i < menu.GetItemCount(); ++i) {
    texts.push_back(menu.GetCaption(i));
    texts.push_back(menu.GetPrompt(i));
    if (const ui::Menu* popup = menu.GetSubMenu(i)) CollectTexts(*popup, texts);
  }
}
void CollectTexts(const ui::ToolBar& bar, std::vector<std::string>& texts) {
  for (int i = 0; i < bar.GetControlCount(); ++i) {
    texts.push_back(bar.GetCaptionAt(i));
    texts.push_back(bar.GetTooltipAt(i));
  }
}

TEST_F(MainWindowBarsTest, MenusAndToolbarsInEnglishWithAServerSelected) {
  Select(host_.GetValueText(), SnapinItem::kServer);
  std::vector<std::string> top;
  for (int i = 0; i < frame_->menu().GetItemCount(); ++i) top.push_back(frame_->menu().GetCaption(i));
  EXPECT_EQ(top, (std::vector<std::string>{"FILE", "SERVER", "TARGET", "TOOLS", "OPTIONS", "HELP"}));
  // The Host menu never shows 33800; the Language popup lists the built-in English at 33013.
  EXPECT_EQ(frame_->menu().GetSubMenu(1)->GetCaptionById(33800), "");
  const ui::Menu& languages = *frame_->menu().GetSubMenu(4)->GetSubMenu(0);
  ASSERT_EQ(languages.GetItemCount(), 1);
  EXPECT_EQ(languages.GetItemId(0), 33013);
  EXPECT_EQ(languages.GetCaption(0), "English");
  EXPECT_TRUE(frame_->menu().IsCheckedById(33013));
  EXPECT_EQ(Bar(kStandard).GetCaption(32843), "Refresh");
  EXPECT_NE(Bar(kStandard).GetTooltip(32843).find("Refresh Hosts and Targets List"), std::string::npos);
  EXPECT_EQ(Bar(kTools).GetCaption(33910), "Deploy TESSEL");
  EXPECT_EQ(Bar(kStandard).GetIconSize(), 32);
  EXPECT_FALSE(Bar(kStandard).IsControlVisible(32842)) << "Exit starts hidden";
  EXPECT_TRUE(Bar(kStandard).IsControlVisible(32875)) << "the add-device button shows with a selection";
  EXPECT_EQ(Bar(kStandard).GetCaption(32875), "Add Device");
  std::vector<std::string> texts;
  CollectTexts(frame_->menu(), texts);
  CollectTexts(Bar(kStandard), texts);
  CollectTexts(Bar(kTools), texts);
  for (const std::string& text : texts) EXPECT_EQ(text.find(" * "), std::string::npos) << text;
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("console_shell", "main_window_server")));
}

// The window of a first start, whose stored tree width is the options' default: the tree pane
// is wide enough for the server's row and the servers root.
TEST_F(MainWindowBarsTest, TheFirstStartsTreePaneShowsTheServersRow) {
  CloseWindow();
  GetConfigurationManager().GetViewOptions().SetDefaults();
  ASSERT_LT(GetConfigurationManager().GetViewOptions().GetTreeWidth(), 200) << "the stored width alone is too narrow";
  ASSERT_TRUE(OpenWindow());
  ui::ProcessPendingMessages();
  EXPECT_GE(Tree().GetClientSize().width, 200);
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("console_shell", "first_start")));
}

// Each menu of the menu bar opened as a press on its title opens it, as the window of its own
// that it is, with a server selected.
TEST_F(MainWindowBarsTest, EveryMenuOfTheMenuBarOpensAndIsPictured) {
  Select(host_.GetValueText(), SnapinItem::kServer);
  for (int i = 0; i < frame_->menu().GetItemCount(); ++i) {
    std::string name = "menu_" + frame_->menu().GetCaption(i);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(ui::testing::SaveMenuBarPopupScreenshot(*frame_, i, ui::testing::ScreenshotPath("console_shell", name)))
        << name;
  }
  EXPECT_FALSE(ui::testing::SaveMenuBarPopupScreenshot(*frame_, frame_->menu().GetItemCount(),
                                                       ui::testing::ScreenshotPath("console_shell", "menu_none")));
}

TEST_F(MainWindowBarsTest, TextPositionAndToolsToolbarMessages) {
  OptionsView& view = GetConfigurationManager().GetViewOptions();
  Select(host_.GetValueText(), SnapinItem::kServer);
  // "Hide Text" posts style 2 for both bars, "Below Icon" style 4.
  for (int bar : {kStandard, kTools}) frame_->WindowProc(ConsoleMainFrame::kApplyButtonStyleMessage, bar, 2);
  for (int bar : {kStandard, kTools}) {
    EXPECT_FALSE(Bar(bar).IsTextBelowIcons()) << bar;
    EXPECT_EQ(Bar(bar).GetStyleAt(0), ui::ButtonStyle::kIcon) << bar;
  }
  EXPECT_EQ(view.GetToolbarTextPosition(), 2);
  EXPECT_EQ(view.GetQuickToolbarTextPosition(), 2);
  for (int bar : {kStandard, kTools}) frame_->WindowProc(ConsoleMainFrame::kApplyButtonStyleMessage, bar, 3);
  EXPECT_EQ(Bar(kTools).GetStyleAt(1), ui::ButtonStyle::kIconAndCaption);
  for (int bar : {kStandard, kTools}) frame_->WindowProc(ConsoleMainFrame::kApplyButtonStyleMessage, bar, 4);
  for (int bar : {kStandard, kTools}) EXPECT_TRUE(Bar(bar).IsTextBelowIcons()) << bar;
  EXPECT_EQ(view.GetToolbarTextPosition(), 4);
  EXPECT_EQ(view.GetQuickToolbarTextPosition(), 4);
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("console_shell", "toolbars_text_below")));

  // A bar that does not exist: nothing changes, and the message answers 0.
  EXPECT_EQ(frame_->WindowProc(ConsoleMainFrame::kApplyButtonStyleMessage, 999, 2), 0);
  EXPECT_EQ(frame_->WindowProc(ConsoleMainFrame::kShowToolBarMessage, 999, 0), 0);
  EXPECT_EQ(view.GetToolbarTextPosition(), 4);
  EXPECT_EQ(view.GetQuickToolbarTextPosition(), 4);
  EXPECT_TRUE(Bar(kStandard).IsVisible());

  // The Tools toolbar's check box.
  frame_->WindowProc(ConsoleMainFrame::kShowToolBarMessage, kTools, 0);
  EXPECT_FALSE(Bar(kTools).IsVisible());
  EXPECT_FALSE(view.IsToolsToolbarShown());
  frame_->WindowProc(ConsoleMainFrame::kShowToolBarMessage, kTools, 1);
  EXPECT_TRUE(Bar(kTools).IsVisible());
  EXPECT_TRUE(view.IsToolsToolbarShown());
}

// The element of the markup with that Tag, depth first.
ui::markup::Element* FindTag(ui::markup::Element* element, const std::string& tag) {
  if (element == nullptr) return nullptr;
  if (element->tag() == tag) return element;
  for (size_t i = 0; i < element->child_count(); ++i) {
    if (ui::markup::Element* found = FindTag(element->child(i), tag)) return found;
  }
  return nullptr;
}

TEST_F(MainWindowBarsTest, ToolbarSettingsHideTextOnBothToolbars) {
  OptionsView& view = GetConfigurationManager().GetViewOptions();
  ASSERT_EQ(view.GetToolbarTextPosition(), 4);
  ui::testing::ModalScript script;
  std::string shownMarkup;
  bool oneButton = false;
  script.AnswerDialog([&](ui::Dialog& dialog) {
    auto& sheet = dynamic_cast<ui::PropertySheet&>(dialog);
    auto* page = dynamic_cast<CTabCustomizeToolbarPage*>(sheet.GetPage(0));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->markup(), nullptr);
    shownMarkup = page->markup()->GetMarkupText();
    oneButton = sheet.GetDlgItemText(ui::id::kCancel) == "OK" && !sheet.GetDlgItem(ui::id::kOk)->IsVisible();
    ASSERT_TRUE(ui::testing::SaveScreenshot(sheet, ui::testing::ScreenshotPath("console_shell", "toolbar_settings")));
    ui::markup::Element* hide = FindTag(page->markup()->GetMarkupElement(), "3");
    ASSERT_NE(hide, nullptr);
    const ui::Rect at = hide->bounds();
    ui::testing::Click(*page->markup(), ui::Point{at.left + 6, (at.top + at.bottom) / 2});
    sheet.EndDialog(ui::id::kCancel);
  });
  ASSERT_TRUE(frame_->ChooseMenuCommand(33826));
  EXPECT_EQ(script.unanswered(), 0);
  EXPECT_TRUE(oneButton) << "the sheet's one button says OK";
  EXPECT_NE(shownMarkup.find("IsChecked='True' Tag='1'>Below Icon</RadioButton>"), std::string::npos) << shownMarkup;
  EXPECT_NE(shownMarkup.find(">Show Tools Toolbar</CheckBox>"), std::string::npos);
  ASSERT_TRUE(ui::testing::PumpUntil([&] { return view.GetQuickToolbarTextPosition() == 2; }));
  EXPECT_EQ(view.GetToolbarTextPosition(), 2);
  for (int bar : {kStandard, kTools}) {
    EXPECT_FALSE(Bar(bar).IsTextBelowIcons()) << bar;
    EXPECT_EQ(Bar(bar).GetStyleAt(1), ui::ButtonStyle::kIcon) << bar;
  }
}

// The Standard and the Tools toolbar have no move handle: each bar's first shown button starts
// at the bar's left edge, where a handle would stand.
TEST_F(MainWindowBarsTest, TheToolbarsHaveNoMoveHandle) {
  frame_->WindowProc(ConsoleMainFrame::kShowToolBarMessage, kTools, 1);
  ui::testing::PumpUntil([&] { return Bar(kTools).IsVisible(); });
  for (int id : {kStandard, kTools}) {
    SCOPED_TRACE(id);
    ui::ToolBar& bar = Bar(id);
    ASSERT_TRUE(bar.IsVisible());
    int first = 0;
    while (first < bar.GetControlCount() && (!bar.IsControlVisibleAt(first) || bar.IsSeparator(first))) ++first;
    ASSERT_LT(first, bar.GetControlCount());
    const ui::Rect button = bar.GetControlRect(bar.GetControlId(first));
    // The bar's margin alone (4 pixels here) comes before it; a handle takes 9 more.
    EXPECT_LE(button.left, 6) << "the first button starts where a move handle would be";
  }
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("console_shell", "toolbar_no_gripper")));
}

TEST_F(MainWindowBarsTest, TheBarsLayoutComesBackAtTheNextStart) {
  frame_->WindowProc(ConsoleMainFrame::kShowToolBarMessage, kTools, 1);
  frame_->WindowProc(ConsoleMainFrame::kShowToolBarMessage, kStandard, 0);
  ASSERT_FALSE(Bar(kStandard).IsVisible());
  frame_->CloseWithoutQuestion();
  CloseWindow();
  ASSERT_TRUE(OpenWindow());
  EXPECT_FALSE(Bar(kStandard).IsVisible()) << "the layout saved under CommandBars hid it again";
  EXPECT_TRUE(Bar(kTools).IsVisible());

  // A stored layout that is no layout (damaged by hand): the window opens with its own.
  for (const char* damaged : {"%%% not a layout %%%", "AAAA", ""}) {
    CloseWindow();
    ASSERT_TRUE(ui::WriteProfileString("CommandBars", "Layout", damaged));
    ASSERT_TRUE(OpenWindow()) << damaged;
    EXPECT_TRUE(Bar(kStandard).IsVisible()) << damaged;
  }
}

TEST_F(MainWindowBarsTest, WithoutSkinsAChosenSkinIsStoredAndTheLookStays) {
  GetConfigurationManager().GetApplicationOptions().SetSkinsAllowed(false);
  OptionsView& view = GetConfigurationManager().GetViewOptions();
  Select(host_.GetValueText(), SnapinItem::kServer);
  const std::string before = ui::testing::ScreenshotPath("console_shell", "skin_before");
  const std::string after = ui::testing::ScreenshotPath("console_shell", "skin_after");
  ASSERT_TRUE(ui::testing::SaveScreenshot(*frame_, before));
  view.SetSkin(SkinRegistryCard{"Office2007.cjstyles", "Office 2007"});
  frame_->ApplySkin(GetConfigurationManager().GetStylesFolder(), view.GetSkin());
  ASSERT_TRUE(ui::testing::SaveScreenshot(*frame_, after));
  EXPECT_EQ(ReadBytes(before), ReadBytes(after));
  EXPECT_EQ(view.GetSkin(), "Office2007.cjstyles");
  ui::CommandUpdate named(33026);
  frame_->OnUpdateCommand(named);
  EXPECT_EQ(named.check(), 0);
  // The default look's command stores an empty name.
  frame_->WindowProc(ui::msg::kCommand, 33026, 0);
  EXPECT_EQ(view.GetSkin(), "");
  ui::CommandUpdate standard(33026);
  frame_->OnUpdateCommand(standard);
  EXPECT_EQ(standard.check(), 1);
  EXPECT_TRUE(standard.enabled());
  GetConfigurationManager().GetApplicationOptions().SetSkinsAllowed(true);
}

// The shipped skin through its command: the windows and the bars take its colours, a reopened
// window keeps it, a skin file that fails keeps the look, and the default look's command gives
// the console's own colours back.
TEST_F(MainWindowBarsTest, TheShippedSkinChangesTheLookABrokenOneKeepsItAndTheDefaultGivesItBack) {
  OptionsView& view = GetConfigurationManager().GetViewOptions();
  size_t slate = view.GetSkins().size();
  for (size_t i = 0; i < view.GetSkins().size(); ++i) {
    if (view.GetSkins()[i].fileName == "Slate.cjstyles") slate = i;
  }
  ASSERT_LT(slate, view.GetSkins().size()) << "the Styles folder ships the skin";
  EXPECT_EQ(view.GetSkins()[slate].displayName, "Slate");
  Select(host_.GetValueText(), SnapinItem::kServer);
  // A point of the Standard bar's own fill, at its right end (the bar as it is now: a window
  // reopened lays its bars out again).
  const auto barPixel = [this] {
    ui::ToolBar& standard = Bar(kStandard);
    const ui::Rect bar = standard.GetRect();
    return ui::testing::PixelAt(standard, ui::Point{bar.Width() - 4, bar.Height() / 2});
  };
  ASSERT_TRUE(Bar(kStandard).IsVisible());
  const ui::Color own = barPixel();
  EXPECT_EQ(own, (ui::Color{0xF0, 0xF0, 0xF0}));

  frame_->WindowProc(ui::msg::kCommand, static_cast<uintptr_t>(33027 + slate), 0);
  EXPECT_EQ(view.GetSkin(), "Slate.cjstyles");
  EXPECT_EQ(ui::LoadedSkinPath(), GetConfigurationManager().GetStylesFolder() + "Slate.cjstyles");
  EXPECT_EQ(barPixel(), (ui::Color{0xC9, 0xD3, 0xDE})) << "the skin's bars";
  ui::CommandUpdate chosen(static_cast<int>(33027 + slate));
  frame_->OnUpdateCommand(chosen);
  EXPECT_EQ(chosen.check(), 1);
  ASSERT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("ui", "skin")));

  // A reopened window takes the stored skin when it is made.
  CloseWindow();
  ASSERT_TRUE(OpenWindow());
  ASSERT_TRUE(Bar(kStandard).IsVisible());
  EXPECT_EQ(barPixel(), (ui::Color{0xC9, 0xD3, 0xDE}));

  // Broken files keep the look.
  os::testing::TempFolder styles;
  std::ofstream(styles.path() + "/Broken.cjstyles") << "<visualStyle><colors><color name='Bars' value='red'/>";
  for (const char* name : {"Broken.cjstyles", "Missing.cjstyles"}) {
    frame_->ApplySkin(styles.path() + "/", name);
    EXPECT_EQ(barPixel(), (ui::Color{0xC9, 0xD3, 0xDE})) << name;
  }

  frame_->WindowProc(ui::msg::kCommand, 33026, 0);
  EXPECT_EQ(view.GetSkin(), "");
  EXPECT_TRUE(ui::LoadedSkinPath().empty());
  EXPECT_EQ(barPixel(), own);
}

// A language of its own beside the built-in English: every English text with "DE-" before it.
class LanguageSwitchTest : public MainWindowBarsTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(localization_testing::WriteMarkedLanguage(languages_.path(), "de-de", "Deutsch", "DE-"));
    UseLocalizationsFolder(languages_.path() + "/");
    MainWindowBarsTest::SetUp();
  }
  void TearDown() override {
    MainWindowBarsTest::TearDown();
    DestroyLocalizationManager();
  }
  os::testing::TempFolder languages_;
};

TEST_F(LanguageSwitchTest, TheWindowFollowsTheChosenLanguage) {
  Select(host_.GetValueText(), SnapinItem::kServer);
  const ui::Menu& languages = *frame_->menu().GetSubMenu(4)->GetSubMenu(0);
  ASSERT_EQ(languages.GetItemCount(), 2);
  EXPECT_EQ(languages.GetCaption(0), "Deutsch");
  EXPECT_EQ(languages.GetCaption(1), "English");
  EXPECT_EQ(frame_->GetText(), "Lumivane Management Console");
  ui::TabControl& tabs = *Details().tabs();
  ASSERT_GT(tabs.GetItemCount(), 1) << "a server's pages";
  const std::string firstTab = tabs.GetItemText(0);
  ASSERT_EQ(firstTab.find("DE-"), std::string::npos);

  ASSERT_TRUE(frame_->ChooseMenuCommand(33013));
  EXPECT_EQ(tabs.GetItemText(0), "DE-" + firstTab);
  EXPECT_EQ(frame_->GetText(), "DE-Lumivane Management Console");
  EXPECT_EQ(frame_->menu().GetCaption(0), "DE-FILE");
  EXPECT_EQ(frame_->menu().GetSubMenu(1)->GetCaption(0), "DE-Add Server");
  EXPECT_EQ(Bar(kStandard).GetCaption(32843), "DE-Refresh");
  EXPECT_EQ(static_cast<LVConsoleTreeCtrlRecord*>(Tree().tree_control().GetRow(0)->record)->caption(),
            "DE-Lumivane Servers");
  EXPECT_TRUE(frame_->menu().IsCheckedById(33013));
  EXPECT_FALSE(frame_->menu().IsCheckedById(33014));
  std::vector<std::string> texts;
  CollectTexts(frame_->menu(), texts);
  CollectTexts(Bar(kStandard), texts);
  for (const std::string& text : texts) EXPECT_EQ(text.find(" * "), std::string::npos) << text;
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("console_shell", "main_window_other_language")));

  // The current language again: the texts are not applied anew.
  frame_->SetText("unchanged");
  ASSERT_TRUE(frame_->ChooseMenuCommand(33013));
  EXPECT_EQ(frame_->GetText(), "unchanged");
  ASSERT_TRUE(frame_->ChooseMenuCommand(33014));
  EXPECT_EQ(frame_->GetText(), "Lumivane Management Console");
  EXPECT_EQ(frame_->menu().GetCaption(0), "FILE");
}

}  // namespace
