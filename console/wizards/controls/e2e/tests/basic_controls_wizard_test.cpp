// A plug-in module's described wizard with the basic controls, end to end: the plug-in manager
// loads the module, its wizard runs on a real sheet under the offscreen platform, the controls
// fill from the context, a validator keeps the page with its message, Back and Next keep the
// values, the typed name goes into the history as the page is left, and the wizard's finish
// command creates the target on a storage node on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/controller/commands/wizard_command_parameters_builder.h"
#include "console/model/configuration_manager.h"
#include "console/model/testing/logged_in_node.h"
#include "console/plugins/generic/generic_plugin.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/options/options_history.h"
#include "console/wizards/commands/wizard_command_condition.h"
#include "console/wizards/commands/wizard_command_descriptor.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/tests/page_support.h"
#include "console/wizards/controls/wizard_control_combo_box.h"
#include "console/wizards/controls/wizard_control_input_box.h"
#include "console/wizards/controls/wizard_control_list.h"
#include "console/wizards/description/wizard_descriptor.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/node/storage_node.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/testing/screenshot.h"

namespace {

namespace fs = std::filesystem;

// Typed over the proposed name on the first page. It differs from the "wizard5" proposal, so the
// later checks can tell a kept value from one proposed again.
constexpr char kTargetName[] = "iqn.2026-12.local.lumivane:wizard-e2e";

// Builds the scripted answer that closes a task dialog with the given button id; the other fields
// of the answer keep their defaults.
ui::testing::TaskDialogAnswer Press(int button) {
  ui::testing::TaskDialogAnswer answer;
  answer.button = button;
  return answer;
}

// Members are destroyed in reverse order, so the plug-in manager goes before the temporary folder
// from which it loaded the module, and the node before its data folder.
class BasicControlsWizardTest : public ::testing::Test {
 protected:
  // A fatal assertion inside a helper returns from that helper alone, so the first call is wrapped
  // to stop the set-up too. The facade is initialised before the node is started, because the
  // start also logs in to it.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrepareDescribedPages());
    CLVConnectTransformTo::LoadTable();
    LumivaneFacade::Initialise(Profile::kConsole);
    ASSERT_TRUE(console_testing::StartLoggedInNode(data_.path(), node_, host_));
    const std::string plugins = std::string(plugins_.path()).append("/Plugins/");
    const fs::path folder = fs::path(plugins) / "wizards";
    // Makes both "Plugins" and its "wizards" subfolder; copy_file creates no parent folders and
    // would fail without them.
    fs::create_directories(folder);
    fs::copy_file(fs::path(TEST_PLUGINS_DIR) / "test_plugin_wizards.so",
                  folder / "test_plugin_wizards.so");
    // Loading comes after the copy, since the manager looks at what lies under the folder at the
    // time of the call.
    manager_.LoadAllPluginsFrom(plugins);
  }
  // The client side closes first, while the node still exists. The test framework calls this even
  // after a fatal failure in SetUp, so node_ may be empty here, and resetting an empty pointer
  // does nothing.
  void TearDown() override {
    LumivaneFacade::Shutdown();
    node_.reset();
  }

  // Runs the finished commands of `wizard` as the wizard's parameters give their values.
  void RunFinishedCommands(const WizardDescriptor& wizard, WizardFormTemplate& sheet) {
    WizardExecutionContext& context = *sheet.GetExecutionContext();
    // A condition guards a group of commands: when it evaluates to false its whole group is
    // skipped, otherwise the commands are sent in their described order.
    for (const auto& condition : wizard.GetFinishedCommands()) {
      if (!condition->Evaluate(&sheet)) continue;
      for (int i = 0; i < condition->GetCommandCount(); ++i) {
        const SharedPtr<WizardCommandDescriptor> command = condition->GetCommand(i);
        WizardCommandParametersBuilder builder(command->GetName());
        const auto& parameters = *command->GetParameters();
        for (int p = 0; p < parameters.GetCount(); ++p) {
          const SharedPtr<OperationNamedParameter>& parameter = parameters.GetValueAt(p);
          // A parameter without a source name sends its constant text; one with a source sends
          // what the wizard left under that name. After this test's run a source of "TargetName"
          // would therefore send kTargetName.
          builder.AddParameter(parameters.GetNameAt(p),
                               parameter->GetValueFrom().empty()
                                   ? parameter->GetConstantText()
                                   : context.GetParameterValue(parameter->GetValueFrom()));
        }
        CLVResponse response;
        // Two failures are told apart: a non-zero return is fatal and leaves the helper, while a
        // reply that is not OK is recorded and the next command still runs. The caller must wrap
        // the helper so that the fatal case ends the test as well.
        ASSERT_EQ(LumivaneFacade::SendCommand(host_, &response, builder.GetCommandText()), 0);
        EXPECT_TRUE(response.IsOK()) << command->GetName() << ": " << response.GetDescription();
      }
    }
  }

