// The validators that check input on the console's own machine, the remote-host part they and
// the server validators read, the command configuration and the factory's names: tables of
// cases, real files in a temporary folder, and the scripted peer where a login is tried.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/operations/described/operation_remote_host_parameters.h"
#include "console/model/server_authentication.h"
#include "console/services/localization/localization_manager.h"
#include "console/shell/waits/common_progress_watcher.h"
#include "console/shell/waits/wizard_work_wait.h"
#include "console/wizards/description/wizard_page_descriptor.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "console/wizards/commands/command_configuration.h"
#include "console/wizards/context/wizard_work_runner.h"
#include "console/wizards/validators/tests/validator_test_support.h"
#include "console/wizards/validators/wizard_local_validators.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "platform/os/clock.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/test_application.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using validators_testing::ContextServices;
using validators_testing::Read;

// Runs validators written as XML against one execution context. The context lives as long as the
// test, so a parameter set for one check is still there for the next unless it is overwritten.
class LocalValidatorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::TestApplication();
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    InstallWizardExpressionItems();
  }
  // Builds the validator from its XML, localizes it and validates with no window, taking parameter
  // values from context_. The result is the validator's verdict; the message, when asked for, is
  // the text it left behind.
  bool Passes(const std::string& xml, std::string* message = nullptr) {
    const SharedPtr<WizardPageValidator> validator = Read(xml);
    EXPECT_NE(validator.Get(), nullptr) << xml;
    // EXPECT_NE records a failure but does not stop, so this return is what keeps a null validator
    // from being used below.
    if (validator.Get() == nullptr) return false;
    validator->Localize(&GetLocalizationManager());
    ContextServices services(context_);
    std::string text, details;
    const bool passed = validator->Validate(nullptr, &services, text, details);
    // Written on success as well as on failure, so a caller's earlier text never survives the
    // call; a passing rule without a text gives an empty message.
    if (message != nullptr) *message = text;
    return passed;
  }
  WizardExecutionContext context_;
};

// Pins the names that wizard descriptions use as element names. The last entry repeats
// serverFileValidator in capitals, which shows that the lookup ignores case.
TEST_F(LocalValidatorsTest, EveryValidatorNameMakesItsValidator) {
  for (const char* name :
       {"requestServerActivePermission", "serverFileValidator", "localFileValidator", "serverValidator",
        "storagePoolValidator", "serverConnectivityValidator", "serverFreeSpaceValidator",
        "serverPartnerHostValidator", "networkPathValidator", "networkPathAccessibilityValidator",
        "networkPathRWValidator", "requestUniqueDeviceName", "serverAsyncValidator",
        "serverHBInterfaceValidator", "serverHAAutoConfValidator", "findInValueValidator",
        "requestTatgetName", "serverPluginCallbackValidator", "validateDeviceId", "compareHostsValidator",
        "ipaddressValidator", "serverConnectivityExValidator", "requestTatgetNameEx", "SERVERFILEVALIDATOR"}) {
    EXPECT_NE(CreateWizardValidator(name).Get(), nullptr) << name;
  }
  // The spelling requestTatgetName is the key the factory knows. Correcting it there would break
  // the descriptions that use it, so the regular spelling is expected to give null.
  EXPECT_EQ(CreateWizardValidator("requestTargetName").Get(), nullptr) << "the names are spelled as they are";
}

