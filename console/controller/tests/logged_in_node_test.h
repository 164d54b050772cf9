// The suite base of the controller's tests against a whole storage node on loopback in the
// test's process: the console's set-up with the image files' device type once per suite, and
// per test a node logged in as root on the facade's main connection, its connection in the store
// (basic login "root", not yet marked connected) and the views replaced by a recorder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/view_recorder.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device_types_registry.h"
#include "console/model/server_authentication.h"
#include "console/model/testing/logged_in_node.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/node/storage_node.h"
#include "platform/ui/testing/modal_script.h"

class LoggedInNodeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetUpConsoleForTests();
    AddImageFileDeviceType();
  }
  static void TearDownTestSuite() {
    FreeDeviceTypesRegistry();
    DestroyNotificationManager();
  }
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    ASSERT_TRUE(console_testing::StartLoggedInNode(data_.path(), node_, host_, &password_, nullptr,
                                                   [this](storage_service::NodeSettings& settings) {
                                                     ShapeNode(settings);
                                                   }));
    SharedPtr<ServerAuthentication> basic(new ServerAuthentication());
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, basic, "root", {}, false));
    connection_ = GetConnectionsStorage().FindConnection(host_);
    controller_.SetMainFrame(&views_);
  }
  void TearDown() override {
    controller_.StopBackgroundRefresh();
    controller_.SetMainFrame(nullptr);
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
    node_.reset();
  }
  // A suite's changes to the node's settings before it starts.
  virtual void ShapeNode(storage_service::NodeSettings&) {}
  // How often the recorder saw `name` for the node's server.
  std::size_t Calls(const char* name) const {
    return views_.Count(std::string(name).append(" ").append(host_.GetValueText()));
  }

  os::testing::TempFolder data_;
  std::unique_ptr<storage_service::StorageNode> node_;
  HostID host_;
  std::string password_;
  SharedPtr<Connection> connection_;
  ConsoleFrontController controller_;
  ViewRecorder views_;
  // Closes a lost-connection error by its close box unless a test answers otherwise.
  ui::testing::ModalScript script_;
};
