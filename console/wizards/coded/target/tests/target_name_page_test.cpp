// The target-name page in a real sheet over a whole storage node in the test's process: the
// alias and name rules, the names of targets the server has already, and the part of generated
// names that names the server.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/device_types_registry.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/server_network_interfaces.h"
#include "console/model/target.h"
#include "console/model/testing/connected_node.h"
#include "console/model/testing/image_file_device.h"
#include "console/model/testing/mirrored_device.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/coded/target/wizard_page_select_target_name.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/ui/controls/check_box.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"

namespace {

using namespace target_wizard_id;

constexpr char kPrefix[] = "iqn.2026-12.local.lumivane:";
constexpr char kTaken[] = "iqn.2026-12.local.lumivane:taken";

// A sheet holding only the page, for `server`.
class NamePageSheet : public WizardFormTemplate {
 public:
  explicit NamePageSheet(const HostID& server) : WizardFormTemplate(281, false) {
    RegisterTargetWizardTemplates();
    GetExecutionContext()->SetHost(server);
    page.AttachToWizard(this, "Target", "Target name", "Name the new target");
    AddPage(&page);
  }
  ~NamePageSheet() override { Destroy(); }

  WizardPageSelectTargetName page;
};

ui::testing::TaskDialogAnswer Press(int button) {
  ui::testing::TaskDialogAnswer answer;
  answer.button = button;
  return answer;
}

}  // namespace

class TargetNamePageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    CLVConnectTransformTo::LoadTable();
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  }
  void SetUp() override {
    ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
    FreeDeviceTypesRegistry();
    GetPluginsManager().LoadAllPluginsFrom(LUMIVANE_BINARY_DIR "/share/lumivane/Plugins/");
    GetPluginsManager().SetLanguage("en-us");
    ASSERT_TRUE(node_.Start());
    CLVResponse reply;
    ASSERT_EQ(LumivaneFacade::AddTarget(host(), &reply, kTaken, "taken", false, "", 0), 0);
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
    ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host()));
  }
  void TearDown() override {
    node_.Stop();
    DestroyPluginsManager();
  }
  const HostID& host() const { return node_.host(); }
  // Types the alias (and, when given, a name of its own) and runs the page's Next checks: the
  // check's message, empty when the page lets the user go on.
  static std::string Next(NamePageSheet& sheet, const std::string& alias, const char* manualName = nullptr) {
    WizardPageSelectTargetName& page = sheet.page;
    auto* manual = dynamic_cast<ui::CheckBox*>(page.GetDlgItem(kManualName));
    if ((manual->GetCheck() != 0) != (manualName != nullptr)) ui::testing::Click(*manual, {4, 4});
    page.GetDlgItem(kAlias)->SetText(alias);
    if (manualName != nullptr) page.GetDlgItem(kName)->SetText(manualName);
    WizardStepResult result = page.ValidateControls();
    if (result.succeeded) result = page.GetNextStep();
    return result.succeeded ? std::string() : result.message;
  }
  // Runs the sheet for `server`; `act` works on the page once it shows.
  void RunSheet(const HostID& server, ui::testing::ModalScript& script,
                const std::function<void(NamePageSheet&)>& act) {
    NamePageSheet sheet(server);
    script.AnswerDialog([&](ui::Dialog&) {
      if (ui::testing::PumpUntil([&] { return sheet.page.IsCreated(); })) act(sheet);
      sheet.PressButton(ui::psbtn::kCancel);
    });
    sheet.DoModal();
  }

  console_testing::ConnectedNode node_;
  ConsoleFrontController controller_;
};

