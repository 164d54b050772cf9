// The host selection page in a real sheet against two storage nodes on 127.B.0.1 and
// 127.B.0.2: Next logs in to node 2 with the basic login, passes its driver check, proposes the
// first target name node 2 does not have and writes the context's parameters; Back logs off the
// connection it made; a wrong password keeps the page.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/coded/target/wizard_page_select_host.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/network/iqn_names.h"
#include "platform/storage_service/node/testing/loopback_node.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "platform/storage_service/control/control_reply.h"
#include "tests/support/control_peer/scripted_control_peer.h"
#include "tests/support/storage_nodes.h"

namespace {

using test_support::StorageNodes;

class NextPage : public WizardPageTemplate {
 public:
  NextPage() : WizardPageTemplate(target_wizard_template::kChoice) {}
  void Localize(const ILanguageDataProvider*) override {}
};

// The page, then a page to move on to.
class HostSheet : public WizardFormTemplate {
 public:
  HostSheet() : WizardFormTemplate(281, false) {
    RegisterTargetWizardTemplates();
    page.AttachToWizard(this, "Partner", "Partner server", "The server that keeps the partner");
    next_.AttachToWizard(this, "Partner");
    AddPage(&page);
    AddPage(&next_);
  }
  ~HostSheet() override { Destroy(); }

  WizardPageSelectHost page;

 private:
  NextPage next_;
};

}  // namespace

class HostSelectionPageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    CLVConnectTransformTo::LoadTable();
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  }
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    SetFrontController(&controller_);
    test_support::NodeOptions options;
    options.demo_image_mib.reset();
    nodes_ = std::make_unique<StorageNodes>(2, options);
    std::string error;
    ASSERT_TRUE(nodes_->StartAll(&error)) << error;
    partner_ = HostID(StorageNodes::AddressOf(2), std::to_string(StorageNodes::kControlPort));
    CLVResponse reply;
    ASSERT_EQ(LumivaneFacade::Login(partner_, &reply, "root", Password()), 0);
    for (const char* alias : {"target1", "target2"}) {
      ASSERT_EQ(LumivaneFacade::AddTarget(partner_, &reply, MakeIqn(alias, StorageNodes::AddressOf(2)), alias, false,
                                          "", 0),
                0);
      ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
    }
    // The console holds no connection to the partner: the page makes its own.
    LumivaneFacade::Logoff(partner_, &reply);
    ASSERT_FALSE(LumivaneFacade::HasConnection(partner_));
  }
  void TearDown() override {
    SetFrontController(nullptr);
    LumivaneFacade::Shutdown();
    nodes_.reset();
  }
  std::string Password() const { return storage_service::testing::ReadControlPassword(nodes_->node(2).data_folder); }
  // Types the partner's address and login into the page.
  void Fill(WizardPageSelectHost& page, const std::string& password) {
    page.GetDlgItem(WizardPageSelectHost::kHost)->SetText(StorageNodes::AddressOf(2));
    page.GetDlgItem(WizardPageSelectHost::kUser)->SetText("root");
    page.GetDlgItem(WizardPageSelectHost::kPassword)->SetText(password);
  }
  // The login and the driver check each wait behind a dialog that ends by itself.
  static void LetTheWaitsRun(ui::testing::ModalScript& script, int count) {
    for (int i = 0; i < count; ++i) script.AnswerDialog([](ui::Dialog&) {});
  }
  static bool Reaches(HostSheet& sheet, int index) {
    return ui::testing::PumpUntil([&] { return sheet.GetActiveIndex() == index; });
  }

  ConsoleFrontController controller_;
  std::unique_ptr<StorageNodes> nodes_;
  HostID partner_;
};

TEST_F(HostSelectionPageTest, LogsInChecksTheDriverProposesAFreeTargetAndLogsOffOnBack) {
  HostSheet sheet;
  ui::testing::ModalScript script;
  std::string methods;
  script.AnswerDialog([&](ui::Dialog&) {
    if (!ui::testing::PumpUntil([&] { return sheet.page.IsCreated(); })) {
      ADD_FAILURE() << "the page does not show";
      sheet.PressButton(ui::psbtn::kCancel);
      return;
    }
    auto* method = dynamic_cast<ui::ComboBox*>(sheet.page.GetDlgItem(WizardPageSelectHost::kMethod));
    methods = method->GetLBText(0) + "," + method->GetLBText(1) + " chosen " + std::to_string(method->GetCurSel());
    EXPECT_EQ(sheet.page.GetDlgItem(WizardPageSelectHost::kPort)->GetText(), "3261");
    Fill(sheet.page, Password());
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, ui::testing::ScreenshotPath("wizards", "host_selection_page")));
    LetTheWaitsRun(script, 2);
    sheet.PressButton(ui::psbtn::kNext);
    if (!Reaches(sheet, 1)) {
      ADD_FAILURE() << "stays: " << (script.task_dialogs_shown().empty() ? "" : script.task_dialogs_shown()[0].content);
      sheet.PressButton(ui::psbtn::kCancel);
      return;
    }
    WizardExecutionContext& context = *sheet.GetExecutionContext();
    EXPECT_EQ(context.GetParameterValue("TargetName"), MakeIqn("target3", StorageNodes::AddressOf(2)));
    EXPECT_EQ(context.GetParameterValue("TargetAlias"), "target3");
    EXPECT_EQ(context.GetParameterValue("needDisconnect"), "true") << "the page made the connection";
    EXPECT_EQ(context.GetParameterValue("hostName"), StorageNodes::AddressOf(2));
    EXPECT_EQ(context.GetParameterValue("port"), "3261");
    EXPECT_EQ(context.GetParameterValue("userName"), "root");
    EXPECT_EQ(context.GetParameterValue("password"), Password());
    EXPECT_EQ(context.GetParameterValue("authenticationType"), "1");
    EXPECT_EQ(context.GetParameterValue("mutualCHAP"), "0");
    EXPECT_EQ(context.GetParameterValue("secureChannel"), "0");
    EXPECT_EQ(context.GetParameterValue("clustered"), "no");
    EXPECT_FALSE(context.GetParameterValue("AvailableRAMSize").empty()) << "the node's free memory";
    EXPECT_TRUE(LumivaneFacade::HasConnection(partner_));
    EXPECT_TRUE(ui::testing::PumpUntil([&] { return (sheet.wizard_buttons() & ui::pswizb::kBack) != 0; }));
    sheet.PressButton(ui::psbtn::kBack);
    EXPECT_TRUE(Reaches(sheet, 0));
    EXPECT_TRUE(ui::testing::PumpUntil([&] { return context.GetParameterValue("needDisconnect") == "false"; }));
    EXPECT_FALSE(LumivaneFacade::HasConnection(partner_)) << "Back closed the page's connection";
    sheet.PressButton(ui::psbtn::kCancel);
  });
  sheet.DoModal();
  EXPECT_EQ(methods, "Anonymous,Basic chosen 1");
  EXPECT_TRUE(script.task_dialogs_shown().empty()) << script.task_dialogs_shown()[0].content;
}

