// CHAP permissions end to end on a storage node on loopback: a small page that places the
// permission list and carries out its commands as the target pages do (Insert adds through the
// dialog, Enter edits, Delete removes, each through the controller), the dialog answered by
// script in a real window, every change read back from the node, and libiscsi logins to the
// node's target with the credentials before and after an edit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/permission.h"
#include "console/model/target.h"
#include "console/model/testing/logged_in_node.h"
#include "console/pages/controls/iconsole_context_menu_controller.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/pages/permissions/initiator_list_items.h"
#include "console/pages/permissions/permission_dialog.h"
#include "console/pages/permissions/permissions_list_ctrl.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "platform/storage_service/node/storage_node.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/modal_script.h"

namespace {

using controls_testing::HostWindow;

constexpr char kInitiator[] = "iqn.2026-12.local.lumivane:permissions-test";
const std::string kFirstSecret = "firstsecret123";
const std::string kSecondSecret = "secondsecret12";

// The page of one target (or of the server, without one): the list with the server's rows
// first and the target's after them, and the three commands of the list.
class PermissionsTestPage : public HostWindow, public IConsoleContextMenuController {
 public:
  PermissionsTestPage(ConsoleFrontController& controller, HostID host, SharedPtr<Connection> connection)
      : controller_(controller), host_(std::move(host)), connection_(std::move(connection)) {
    list.Create(this, 2007, ui::Rect::FromSize(0, 0, 600, 300));
    list.SetCommandTarget(this);
  }
  // Reads the server's permissions again and fills the list.
  void Refill() {
    EXPECT_TRUE(controller_.RefreshPermissions(host_));
    if (target.Get() != nullptr) target = connection_->FindTarget(target->GetName());
    list.Clear();
    for (const SharedPtr<Permission>& permission : *connection_->GetPermissions()) list.AddPermission(permission);
    if (target.Get() != nullptr) {
      for (const SharedPtr<Permission>& permission : *target->GetPermissions()) list.AddTargetPermission(permission);
    }
    list.Populate();
  }
  void OnContextMenuCommand(int commandId) override {
    switch (commandId) {
      case PermissionsListCtrl::kAddPermissionCommand: {
        const SharedPtr<Permission> fresh(new Permission());
        if (PermissionDialog(fresh, connection_, target, this).DoModal() == ui::id::kOk) {
          results.push_back(controller_.AddPermission(host_, target, fresh));
        }
        break;
      }
      case PermissionsListCtrl::kEditPermissionCommand: {
        const SharedPtr<Permission> selected = list.GetSelectedPermission();
        if (selected.Get() == nullptr) break;
        // The dialog changes a copy; the list keeps what the server sent until the refill.
        const SharedPtr<Permission> copy(new Permission());
        copy->Assign(*selected);
        if (PermissionDialog(copy, connection_, target, this).DoModal() == ui::id::kOk) {
          results.push_back(controller_.EditPermission(host_, target, copy));
        }
        break;
      }
      case PermissionsListCtrl::kDeletePermissionCommand: {
        const SharedPtr<Permission> selected = list.GetSelectedPermission();
        if (selected.Get() != nullptr) results.push_back(controller_.RemovePermission(host_, target, selected, false, true, false));
        break;
      }
      default: break;
    }
    Refill();
  }

  PermissionsListCtrl list;
  SharedPtr<Target> target;
  std::vector<bool> results;