TEST_F(TargetNamePageTest, AliasesAndNamesAreCheckedAndTheValuesWritten) {
  struct Case {
    const char* what;
    const char* alias;
    const char* manualName;  // nullptr: the generated one
    const char* refusal;     // nullptr: accepted
  };
  const std::string longest = std::string("iqn.") + std::string(219, 'a');
  const Case cases[] = {
      {"blanks around the alias", " Disk 1 ", nullptr, nullptr},
      {"an underscore", "a_b", nullptr, "Target Alias a_b is not valid"},
      {"a comma", "a,b", nullptr, "Target Alias a,b is not valid"},
      {"no alias", "  ", nullptr, "Target Alias is not specified"},
      {"upper case in the alias", "Big Disk", nullptr, nullptr},
      {"upper case in a typed name", "x", "iqn.2026-12.local.lumivane:Upper", "Target Name has invalid Format"},
      {"a typed name of 223 characters", "x", longest.c_str(), nullptr},
      {"a typed name of 224 characters", "x", (longest + "a").c_str(), "Target Name has invalid Format"},
      {"the name of a target the server has", "x", kTaken, "Target Name iqn.2026-12.local.lumivane:taken is already used"},
  };
  ui::testing::ModalScript script;
  RunSheet(host(), script, [&](NamePageSheet& sheet) {
    WizardExecutionContext& context = *sheet.GetExecutionContext();
    for (const Case& c : cases) {
      const size_t boxes = script.task_dialogs_shown().size();
      const std::string refusal = Next(sheet, c.alias, c.manualName);
      if (c.refusal == nullptr) {
        EXPECT_EQ(refusal, "") << c.what;
        EXPECT_EQ(script.task_dialogs_shown().size(), boxes) << c.what;
        EXPECT_EQ(context.GetParameterValue("TargetName"), sheet.page.GetDlgItem(kName)->GetText()) << c.what;
        EXPECT_EQ(context.GetParameterValue("clustered"), "no") << c.what;
      } else {
        EXPECT_EQ(refusal, c.refusal) << c.what;
        ASSERT_EQ(script.task_dialogs_shown().size(), boxes + 1) << c.what;
        EXPECT_EQ(script.task_dialogs_shown().back().content, c.refusal) << c.what;
      }
    }
    EXPECT_EQ(Next(sheet, " Disk 1 "), "");
    EXPECT_EQ(sheet.page.GetDlgItem(kAlias)->GetText(), "Disk 1") << "the alias is written back trimmed";
    const std::string name = context.GetParameterValue("TargetName");
    EXPECT_EQ(name.rfind(kPrefix, 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 6), "-disk1") << name;
    EXPECT_EQ(context.GetParameterValue("TargetAlias"), "Disk 1");
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, ui::testing::ScreenshotPath("wizards", "target_name_page")));
  });
}

// With the existing-target mode on, a target the server has is accepted after a question,
// unless it holds a mirrored device or is full.
TEST_F(TargetNamePageTest, AnExistingTargetIsAskedForUnlessMirroredOrFull) {
  constexpr char kMirror[] = "iqn.2026-12.local.lumivane:mirror";
  ASSERT_TRUE(console_testing::AddMirroredDevice(host(), "m1", kMirror, node_.node().iscsi_port()));
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host()));
  constexpr int kContinue = 31;
  constexpr int kCancel = 30;
  ui::testing::ModalScript script;
  RunSheet(host(), script, [&](NamePageSheet& sheet) {
    sheet.page.SetAllowExistingTarget(true);
    const std::string question = "Target Name " + std::string(kTaken) + " already exists, would you like to continue?";
    script.AnswerTaskDialog(Press(kCancel));
    EXPECT_EQ(Next(sheet, "x", kTaken), question) << "Cancel keeps the page";
    ASSERT_EQ(script.task_dialogs_shown().size(), 1u) << "no box after the question";
    script.AnswerTaskDialog(Press(kContinue));
    EXPECT_EQ(Next(sheet, "x", kTaken), "") << "Continue adds to the target";
    EXPECT_EQ(sheet.GetExecutionContext()->GetParameterValue("TargetName"), kTaken);
    EXPECT_EQ(Next(sheet, "x", kMirror), "A Device cannot be added to a Target that holds a mirrored Device")
        << script.task_dialogs_shown().back().content;
    // The full target as the console last read it.
    const SharedPtr<Target> taken = node_.Server()->FindTarget(kTaken);
    ASSERT_NE(taken.Get(), nullptr);
    for (int i = 0; i < WizardPageSelectTargetName::kMaxTargetLuns; ++i) taken->AddDevice(SharedPtr<Device>(new Device()));
    script.AnswerTaskDialog(Press(kContinue));
    EXPECT_EQ(Next(sheet, "x", kTaken),
              "New LUN cannot be added to Target, Maximum Number of LUNs per Target is 256");
  });
}

