// A login against a whole storage node on loopback in the test's process, and the work that
// follows it: the full refresh fills the connection from the node's state, the tree is told,
// and later full refreshes follow the node; a server that is not connected, or that stops part
// way, is not refreshed whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/host_tasks_registration.h"
#include "console/controller/snapin_item.h"
#include "console/controller/tests/logged_in_node_test.h"
#include "console/dialogs/server/tests/counted_splash_dialogs.h"
#include "console/dialogs/server/login_dialog.h"
#include "console/dialogs/server/tests/login_dialog_ids.h"
#include "console/model/advanced_server_options.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/connections_storage.h"
#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/model/server_authentication.h"
#include "console/model/server_control_interface.h"
#include "console/model/server_events.h"
#include "console/model/target.h"
#include "console/model/testing/logged_in_node.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/node/storage_node.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/task_dialog/task_dialog.h"
#include "platform/ui/testing/modal_script.h"

namespace {

// Counts the logins' registrations of the periodic tasks.
class CountedHostTasks : public IHostTasksRegistration {
 public:
  void RegisterHostTasks() override { ++registrations; }
  int registrations = 0;
};

// The threads of this process whose name begins with `name` (the kernel keeps 15 characters).
int ThreadsNamed(const std::string& name) {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string shown;
    std::getline(comm, shown);
    if (!shown.empty() && name.compare(0, shown.size(), shown) == 0) ++count;
  }
  return count;
}

constexpr char kConfiguredPool[] = "C:\\images";

class AfterLoginTest : public LoggedInNodeTest {
 protected:
  void SetUp() override {
    LoggedInNodeTest::SetUp();
    // The node's storage pool is configured in a folder its browser lists, so that a login asks
    // nothing about it (the question itself is the pool path check's own test).
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::SetSrvOptionsParam(host_, &response, "DefaultStoragePoolPath",
                                                 kConfiguredPool, 0),
              0);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
    // The console logs in itself, on a main connection of its own.
    LumivaneFacade::RemoveConnection(host_, 0);
    connection_->SetLastLoginPassword(password_);
    controller_.SetConnectDialogs(&dialogs_);
    controller_.SetHostTasksRegistration(&tasks_);
    // The waits end by themselves; the login dialog is answered by the test's onLogin_.
    for (int i = 0; i < 8; ++i) {
      script_.AnswerDialog([this](ui::Dialog& shown) {
        if (shown.template_id() == LoginDialog::kTemplateId && onLogin_) onLogin_(shown);
      }, ui::testing::kMayNotCome);
    }
  }

  CountedSplashDialogs dialogs_;
  CountedHostTasks tasks_;
  std::function<void(ui::Dialog&)> onLogin_;
};

TEST_F(AfterLoginTest, ALoginFillsTheConnectionFromTheNodeAndShowsTheServer) {
  CLVResponse response;
  controller_.ConnectToHost(host_, false, 1);
  ASSERT_EQ(connection_->GetState(), Connection::kConnected);
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
  EXPECT_EQ(connection_->GetTargetCount(), 1) << "the demo target";
  EXPECT_FALSE(connection_->GetDevices()->empty());
  EXPECT_EQ(connection_->GetControlInterface()->GetLogin(), "root");
  EXPECT_TRUE(connection_->GetServerEvents()->IsLoaded());
  EXPECT_EQ(Calls("UpdateHostItem"), 1u);
  EXPECT_EQ(Calls("ExpandHostItem"), 1u);
  EXPECT_EQ(Calls("SelectHostItem"), 1u);
  EXPECT_EQ(views_.Count("Details.UpdatePages"), 1u);

  // A target made by another client, and an option changed, reach the connection with the next
  // full refresh; a refresh that is not full reads the targets only and says false.
  ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, "iqn.2026-12.local.lumivane:second", "",
                                      false, "", 0),
            0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  ASSERT_EQ(LumivaneFacade::SetSrvOptionsParam(host_, &response, "LogLevel", "4", 0), 0);
  EXPECT_FALSE(controller_.RefreshHost(host_, false));
  EXPECT_EQ(connection_->GetTargetCount(), 2);
  EXPECT_NE(connection_->GetAdvancedServerOptions()->GetLogLevel(), 4u) << "not read without full";
  EXPECT_TRUE(controller_.RefreshHost(host_, true));
  EXPECT_EQ(connection_->GetAdvancedServerOptions()->GetLogLevel(), 4u);
}

