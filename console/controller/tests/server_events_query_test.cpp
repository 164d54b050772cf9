// A query of server events through the controller's part, against a whole storage node in the
// test's process: in the background it runs behind the task manager's wait on a worker while
// the caller waits; a query that is not carried reports the server's connection as lost.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/events/server_event_descriptor.h"
#include "console/model/events/server_events_reader.h"
#include "console/model/server_events.h"
#include "console/model/testing/logged_in_node.h"
#include "control_client/facade/facade.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/storage_service/node/storage_node.h"

namespace {

class ServerEventsQueryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    ASSERT_TRUE(console_testing::StartLoggedInNode(data_.path(), node_, host_));
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, {}, "root", {}, false));
    GetConnectionsStorage().SetConnectionState(host_, 0, "", "");
    SetFrontController(&controller_);
  }
  void TearDown() override {
    SetFrontController(nullptr);
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
    node_.reset();
  }

  os::testing::TempFolder data_;
  std::unique_ptr<storage_service::StorageNode> node_;
  HostID host_;
  ConsoleFrontController controller_;
};

TEST_F(ServerEventsQueryTest, ABackgroundQueryRunsOnTheTaskManagersWorker) {
  ServerEvents events;
  ASSERT_TRUE(events.Query(host_, 0, true));
  ASSERT_EQ(events.GetReader()->GetEventCount(), 1);
  ServerEventDescriptor started;
  ASSERT_TRUE(events.GetReader()->GetEvent(0, started));
  EXPECT_EQ(started.GetMessage(), "The service has started");
  EXPECT_TRUE(LumivaneFacade::IsConnected(host_));
}

TEST_F(ServerEventsQueryTest, AQueryNotCarriedReportsTheConnectionLost) {
  ui::testing::ModalScript script;  // closes the loss's message by its close box
  node_.reset();
  ServerEvents events;
  EXPECT_FALSE(events.Query(host_, 3, true));
  EXPECT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_FALSE(LumivaneFacade::IsConnected(host_)) << "reported lost, and so removed";
  SharedPtr<Connection> connection;
  ASSERT_TRUE(GetConnectionsStorage().GetConnection(host_, connection));
  EXPECT_NE(connection->GetState(), 0);
}

}  // namespace