TEST_F(LocalValidatorsTest, AddressesValuesAndHosts) {
  context_.SetParameterValue("ip", "10.0.0.1");
  context_.SetParameterValue("short", "10.0.0");
  context_.SetParameterValue("long", "10.0.0.1.5");
  context_.SetParameterValue("text", "abc");
  context_.SetParameterValue("host", "host1");
  context_.SetParameterValue("other", "HOST1");
  context_.SetParameterValue("loop", "127.0.0.1");
  context_.SetParameterValue("loop2", "127.0.0.2");
  context_.SetParameterValue("unknown", "no-such-host.invalid");
  struct Case {
    std::string xml;
    bool passes;
  };
  // The address rule wants exactly four parts, so three or five fail, while a missing value
  // passes. The find rule is case-sensitive: abc contains b but not B, and an empty search text is
  // found. The host rule refuses equal hosts by default, ignoring case (host1 and HOST1) and
  // matching localhost with the loopback address; an unresolvable or empty second host passes.
  const Case cases[] = {
      {"<ipaddressValidator validateParamName='[$ip$]'/>", true},
      {"<ipaddressValidator validateParamName='[$short$]'/>", false},
      {"<ipaddressValidator validateParamName='[$long$]'/>", false},
      {"<ipaddressValidator/>", true},
      {"<findInValueValidator validateParamName='text' param='B'/>", false},
      {"<findInValueValidator validateParamName='text' param='b'/>", true},
      {"<findInValueValidator validateParamName='text' param=''/>", true},
      {"<compareHostsValidator validateParamName='host' param1='[$other$]'/>", false},
      {"<compareHostsValidator validateParamName='host' param1='[$other$]' function='NotEqual'/>", true},
      {"<compareHostsValidator validateParamName='loop' param1='[$loop$]'/>", false},
      {"<compareHostsValidator validateParamName='loop' param1='[$loop2$]'/>", true},
      {"<compareHostsValidator validateParamName='loop' param1='localhost'/>", false},
      {"<compareHostsValidator validateParamName='loop' param1='[$unknown$]'/>", true},
      {"<compareHostsValidator validateParamName='loop' param1=''/>", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Passes(c.xml), c.passes) << c.xml;
  std::string message;
  // The errorMessage attribute holds a text id, and the message comes back as the English text
  // because Passes localizes the validator before validating.
  EXPECT_FALSE(Passes("<findInValueValidator validateParamName='text' param='z' errorMessage='IDS_PLEASE_WAIT'/>",
                      &message));
  EXPECT_EQ(message, "Waiting...");
}

// Covers both directions of shouldExist with a real file, a missing one and the folder itself,
// then the check of the name's symbols.
TEST_F(LocalValidatorsTest, LocalFilesOnDisk) {
  os::testing::TempFolder folder;
  const std::string file = folder.path() + "/there.img";
  std::ofstream(file) << "x";
  struct Case {
    std::string rule;
    std::string path;
    bool passes;
    std::string message;
  };
  // A folder counts as existing, so shouldExist='false' refuses it. Without the attribute an
  // existing file passes, and an empty path passes even when the file should exist.
  const Case cases[] = {
      {"shouldExist='true'", file, true, ""},
      {"shouldExist='true'", folder.path() + "/gone.img", false, "Specified File does not exist"},
      {"shouldExist='false'", folder.path(), false, "Specified File already exists"},
      {"shouldExist='false'", folder.path() + "/gone.img", true, ""},
      {"", file, true, ""},
      {"shouldExist='true'", "", true, ""},
  };
  for (const Case& c : cases) {
    context_.SetParameterValue("path", c.path);
    std::string message;
    EXPECT_EQ(Passes("<localFileValidator validateParamName='path' " + c.rule + "/>", &message), c.passes)
        << c.rule << " " << c.path;
    EXPECT_EQ(message, c.message) << c.rule << " " << c.path;
  }
  // Has to exist before the bad name is validated, because the error box it records is shown
  // during that call.
  ui::testing::ModalScript script;
  context_.SetParameterValue("path", "C:\\pool\\a;b.img");
  // The starting text is a marker: finding it replaced by an empty one proves that the validator
  // returned no message of its own, so the user is not told twice.
  std::string message = "unchanged";
  EXPECT_FALSE(Passes("<localFileValidator validateParamName='path' shouldExist='true'/>", &message));
  EXPECT_EQ(message, "") << "the error box said it";
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  context_.SetParameterValue("path", "C:\\pool\\");
  // Nothing follows the last backslash, so the name to check is empty and holds no forbidden
  // symbol.
  EXPECT_TRUE(WizardLocalFileValidator::CheckFileName("C:\\pool\\"));
}

// validateParamName names a context parameter, while param1 is given here as the value itself. The
// parameter none is never set and so counts as empty, which yields all four combinations of set
// and empty.
TEST_F(LocalValidatorsTest, HeartbeatValuesAreBothSetOrBothEmpty) {
  context_.SetParameterValue("a", "x");
  EXPECT_TRUE(Passes("<serverHBInterfaceValidator validateParamName='a' param1='y'/>"));
  EXPECT_FALSE(Passes("<serverHBInterfaceValidator validateParamName='a' param1=''/>"));
  EXPECT_TRUE(Passes("<serverHBInterfaceValidator validateParamName='none' param1=''/>"));
  EXPECT_FALSE(Passes("<serverHBInterfaceValidator validateParamName='none' param1='y'/>"));
  EXPECT_TRUE(Passes("<networkPathRWValidator validateParamName='a'/>"));
}

// A host part stores the names of context parameters, not their values; GetAuthentication looks
// the values up later.
TEST_F(LocalValidatorsTest, HostPartsNameTheirParametersAndBuildTheAuthentication) {
  OperationRemoteHostParameters fresh;
  EXPECT_TRUE(fresh.IsEmpty());
  xml::XmlDocument document;
  document.Create();
  // Three ways to name a parameter: hostName is redirected to partner, port has an empty valueFrom
  // and falls back to its own element name, and the elements left out, such as domain, use their
  // default names.
  ASSERT_TRUE(document.LoadXml("<host><hostName valueFrom='partner'/><port valueFrom=''/></host>"));
  OperationRemoteHostParameters host;
  ASSERT_TRUE(host.Load(document.GetRoot()));
  EXPECT_FALSE(host.IsEmpty());
  EXPECT_EQ(host.hostName, "partner");
  EXPECT_EQ(host.port, "port");
  EXPECT_EQ(host.chapSecret, "chapSecret");
  EXPECT_EQ(host.domain, "domain");
  struct Case {
    const char* type;
    const char* mutual;
    const char* secure;
    int expectedType;
    bool expectedSecure;
    bool keepsChap;
  };
  // The secure channel needs type 2, mutual CHAP and the secure flag together. Row one asks for it
  // with type 1 and does not get it; row three gets it, with YES and 1 both read as true. The word
  // maybe counts as no, and a type that is not a number, such as chap, becomes 0.
  const Case cases[] = {
      {"1", "yes", "yes", 1, false, false},
      {"2", "no", "yes", 2, false, true},
      {"2", "YES", "1", 2, true, true},
      {"2", "maybe", "yes", 2, false, true},
      {"chap", "yes", "yes", 0, false, false},
      {"", "", "", 0, false, false},
  };
  // Each round sets these parameters again, so no value of the previous row leaks into the next.
  for (const Case& c : cases) {
    context_.SetParameterValue("authenticationType", c.type);
    context_.SetParameterValue("mutualCHAP", c.mutual);
    context_.SetParameterValue("secureChannel", c.secure);
    context_.SetParameterValue("chapName", "local");
    const SharedPtr<ServerAuthentication> authentication = host.GetAuthentication(context_);
    EXPECT_EQ(authentication->GetType(), c.expectedType) << c.type << c.mutual;
    EXPECT_EQ(authentication->UsesSecureChannel(), c.expectedSecure) << c.type << c.mutual;
    EXPECT_FALSE(authentication->UsesDefaultLogin());
  }
}

// The comment and the other element are passed over and the upper-case PAGE is accepted, which
// leaves two pages in document order.
TEST_F(LocalValidatorsTest, ACommandConfigurationKeepsItsPagesInOrder) {
  xml::XmlDocument document;
  document.Create();
  ASSERT_TRUE(document.LoadXml(
      "<configuration><!-- c --><page name='one' titleID='T'><controls/></page><other/>"
      "<PAGE name='two' titleID='T'><controls/></PAGE></configuration>"));
  CommandConfiguration configuration;
  configuration.Load(document.GetRoot());
  // If Load appended instead of replacing, the count below would be 4.
  configuration.Load(document.GetRoot());
  ASSERT_EQ(configuration.GetPageCount(), 2) << "a second load replaces the pages";
  EXPECT_EQ(configuration.GetPage(0)->GetName(), "one");
  EXPECT_EQ(configuration.GetPage(1)->GetName(), "two");
  EXPECT_THROW(configuration.GetPage(2), std::invalid_argument);
  xml::XmlDocument empty;
  empty.Create();
  ASSERT_TRUE(empty.LoadXml("<configuration><!-- only a comment --></configuration>"));
  // Loaded into the object that still holds two pages, so the check also proves that a
  // configuration without pages empties the list.
  configuration.Load(empty.GetRoot());
  EXPECT_FALSE(configuration.HasPages());
}

// Tries real logins against a scripted peer. The transform table and the facade are set up before
// the peer starts, and the front controller is installed before the first validation.
TEST_F(LocalValidatorsTest, ConnectivityAgainstThePeer) {
  CLVConnectTransformTo::LoadTable();
  LumivaneFacade::Initialise(Profile::kConsole);
  test_support::ScriptedControlPeer peer;
  std::string error;
  ASSERT_TRUE(peer.Start(&error)) << error;
  ConsoleFrontController controller;
  SetFrontController(&controller);
  // The host elements below are empty, so the validators read these parameters under their default
  // names.
  context_.SetParameterValue("hostName", peer.address());
  context_.SetParameterValue("port", std::to_string(peer.control_port()));
  context_.SetParameterValue("authenticationType", "1");
  context_.SetParameterValue("userName", "root");
  context_.SetParameterValue("password", peer.password());
  const std::string plain =
      "<serverConnectivityValidator errorMessage='IDS_PLEASE_WAIT' errorMessageAuthFailed='IDS_MSG_ERR_FILE_ACCESS_DENY'><host/></serverConnectivityValidator>";
  const std::string extended =
      "<serverConnectivityExValidator serverConnectivityStatus='status'><host/></serverConnectivityExValidator>";
  EXPECT_TRUE(Passes(plain));
  // Only the password changes, so the host still answers and the failure is a refused login, which
  // selects errorMessageAuthFailed instead of errorMessage.
  context_.SetParameterValue("password", "wrong");
  std::string message;
  EXPECT_FALSE(Passes(plain, &message));
  EXPECT_EQ(message, "Access to the specified File is denied") << "the authentication-failed text";
  EXPECT_TRUE(Passes(extended)) << "the Ex form lets a refused login pass";
  // The refused login is not lost: its code is written to the context parameter that
  // serverConnectivityStatus names.
  EXPECT_EQ(context_.GetParameterValue("status"), "1001");
  context_.SetParameterValue("port", "1");
  EXPECT_FALSE(Passes(plain, &message));
  EXPECT_EQ(message, "Waiting...") << "an unreachable host";
  // The remote administration check has nothing to reach here: the platform's layer answers
  // that it is not supported, which is no logon failure but the general error.
  context_.SetParameterValue("userName", "admin@corp");
  // The two texts are swapped compared with the plain rule above. The access-denied text is now
  // the general error, so receiving it shows that the failure was not taken for a refused login.
  EXPECT_FALSE(Passes("<serverConnectivityValidator useWMICheck='yes' errorMessage='IDS_MSG_ERR_FILE_ACCESS_DENY' "
                      "errorMessageAuthFailed='IDS_PLEASE_WAIT'><host/></serverConnectivityValidator>",
                      &message));
  EXPECT_EQ(message, "Access to the specified File is denied");
  // The controller is a local object, so the global pointer to it is cleared before it goes out of
  // scope.
  SetFrontController(nullptr);
  peer.Stop();
  LumivaneFacade::Shutdown();
}

class WizardLeftPartsRemoteAdministration : public LocalValidatorsTest {
 protected:
  // The work runner is global and outlives the test. Resetting it here, which happens even after a
  // failed assertion, keeps the wait dialog and the refusing runner out of later tests.
  void TearDown() override { InstallWizardWorkRunner({}); }
};

// The remote administration test runs on a worker behind the console's wait dialog, the window
// served meanwhile, and ends there with the platform layer's answer: not supported, which is the
// general error. A wait that cannot run (the task manager busy) refuses nothing.
TEST_F(WizardLeftPartsRemoteAdministration, TheTestEndsInsideTheWaitDialogWithTheLayersNotSupported) {
  // Time stands still until the test advances it, so the dialog's closing delay takes no real
  // second.
  os::ManualClock clock;
  os::ScopedClockOverride useClock(clock);
  // As the application does at start: the sessions' progress dialog and the wizards' wait.
  InstallCommonProgressWatcher();
  InstallWizardWorkWait();
  context_.SetParameterValue("hostName", "127.0.0.1");
  context_.SetParameterValue("userName", "CORP\\admin");
  context_.SetParameterValue("password", "secret");
  const std::string wmi =
      "<serverConnectivityValidator useWMICheck='yes' errorMessage='IDS_MSG_ERR_FILE_ACCESS_DENY' "
      "errorMessageAuthFailed='IDS_PLEASE_WAIT'><host/></serverConnectivityValidator>";
  ui::testing::ModalScript script;
  bool watcherShown = false;
  // Set before validating, because the dialog opens inside Passes and this handler runs while that
  // call is still waiting.
  script.AnswerDialog([&](ui::Dialog& dialog) {
    watcherShown = dynamic_cast<CommonProgressWatcher*>(&dialog) != nullptr;
    // The finished work's bar stays its second on the clock.
    clock.AwaitSleepers(1);
    clock.Advance(1000);
  });
  std::string message;
  EXPECT_FALSE(Passes(wmi, &message));
  EXPECT_TRUE(watcherShown) << "the test ran behind the wait dialog";
  EXPECT_EQ(script.unanswered(), 0);
  EXPECT_EQ(message, "Access to the specified File is denied");

  // Another wait running: the check cannot run and passes.
  InstallWizardWorkRunner([](const std::function<void()>&, ui::Window*) { return false; });
  EXPECT_TRUE(Passes(wmi, &message));
}

}  // namespace
