// The panes of actions in real windows: the item's menu as icon-and-link pairs with the removal
// questions, the page's own actions, task links, the actions list with its highlight, and the
// switch list of the wizard pages; and a screenshot of a page made of them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/model/group.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/target.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/shell/console_images.h"
#include "console/shell/controls/device_removal.h"
#include "console/shell/panes/console_actions_pane.h"
#include "console/shell/panes/console_contex_menu_pane.h"
#include "console/shell/panes/console_contex_menu_pane_ex.h"
#include "console/shell/panes/console_properties_pane.h"
#include "console/shell/panes/console_switch_list.h"
#include "console/shell/panes/console_tasks_pane.h"
#include "console/shell/panes/markup_radio_button.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/markup/image_element.h"
#include "platform/ui/markup/scroll_viewer.h"
#include "platform/ui/markup/types.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_picture.h"

namespace {

using controls_testing::HostWindow;
using pane_testing::CentreOf;
using pane_testing::CountTyped;
using pane_testing::FindText;
using pane_testing::ByTag;
using pane_testing::LinkCentreOf;
using pane_testing::TextsOf;

// Button ids with which the scripted task dialogs are answered.
constexpr int kYes = 6;
constexpr int kNo = 7;

ui::Image Icon() { return ui::testing::TestPicture(16, 16); }


// A device item whose menu holds what a pane must leave out (a separator, a greyed entry, a
// sub-menu, an entry without caption) and what it shows ("Remove Device", own command 1).
class MenuItem : public SnapinItem {
 public:
  explicit MenuItem(SharedPtr<Connection> connection = {}, SharedPtr<Device> device = {})
      : SnapinItem(kDevice, std::move(connection), {}, {}) {
    SetDevice(std::move(device));
  }
  // Entries 2 to 4 are appended in both variants, so each test also checks that the pane leaves
  // them out. The flag and the caption are read at each call, which lets a test change them
  // between two renderings.
  bool FillContextMenu(ui::Menu& menu, int) override {
    ui::Menu& popup = menu.AppendSubMenu("");
    if (onlyUnusable) {
      popup.AppendSeparator();
    } else {
      popup.AppendCommand(kRemoveDeviceCommand, removeCaption);
      popup.AppendCommand(1, "Own");
    }
    popup.AppendCommand(2, "Greyed", false);
    popup.AppendSubMenu("More").AppendCommand(3, "Inside");
    popup.AppendCommand(4, "");
    return true;
  }
  ui::Image GetContextMenuIcon(unsigned) const override { return Icon(); }
  // Records the command instead of running it; the tests compare the whole list, so a command sent
  // twice or in the wrong order shows up.
  bool OnCommand(unsigned command) override {
    commands.push_back(command);
    return true;
  }
  std::vector<unsigned> commands;
  bool onlyUnusable = false;
  std::string removeCaption = "Remove Device";
};

class ActionPanesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    controls_testing::PrepareConsole();
    RegisterMarkupRadioButton();
    UseConsoleThemeIcons();
    // One type that no device names: every device of the replies falls back to it.
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("fallback", 0, "Fallback", "1", {}, "Any", false)), 11111);
    // The mirror plug-in's type, whose module names the plug-in (which the default product admits).
    ReleaseLumivaneProductsRegistry();
    // A fatal failure here ends SetUp and keeps the test body from running, so no test goes on
    // without the products that the mirror type needs.
    ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
    GetDeviceTypesRegistry().AddDeviceType(
        SharedPtr<DeviceInfo>(new DeviceInfo("HAImage", 0, "Duplane", "Duplane", {}, "Mirror", false)), 11111);
  }
  // The registries are reached through free functions and do not belong to the fixture, so what
  // SetUp added is released by hand. googletest calls this even when an assertion in SetUp has
  // failed.
  void TearDown() override {
    FreeDeviceTypesRegistry();
    ReleaseLumivaneProductsRegistry();
  }
  // A device of a server's list reply.
  static SharedPtr<Connection> ServerWith(const std::string& device) {
    // The connected state and the replies are set by hand. The device text goes into the reply as
    // it stands, so it has to be a complete Device element.
    SharedPtr<Connection> connection(new Connection(HostID("", "127.0.0.9", "3261"), {}, "", {}, true));
    connection->SetIdentificationText("");
    connection->SetState(Connection::kConnected);
    connection->SetTargets("<response></response>");
    connection->SetDevices("<response>" + device + "</response>");
    return connection;
  }
  // Messages are processed first so that pending layout is done before the link's place is read.
  // The assertion leaves only this helper: after a missing link the test itself goes on and fails
  // at its next expectations.
  void ClickLink(MarkupStatic& pane, const std::string& tag) {
    ui::ProcessPendingMessages();
    ui::markup::Element* link = ByTag(pane.GetMarkupElement(), "Hyperlink", tag);
    ASSERT_NE(link, nullptr) << tag;
    ui::testing::Click(pane, LinkCentreOf(*link));
  }
  // The icon carries the same tag as its link, the command id, so the element type tells the two
  // apart.
  void ClickIcon(MarkupStatic& pane, const std::string& tag) {
    ui::ProcessPendingMessages();
    ui::markup::Element* icon = ByTag(pane.GetMarkupElement(), "Image", tag);
    ASSERT_NE(icon, nullptr) << tag;
    ui::testing::Click(pane, CentreOf(*icon));
  }
  // As a fixture member the parent window outlives the panes, which are locals of the test bodies.
  HostWindow host{700, 560};
};

