// The fixture of the backup wizards' tests in the console: the backup console installed on the
// front controller (its login dialog answering the inventory's login), the scripted backup
// plug-in loaded, and on request the local backup server started and logged in to.
#pragma once

#include <memory>
#include <optional>

#include "console/backup/console/actions/backup_console.h"
#include "console/backup/console/actions/tests/backup_console_fixture.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/controller/backup_actions.h"
#include "console/controller/task_manager.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/wizards/coded/backup/tests/scripted_backup_plugin.h"
#include "console/wizards/coded/target/target_wizard_templates.h"

namespace backup_wizards_testing {

class BackupWizardsConsoleTest : public backup_console_testing::BackupConsoleTest {
 protected:
  void SetUp() override {
    BackupTransportTest::SetUp();
    RegisterTargetWizardTemplates();
    SetFrontController(&controller_);
    BackupConsoleHooks hooks;
    hooks.askLogin = [](const BackupServer&) { return std::optional<BackupLogin>(BackupLogin{"admin", "Secret1", false}); };
    console_ = InstallBackupConsole(controller_, hooks);
    plugin_ = LoadScriptedPlugin(new ScriptedBackupPlugin());
  }
  void TearDown() override {
    SetTaskProgressDialogFactory({});
    DestroyPluginsManager();
    SetFrontController(nullptr);
    BackupTransportTest::TearDown();
  }
  // Starts the server on the inventory written so far; the console adds it and logs in.
  void ConnectServer() {
    ASSERT_NO_FATAL_FAILURE(StartServer());
    server_model_ = ServerModel();
    ASSERT_TRUE(GetBackupServersStorage().AddServer(server_model_));
    ASSERT_TRUE(Operations().LoginToBackupServer(server_model_, false));
  }
  BackupOperations& Operations() { return *controller_.GetBackupActions().Operations(); }

  std::shared_ptr<BackupConsole> console_;
  SharedPtr<BackupServer> server_model_;
  ScriptedBackupPlugin* plugin_ = nullptr;
};

}  // namespace backup_wizards_testing
