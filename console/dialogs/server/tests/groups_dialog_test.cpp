// The group dialog and the groups manager in real windows: the checks of a group's name, and
// groups created, renamed and deleted, read back from the configuration file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/dialogs/server/create_group_dialog.h"
#include "console/dialogs/server/managing_groups_dialog.h"
#include "console/dialogs/server/tests/server_dialogs_testing.h"
#include "console/model/configuration_manager.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/group.h"
#include "console/pages/controls/console_balloon_tool_tip.h"
#include "console/pages/controls/console_edit_tool_tip.h"
#include "console/services/notifications/notification_manager.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/report/report_control.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/messages.h"

namespace {

using server_dialogs_testing::Press;

// Answers the next dialog run by typing `name` and `description` and pressing OK; a refusal
// shown then is pressed away and the dialog cancelled.
void TypeAndOk(ui::testing::ModalScript& script, const std::string& name, const std::string& description) {
  // Both texts are captured by value because the script runs this lambda later, when the dialog
  // opens. By then this function has returned and strings made from literals at the call are gone.
  script.AnswerDialog([name, description](ui::Dialog& dialog) {
    dialog.SetDlgItemText(CreateGroupDialog::kNameEdit, name);
    dialog.SetDlgItemText(CreateGroupDialog::kDescriptionEdit, description);
    dialog.PressButton(ui::id::kOk);
    // A refused OK leaves the dialog open. Unless it is ended here, the DoModal() that opened it
    // would go on waiting.
    server_dialogs_testing::CancelUnlessEnded(dialog);
  });
}

// The names of the groups in `groups`, the general one left out.
std::vector<std::string> Names(const ConnectionsGroupsManager::Groups& groups) {
  std::vector<std::string> names;
  for (const SharedPtr<Group>& group : groups) {
    if (!group->IsGeneral()) names.push_back(group->GetName());
  }
  return names;
}

// The groups manager is shared by the whole process, so it is dropped before and after each test
// and no test sees another's groups. The console itself is set up once for the suite.
class ServerOptionsGroupsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  void SetUp() override { DestroyConnectionsGroupsManager(); }
  void TearDown() override {
    // A test's front controller is a local of its body and already destroyed when TearDown runs,
    // so the global pointer must not keep pointing at it.
    SetFrontController(nullptr);
    DestroyConnectionsGroupsManager();
  }
  // Runs a group dialog that types `name`; the refusal shown, "" when the dialog closed with OK.
  std::string Run(CreateGroupDialog& dialog, const std::string& name,
                  const std::string& description = "the description") {
    ui::testing::ModalScript script;
    TypeAndOk(script, name, description);
    // An accepted name shows no message, so this answer is marked as one that may stay unused.
    script.AnswerTaskDialog(Press(ui::id::kOk), ui::testing::kMayNotCome);
    const int result = dialog.DoModal();
    // The message goes before the result: a refused dialog also ends as cancelled, and the caller
    // wants the reason. "cancelled" is left for a dialog that closed without OK and without a
    // message, so that it can't pass for an accepted name.
    if (!script.task_dialogs_shown().empty()) return script.task_dialogs_shown().front().content;
    return result == ui::id::kOk ? "" : "cancelled";
  }
};