TEST_F(AfterLoginTest, EachLoginRegistersTheTasksAndTheFirstStartsTheOneBackgroundRefresh) {
  const std::string refreshThread = "background refresh";
  ASSERT_EQ(ThreadsNamed(refreshThread), 0);
  controller_.ConnectToHost(host_, false, 1);
  ASSERT_EQ(connection_->GetState(), Connection::kConnected);
  EXPECT_EQ(tasks_.registrations, 1);
  EXPECT_TRUE(controller_.IsBackgroundRefreshRunning());
  EXPECT_EQ(ThreadsNamed(refreshThread), 1);
  // The node's pool path lists: the console keeps it, unasked.
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
  EXPECT_EQ(connection_->GetAdvancedServerOptions()->GetDefaultStoragePoolPath(), kConfiguredPool);

  controller_.DisconnectHost(host_);
  ASSERT_EQ(connection_->GetState(), Connection::kNotConnected);
  controller_.ConnectToHost(host_, true, 1);
  ASSERT_EQ(connection_->GetState(), Connection::kConnected);
  EXPECT_EQ(tasks_.registrations, 2);
  EXPECT_EQ(ThreadsNamed(refreshThread), 1) << "a second login starts no second thread";
  controller_.StopBackgroundRefresh();
  EXPECT_FALSE(controller_.IsBackgroundRefreshRunning());
}

TEST_F(AfterLoginTest, AServerThatIsNotConnectedOrStopsPartWayIsNotRefreshedWhole) {
  EXPECT_FALSE(controller_.RefreshHost(host_, true)) << "not connected";
  EXPECT_FALSE(controller_.RefreshHost(HostID("127.0.0.1", "1"), true)) << "not in the store";
  controller_.ConnectToHost(host_, false, 1);
  ASSERT_EQ(connection_->GetState(), Connection::kConnected);
  const int targets = connection_->GetTargetCount();
  ui::testing::TaskDialogAnswer closeTheError;
  std::string lostText;
  closeTheError.before = [&](ui::TaskDialog& dialog) {
    lostText = dialog.Contents().main_instruction + dialog.Contents().content;
    dialog.Close(ui::id::kCancel);
  };
  script_.AnswerTaskDialog(closeTheError);
  node_->Stop();
  EXPECT_FALSE(controller_.RefreshHost(host_, true));
  EXPECT_EQ(connection_->GetState(), Connection::kNotConnected) << "the loss was reported";
  EXPECT_NE(lostText.find("has been lost"), std::string::npos) << lostText;
  EXPECT_LE(connection_->GetTargetCount(), targets);
  EXPECT_FALSE(controller_.RefreshHost(host_, true));
}

TEST_F(AfterLoginTest, AWrongPasswordOpensTheLoginDialogAgainAndTheNodesRefusalIsShown) {
  // The saved password is stale: the node refuses it as wrong login data, so the dialog opens
  // with the saved name and an empty password instead of "service not found".
  connection_->SetLastLoginPassword("stale");
  std::vector<std::string> shown;
  std::string typed = "not-it";
  onLogin_ = [&](ui::Dialog& dialog) {
    shown.push_back(dialog.GetDlgItemText(kLoginUserEdit) + "/" +
                    dialog.GetDlgItemText(kLoginPasswordEdit));
    dialog.SetDlgItemText(kLoginPasswordEdit, typed);
    dialog.PressButton(ui::id::kOk);
  };
  script_.AnswerTaskDialog(Press(ui::id::kOk));
  controller_.ConnectToHost(host_, false, 1);
  EXPECT_EQ(shown, std::vector<std::string>{"root/"});
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  const ui::TaskDialogContents& refusal = script_.task_dialogs_shown()[0];
  EXPECT_EQ(refusal.title, "Connection failed");
  EXPECT_EQ(refusal.main_instruction + refusal.content,
            "Cannot connect to Server, User Name or Password is invalid");
  EXPECT_NE(refusal.expanded_information.find("were not accepted"), std::string::npos)
      << refusal.expanded_information;
  EXPECT_EQ(connection_->GetState(), Connection::kNotConnected);

  typed = password_;
  controller_.ConnectToHost(host_, false, 1);
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(script_.task_dialogs_shown().size(), 1u) << "no further message";
  EXPECT_EQ(connection_->GetState(), Connection::kConnected);
}