 private:
  ConsoleFrontController& controller_;
  HostID host_;
  SharedPtr<Connection> connection_;
};

class PermissionsOnService : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    std::string password;
    ASSERT_TRUE(console_testing::StartLoggedInNode(data_.path(), node_, host_, &password));
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, {}, "root", {}, false));
    GetConnectionsStorage().SetConnectionState(host_, Connection::kConnected, "root", password);
    connection_ = GetConnectionsStorage().FindConnection(host_);
    ASSERT_NE(connection_.Get(), nullptr);
    ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
    ASSERT_EQ(connection_->GetTargets()->size(), 1u) << "the node's demo target";
    page_ = std::make_unique<PermissionsTestPage>(controller_, host_, connection_);
    page_->target = connection_->GetTargets()->front();
    targetName_ = page_->target->GetName();
    page_->Refill();
    ui::testing::Activate(page_->list);
  }
  void TearDown() override {
    page_.reset();
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
    node_.reset();
  }

  // Presses `key` on the list with `row` selected (-1: none), the dialog filled by `fill` and
  // closed with OK, any message box answered OK; the messages shown, in order.
  std::vector<std::string> Act(ui::testing::Key key, int row, const std::function<void(PermissionDialog&)>& fill) {
    ui::testing::ModalScript script;
    script.AnswerTaskDialog(Press(ui::id::kOk), ui::testing::kMayNotCome);
    script.AnswerDialog([&](ui::Dialog& shown) {
      auto& dialog = static_cast<PermissionDialog&>(shown);
      fill(dialog);
      dialog.PressButton(ui::id::kOk);
      if (dialog.IsCreated() && dialog.result() == 0) dialog.EndDialog(ui::id::kCancel);
    }, ui::testing::kMayNotCome);
    page_->list.ClearSelection();
    if (row >= 0) {
      page_->list.SelectRow(row);
      page_->list.SetFocusedRow(row);
    }
    ui::testing::PressKey(page_->list, key);
    std::vector<std::string> messages;
    for (const auto& shown : script.task_dialogs_shown()) messages.push_back(shown.main_instruction + shown.content);
    return messages;
  }
  static std::function<void(PermissionDialog&)> Enter(const std::string& name, const std::string& secret) {
    return [=](PermissionDialog& d) {
      if (!name.empty()) d.SetDlgItemText(PermissionDialog::kEditLocalName, name);
      d.SetDlgItemText(PermissionDialog::kEditLocalSecret, secret);
      d.SetDlgItemText(PermissionDialog::kEditLocalConfirm, secret);
    };
  }
  // The names of the target's and the server's permissions as the node lists them now.
  std::vector<std::string> Listed(bool serverWide) {
    EXPECT_TRUE(controller_.RefreshPermissions(host_));
    const SharedPtr<Target> target = connection_->FindTarget(targetName_);
    std::vector<std::string> names;
    for (const SharedPtr<Permission>& p : serverWide ? *connection_->GetPermissions() : *target->GetPermissions()) {
      names.push_back(p->GetData().GetLocalName());
    }
    return names;
  }
  bool LogsIn(const std::string& name, const std::string& secret) {
    storage_service::e2e::IscsiSession session;
    std::string error;
    const storage_service::e2e::IscsiSession::Chap chap{name, secret, "", ""};
    return session.Connect(node_->iscsi_port(), targetName_, kInitiator, &error, &chap);
  }
  int RowOf(const std::string& name) const {
    for (int i = 0; i < page_->list.GetRowCount(); ++i) {
      if (page_->list.GetRow(i)->record->GetItem(0)->text == name) return i;
    }
    return -1;
  }

  os::testing::TempFolder data_;
  std::unique_ptr<storage_service::StorageNode> node_;
  HostID host_;
  SharedPtr<Connection> connection_;
  ConsoleFrontController controller_;
  std::unique_ptr<PermissionsTestPage> page_;
  std::string targetName_;
};