// All cases run against one groups manager, and an accepted name really creates its group. The
// order of the rows and the checks after them therefore depend on each other.
TEST_F(ServerOptionsGroupsTest, AGroupsNameIsCheckedAgainstItsKind) {
  const HostID first("127.0.0.1", "3261");
  const HostID second("127.0.0.2", "3261");
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  // The two groups the cases collide with: a server group "Lab", and a target group "Fast" that
  // belongs to the first server alone.
  groups.CreateServerGroup("Lab", "");
  groups.AddTargetGroup(first.GetValueText(), "Fast", "");
  // Server groups pass an empty HostID. The rows pin down that "LAB" may stand beside the server
  // group "Lab", while "FAST" is refused beside the target group "Fast" of the same server. A
  // target group is also refused when a server group has its name.
  const struct {
    const char* name;
    bool serverGroup;
    HostID server;
    const char* typed;
    const char* message;
  } cases[] = {
      {"the general group's name", true, HostID(), "General", "Cannot create Group with reserved Name"},
      {"no name", true, HostID(), "", "Group Name is not specified"},
      {"a server group's name", true, HostID(), "Lab", "Group already exists"},
      {"in another case", true, HostID(), "LAB", ""},
      {"a target group of the server in another case", false, first, "FAST", "Group already exists"},
      {"the same name on another server", false, second, "Fast", ""},
      {"a target group named like a server group", false, second, "Lab", "Group already exists"},
      {"the general name as a target group", false, first, "General", "Cannot create Group with reserved Name"},
      {"a control character", true, HostID(), "Lab\x01", "Group Name and Description must not hold a control character"},
      {"a line break", false, first, "Fast\nSlow", "Group Name and Description must not hold a control character"},
  };
  for (const auto& c : cases) {
    // A new dialog for each row, since each run ends the one it used.
    CreateGroupDialog dialog(c.serverGroup, CreateGroupDialog::kCreate, c.server, "", "");
    EXPECT_EQ(Run(dialog, c.typed), c.message) << c.name;
  }
  // Just the accepted rows left something behind: "LAB" joined "Lab" here, and "Fast" went to the
  // second server below. The refused names created nothing.
  EXPECT_EQ(Names(groups.GetServerGroups()), (std::vector<std::string>{"Lab", "LAB"}));
  EXPECT_EQ(Names(*groups.GetTargetGroups(second.GetValueText())), (std::vector<std::string>{"Fast"}));

  // Renaming checks nothing for the name it opened with and creates nothing.
  CreateGroupDialog rename(true, CreateGroupDialog::kRename, HostID(), "Lab", "");
  // "Lab" exists, so a check for duplicates would refuse it. The empty result shows that an
  // unchanged name skips that check.
  EXPECT_EQ(Run(rename, "Lab"), "");
  CreateGroupDialog recased(true, CreateGroupDialog::kRename, HostID(), "Lab", "");
  // The refusal comes from the "LAB" group that the table above created. Without that row this
  // rename would have nothing to collide with.
  EXPECT_EQ(Run(recased, "LAB"), "Group already exists") << "another case runs the checks";
  // A description with a control character is refused also when the name stays.
  CreateGroupDialog described(true, CreateGroupDialog::kRename, HostID(), "Lab", "");
  EXPECT_EQ(Run(described, "Lab", "north\x02"), "Group Name and Description must not hold a control character");
  // Still the two groups from the table, so none of the three rename runs added a third.
  EXPECT_EQ(Names(groups.GetServerGroups()).size(), 2u);
}

