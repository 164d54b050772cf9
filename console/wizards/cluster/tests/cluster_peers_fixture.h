// The fixture of the cluster wizards' tests against scripted mirror nodes: the console made
// once for the suite, a front controller whose connect dialogs ask nothing, the modal script
// that answers the wizard's dialogs, and the nodes, stopped before the controller goes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/no_connect_dialogs.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/cluster/tests/cluster_peers.h"
#include "control_client/facade/facade.h"
#include "platform/ui/testing/modal_script.h"

namespace cluster_testing {

class ClusterPeersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }

  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    SetFrontController(&controller_);
    controller_.SetConnectDialogs(&dialogs_);
  }
  void TearDown() override {
    peers_.reset();
    SetFrontController(nullptr);
    LumivaneFacade::Shutdown();
  }

  // Every task dialog the run showed, its main instruction followed by its content.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& shown : script_.task_dialogs_shown()) texts.push_back(shown.main_instruction + shown.content);
    return texts;
  }

  ConsoleFrontController controller_;
  NoConnectDialogs dialogs_;
  ui::testing::ModalScript script_;
  std::unique_ptr<ClusterPeers> peers_;
};

}  // namespace cluster_testing