TEST_F(HostSelectionPageTest, AWrongPasswordOrNoHostKeepsThePageAndWritesNothing) {
  HostSheet sheet;
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog&) {
    if (!ui::testing::PumpUntil([&] { return sheet.page.IsCreated(); })) {
      ADD_FAILURE() << "the page does not show";
      sheet.PressButton(ui::psbtn::kCancel);
      return;
    }
    sheet.PressButton(ui::psbtn::kNext);
    ui::testing::PumpUntil([] { return false; }, 50);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    Fill(sheet.page, "wrong");
    LetTheWaitsRun(script, 1);
    sheet.PressButton(ui::psbtn::kNext);
    ui::testing::PumpUntil([] { return false; }, 50);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    sheet.PressButton(ui::psbtn::kCancel);
  });
  sheet.DoModal();
  ASSERT_EQ(script.task_dialogs_shown().size(), 2u);
  EXPECT_EQ(script.task_dialogs_shown()[0].content, "Host Name is not specified");
  EXPECT_EQ(script.task_dialogs_shown()[1].content, "Cannot connect to Server, User Name or Password is invalid");
  EXPECT_EQ(sheet.GetExecutionContext()->GetParameterValue("TargetName"), "");
  EXPECT_FALSE(LumivaneFacade::HasConnection(partner_)) << "the refused login's connection is closed";
}

// The driver check's answers as a scripted server gives them: only "Yes" (any case) without an
// "OperationId" passes.
TEST(HostSelectionDriverCheck, OnlyAnInstalledDriverWithoutAStartedInstallationPasses) {
  using storage_service::control::ControlReply;
  ui::testing::TestApplication();
  CLVConnectTransformTo::LoadTable();
  ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
  LumivaneFacade::Initialise(Profile::kConsole);
  test_support::ScriptedControlPeer peer;
  std::string error;
  ASSERT_TRUE(peer.Start(&error)) << error;
  const HostID server(peer.address(), std::to_string(peer.control_port()));
  CLVResponse login;
  ASSERT_EQ(LumivaneFacade::Login(server, &login, "root", peer.password()), 0);
  struct Case {
    const char* what;
    ControlReply reply;
    bool passes;
  };
  const Case cases[] = {
      {"\"yes\" without an operation", ControlReply::Ok().Field("IsDravolinDriverInstalled", "yes"), true},
      {"\"Yes\" with an operation",
       ControlReply::Ok().Field("IsDravolinDriverInstalled", "Yes").Field("OperationId", "7"), false},
      {"\"No\"", ControlReply::Ok().Field("IsDravolinDriverInstalled", "No"), false},
      {"a refusal", ControlReply::Failure(101, "Not supported"), false},
  };
  for (const Case& c : cases) {
    peer.Reply(test_support::ScriptedControlPeer::Match::kExact, "list -what:\"dravolindriver\"", c.reply);
    HostSheet sheet;
    ui::testing::ModalScript script;
    bool passed = !c.passes;
    std::string message;
    script.AnswerDialog([&](ui::Dialog&) {
      if (!ui::testing::PumpUntil([&] { return sheet.page.IsCreated(); })) {
      ADD_FAILURE() << "the page does not show";
      sheet.PressButton(ui::psbtn::kCancel);
      return;
    }
      script.AnswerDialog([](ui::Dialog&) {});
      passed = sheet.page.CheckInitiatorDriver(server, message);
      sheet.PressButton(ui::psbtn::kCancel);
    });
    sheet.DoModal();
    EXPECT_EQ(passed, c.passes) << c.what;
    EXPECT_EQ(message.empty(), c.passes) << c.what << ": " << message;
    if (!c.passes) {
      EXPECT_EQ(message.rfind("Microsoft iSCSI Initiator is not detected", 0), 0u) << message;
    }
  }
  LumivaneFacade::Shutdown();
}