// The steps run inside the open manager dialog, and what they read is kept in locals and mostly
// checked after it closes. The last part saves, drops the manager and loads again, so the final
// names can't come from memory.
TEST_F(ServerOptionsGroupsTest, TheManagerCreatesRenamesAndDeletesGroupsKeptInTheConfigurationFile) {
  ConsoleFrontController controller;
  SetFrontController(&controller);
  // The name and description hold &, < and > because rows are drawn from markup, where these
  // characters must be escaped to show as text.
  GetConnectionsGroupsManager().CreateServerGroup("Racks & <Rows>", "north > south");
  ManagingGroupsDialog dialog;
  std::vector<std::string> markups;
  // Starts as true so that the check after DoModal() fails if the posted steps never ran.
  bool editEnabled = true;
  std::string edited;
  // A message number private to this test, which carries the steps into the dialog's own message
  // handling.
  constexpr uint32_t kAct = ui::msg::kUser + 95;
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog&) {
    // The handler captures locals by reference. That holds because DoModal() returns before any of
    // them goes out of scope.
    dialog.OnMessage(kAct, [&](uintptr_t, intptr_t) {
      ui::ReportControl& list = *dialog.GetGroupList();
      ui::ToolBar& bar = *dialog.GetToolBar();
      // The commands are the tool bar's; the template's buttons hide behind it.
      EXPECT_FALSE(dialog.GetDlgItem(ManagingGroupsDialog::kNewCommand)->IsVisible());
      EXPECT_EQ(bar.GetCaption(ManagingGroupsDialog::kDeleteCommand), "Delete");
      // Must be read before the first SelectRow(). Either command being enabled makes it true, so
      // the later EXPECT_FALSE covers both.
      editEnabled = bar.IsControlEnabled(ManagingGroupsDialog::kEditCommand) ||
                    bar.IsControlEnabled(ManagingGroupsDialog::kDeleteCommand);
      // Clicks the middle of a command's button: one reaching from 10 to 34 is hit at 22. An empty
      // rectangle means the button isn't laid out. The ASSERT then leaves this lambda only, and
      // the steps after it still run.
      const auto press = [&bar](int command) {
        const ui::Rect button = bar.GetControlRect(command);
        ASSERT_GT(button.right, button.left) << command;
        ui::testing::Click(bar, ui::Point{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
      };
      // New: a second group through the group dialog.
      TypeAndOk(script, "Second", "made here");
      press(ManagingGroupsDialog::kNewCommand);
      // Taken now, while both groups still have their first names. The rename and the delete below
      // change these rows.
      for (int row = 0; row < list.GetRowCount(); ++row) markups.push_back(list.GetRow(row)->record->GetItem(0)->markup);
      EXPECT_TRUE(ui::testing::SaveScreenshot(dialog, server_dialogs_testing::ScreenshotPath("groups_dialog")));
      EXPECT_TRUE(ui::testing::SaveScreenshot(dialog, ui::testing::ScreenshotPath("groups_toolbar")));
      // Edit: the second group renamed.
      list.SelectRow(1);
      EXPECT_TRUE(bar.IsControlEnabled(ManagingGroupsDialog::kEditCommand)) << "a row is selected";
      TypeAndOk(script, "Renamed", "after");
      press(ManagingGroupsDialog::kEditCommand);
      edited = list.GetRow(1)->record->GetItem(0)->text;
      // Delete: the first group, after the controller's question.
      list.SelectRow(0);
      // Unlike the answer in Run(), this one isn't marked as optional: the deletion is expected to
      // ask.
      script.AnswerTaskDialog(Press(ui::id::kYes));
      press(ManagingGroupsDialog::kDeleteCommand);
      // Ends the manager's own modal loop. Without it the DoModal() below would not return.
      dialog.EndDialog(ui::id::kOk);
      return 0;
    });
    // Posted, not called, so the steps start after this answer has returned and the dialog handles
    // its messages. The dialogs they open are answered through the same script.
    dialog.Post(kAct);
  });
  dialog.DoModal();
  EXPECT_FALSE(editEnabled) << "no row selected";
  // Fatal on purpose, as the next lines index into the vector.
  ASSERT_EQ(markups.size(), 2u);
  // The ">" before and the closing tag after make this match the whole text of the block, not a
  // part of it.
  EXPECT_NE(markups[0].find(">Racks &amp; &lt;Rows&gt;</TextBlock>"), std::string::npos) << markups[0];
  EXPECT_NE(markups[0].find(">north &gt; south</TextBlock>"), std::string::npos) << markups[0];
  EXPECT_NE(markups[0].find("Source='141'"), std::string::npos) << "the server group's icon";
  EXPECT_EQ(edited, "Renamed");

  // The order matters: save while the manager still holds the changes, drop it, then load, so that
  // the next manager is filled from the file.
  ASSERT_TRUE(GetConfigurationManager().SaveConfiguration());
  DestroyConnectionsGroupsManager();
  GetConfigurationManager().LoadConfiguration();
  EXPECT_EQ(Names(GetConnectionsGroupsManager().GetServerGroups()), (std::vector<std::string>{"Renamed"}))
      << "read back from the file";
}

