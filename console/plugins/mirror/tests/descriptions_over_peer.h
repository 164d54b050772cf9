// The fixture of the mirrored-device tests that run through the controller: the shipped plug-in
// descriptions loaded (with the controller as their console), and the storage service's own
// command handlers behind the scripted peer, logged in and connected in the console's store.
#pragma once

#include <gtest/gtest.h>

#include "build_tree_paths.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/service_behind_peer.h"
#include "console/model/connections_storage.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "platform/ui/testing/modal_script.h"

class DescriptionsOverPeer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }

  void SetUp() override {
    ASSERT_TRUE(service_.LogIn(host_, connection_));
    GetConnectionsStorage().SetConnectionState(host_, 0, "", "");
    GetPluginsManager().SetFrontController(&controller_);
    GetPluginsManager().LoadAllPluginsFrom(LUMIVANE_BINARY_DIR "/share/lumivane/Plugins/");
  }
  void TearDown() override {
    GetPluginsManager().UnloadAll();
    GetPluginsManager().SetFrontController(nullptr);
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
  }

  ServiceBehindPeer service_;
  HostID host_;
  SharedPtr<Connection> connection_;
  ConsoleFrontController controller_;
  ui::testing::ModalScript script_;
};