TEST_F(PermissionsOnService, ATargetPermissionIsAddedEditedAndRemovedAndLoginsFollowItsSecret) {
  EXPECT_TRUE(Act(ui::testing::Key::kInsert, -1, Enter("initiator-a", kFirstSecret)).empty());
  EXPECT_EQ(page_->results, std::vector<bool>{true});
  EXPECT_EQ(Listed(false), std::vector<std::string>{"initiator-a"});
  EXPECT_TRUE(Listed(true).empty());
  EXPECT_TRUE(LogsIn("initiator-a", kFirstSecret));
  EXPECT_FALSE(LogsIn("initiator-a", kSecondSecret));

  // The node lists the secret as stars: a change that keeps them is refused and sends nothing.
  const int row = RowOf("initiator-a");
  ASSERT_GE(row, 0);
  EXPECT_EQ(Act(ui::testing::Key::kEnter, row, Enter("initiator-b", "")),
            std::vector<std::string>{"Target CHAP Secret is not set"});
  const std::vector<std::string> kept = Act(ui::testing::Key::kEnter, row, [](PermissionDialog& d) {
    d.SetDlgItemText(PermissionDialog::kEditLocalName, "initiator-b");
  });
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NE(kept.front().find("enter the CHAP Secrets again"), std::string::npos) << kept.front();
  EXPECT_EQ(page_->results.size(), 1u) << "nothing was sent";
  EXPECT_TRUE(LogsIn("initiator-a", kFirstSecret)) << "the stored secret is untouched";

  EXPECT_TRUE(Act(ui::testing::Key::kEnter, RowOf("initiator-a"), Enter("initiator-b", kSecondSecret)).empty());
  EXPECT_EQ(page_->results, (std::vector<bool>{true, true}));
  EXPECT_EQ(Listed(false), std::vector<std::string>{"initiator-b"});
  EXPECT_TRUE(LogsIn("initiator-b", kSecondSecret));
  EXPECT_FALSE(LogsIn("initiator-a", kFirstSecret)) << "the old credentials are gone";

  EXPECT_TRUE(Act(ui::testing::Key::kDelete, RowOf("initiator-b"), [](PermissionDialog&) {}).empty());
  EXPECT_EQ(page_->results, (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(Listed(false).empty());
  EXPECT_EQ(page_->list.GetRowCount(), 0);
}

TEST_F(PermissionsOnService, AServerWidePermissionIsAddedEditedAndRemovedOnTheServerPage) {
  page_->target = SharedPtr<Target>();
  page_->Refill();
  EXPECT_TRUE(Act(ui::testing::Key::kInsert, -1, Enter("everyone", kFirstSecret)).empty());
  EXPECT_EQ(Listed(true), std::vector<std::string>{"everyone"});
  EXPECT_TRUE(Listed(false).empty()) << "the target lists only its own";
  // A held key sends nothing.
  page_->list.SelectRow(RowOf("everyone"));
  ui::testing::PressKey(page_->list, ui::testing::Key::kDelete, true);
  EXPECT_EQ(Listed(true), std::vector<std::string>{"everyone"});

  EXPECT_TRUE(Act(ui::testing::Key::kEnter, RowOf("everyone"), Enter("everybody", kSecondSecret)).empty());
  EXPECT_EQ(Listed(true), std::vector<std::string>{"everybody"});
  EXPECT_TRUE(Act(ui::testing::Key::kDelete, RowOf("everybody"), [](PermissionDialog&) {}).empty());
  EXPECT_TRUE(Listed(true).empty());
  EXPECT_EQ(page_->results, (std::vector<bool>{true, true, true}));
}

// The usual edit changes a secret and keeps the name: the new permission is added while the old
// one still holds that name, and removing the old one leaves the new secret alone in force.
TEST_F(PermissionsOnService, AnEditThatKeepsTheNameChangesTheSecretOnTheTargetAndTheServerPage) {
  for (const bool serverWide : {false, true}) {
    page_->target = serverWide ? SharedPtr<Target>() : connection_->FindTarget(targetName_);
    page_->Refill();
    const std::string name = serverWide ? "everyone" : "initiator-a";
    ASSERT_TRUE(Act(ui::testing::Key::kInsert, -1, Enter(name, kFirstSecret)).empty());
    EXPECT_TRUE(Act(ui::testing::Key::kEnter, RowOf(name), Enter("", kSecondSecret)).empty()) << serverWide;
    EXPECT_EQ(Listed(serverWide), std::vector<std::string>{name});
    EXPECT_TRUE(LogsIn(name, kSecondSecret)) << serverWide;
    EXPECT_FALSE(LogsIn(name, kFirstSecret)) << serverWide;
    EXPECT_TRUE(Act(ui::testing::Key::kDelete, RowOf(name), [](PermissionDialog&) {}).empty());
  }
  EXPECT_EQ(page_->results, std::vector<bool>(6, true));
}

// Between an edit's two steps the name is held twice, and the credentials just added are the ones
// a login needs: an edit whose removal of the old permission never comes still took effect.
TEST_F(PermissionsOnService, TheNewestPermissionOfANameIsTheOneALoginNeeds) {
  ASSERT_TRUE(Act(ui::testing::Key::kInsert, -1, Enter("initiator-a", kFirstSecret)).empty());
  const SharedPtr<Permission> added(
      new Permission("", targetName_, CHAPAuthenticationDescriptor("initiator-a", kSecondSecret, "", "")));
  ASSERT_TRUE(controller_.AddPermission(host_, page_->target, added));
  EXPECT_EQ(Listed(false), (std::vector<std::string>{"initiator-a", "initiator-a"}));
  EXPECT_TRUE(LogsIn("initiator-a", kSecondSecret));
  EXPECT_FALSE(LogsIn("initiator-a", kFirstSecret));
}

// A session logged in over iSCSI is the first row of the target's session panel, id 3001.
TEST_F(PermissionsOnService, ALoggedInSessionIsTheFirstRowOfTheSessionsPanel) {
  storage_service::e2e::IscsiSession session;
  std::string error;
  ASSERT_TRUE(session.Connect(node_->iscsi_port(), targetName_, kInitiator, &error)) << error;
  CLVResponse statistic;
  ASSERT_EQ(LumivaneFacade::GetTargetStatistic(host_, &statistic, targetName_), 0);
  ASSERT_TRUE(statistic.IsOK()) << statistic.GetDescription();
  const SharedPtr<Target> target = connection_->FindTarget(targetName_);
  connection_->SetTargetStatistic(target, statistic.GetXmlText());

  InitiatorListItems panel;
  ASSERT_TRUE(panel.Create(page_.get(), 4090, ui::Rect::FromSize(0, 310, 600, 120)));
  panel.SetTarget(target);
  panel.Rebuild();
  ASSERT_EQ(panel.list().GetRowCount(), 1);
  ASSERT_NE(panel.GetRowInitiator(InitiatorListItems::kFirstRowId).Get(), nullptr);
  EXPECT_EQ(panel.GetRowInitiator(InitiatorListItems::kFirstRowId)->GetName(), kInitiator);
  EXPECT_NE(panel.header().GetMarkupText().find(">(1)</TextBlock>"), std::string::npos);
}

}  // namespace
