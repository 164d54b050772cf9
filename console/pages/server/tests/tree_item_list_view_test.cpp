// The tree-item list views in a real window under the offscreen platform: a shown item's
// children as rows of its fields, the sort a refresh keeps, the menus of a row and of the shown
// item by where the click lands, and the Insert and Delete commands sent once while held.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/controller/snapin_item.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/server/tree_item_list_view.h"
#include "console/services/localization/localization_manager.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/images/theme_icons.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"

namespace {

// A tree item whose menu holds one command of its own and that records the commands it gets.
class ListedItem : public SnapinItem {
 public:
  // The vector of received commands is held by reference: it has to outlive the item, and several
  // items may share one, as the three machine rows do.
  ListedItem(int kind, std::string name, std::map<std::string, std::string> fields, unsigned menuCommand,
             std::vector<unsigned>& received)
      : SnapinItem(kind, {}, {}, {}), fields_(std::move(fields)), menuCommand_(menuCommand), received_(received) {
    SetName(std::move(name));
  }
  // A field the item does not have reads as an empty text, which the list shows as a blank cell.
  std::string GetFieldValue(const std::string& key) const override {
    const auto found = fields_.find(key);
    return found != fields_.end() ? found->second : std::string();
  }
  // Hands out no picture of its own but the resource number, which kMachineIcon maps to a theme
  // icon; the suite has to register that mapping before a row can show an image.
  int GetImage(ui::Image& icon) const override {
    icon = ui::Image();
    return 33407;
  }
  // Children are added for mode 2 alone, behind whatever the vector already holds. The result is
  // the size of the whole vector, so it equals the number of children when the caller passes an
  // empty one.
  int GetChildren(std::vector<SharedPtr<SnapinItem>>& children, int mode) const override {
    if (mode == 2) children.insert(children.end(), children_.begin(), children_.end());
    return static_cast<int>(children.size());
  }
  // Equal means the same kind and the same display name, so two separate objects with one name
  // count as the same item.
  bool IsEqual(const SharedPtr<SnapinItem>& other) const override {
    return IsSameKind(other) && other->GetDisplayName() == GetDisplayName();
  }
  // The command sits inside an unnamed submenu, and the entries that pop up are the submenu's: a
  // click on "db" shows the single entry "db". The item's name is the entry's text, so a test can
  // tell whose menu it was.
  bool FillContextMenu(ui::Menu& menu, int) override {
    menu = ui::Menu();
    menu.AppendSubMenu("").AppendCommand(static_cast<int>(menuCommand_), GetDisplayName());
    return true;
  }
  // The command is recorded before the item decides whether it handles it, so a Delete is logged
  // although the answer to it is false.
  bool OnCommand(unsigned commandId) override {
    received_.push_back(commandId);
    return commandId == menuCommand_ || commandId == TreeItemListView::kInsertCommand;
  }

  // Open to the tests, which add or clear children between two reads of the list.
  std::vector<SharedPtr<SnapinItem>> children_;

 private:
  std::map<std::string, std::string> fields_;
  unsigned menuCommand_;
  std::vector<unsigned>& received_;
};

// One override serves both controller interfaces, so the same log can be set on either list. It
// records each reported row in turn, with -1 for no selection.
class SelectionLog : public IVHostListController, public IHypervisorsPageController {
 public:
  void OnSelectionChanged(int row) override { rows.push_back(row); }
  std::vector<int> rows;
};

// The machine icon the rows show, from the desktop's theme as the console maps it.
constexpr ui::ThemeIconName kMachineIcon[] = {{33407, "computer"}};

// The shown item HV1 has the machines web, db and cache as children, in that order. HV1 writes its
// commands to shownCommands_ and the machines to rowCommands_, so a test can tell who received
// one. The list is created and shown without an item; each test calls SetItem on the list it uses.
class BackupListViews : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetUpConsoleForTests();
    ui::ResourceIcons().UseThemeNames(kMachineIcon);
  }
  void SetUp() override {
    // The column captions are compared in English, so the language is fixed for each test.
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    shown_ = SharedPtr<SnapinItem>(new ListedItem(SnapinItem::kHypervisor, "HV1", {}, 41000, shownCommands_));
    // The cast holds because shown_ was made as a ListedItem just above; the pointer owns nothing
    // and is used within this function.
    auto* parent = static_cast<ListedItem*>(shown_.Get());
    const struct {
      const char* name;
      const char* state;
      const char* os;
    } machines[] = {{"web", "Running", "Windows Server"}, {"db", "Off", "Linux"}, {"cache", "Paused", "Linux"}};
    for (const auto& machine : machines) {
      parent->children_.emplace_back(new ListedItem(SnapinItem::kMachine, machine.name,
                                                    {{"MACHINE_NAME", machine.name}, {"MACHINE_STATUS", machine.state},
                                                     {"MACHINE_OS", machine.os}, {"MACHINE_IP", "10.0.0.7"}},
                                                    42000, rowCommands_));
    }
    ASSERT_TRUE(machines_.Create(&host_, 1, ui::Rect::FromSize(0, 0, 700, 300)));
    // Set before a test passes an item, so the selection made by the first fill already reaches
    // the log.
    machines_.SetController(&log_);
    machines_.Show(true);
  }
  ListedItem& Parent() { return static_cast<ListedItem&>(*shown_); }
  std::vector<std::string> Column(int column) const {
    std::vector<std::string> texts;
    for (int row = 0; row < machines_.GetItemCount(); ++row) texts.push_back(machines_.GetItemText(row, column));
    return texts;
  }

  controls_testing::HostWindow host_{720, 320};
  CVirtualHostsListView machines_;
  SelectionLog log_;
  // Both vectors come before shown_, so the fixture's own hold on the items ends before the
  // vectors they refer to are destroyed.
  std::vector<unsigned> shownCommands_;
  std::vector<unsigned> rowCommands_;
  SharedPtr<SnapinItem> shown_;
};

