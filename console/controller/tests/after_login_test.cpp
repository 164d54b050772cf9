// A login against a whole storage node on loopback in the test's process, and the work that
// follows it: the full refresh fills the connection from the node's state, the tree is told,
// and later full refreshes follow the node; a server that is not connected, or that stops part
// way, is not refreshed whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/host_tasks_registration.h"
#include "console/controller/tests/logged_in_node_test.h"
#include "console/dialogs/server/connect_dialogs.h"
#include "console/model/advanced_server_options.h"
#include "console/model/connection.h"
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

class AfterLoginTest : public LoggedInNodeTest {
 protected:
  void SetUp() override {
    LoggedInNodeTest::SetUp();
    // The console logs in itself, on a main connection of its own.
    LumivaneFacade::RemoveConnection(host_, 0);
    connection_->SetLastLoginPassword(password_);
    controller_.SetConnectDialogs(&dialogs_);
    controller_.SetHostTasksRegistration(&tasks_);
    for (int i = 0; i < 8; ++i) script_.AnswerDialog([](ui::Dialog&) {});  // the waits end by themselves
  }

  ConnectDialogs dialogs_;
  CountedHostTasks tasks_;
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
  EXPECT_EQ(views_.Count("RefreshPages"), 1u);

  // A target made by another client, and an option changed, reach the connection with the next
  // full refresh; a refresh that is not full reads the targets only and says false.
  ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, "iqn.2026-12.local.lumivane:second", "",
                                      false, "", 0),
            0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  ASSERT_EQ(LumivaneFacade::SetSrvOptionsParam(host_, &response, "LogLevel", "4", 0), 0);
  EXPECT_FALSE(controller_.RefreshHost(host_, false));
  EXPECT_EQ(connection_->GetTargetCount(), 2);
  EXPECT_NE(connection_->GetAdvancedServerOptions()->GetValue(27), "4") << "not read without full";
  EXPECT_TRUE(controller_.RefreshHost(host_, true));
  EXPECT_EQ(connection_->GetAdvancedServerOptions()->GetValue(27), "4");
}

TEST_F(AfterLoginTest, EachLoginRegistersTheTasksAndTheFirstStartsTheOneBackgroundRefresh) {
  const std::string refreshThread = "background refresh";
  ASSERT_EQ(ThreadsNamed(refreshThread), 0);
  controller_.ConnectToHost(host_, false, 1);
  ASSERT_EQ(connection_->GetState(), Connection::kConnected);
  EXPECT_EQ(tasks_.registrations, 1);
  EXPECT_TRUE(controller_.IsBackgroundRefreshRunning());
  EXPECT_EQ(ThreadsNamed(refreshThread), 1);
  // The node suggests no pool path: the console keeps drive C, unasked.
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
  EXPECT_EQ(connection_->GetAdvancedServerOptions()->GetDefaultStoragePoolPath(), "My Computer\\C");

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

}  // namespace