TEST_F(ActionPanesTest, TheItemsMenuBecomesActionsAndIconAndLinkRunTheSameCommand) {
  ConsoleContexMenuPane pane;
  ASSERT_TRUE(pane.Create(&host, 40, ui::Rect::FromSize(0, 0, 600, 60)));
  pane.Render();
  EXPECT_FALSE(pane.IsVisible()) << "no item: hidden";
  MenuItem* item = new MenuItem();
  // The SharedPtr passed in is a temporary: the pane's own reference keeps the item alive, and the
  // raw pointer is used up to the end of the test.
  pane.SetItem(SharedPtr<SnapinItem>(item));
  pane.Render();
  EXPECT_TRUE(pane.IsVisible());
  // Two of the menu's entries are left; TextsOf puts a "|" after each text, the last one included.
  EXPECT_EQ(TextsOf(pane), "Remove Device|Own|");
  ClickIcon(pane, "1");
  ClickLink(pane, "1");
  // One entry comes from the icon and one from the link.
  EXPECT_EQ(item->commands, (std::vector<unsigned>{1, 1}));
  // Only separators, greyed entries and sub-menus: an empty pane that stays visible.
  item->onlyUnusable = true;
  // The changed flag shows only after a new rendering, which asks the item for its menu again.
  pane.Render();
  EXPECT_EQ(pane.GetMarkupText(), "");
  EXPECT_TRUE(pane.IsVisible());
  // A caption that looks like markup shows as text and adds no link.
  item->onlyUnusable = false;
  item->removeCaption = "<Hyperlink Tag='2'>Greyed</Hyperlink>";
  pane.Render();
  // The two links are the commands themselves. Unescaped, the caption would add a third, with the
  // tag of the greyed entry.
  EXPECT_EQ(CountTyped(pane.GetMarkupElement(), "Hyperlink"), 2);
  EXPECT_EQ(ByTag(pane.GetMarkupElement(), "Hyperlink", "2"), nullptr);
}

