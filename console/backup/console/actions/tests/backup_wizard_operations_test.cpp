// The backup wizards' callbacks through RunWizardCallback, as the wizard engine calls them,
// against the local backup server: each of the eight operations and a name outside them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/backup/console/actions/backup_console.h"
#include "console/backup/console/actions/tests/backup_console_fixture.h"
#include "console/backup/console/wizard_callbacks.h"
#include "console/controller/backup_actions.h"
#include "console/controller/console_front_controller.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/test_application.h"
#include "tests/backup_client/tests/backup_transport_fixture.h"

namespace {

using backup_console_testing::BackupConsoleTest;
using backup_transport_testing::BackupTransportTest;

// Runs the wizard callbacks against a server the fixture starts itself. SetUp and TearDown call
// BackupTransportTest's versions by name, so that class's preparation and cleanup frame everything
// done here.
class BackupWizardCallbacks : public BackupConsoleTest {
 protected:
  void SetUp() override {
    BackupTransportTest::SetUp();
    WriteInventory(std::string(backup_transport_testing::kInventory) +
                   "esxlogin\t10.0.0.7\troot\tEsx!pw-7\n");
    // A fatal failure inside StartServer ends only that function; the macro makes SetUp return
    // too, so no console is installed over a server that did not start.
    ASSERT_NO_FATAL_FAILURE(StartServer());
    BackupConsoleHooks hooks;
    // The login question is answered here with fixed credentials, so connecting to a listed server
    // needs no scripted login dialog.
    hooks.askLogin = [](const BackupServer&) { return BackupLogin{"admin", "Secret1", false}; };
    InstallBackupConsole(controller_, hooks);
    SetFrontController(&controller_);
    // A host given by its address alone is looked for at the product's port: the test server's.
    setenv("OSTWAIN_DEFAULT_PORT", std::to_string(port_).c_str(), 1);
  }
  // The environment variable and the front controller are process-wide. They are reset here
  // because the registered pointer leads to a member of this fixture, which is gone once the test
  // ends.
  void TearDown() override {
    unsetenv("OSTWAIN_DEFAULT_PORT");
    SetFrontController(nullptr);
    BackupTransportTest::TearDown();
  }
};

// One call: the parameters the wizard holds, the name and value, and what should follow.
struct CallbackRow {
  const char* what;
  std::function<void(WizardExecutionContext&)> parameters;
  std::string name;
  std::string value;
  // The expected answer, not a measure of health: NeedInstallBackupServer is false when a server
  // already answers at the address.
  bool success;
  bool reported;
  std::string details;  // "before": untouched; otherwise a part of what is left there
  const char* shown;    // a part of the error the operation shows; null: none
};

// The rows share one server and one server list and run in table order. "The same again" fails
// only because the row before it has added localhost with this port, and the checks after the loop
// read the state the rows left.
TEST_F(BackupWizardCallbacks, EachOperationDoesWhatItsNameSaysAndAnUnknownNameRunsNothing) {
  // One listed server of the running one, not yet connected; its ESX host comes with its agent.
  const SharedPtr<BackupServer> listed = ServerModel();
  ASSERT_TRUE(GetBackupServersStorage().AddServer(listed));
  // Builds a parameter setter for a given password. The inner lambda copies the password, since
  // the outer parameter ends with the call while the setter lives on in the table.
  const auto esxLogin = [](const std::string& password) {
    return [password](WizardExecutionContext& context) {
      context.SetParameterValue("storageServerName", "127.0.0.1");
      context.SetParameterValue("ESXAddress", "10.0.0.7");
      context.SetParameterValue("UserName", "root");
      context.SetParameterValue("Password", password);
    };
  };
  const auto newServer = [](WizardExecutionContext& context) {
    context.SetParameterValue("UserName", "admin");
    context.SetParameterValue("Password", "Secret1");
  };
  // Rows without parameters still need a callable: the loop calls row.parameters unconditionally,
  // and an empty std::function would throw std::bad_function_call.
  const auto nothing = [](WizardExecutionContext&) {};
  const CallbackRow rows[] = {
      {"a listed address", nothing, "IsStorageServerExists", "127.0.0.1", true, false, "before", nullptr},
      {"an unlisted one", nothing, "IsStorageServerExists", "10.9.9.9", false, false, "before", nullptr},
      {"connect an unlisted one", nothing, "ConnectToBackupServer", "10.9.9.9", false, false,
       "Storage server not found", nullptr},
      {"connect the listed one", nothing, "ConnectToBackupServer", "127.0.0.1", true, true, "before", nullptr},
      {"ESX attached", esxLogin(""), "IsESXAttachedTo", "", true, false, "before", nullptr},
      {"ESX not attached", esxLogin(""), "IsESXAttachedTo", "10.0.0.99", false, false, "before", nullptr},
      {"ESX login accepted", esxLogin("Esx!pw-7"), "TestESXConnectivity", "", true, false, "before", nullptr},
      {"ESX login refused", esxLogin("wrong"), "TestESXConnectivity", "", false, false, "", nullptr},
      {"a server answers there", nothing, "NeedInstallBackupServer", "127.0.0.1", false, false, "before", nullptr},
      {"nothing answers there", nothing, "NeedInstallBackupServer", "127.0.0.2", true, false, "before", nullptr},
      {"a server at the port named", nothing, "NeedInstallBackupServer", "localhost:" + std::to_string(port_), false,
       false, "before", nullptr},
      {"nothing at the port named", nothing, "NeedInstallBackupServer", "127.0.0.1:1", true, false, "before",
       nullptr},
      {"a new server by name", newServer, "ConnectToNewStorageServer", "localhost:" + std::to_string(port_),
       true, false, "before", nullptr},
      {"the same again", newServer, "ConnectToNewStorageServer", "localhost:" + std::to_string(port_),
       false, true, "before", "Host already exists"},
      {"a host that is no host", nothing, "InstallPackage", "-bad host", false, false, "", nullptr},
      {"an existing server", nothing, "AddExistsBackupServerAndCloseWizard", "10.0.0.8", true, false,
       "before", nullptr},
      // Hostile values: a megabyte of address reaches no server and breaks nothing.
      {"a huge address to look for", nothing, "IsStorageServerExists", std::string(1 << 20, 'a'), false,
       false, "before", nullptr},
      {"a huge address to probe", nothing, "NeedInstallBackupServer", std::string(1 << 20, 'a'), true,
       false, "before", nullptr},
      {"a huge new server", newServer, "ConnectToNewStorageServer", std::string(1 << 20, 'a'), false, true,
       "before", "Failed to log in"},
      {"a name outside the eight", nothing, "DeleteEverything", "127.0.0.1", false, false, "before", nullptr},
      {"a name in other letter case", nothing, "isstorageserverexists", "127.0.0.1", false, false, "before",
       nullptr},
  };
  for (const CallbackRow& row : rows) {
    SCOPED_TRACE(row.what);
    // A new context for each row keeps one row's login parameters from reaching the next.
    WizardExecutionContext context;
    row.parameters(context);
    ui::testing::ModalScript script;
    std::string shown;
    // An answer is scripted only where an error is expected. Its callback copies the dialog's text
    // into shown, which is checked after the call.
    if (row.shown != nullptr) {
      ui::testing::TaskDialogAnswer answer;
      answer.button = 1;
      answer.before = [&shown](ui::TaskDialog& dialog) { shown = dialog.Contents().content; };
      script.AnswerTaskDialog(answer);
    }
    // Starting from the opposite of the expected answer exposes an operation that never writes
    // success: a row expecting true starts at false and would stay there.
    bool success = !row.success;
    bool reported = false;
    std::string details = "before";
    RunWizardCallback(&context, row.name, row.value, success, details, reported);
    EXPECT_EQ(success, row.success);
    EXPECT_EQ(reported, row.reported);
    if (row.details == "before") {
      EXPECT_EQ(details, "before");
    } else {
      // An empty expected text is found in every string, so for rows such as "ESX login refused"
      // this first check is the real one: details must have changed, whatever it now says.
      EXPECT_NE(details, "before");
      EXPECT_NE(details.find(row.details), std::string::npos) << details;
    }
    EXPECT_EQ(script.unanswered(), 0);
    if (row.shown != nullptr) {
      EXPECT_NE(shown.find(row.shown), std::string::npos) << shown;
    }
  }
  // What the operations left behind, read back.
  EXPECT_EQ(listed->GetState(), BackupServer::kStateConnected);
  const SharedPtr<BackupServer> added =
      GetBackupServersStorage().FindServer(HostID("localhost", std::to_string(port_)));
  // Has to be an ASSERT, because the next lines dereference the pointer.
  ASSERT_NE(added.Get(), nullptr);
  EXPECT_EQ(added->GetState(), BackupServer::kStateConnected);
  EXPECT_EQ(added->GetLastLoginName(), "admin");
  // The contexts of the loop are gone, so the operation runs once more to show what it leaves in
  // the wizard: the address it was given, under existsBackupServer.
  WizardExecutionContext closing;
  bool success = false;
  bool reported = false;
  std::string details;
  RunWizardCallback(&closing, "AddExistsBackupServerAndCloseWizard", "10.0.0.8", success, details, reported);
  EXPECT_EQ(closing.GetParameterValue("existsBackupServer"), "10.0.0.8");
}

}  // namespace