TEST_F(BackupListViews, TheShownItemsChildrenAreRowsOfItsFieldsAndTheFirstIsSelected) {
  machines_.SetItem(shown_);
  ASSERT_EQ(machines_.GetColumnCount(), 6) << "the hypervisor's machine fields";
  EXPECT_EQ(machines_.GetColumnText(0), "Name");
  EXPECT_EQ(machines_.GetColumnText(1), "State");
  EXPECT_EQ(Column(0), (std::vector<std::string>{"web", "db", "cache"}));
  EXPECT_EQ(Column(2), (std::vector<std::string>{"Windows Server", "Linux", "Linux"}));
  EXPECT_EQ(Column(3), (std::vector<std::string>{"", "", ""})) << "a field the items do not answer";
  EXPECT_NE(machines_.GetItemImage(0), ui::ListView::kNoImage);
  // Compared by address: the selection has to be the very child object, not a copy with the same
  // name.
  ASSERT_EQ(machines_.GetSelectedItem().Get(), Parent().children_[0].Get());
  EXPECT_EQ(log_.rows, (std::vector<int>{0}));
  EXPECT_EQ(machines_.FindItemIndex(Parent().children_[2]), 2);
  machines_.SelectItem(Parent().children_[2]);
  EXPECT_EQ(machines_.GetSelectedItem().Get(), Parent().children_[2].Get());
  EXPECT_EQ(log_.rows, (std::vector<int>{0, 2}));
  EXPECT_TRUE(ui::testing::SaveScreenshot(host_, ui::testing::ScreenshotPath("backup", "item_list_view")));

  // An item without children gives no rows, and a selection tells the controller none.
  Parent().children_.clear();
  // The same item is passed again, and the list still reads its children anew and drops the old
  // rows.
  machines_.SetItem(shown_);
  EXPECT_EQ(machines_.GetItemCount(), 0);
  machines_.SelectItem({});
  EXPECT_EQ(log_.rows.back(), -1);
  EXPECT_EQ(machines_.GetSelectedItem().Get(), nullptr);
}

TEST_F(BackupListViews, ARefreshKeepsTheSortTheHeaderChose) {
  machines_.SetItem(shown_);
  // The first click on a column sorts it ascending.
  machines_.ClickHeader(0);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"cache", "db", "web"}));
  machines_.ClickHeader(0);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"web", "db", "cache"})) << "a second click reverses";
  // Another column starts ascending again, although the one before was left reversed.
  machines_.ClickHeader(1);
  EXPECT_EQ(Column(1), (std::vector<std::string>{"Off", "Paused", "Running"}));
  // A refresh reads the children again (one more) and sorts them as the header says.
  Parent().children_.emplace_back(new ListedItem(SnapinItem::kMachine, "mail", {{"MACHINE_NAME", "mail"}, {"MACHINE_STATUS", "Guest"}},
                                                 42000, rowCommands_));
  // The new machine was added last, but its state "Guest" sorts before "Off", so it has to come up
  // as the first row.
  machines_.Refresh();
  EXPECT_EQ(Column(1), (std::vector<std::string>{"Guest", "Off", "Paused", "Running"}));
  EXPECT_EQ(Column(0), (std::vector<std::string>{"mail", "db", "cache", "web"}));
  // The rows keep their items after the sort.
  machines_.ClickRow(3);
  EXPECT_EQ(machines_.GetSelectedItem()->GetDisplayName(), "web");
}