TEST_F(ActionPanesTest, RemovalQuestionsOfTheActionPane) {
  struct Case {
    std::string type;
    std::string storage;
    std::vector<int> answers;
    std::vector<unsigned> commands;
  };
  // The first answer confirms the removal. A device with a storage is then asked about its child
  // device, and a "Duplane" device gets one more question at the end. No to both leaves 32838, yes
  // to the child only gives 33953, yes to the last only 33954, yes to both 33955. Without a
  // storage the second answer is already the last question's, so two times yes gives 33954.
  const std::vector<Case> cases = {
      {"Duplane", "base", {kYes, kYes, kYes}, {33955}},
      {"Duplane", "base", {kYes, kNo, kYes}, {33954}},
      {"Duplane", "base", {kYes, kYes, kNo}, {33953}},
      {"Duplane", "base", {kYes, kNo, kNo}, {32838}},
      {"Duplane", "", {kYes, kYes}, {33954}},
      {"Vorlanset", "", {kYes}, {32838}},
      {"Vorlanset", "base", {kNo}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " storage '" + c.storage + "' with " + std::to_string(c.answers.size()) + " answers");
    const SharedPtr<Connection> server = ServerWith("<Device><DeviceName>dev</DeviceName><DeviceType>" + c.type +
                                                    "</DeviceType><TargetName>t1</TargetName><storage>" + c.storage +
                                                    "</storage></Device>");
    MenuItem* item = new MenuItem(server, server->FindDevice("dev"));
    // Makes sure the reply was parsed and the device found, so that a wrong command further down
    // points at the pane and not at the test's data.
    ASSERT_NE(item->GetDevice().Get(), nullptr);
    ConsoleContexMenuPane pane;
    ASSERT_TRUE(pane.Create(&host, 41, ui::Rect::FromSize(0, 0, 600, 60)));
    pane.SetItem(SharedPtr<SnapinItem>(item));
    pane.Render();
    // Kept to show that a refused removal leaves the pane as it was.
    const std::string before = pane.GetMarkupText();
    ui::testing::ModalScript script;
    // The answers are queued before the click because the dialogs are modal: the click does not
    // return until the last of them is closed.
    for (int answer : c.answers) script.AnswerTaskDialog(ui::testing::PressButton(answer));
    // The link keeps the menu's command id whatever the device is; only the command that reaches
    // the item depends on the answers.
    ClickLink(pane, "32838");
    EXPECT_EQ(item->commands, c.commands);
    // No answer left over and as many dialogs as answers: together they prove that the pane asked
    // exactly the expected questions.
    EXPECT_EQ(script.unanswered(), 0);
    EXPECT_EQ(script.task_dialogs_shown().size(), c.answers.size());
    if (c.commands.empty()) {
      EXPECT_EQ(pane.GetMarkupText(), before);
    }
    // The size test leaves out the refused case, where a storage is set but only the first dialog
    // appears, so there is no second one to read.
    if (c.storage == "base" && c.answers.size() > 1) {
      EXPECT_EQ(script.task_dialogs_shown()[1].content,
                "Device dev uses another Device as Storage, do you want to remove Child Device base too?");
    }
  }
}

TEST_F(ActionPanesTest, APagesOwnActionsRunOnlyWhenEnabled) {
  ConsoleContexMenuPaneEx pane;
  ASSERT_TRUE(pane.Create(&host, 42, ui::Rect::FromSize(0, 0, 600, 120)));
  std::vector<unsigned> ran;
  pane.SetActionClickHandler([&](unsigned command) { ran.push_back(command); });
  auto enabled = std::make_shared<ConsoleContexMenuPaneEx::Action>();
  // The caption and the tip hold characters that would break the markup if they went in raw: angle
  // brackets in a text, and both kinds of quotes in an attribute.
  enabled->caption = "Start <all>";
  enabled->toolTip = "it's \"quoted\"";
  enabled->commandId = 11;
  enabled->icon = Icon();
  auto disabled = std::make_shared<ConsoleContexMenuPaneEx::Action>();
  disabled->caption = "Stop";
  disabled->commandId = 12;
  disabled->enabled = false;
  disabled->icon = Icon();
  pane.AddAction(enabled);
  pane.AddAction(disabled);
  pane.Render();
  // On failure the markup text is printed, which is the quickest way to see why no tree came of
  // it.
  ASSERT_NE(pane.GetMarkupElement(), nullptr) << pane.GetMarkupText();
  EXPECT_EQ(TextsOf(pane), "Start <all>|Stop|");
  ClickLink(pane, "11");
  ClickIcon(pane, "11");
  ClickIcon(pane, "12");
  // A disabled action has no link, so its caption is looked up as a plain text block. Both its
  // icon and its caption are clicked, as either could wrongly run the command.
  ui::markup::Element* grey = FindText(pane.GetMarkupElement(), "TextBlock", "Stop");
  ASSERT_NE(grey, nullptr);
  ui::testing::Click(pane, CentreOf(*grey));
  EXPECT_EQ(ran, (std::vector<unsigned>{11, 11})) << "the disabled action ran nothing";
  // The row is horizontal by default, and the attribute is absent then.
  EXPECT_EQ(pane.GetMarkupText().find("Orientation='Vertical'"), std::string::npos);
  pane.SetVertical(true);
  pane.Render();
  // The rendering made a new tree; its bounds are read only after the pending messages have been
  // handled.
  ui::ProcessPendingMessages();
  EXPECT_NE(pane.GetMarkupText().find("Orientation='Vertical'"), std::string::npos);
  const ui::Rect first = ByTag(pane.GetMarkupElement(), "Image", "11")->bounds();
  const ui::Rect second = ByTag(pane.GetMarkupElement(), "Image", "12")->bounds();
  EXPECT_GT(second.top, first.top) << "one per line";
}