  os::testing::TempFolder data_;
  os::testing::TempFolder plugins_;
  std::unique_ptr<storage_service::StorageNode> node_;
  HostID host_;
  PluginsManager manager_;
};

// The wizard is driven in three stages: the context and history are filled, the sheet runs with
// its checks inside the callback, and the finish commands are sent once the sheet has closed.
TEST_F(BasicControlsWizardTest, TheDescribedWizardRunsThroughItsControlsAndCreatesTheTarget) {
  IPlugin* plugin = manager_.FindPluginByName("Wizards");
  // A cast of a null pointer yields null, so the one check below covers both a plug-in that was
  // not found and one of another class.
  auto* generic = dynamic_cast<GenericPlugin*>(plugin);
  ASSERT_NE(generic, nullptr) << "the module's description made its plug-in";
  plugin->SetLanguage("en-us");
  const WizardDescriptor* wizard = generic->FindWizard("createTarget");
  ASSERT_NE(wizard, nullptr);
  ASSERT_EQ(wizard->GetPages().size(), 2u);
  ASSERT_EQ(wizard->GetFinishedCommands().size(), 1u);

  OptionsHistory& history = GetConfigurationManager().GetHistoryOptions();
  // Seeds the history before the pages exist, because the name box builds its proposal from it:
  // the newest entry ends in 4, so the box is expected to offer the same name ending in 5.
  history.AddHistoryValue("wizardTargets", "iqn.2026-12.local.lumivane:wizard4");
  ControlsSheet sheet;
  sheet.wizard.SetPlugin(plugin);
  WizardExecutionContext& context = *sheet.wizard.GetExecutionContext();
  // These values go in before the sheet runs, so that the controls find them when they fill.
  context.SetParameterValue("TargetAlias", "from the context");
  context.SetParameterValue("InheritedKind", "mirrored");
  context.SetParameterValue("Kind", "inherited");
  for (const auto& page : wizard->GetPages()) sheet.AddPage(page, generic);

  ui::testing::ModalScript script;
  // Queued before the run, for the one message box the test expects, that of the refused LUN
  // count. A second refusal would show up in the count of boxes checked near the end.
  script.AnswerTaskDialog(Press(1));
  // The callback runs while the sheet is up. A fatal assertion in it leaves the callback, not the
  // test body, so the checks after the run are still reached.
  sheet.Run([&] {
    // Looks the control up by id on each call and reads its window, so the same helper serves
    // before and after the page changes.
    auto text = [&](const char* id) {
      return sheet.Page(0).FindControl(id)->GetWindowText();
    };
    EXPECT_EQ(text("name"), "iqn.2026-12.local.lumivane:wizard5") << "proposed from the history";
    EXPECT_EQ(text("alias"), "from the context");
    EXPECT_EQ(text("luns"), "1");
    auto& kind = sheet.ControlOf<WizardControlComboBox>(0, "kind");
    auto* box = static_cast<ui::ComboBox*>(kind.GetControlWindow());
    ASSERT_EQ(box->GetCount(), 2) << "the item of an empty parameter adds no row";
    // Kind holds "inherited" while the selected row reads "mirrored", the value of InheritedKind:
    // a row's value and its shown text are separate, and the text may come from a parameter.
    EXPECT_EQ(box->GetLBText(box->GetCurSel()), "mirrored");
    EXPECT_EQ(box->GetLBText(0), "Plain target");
    auto& devices = sheet.ControlOf<WizardControlList>(0, "devices");
    EXPECT_EQ(devices.GetFromColumn(), 1) << "the list's value vocabulary passes the schema";
    ASSERT_EQ(devices.GetExportValues()->size(), 1u);
    EXPECT_EQ((*devices.GetExportValues())[0]->exportedFieldName, "DeviceSize");
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet.wizard,
                                            ui::testing::ScreenshotPath("wizards", "basic_controls")));

    // One above the upper bound of 10, so the refusal tests the edge of the range.
    sheet.Page(0).FindControl("luns")->GetControlWindow()->SetText("11");
    sheet.wizard.PressButton(ui::psbtn::kNext);
    EXPECT_EQ(sheet.wizard.GetActiveIndex(), 0) << "the range validator keeps the page";
    ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
    EXPECT_EQ(script.task_dialogs_shown()[0].content, "The LUN count must be from 1 to 10.");

    // A value inside the range lets the same button leave the page; the name is replaced in the
    // same step so that one page change commits both.
    sheet.Page(0).FindControl("luns")->GetControlWindow()->SetText("4");
    sheet.Page(0).FindControl("name")->GetControlWindow()->SetText(kTargetName);
    sheet.wizard.PressButton(ui::psbtn::kNext);
    ASSERT_EQ(sheet.wizard.GetActiveIndex(), 1);
    // The refused Next committed the proposal the box showed, as the focus leaving the box
    // for the button does; the typed name went in as the page was left.
    EXPECT_EQ(*history.GetHistory("wizardTargets"),
              (std::vector<std::string>{kTargetName, "iqn.2026-12.local.lumivane:wizard5",
                                        "iqn.2026-12.local.lumivane:wizard4"}));

    // Back is enabled once the sheet has shown the second page's buttons.
    ASSERT_TRUE(ui::testing::PumpUntil([&] {
      // A press that finds the button still disabled changes nothing, so the press is repeated
      // until the page index shows that it worked.
      sheet.wizard.PressButton(ui::psbtn::kBack);
      return sheet.wizard.GetActiveIndex() == 0;
    }));
    EXPECT_EQ(text("name"), kTargetName) << "Back keeps the values";
    EXPECT_EQ(text("luns"), "4");
    // The index is tested straight after the press, so the loop ends on the second page and sends
    // no further Next from there.
    ASSERT_TRUE(ui::testing::PumpUntil([&] {
      sheet.wizard.PressButton(ui::psbtn::kNext);
      return sheet.wizard.GetActiveIndex() == 1;
    }));
    EXPECT_EQ(script.task_dialogs_shown().size(), 1u) << "no further refusal";
    // The parameter holds the corrected text; the refused "11" did not stay behind.
    EXPECT_EQ(context.GetParameterValue("LunCount"), "4");
    sheet.wizard.PressButton(ui::psbtn::kFinish);
  }, script);
  // The context belongs to the sheet object, which outlives the run, so the results can still be
  // read after the sheet has closed.
  EXPECT_EQ(context.GetParameterValue("TargetName"), kTargetName);
  EXPECT_EQ(context.GetParameterValue("Confirmed"), "yes");

  // Closing the sheet has not created the target: the test sends the described commands itself,
  // with the values the wizard left in the context.
  ASSERT_NO_FATAL_FAILURE(RunFinishedCommands(*wizard, sheet.wizard));
  CLVResponse targets;
  // Asks the node for its targets afresh, so the check rests on what the server now holds and not
  // on the reply to the creating command.
  ASSERT_EQ(LumivaneFacade::GetListTargets(host_, &targets, 0), 0);
  EXPECT_NE(targets.GetXmlText().find(kTargetName), std::string::npos) << targets.GetXmlText();
}

}  // namespace