TEST_F(ServerOptionsGroupsTest, TheTargetGroupsManagerListsTheServersGroupsWithTheirIcon) {
  const HostID server("127.0.0.1", "3261");
  // The empty name stands for the server's general group, which is why one row is expected from
  // two added groups.
  GetConnectionsGroupsManager().AddTargetGroup(server.GetValueText(), "", "");
  GetConnectionsGroupsManager().AddTargetGroup(server.GetValueText(), "Fast", "");
  ManagingGroupsDialog dialog(server);
  std::string title;
  // -1 can't be a real count, so the check fails if the answer never ran.
  int rows = -1;
  std::string markup;
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog& open) {
    // Window texts and rows are copied while the dialog is open and compared once it has closed.
    title = open.GetText();
    rows = dialog.GetGroupList()->GetRowCount();
    markup = dialog.GetGroupList()->GetRow(0)->record->GetItem(0)->markup;
    open.EndDialog(ui::id::kOk);
  });
  dialog.DoModal();
  EXPECT_EQ(title, "Target Groups Manager");
  EXPECT_EQ(rows, 1) << "the general group is not listed";
  EXPECT_NE(markup.find("Source='33956'"), std::string::npos);
}

class DialogLeftPartsGroupDialog : public ServerOptionsGroupsTest {};

// Both edits take any character (OK refuses control characters) and explain the length limit in
// their balloon: typed past it, nothing more goes in.
TEST_F(DialogLeftPartsGroupDialog, BothEditsExplainTheLengthLimitInTheirBalloon) {
  CreateGroupDialog dialog(true, CreateGroupDialog::kCreate, HostID(), "", "");
  // These 24 characters include ones that file names or markup would not take, to show that the
  // edits filter none of them.
  const std::string typedText = "Lab & <Rack> \\ 1|2 /:*?\"";
  struct Seen {
    bool balloon_edit = false;
    std::string typed;
    bool shown = false;
    std::string tip;
  };
  Seen seen[2];
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog& open) {
    const int ids[] = {CreateGroupDialog::kNameEdit, CreateGroupDialog::kDescriptionEdit};
    for (int i = 0; i < 2; ++i) {
      // The cast gives null both for a missing control and for one of another class. The flag
      // records it and the loop moves on, so the test fails below and doesn't crash here.
      auto* edit = dynamic_cast<ConsoleEditToolTip*>(open.GetDlgItem(ids[i]));
      seen[i].balloon_edit = edit != nullptr;
      if (edit == nullptr) continue;
      edit->SetFocus();
      ui::testing::TypeText(*edit, typedText);
      // Pads the text to one character below the limit. With the limit of 128 named in the tip, 24
      // typed characters get 103 more and make 127, so "y" fits as the 128th and "z" is the one
      // too many.
      edit->SetText(edit->GetText() + std::string(CreateGroupDialog::kMaxText - edit->GetText().size() - 1, 'x'));
      const int end = static_cast<int>(edit->GetText().size());
      // An empty selection at the end: the next characters are appended and replace nothing.
      // Setting a text doesn't by itself leave the caret there.
      edit->SetSel(end, end);
      ui::testing::TypeText(*edit, "yz");
      seen[i].typed = edit->GetText();
      seen[i].shown = edit->balloon().IsShown();
      seen[i].tip = edit->balloon().tip_text();
      if (i == 0) { EXPECT_TRUE(ui::testing::SaveScreenshot(open, server_dialogs_testing::ScreenshotPath("group_dialog_limit"))); }
    }
    // Cancelled, so the long texts create no group.
    open.EndDialog(ui::id::kCancel);
  });
  dialog.DoModal();
  for (const Seen& one : seen) {
    ASSERT_TRUE(one.balloon_edit);
    EXPECT_EQ(one.typed, typedText + std::string(CreateGroupDialog::kMaxText - typedText.size() - 1, 'x') + "y")
        << "every character taken up to the limit";
    EXPECT_TRUE(one.shown);
    EXPECT_EQ(one.tip, "Acceptable Length of Group Name and Description is 128 Symbols");
  }
}

}  // namespace