TEST_F(BackupListViews, ARightClickShowsTheRowsMenuOnARowAndTheShownItemsElsewhere) {
  machines_.SetItem(shown_);
  ui::testing::ModalScript script;
  ui::testing::Activate(host_);
  // On the second row's cells: its menu; the row is selected first.
  const ui::Rect second = machines_.GetItemRect(1);
  script.AnswerMenu(42000);
  // Ten pixels into the row and at half its height, so the click lands on the cells. Row 0 was
  // selected by the fill, so finding "db" selected afterwards shows that the right click moved the
  // selection.
  ui::testing::Click(machines_, {second.left + 10, second.top + second.Height() / 2}, ui::testing::MouseButton::kRight);
  ASSERT_EQ(script.menus_shown().size(), 1u);
  EXPECT_EQ(script.menus_shown()[0], (std::vector<std::string>{"db"}));
  EXPECT_EQ(machines_.GetSelectedItem()->GetDisplayName(), "db");
  EXPECT_EQ(rowCommands_, (std::vector<unsigned>{42000}));
  // Below the last row: the shown item's menu, its command run by the shown item.
  script.AnswerMenu(41000);
  // The list is 300 pixels high and has three rows, so a point at height 280 lies below the last
  // one.
  ui::testing::Click(machines_, {300, 280}, ui::testing::MouseButton::kRight);
  ASSERT_EQ(script.menus_shown().size(), 2u);
  EXPECT_EQ(script.menus_shown()[1], (std::vector<std::string>{"HV1"}));
  EXPECT_EQ(shownCommands_, (std::vector<unsigned>{41000}));
  // The menu key: the selected row's menu, by its label (the click on the blank took the selection).
  EXPECT_EQ(machines_.GetSelectedItem().Get(), nullptr);
  // The menu key needs a selected row to show that row's menu, so "db" is selected once more.
  machines_.ClickRow(1);
  // Answering 0 closes the menu without a command.
  script.AnswerMenu(0);
  machines_.PressMenuKey();
  ASSERT_EQ(script.menus_shown().size(), 3u);
  EXPECT_EQ(script.menus_shown()[2], (std::vector<std::string>{"db"}));
  // No mouse position exists for the menu key, so the expected place is the row's corner plus the
  // view's offsets, turned into screen coordinates, which is how the script records it. The
  // rectangle taken earlier still fits because the rows have not moved.
  const ui::Point label = machines_.ClientToScreen({second.left + TreeItemListView::kMenuOffsetX,
                                                    second.top + TreeItemListView::kMenuOffsetY});
  EXPECT_EQ(script.menu_positions()[2].x, label.x);
  EXPECT_EQ(script.menu_positions()[2].y, label.y);
  EXPECT_EQ(rowCommands_.size(), 1u) << "a dismissed menu runs nothing";
}

TEST_F(BackupListViews, InsertAndDeleteHeldDownSendTheirCommandOnce) {
  machines_.SetItem(shown_);
  ui::testing::Activate(host_);
  machines_.SetFocus();
  ui::testing::PressKey(machines_, ui::testing::Key::kInsert);
  // The true marks a repeat from a key held down. One real press and five repeats have to give one
  // command, and Insert goes to the shown item.
  for (int i = 0; i < 5; ++i) ui::testing::PressKey(machines_, ui::testing::Key::kInsert, true);
  EXPECT_EQ(shownCommands_, (std::vector<unsigned>{TreeItemListView::kInsertCommand}));
  // Delete goes to the selected row, here the first one, which SetItem selected by itself.
  ui::testing::PressKey(machines_, ui::testing::Key::kDelete);
  for (int i = 0; i < 5; ++i) ui::testing::PressKey(machines_, ui::testing::Key::kDelete, true);
  EXPECT_EQ(rowCommands_, (std::vector<unsigned>{TreeItemListView::kDeleteCommand})) << "to the selected row";
  // Without a selected row, Delete goes nowhere.
  machines_.SetItemState(-1, 0, ui::lvis::kSelected);
  // A fresh press and not a repeat, so it is the missing selection that stops the command, and the
  // count stays at the 1 from before.
  ui::testing::PressKey(machines_, ui::testing::Key::kDelete);
  EXPECT_EQ(rowCommands_.size(), 1u);
}

TEST_F(BackupListViews, TheHypervisorsListSelectsNothingByItselfAndRecaptionsItsColumns) {
  HypervisorsListView hosts;
  ASSERT_TRUE(hosts.Create(&host_, 2, ui::Rect::FromSize(0, 0, 500, 200)));
  SelectionLog log;
  hosts.SetController(&log);
  hosts.SetItem(shown_);
  EXPECT_EQ(hosts.GetItemCount(), 3);
  // Unlike the machines' list, which selects and reports row 0 on a fill, this one leaves the
  // selection empty until a row is clicked.
  EXPECT_TRUE(log.rows.empty());
  EXPECT_EQ(hosts.GetSelectedItem().Get(), nullptr);
  // The caption is spoiled by hand, so "Name" can come back through Localize alone; the column
  // count then shows that the columns were renamed and not added a second time.
  hosts.SetColumnText(0, "x");
  hosts.Localize();
  EXPECT_EQ(hosts.GetColumnText(0), "Name");
  EXPECT_EQ(hosts.GetColumnCount(), 6) << "made once";
  hosts.ClickRow(1);
  EXPECT_EQ(log.rows, (std::vector<int>{1}));
}

}  // namespace