TEST_F(ActionPanesTest, TaskLinksHideCaptionAndTitleInPlace) {
  ConsolePageConfigurationHeader header;
  ASSERT_TRUE(header.Create(&host, 43, ui::Rect::FromSize(0, 0, 600, 40)));
  header.AddTask(1, "Add");
  header.AddTask(2, "Middle", false);
  header.AddTask(3, "Remove & <clean>");
  header.SetAllTasksVisible(0);  // before the first rendering: nothing changes
  header.SetTitle("Server <one>");
  header.Render();
  // This pointer is used to the end of the test, which is sound only because the later changes
  // keep the tree.
  ui::markup::Element* root = header.GetMarkupElement();
  ASSERT_NE(root, nullptr) << header.GetMarkupText();
  // Each link's block is named by its task id, and the link inside it by the id with "_link"
  // added.
  ASSERT_NE(root->FindName("1"), nullptr);
  EXPECT_EQ(root->FindName("1")->visibility(), ui::markup::Visibility::kVisible);
  EXPECT_EQ(root->FindName("2")->visibility(), ui::markup::Visibility::kCollapsed);
  EXPECT_EQ(root->FindName("3")->visibility(), ui::markup::Visibility::kVisible);
  // The shown separators: the first link's only (the hidden one takes its own with it).
  int separators = 0;
  for (const char* name : {"1", "2", "3"}) {
    const ui::markup::Element* block = root->FindName(name);
    // The bar is part of the block's own text, so a hidden block's bar must not be counted. Here
    // block 1 has one, block 2 is collapsed and block 3 is the last.
    if (block->visibility() == ui::markup::Visibility::kVisible && block->GetText().find('|') != std::string::npos) {
      ++separators;
    }
  }
  EXPECT_EQ(separators, 1);
  EXPECT_EQ(root->FindName("3_link")->GetText(), "Remove & <clean>");
  EXPECT_EQ(root->FindName("ctlTitleName")->GetText(), "Server <one>");
  // Taken after the rendering; together with the root pointer it tells a change in place from a
  // rebuild.
  const std::string markup = header.GetMarkupText();
  header.SetTaskCaption(3, "Renamed <x>");
  header.SetTitle("Other");
  header.SetTaskVisible(2, true);
  // An id the strip does not hold is ignored.
  header.SetTaskCaption(99, "nobody");
  EXPECT_EQ(header.GetMarkupText(), markup) << "changed in place, not rebuilt";
  EXPECT_EQ(header.GetMarkupElement(), root);
  EXPECT_EQ(root->FindName("3_link")->GetText(), "Renamed <x>");
  EXPECT_EQ(root->FindName("ctlTitleName")->GetText(), "Other");
  EXPECT_EQ(root->FindName("2")->visibility(), ui::markup::Visibility::kVisible);
  header.HideAllTasks();
  EXPECT_EQ(root->FindName("1")->visibility(), ui::markup::Visibility::kCollapsed);
  // Links report their task id.
  header.SetAllTasksVisible(1);
  // The handler is set after the rendering and still receives the clicks of the links that exist
  // already.
  std::vector<std::string> clicked;
  header.SetLinkClickHandler([&](ui::markup::Element& link, ui::markup::EventArgs&) { clicked.push_back(link.tag()); });
  ui::ProcessPendingMessages();
  ClickLink(header, "1");
  EXPECT_EQ(clicked, (std::vector<std::string>{"1"}));
}