// The part of generated names that names the server: its address when it is one of its
// interfaces, its host name for the loopback address and for 0.0.0.0, nothing otherwise; until
// the interfaces are read, the address the console reaches it at (its name for those two).
TEST_F(TargetNamePageTest, GeneratedNamesNameTheServerByItsInterfaceOrHostName) {
  struct Case {
    const char* what;
    const char* name;
    const char* address;
    const char* interfaces;
    const char* serverPart;
  };
  const Case cases[] = {
      {"an interface's address", "store", "192.168.0.5", "10.0.0.1,192.168.0.5", "192.168.0.5"},
      {"the loopback address among the interfaces", "Store", "127.0.0.1", "127.0.0.1", "store"},
      {"0.0.0.0 and any interface", "Store", "0.0.0.0", "10.0.0.1", "store"},
      {"an address no interface has", "store", "10.9.9.9", "10.0.0.1", ""},
      {"interfaces not read yet", "store", "192.168.0.5", "", "192.168.0.5"},
      {"interfaces not read yet, the loopback address", "Store", "127.0.0.1", "", "store"},
      {"interfaces not read yet, no address", "Store", "0.0.0.0", "", "store"},
  };
  for (const Case& c : cases) {
    const HostID server(c.name, c.address, "3261");
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(server, {}, "root", {}, false)) << c.what;
    const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
    if (*c.interfaces != '\0') {
      connection->GetNetworkInterfaces()->SetInterfaces(std::string("<response><Value>") + c.interfaces +
                                                        "</Value></response>");
    }
    ui::testing::ModalScript script;
    RunSheet(server, script, [&](NamePageSheet& sheet) {
      sheet.page.GetDlgItem(kAlias)->SetText("Disk 1");
      EXPECT_EQ(sheet.page.GetDlgItem(kName)->GetText(), kPrefix + std::string(c.serverPart) + "-disk1") << c.what;
    });
    GetConnectionsStorage().RemoveConnection(server);
  }
}

// Without a console connection the page asks the server named by "hostName" and "port" itself:
// its devices for the name, and, in a standalone run, its targets; a server that cannot be asked
// is a connection failure, never a name that exists.
TEST_F(TargetNamePageTest, WithoutAConnectionTheServerIsAskedAndAFailedAskIsNoAnswer) {
  const HostID unknown("127.0.0.1", "1");
  ui::testing::ModalScript script;
  RunSheet(unknown, script, [&](NamePageSheet& sheet) {
    WizardExecutionContext& context = *sheet.GetExecutionContext();
    ASSERT_EQ(context.GetConnection().Get(), nullptr);
    context.SetParameterValue("hostName", host().GetIPAddressText());
    context.SetParameterValue("port", host().GetPort().GetText());
    context.SetParameterValue("RunWizardStandalone", "yes");
    EXPECT_EQ(Next(sheet, "x", kTaken), "Target Name iqn.2026-12.local.lumivane:taken is already used")
        << "the standalone run's server has that target";
    EXPECT_EQ(Next(sheet, "fresh"), "") << "a name the server does not have";
    context.SetParameterValue("RunWizardStandalone", "");
    context.SetParameterValue("port", "1");
    const size_t boxes = script.task_dialogs_shown().size();
    EXPECT_EQ(Next(sheet, "other"), "Connection failed") << "nothing listens on port 1";
    ASSERT_EQ(script.task_dialogs_shown().size(), boxes + 1);
    EXPECT_EQ(script.task_dialogs_shown().back().content, "Connection failed");
    EXPECT_EQ(context.GetParameterValue("TargetAlias"), "fresh") << "a failed step writes nothing";
  });
}