TEST_F(AfterLoginTest, RefreshingEveryServerWalksTheTreesGroupsAndServers) {
  controller_.ConnectToHost(host_, false, 1);
  ASSERT_EQ(connection_->GetState(), Connection::kConnected);
  // A server group holding the node and a server that is not connected, an empty group, the
  // node once more outside a group, and a row of another kind.
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  const HostID offline("127.0.0.1", "1");
  SharedPtr<ServerAuthentication> basic(new ServerAuthentication());
  ASSERT_TRUE(GetConnectionsStorage().AddConnection(offline, basic, "root", {}, false));
  const SharedPtr<Connection> offlineConnection = GetConnectionsStorage().FindConnection(offline);
  ASSERT_TRUE(groups.CreateServerGroup("rack", ""));
  const SharedPtr<Group> rack = groups.GetServerGroups().back();
  ASSERT_TRUE(groups.AddConnectionToGroup(rack, connection_));
  ASSERT_TRUE(groups.AddConnectionToGroup(rack, offlineConnection));
  ASSERT_TRUE(groups.CreateServerGroup("empty", ""));
  const SharedPtr<Group> empty = groups.GetServerGroups().back();

  class Root : public RecordedItem {
   public:
    using RecordedItem::RecordedItem;
    int GetChildren(std::vector<SharedPtr<SnapinItem>>& list, int) const override {
      list.insert(list.end(), children.begin(), children.end());
      return static_cast<int>(list.size());
    }
    std::vector<SharedPtr<SnapinItem>> children;
  };
  Root* root = new Root(SnapinItem::kServersRoot, {}, {}, {});
  root->children = {
      SharedPtr<SnapinItem>(new RecordedItem(SnapinItem::kServerGroup, {}, {}, rack)),
      SharedPtr<SnapinItem>(new RecordedItem(SnapinItem::kServerGroup, {}, {}, empty)),
      SharedPtr<SnapinItem>(new RecordedItem(SnapinItem::kServer, connection_, {}, {})),
      SharedPtr<SnapinItem>(new RecordedItem(SnapinItem::kTargetGroup, {}, {}, {})),
  };
  views_.root.Reset(root);
  views_.Clear();
  EXPECT_TRUE(controller_.RefreshAllHosts());
  // The node twice (in the group and outside one); the server not connected is not updated.
  EXPECT_EQ(Calls("UpdateHostItem"), 2u);
  EXPECT_EQ(views_.Count("UpdateHostItem " + offline.GetValueText()), 0u);
  EXPECT_EQ(views_.Count("RefreshSelectedItemView"), 1u);
  EXPECT_EQ(views_.Calls().back(), "RefreshSelectedItemView") << "after every server";

  // Without a tree nothing is refreshed, and the answer is still true.
  views_.root = SharedPtr<SnapinItem>();
  views_.Clear();
  EXPECT_TRUE(controller_.RefreshAllHosts());
  EXPECT_EQ(Calls("UpdateHostItem"), 0u);
  groups.RemoveServerGroup(rack);
  groups.RemoveServerGroup(empty);
  GetConnectionsStorage().RemoveConnection(offline);
}

TEST_F(AfterLoginTest, RefreshAndSelectTargetSelectsTheNamedTargetsRowUnderItsServer) {
  controller_.ConnectToHost(host_, false, 1);
  ASSERT_EQ(connection_->GetState(), Connection::kConnected);
  // A target made by another client is found by the refresh, its name in any case.
  CLVResponse response;
  ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, "iqn.2026-12.local.lumivane:made-elsewhere",
                                      "", false, "", 0),
            0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  views_.Clear();
  controller_.RefreshHostAndSelectTarget(host_, "IQN.2026-12.local.lumivane:MADE-ELSEWHERE");
  EXPECT_EQ(Calls("UpdateHostItem"), 1u);
  ASSERT_EQ(Calls("SelectItem"), 1u);
  const SharedPtr<SnapinItem> item = views_.selectedItems.back();
  EXPECT_EQ(item->GetKind(), SnapinItem::kTarget);
  EXPECT_TRUE(item->GetHostID().IsEqual(host_));
  ASSERT_NE(item->GetTarget().Get(), nullptr);
  EXPECT_EQ(item->GetTarget()->GetName(), "iqn.2026-12.local.lumivane:made-elsewhere");

  // A name no target has selects an item that stands for none; an unknown server selects none.
  controller_.RefreshHostAndSelectTarget(host_, "iqn.2026-12.local.lumivane:none");
  ASSERT_EQ(Calls("SelectItem"), 2u);
  EXPECT_EQ(views_.selectedItems.back()->GetTarget().Get(), nullptr);
  controller_.RefreshHostAndSelectTarget(HostID("127.0.0.1", "1"), "x");
  EXPECT_EQ(views_.Count("SelectItem"), 2u);
}

}  // namespace