// Bars stand only between shown links: hiding the last link, at rendering or in place, leaves
// no bar at the end of the row.
TEST_F(ActionPanesTest, TaskLinksNeverEndInASeparator) {
  ConsolePageConfigurationHeader header;
  ASSERT_TRUE(header.Create(&host, 47, ui::Rect::FromSize(0, 0, 600, 40)));
  header.AddTask(1, "Add");
  header.AddTask(2, "Remove");
  header.AddTask(3, "Last", false);
  header.Render();
  ui::markup::Element* root = header.GetMarkupElement();
  ASSERT_NE(root, nullptr) << header.GetMarkupText();
  // The shown links' texts, each block's text trimmed, joined by "/".
  const auto row = [&] {
    // Rebuilds the row as a user reads it, from the visible blocks only.
    std::string shown;
    for (const char* name : {"1", "2", "3"}) {
      const ui::markup::Element* block = root->FindName(name);
      if (block == nullptr || block->visibility() != ui::markup::Visibility::kVisible) continue;
      std::string text = block->GetText();
      // The separator is " | ", so a block's text ends in a space. A text of spaces only becomes
      // empty: the first erase removes it all, and in the second npos + 1 wraps to 0.
      text.erase(0, text.find_first_not_of(' '));
      text.erase(text.find_last_not_of(' ') + 1);
      shown.append(shown.empty() ? "" : "/").append(text);
    }
    return shown;
  };
  EXPECT_EQ(row(), "Add |/Remove") << "the last link hidden from the start";
  header.SetTaskVisible(3, true);
  // Showing the last link gives the second one its bar, though nothing about the second link
  // itself was changed.
  EXPECT_EQ(row(), "Add |/Remove |/Last");
  header.SetTaskVisible(3, false);
  EXPECT_EQ(row(), "Add |/Remove") << "hidden in place";
  header.SetTaskVisible(2, false);
  // With links 2 and 3 both hidden the first loses its bar too: what counts is whether a later
  // link is shown, not just whether one exists.
  EXPECT_EQ(row(), "Add");
  header.SetAllTasksVisible(1);
  EXPECT_EQ(row(), "Add |/Remove |/Last");
  // The same root after all the changes means that the bars were updated without a rebuild.
  EXPECT_EQ(header.GetMarkupElement(), root) << "all in place";
}

TEST_F(ActionPanesTest, TheActionsListAndItsHighlight) {
  ConsoleActionsPane pane;
  ASSERT_TRUE(pane.Create("IDS_TRV_CONNECTIONS", 0, ui::Rect::FromSize(0, 0, 400, 300), &host, 44));
  pane.AddAction("IDS_CTX_MENU_ADD_HOSTS", "IDS_CTX_MENU_ADD_HOSTS_DESCRIPTION", 1, 141);
  pane.AddAction("IDS_CTX_MENU_REFRESH", "", 2, 141);
  EXPECT_TRUE(pane.SelectAction(1)) << "before rendering: by id";
  // An id that no action has is refused.
  EXPECT_FALSE(pane.SelectAction(9));
  // The actions were added as message keys, so they are translated before they are rendered.
  pane.Localize();
  pane.Render();
  EXPECT_EQ(pane.title(), "Lumivane Servers");
  // Refresh has no description, and its empty text block gives the second "|" at the end.
  EXPECT_EQ(TextsOf(pane), "Add Server|Add new Lumivane Server|Refresh||");
  EXPECT_TRUE(pane.SelectAction(2));
  ui::markup::Element* root = pane.GetMarkupElement();
  // The highlight moves: the action selected before rendering loses its colour when the other one
  // gets it.
  EXPECT_EQ(root->FindName("1")->GetBrush(ui::markup::Property::kBackground).color.alpha, 0) << "transparent";
  const ui::markup::Brush highlight = root->FindName("2")->GetBrush(ui::markup::Property::kBackground);
  EXPECT_EQ(highlight.color, ui::markup::Color32::Opaque(0xC3, 0xD6, 0xFF));
  pane.ShowDescriptions(0);
  pane.Render();
  // Without descriptions the empty block of Refresh is gone as well, so a single "|" ends the
  // list.
  EXPECT_EQ(TextsOf(pane), "Add Server|Refresh|");
  pane.RemoveAllActions();
  pane.Render();
  // Removing the actions drops the selection too; 0 stands for no action.
  EXPECT_EQ(pane.selected_action(), 0u);
}

