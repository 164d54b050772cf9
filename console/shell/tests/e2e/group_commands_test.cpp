// The group commands of the main window over a real storage node on loopback, with the console's
// own group dialogs installed as the application installs them: the menus' Create Group and
// group managers, a server group's Rename and Remove from its row's menu, and the target-group
// commands of a server, each read back from the tree and the configuration file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/dialogs/server/console_group_dialogs.h"
#include "console/dialogs/server/create_group_dialog.h"
#include "console/dialogs/server/managing_groups_dialog.h"
#include "console/model/configuration_manager.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/group.h"
#include "console/services/options/options_view.h"
#include "console/shell/console_shell_commands.h"
#include "console/shell/tests/e2e/main_window_over_node.h"
#include "console/tree/snapin_connections.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/report/report_control.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/messages.h"

namespace {

// A click on the groups manager's tool bar button of `command`.
void ClickManagerButton(ManagingGroupsDialog& manager, int command) {
  ui::ToolBar& bar = *manager.GetToolBar();
  const ui::Rect button = bar.GetControlRect(command);
  ui::testing::Click(bar, ui::Point{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
}

class GroupCommandsTest : public MainWindowOverNode {
 protected:
  void SetUp() override {
    // Wide enough for the group rows' captions to show in the picture.
    GetConfigurationManager().GetViewOptions().SetTreeWidth(300);
    MainWindowOverNode::SetUp();
    SetFrontController(&controller_);
    controller_.SetGroupDialogs(&dialogs_);
  }
  void TearDown() override {
    controller_.SetGroupDialogs(nullptr);
    SetFrontController(nullptr);
    MainWindowOverNode::TearDown();
  }

  void Command(int id) { frame_->WindowProc(ui::msg::kCommand, static_cast<uintptr_t>(id), 0); }
  // Answers the next group dialog: its title kept, `name` and `description` typed, OK pressed;
  // when the dialog is to refuse them, its message is kept and pressed away and the dialog
  // cancelled.
  void TypeAndOk(const std::string& name, const std::string& description, bool refused = false) {
    script_.AnswerDialog([this, name, description, refused](ui::Dialog& dialog) {
      titles_.push_back(dialog.GetText());
      dialog.SetDlgItemText(CreateGroupDialog::kNameEdit, name);
      dialog.SetDlgItemText(CreateGroupDialog::kDescriptionEdit, description);
      if (refused) script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
      const std::size_t shown = script_.task_dialogs_shown().size();
      dialog.PressButton(ui::id::kOk);
      if (script_.task_dialogs_shown().size() > shown) refusals_.push_back(script_.task_dialogs_shown().back().content);
      if (refused) dialog.EndDialog(ui::id::kCancel);
    });
  }
  // The rows of the tree as "depth caption".
  std::vector<std::string> Rows() {
    LVConsoleTreeCtrl& tree = Tree().tree_control();
    tree.ExpandAll(true);
    std::vector<std::string> rows;
    for (int row = 0; row < tree.GetRowCount(); ++row) {
      const auto* record = static_cast<const LVConsoleTreeCtrlRecord*>(tree.GetRow(row)->record);
      rows.push_back(std::to_string(tree.GetRow(row)->depth) + " " + record->caption());
    }
    return rows;
  }
  // A right click on the server group row `caption`, its menu answered with `command`.
  void ChooseFromGroupMenu(const std::string& caption, unsigned command) {
    Select(caption, SnapinItem::kServerGroup);
    LVConsoleTreeCtrl& tree = Tree().tree_control();
    const ui::Rect rect = tree.GetRowRect(tree.GetFocusedRow());
    script_.AnswerMenu(static_cast<int>(command));
    const std::size_t shown = script_.menus_shown().size();
    ui::testing::Click(tree, {rect.left + 40, (rect.top + rect.bottom) / 2}, ui::testing::MouseButton::kRight);
    ASSERT_EQ(script_.menus_shown().size(), shown + 1) << caption;
  }
  std::vector<std::string> ServerGroupNames() {
    std::vector<std::string> names;
    for (const SharedPtr<Group>& group : GetConnectionsGroupsManager().GetServerGroups()) {
      if (!group->IsGeneral()) names.push_back(group->GetName() + "|" + group->GetDescription());
    }
    return names;
  }
  std::vector<std::string> TargetGroupNames() {
    std::vector<std::string> names;
    for (const SharedPtr<Group>& group : *GetConnectionsGroupsManager().GetTargetGroups(host_.GetValueText())) {
      if (!group->IsGeneral()) names.push_back(group->GetName());
    }
    return names;
  }
  std::string ConfigurationFile() {
    std::ifstream file(home_.ConsoleFolder() + "LumivaneConsole.cfg");
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }

  ConsoleGroupDialogs dialogs_;
  ui::testing::ModalScript script_;
  std::vector<std::string> titles_;
  std::vector<std::string> refusals_;
};

TEST_F(GroupCommandsTest, TheMenusCreateRenameAndRemoveServerGroupsThroughTheGroupDialogs) {
  const std::string server = host_.GetValueText();
  // Create Group: the group dialog makes the group, the tree shows it and the file keeps it.
  TypeAndOk("Racks", "north wing");
  Command(shell_command::kTreeNewServerGroup);
  EXPECT_EQ(ServerGroupNames(), (std::vector<std::string>{"Racks|north wing"}));
  EXPECT_EQ(Rows().at(1), "1 Racks");
  EXPECT_NE(ConfigurationFile().find("Racks"), std::string::npos);
  // A name held already is refused in the dialog, and nothing is made.
  TypeAndOk("Racks", "", true);
  Command(shell_command::kTreeNewServerGroup);
  EXPECT_EQ(refusals_, (std::vector<std::string>{"Group already exists"}));
  EXPECT_EQ(ServerGroupNames().size(), 1u);

  // The Host Groups Manager from the menu: the group listed; its New adds a second one.
  std::string managerTitle;
  int listed = -1;
  script_.AnswerDialog([&](ui::Dialog& dialog) {
    auto& manager = dynamic_cast<ManagingGroupsDialog&>(dialog);
    managerTitle = manager.GetText();
    listed = manager.GetGroupList()->GetRowCount();
    TypeAndOk("Shelves", "");
    ClickManagerButton(manager, ManagingGroupsDialog::kNewCommand);
    EXPECT_TRUE(ui::testing::SaveScreenshot(manager, ui::testing::ScreenshotPath("dialogs", "groups_manager_from_menu")));
    manager.EndDialog(ui::id::kOk);
  });
  Command(shell_command::kServerGroups);
  EXPECT_EQ(managerTitle, "Host Groups Manager");
  EXPECT_EQ(listed, 1);
  EXPECT_EQ(ServerGroupNames(), (std::vector<std::string>{"Racks|north wing", "Shelves|"}));
  EXPECT_EQ(Rows().at(2), "1 Shelves") << "the tree rebuilt after the manager closed";

  // Rename from the group row's menu: the dialog opens with the group's texts.
  std::string shownName;
  script_.AnswerDialog([&](ui::Dialog& dialog) {
    shownName = dialog.GetDlgItemText(CreateGroupDialog::kNameEdit);
    dialog.SetDlgItemText(CreateGroupDialog::kNameEdit, "Cabinets");
    dialog.PressButton(ui::id::kOk);
  });
  ChooseFromGroupMenu("Racks", kRenameGroupCommand);
  EXPECT_EQ(shownName, "Racks");
  EXPECT_EQ(ServerGroupNames(), (std::vector<std::string>{"Cabinets|north wing", "Shelves|"}));
  EXPECT_EQ(Rows().at(1), "1 Cabinets");
  EXPECT_NE(ConfigurationFile().find("Cabinets"), std::string::npos);
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("tree", "server_groups_from_menus")));

  // Remove from the row's menu, after the question.
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
  ChooseFromGroupMenu("Shelves", kRemoveGroupCommand);
  EXPECT_EQ(script_.task_dialogs_shown().back().content, "Do you want to remove Group Shelves?");
  EXPECT_EQ(ServerGroupNames(), (std::vector<std::string>{"Cabinets|north wing"}));
  EXPECT_EQ(ConfigurationFile().find("Shelves"), std::string::npos);

  // The Target Groups Manager for the selected server, then a target group added and renamed
  // for it; a name differing only in case is refused on the same server.
  Select(server, SnapinItem::kServer);
  script_.AnswerDialog([&](ui::Dialog& dialog) {
    managerTitle = dialog.GetText();
    TypeAndOk("Fast", "");
    ClickManagerButton(dynamic_cast<ManagingGroupsDialog&>(dialog), ManagingGroupsDialog::kNewCommand);
    dialog.EndDialog(ui::id::kOk);
  });
  Command(shell_command::kTargetGroups);
  EXPECT_EQ(managerTitle, "Target Groups Manager");
  EXPECT_EQ(TargetGroupNames(), (std::vector<std::string>{"Fast"}));
  TypeAndOk("FAST", "", true);
  controller_.AddTargetGroup(host_);
  TypeAndOk("Slow", "");
  controller_.AddTargetGroup(host_);
  EXPECT_EQ(TargetGroupNames(), (std::vector<std::string>{"Fast", "Slow"}));
  const std::vector<std::string> rows = Rows();
  EXPECT_NE(std::find(rows.begin(), rows.end(), "2 Slow"), rows.end()) << "the server's rows show the new group";
  TypeAndOk("fast", "", true);
  controller_.RenameTargetGroup(GetConnectionsGroupsManager().GetTargetGroup(server, "Slow"), host_);
  TypeAndOk("Bulk", "");
  controller_.RenameTargetGroup(GetConnectionsGroupsManager().GetTargetGroup(server, "Slow"), host_);
  EXPECT_EQ(TargetGroupNames(), (std::vector<std::string>{"Fast", "Bulk"}));
  const std::vector<std::string> renamed = Rows();
  EXPECT_NE(std::find(renamed.begin(), renamed.end(), "2 Bulk"), renamed.end()) << "and its new name";
  EXPECT_EQ(refusals_.size(), 3u);
  EXPECT_EQ(refusals_.back(), "Group already exists");
  EXPECT_NE(ConfigurationFile().find("Bulk"), std::string::npos);

  EXPECT_EQ(titles_, (std::vector<std::string>{"Create new Group", "Create new Group", "Create new Group",
                                               "Create new Group", "Create new Group", "Create new Group",
                                               "Rename Group", "Rename Group"}));
  EXPECT_EQ(script_.unanswered(), 0);
}

// The target groups manager needs a server: one that is neither saved nor selected opens no
// dialog, and another mode opens none either; the tree is rebuilt each time.
TEST_F(GroupCommandsTest, TheTargetGroupsManagerWithoutAServerOpensNothing) {
  Select("Lumivane Servers", SnapinItem::kServersRoot);
  GetConnectionsGroupsManager().CreateServerGroup("Made behind the tree", "");
  controller_.ManageGroups(1, HostID("127.9.9.9", "3261"));
  EXPECT_EQ(Rows().at(1), "1 Made behind the tree") << "rebuilt";
  GetConnectionsGroupsManager().CreateServerGroup("Second behind", "");
  controller_.ManageGroups(2, HostID());
  EXPECT_EQ(Rows().at(2), "1 Second behind") << "rebuilt";
  EXPECT_TRUE(script_.dialogs_shown().empty());
}

}  // namespace