TEST_F(ActionPanesTest, TheSwitchListWrapsPastItsHeaderAndTellsItsParentOfClicks) {
  // Counts the selection messages and passes each message on, so that the window otherwise behaves
  // like the common host. It is declared before the list, whose parent it is, and so outlives it.
  class Parent : public HostWindow {
   public:
    intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
      if (message == ConsoleSwitchList::kSelectionMessage) ++notified;
      return HostWindow::WindowProc(message, wparam, lparam);
    }
    int notified = 0;
  } parent;
  ConsoleSwitchList list;
  ASSERT_TRUE(list.Create(ui::Rect::FromSize(0, 0, 560, 280), &parent, 45));
  // The header takes index 0, so the choices are 1 and 2.
  list.AddItem("Virtual <devices>", "", "", ConsoleSwitchList::kHeader);
  list.AddItem("Image \"A\"", "An image file", "imageA", ConsoleSwitchList::kFolderChoice);
  list.AddItem("Mirror B", "Two copies", "mirrorB", 0);
  list.SetSelectedIndex(1);
  list.Render();
  ASSERT_NE(list.GetMarkupElement(), nullptr) << list.GetMarkupText();
  // The key presses below need the list to have the focus.
  list.SetFocus();
  ui::ProcessPendingMessages();
  const auto down = [&] { ui::testing::PressKey(list, ui::testing::Key::kDown); };
  down();
  EXPECT_EQ(list.GetSelectedIndex(), 2u);
  down();
  // From 2 the next place is the header at 0, which cannot be chosen, so the selection goes on to
  // 1.
  EXPECT_EQ(list.GetSelectedIndex(), 1u) << "wrapped past the header";
  ui::testing::PressKey(list, ui::testing::Key::kUp);
  EXPECT_EQ(list.GetSelectedIndex(), 2u) << "wrapped backwards past the header";
  EXPECT_EQ(parent.notified, 0) << "the arrows tell no one";
  // The elements of the choices are named by their captions, and the focus follows the selection.
  EXPECT_TRUE(list.GetMarkupElement()->FindName("Mirror B")->IsKeyboardFocused());
  // A click on a description selects its choice and tells the parent.
  ClickLink(list, "imageA");
  // The tag of a description's link is the key of its choice.
  EXPECT_EQ(list.GetSelectedIndex(), 1u);
  EXPECT_EQ(list.GetSelectedKind(), ConsoleSwitchList::kFolderChoice);
  EXPECT_EQ(parent.notified, 1);
  // Keys are compared without regard to case. An unknown key gives 0, the header's index, which is
  // not a choice and so can mean "none".
  EXPECT_EQ(list.FindItemByKey("MIRRORB"), 2u);
  EXPECT_EQ(list.FindItemByKey("none"), 0u);
  list.SetSelectedIndex(3);
  // An index past the end selects nothing, and 0 is reported rather than the last valid choice.
  EXPECT_EQ(list.GetSelectedIndex(), 0u);
}

// A list longer than its scrolling area: a click on a choice further down keeps the list where
// the user scrolled it, and the arrow keys scroll the choice they select into sight.
TEST_F(ActionPanesTest, TheSwitchListKeepsItsChoiceInSight) {
  ConsoleSwitchList list;
  ASSERT_TRUE(list.Create(ui::Rect::FromSize(0, 0, 560, 300), &host, 46));
  list.AddItem("Devices", "", "", ConsoleSwitchList::kHeader);
  // With the header at 0, "Choice n" has the index n + 1; the helper below converts back.
  for (int i = 0; i < 30; ++i) {
    list.AddItem("Choice " + std::to_string(i), "Description " + std::to_string(i), "k" + std::to_string(i),
                 ConsoleSwitchList::kDeviceChoice);
  }
  list.Render();
  ui::ProcessPendingMessages();
  // The viewer is fetched anew at each use: a rendering builds a new tree, and a kept pointer
  // would refer to the old one.
  const auto viewer = [&] {
    return dynamic_cast<ui::markup::ScrollViewer*>(list.GetMarkupElement()->child(0));
  };
  ASSERT_NE(viewer(), nullptr);
  // In sight: the choice's row lies within the scrolling area's visible part.
  const auto inSight = [&](size_t index) {
    const ui::markup::Element* choice = list.GetMarkupElement()->FindName("Choice " + std::to_string(index - 1));
    if (choice == nullptr) return false;
    const int top = viewer()->bounds().top;
    // The whole row must fit: with the area's top at 10 and a viewport of 200, a row from 190 to
    // 210 counts and one from 195 to 215 does not.
    return choice->bounds().top >= top && choice->bounds().bottom <= top + viewer()->viewport();
  };
  // Three presses on the scroll bar's track, a page each.
  const ui::Rect bar = viewer()->BarRect();
  // An empty bar would mean that all the choices fit, and the test would prove nothing.
  ASSERT_FALSE(bar.IsEmpty()) << "the list scrolls";
  // The point is 5 pixels above the bar's lower end, in the middle of its width.
  for (int i = 0; i < 3; ++i) ui::testing::Click(list, {(bar.left + bar.right) / 2, bar.bottom - 5});
  const int scrolled = viewer()->offset();
  ASSERT_GT(scrolled, 0);
  ui::markup::Element* choice = list.GetMarkupElement()->FindName("Choice 22");
  ASSERT_NE(choice, nullptr);
  // The chosen row has to be in sight already: otherwise selecting it could rightly scroll the
  // list, and the comparison of offsets below would fail for the wrong reason.
  ASSERT_TRUE(inSight(23)) << "Choice 22 is shown at " << choice->bounds().top;
  ui::testing::Click(list, CentreOf(*choice));
  ui::ProcessPendingMessages();
  EXPECT_EQ(list.GetSelectedIndex(), 23u);
  // The click changes the selection while the list is scrolled, so this would be 0 if the place
  // were lost.
  EXPECT_EQ(viewer()->offset(), scrolled) << "the list stays where it was";
  EXPECT_TRUE(inSight(23));
  // Down to the end and past it, and Up past the start: the selected choice is always shown.
  for (int i = 0; i < 10; ++i) {
    // Ten presses from 23: seven reach 30, the eighth wraps to 1, and the last two end at 3. The
    // check after each press covers both the slow scrolling down and the jump back to the top.
    ui::testing::PressKey(list, ui::testing::Key::kDown);
    EXPECT_TRUE(inSight(list.GetSelectedIndex())) << "after Down to " << list.GetSelectedIndex();
  }
  EXPECT_EQ(list.GetSelectedIndex(), 3u) << "wrapped past the header";
  ui::testing::PressKey(list, ui::testing::Key::kUp);
  ui::testing::PressKey(list, ui::testing::Key::kUp);
  EXPECT_EQ(list.GetSelectedIndex(), 1u);
  EXPECT_TRUE(inSight(1));
  ui::testing::PressKey(list, ui::testing::Key::kUp);
  // Up from the first choice skips the header and lands on the last one, which makes the list jump
  // its full length.
  EXPECT_EQ(list.GetSelectedIndex(), 30u);
  EXPECT_TRUE(inSight(30));
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(list, ui::testing::ScreenshotPath("panes", "switch_list_scrolled")));
  // Filled anew, it shows from the top.
  list.RemoveAllItems();
  for (int i = 0; i < 30; ++i) list.AddItem("Other " + std::to_string(i), "", "o" + std::to_string(i), 0);
  list.Render();
  // The list stood at its far end just before, so 0 shows that the old offset is not carried over
  // to new items.
  EXPECT_EQ(viewer()->offset(), 0);
}

// The pictures the panes name by number: the connection states of the properties pane, the
// header and choice icons of the switch list. Each draws at 16 pixels, from the console's icons.
TEST_F(ActionPanesTest, ThePanesPicturesDraw) {
  ConsolePropertiesPane properties;
  ASSERT_TRUE(properties.Create(&host, 54, ui::Rect::FromSize(0, 0, 600, 100)));
  // Two entries that differ in their last field, 1 and 0, to bring up both state pictures.
  properties.AddConnectionListProperty(1, "Portals", "1.2.3.4$3260$1;5.6.7.8$3260$0");
  properties.Localize();
  properties.Render();
  ConsoleSwitchList list;
  ASSERT_TRUE(list.Create(ui::Rect::FromSize(0, 100, 560, 200), &host, 55));
  list.AddItem("Virtual devices", "", "", ConsoleSwitchList::kHeader);
  list.AddItem("Folder", "", "folder", ConsoleSwitchList::kFolderChoice);
  list.AddItem("Image file", "", "image", ConsoleSwitchList::kDeviceChoice);
  list.Render();
  ui::ProcessPendingMessages();
  std::vector<std::string> drawn;
  // A std::function because the lambda calls itself. It notes an element before its children, so
  // the pictures come in document order.
  const std::function<void(ui::markup::Element*)> collect = [&](ui::markup::Element* element) {
    if (auto* image = dynamic_cast<ui::markup::ImageElement*>(element)) {
      const ui::Image picture = image->Picture(16);
      drawn.push_back(image->GetString(ui::markup::Property::kSource) + (picture.IsNull() ? " none" : " drawn"));
      // A picture that is not found takes no room, while one that is found is laid out 16 pixels
      // high.
      EXPECT_EQ(image->bounds().Height(), picture.IsNull() ? 0 : 16) << drawn.back();
    }
    // A null element is allowed: the cast above gives null for it and the loop ends at once.
    for (size_t i = 0; element != nullptr && i < element->child_count(); ++i) collect(element->child(i));
  };
  collect(properties.GetMarkupElement());
  collect(list.GetMarkupElement());
  // The first two come from the properties pane, the entry ending in 1 first. The other three are
  // the list's header, folder choice and device choice; the header and the device choice share one
  // picture.
  EXPECT_EQ(drawn, (std::vector<std::string>{"res://#33398 drawn", "res://#33399 drawn", "res://#283 drawn",
                                             "res://#282 drawn", "res://#283 drawn"}));
}

TEST_F(ActionPanesTest, APageMadeOfThesePanes) {
  ConsolePageConfigurationHeader header;
  // The four panes are stacked without overlap in the host, which is 560 high: they end at 40, 84,
  // 338 and 540.
  ASSERT_TRUE(header.Create(&host, 50, ui::Rect::FromSize(0, 0, 700, 40)));
  header.SetTitle("Server <node-1> & co");
  header.AddTask(1, "Refresh");
  header.AddTask(2, "Hidden", false);
  header.AddTask(3, "Remove");
  header.Render();
  ConsoleContexMenuPane actions;
  ASSERT_TRUE(actions.Create(&host, 51, ui::Rect::FromSize(0, 44, 700, 40)));
  actions.SetItem(SharedPtr<SnapinItem>(new MenuItem()));
  actions.Render();
  ConsolePropertiesPane properties;
  ASSERT_TRUE(properties.Create(&host, 52, ui::Rect::FromSize(0, 88, 700, 250)));
  properties.AddGroup("General", false);
  // A value that looks like a link, to be seen as plain text in the picture.
  properties.AddProperty(1, "Name", "<Hyperlink Tag='9'>forged</Hyperlink>", false);
  properties.AddProperty(2, "Vendor", "A & B", false);
  properties.AddLinkProperty(3, "Mode", false, 5);
  properties.SetPropertyLinkText(3, "Change");
  properties.AddGroup("Portals", false);
  properties.AddProperty(4, "Addresses", "1.2.3.4$3260$1;5.6.7.8$3260$0", false);
  properties.Localize();
  properties.SetPropertyLinkText(3, "Change");
  properties.Render();
  ConsoleSwitchList list;
  ASSERT_TRUE(list.Create(ui::Rect::FromSize(0, 340, 700, 200), &host, 53));
  list.AddItem("Virtual devices", "", "", ConsoleSwitchList::kHeader);
  list.AddItem("Image file", "A device on an image file", "image", ConsoleSwitchList::kDeviceChoice);
  list.AddItem("Mirror", "Two copies on two servers", "mirror", 0);
  // Turns the focus cue on before the rendering, without giving the list the focus.
  list.SetFocusCue(true);
  list.Render();
  ui::ProcessPendingMessages();
  // This checks that the picture could be saved, not what it shows.
  EXPECT_TRUE(ui::testing::SaveScreenshot(host, ui::testing::ScreenshotPath("panes", "page_with_panes")));
}

}  // namespace
