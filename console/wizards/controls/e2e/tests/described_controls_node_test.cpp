// The storage diagram, the verification task list and the dialog button on described pages end
// to end, under the offscreen platform against a storage node on loopback with the mirror
// plug-in and the test plug-in "Wizards": the diagram shows the node's free and total space of
// the device's image folder, the task list runs the plug-in's console commands on the node (a
// question answered on the user-interface thread, a refused command failing its row), and the
// dialog button shows the plug-in's dialog and takes its values back.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/controller/wait_dialogs/testing/wait_dialogs_run.h"
#include "console/model/device.h"
#include "console/pages/controls/markup_static.h"
#include "console/pages/controls/verification/verification_tasks_list_ctrl.h"
#include "console/pages/controls/verification/verification_tasks_list_ctrl_record.h"
#include "console/wizards/coded/wizard_dialog_generic.h"
#include "console/wizards/controls/e2e/tests/node_page_support.h"
#include "console/wizards/controls/storage_diagram_markup.h"
#include "console/wizards/controls/wizard_control_diagram.h"
#include "console/wizards/controls/wizard_control_dialog.h"
#include "console/wizards/controls/wizard_control_verification_task_list.h"
#include "console/wizards/validators/wizard_page_validator.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/command_builder.h"
#include "platform/os/file_system.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/wizard/sheet_constants.h"

namespace {

using Record = VerificationTasksListCtrlRecord;

// Adds to the node fixture the two steps these tests share: pages whose texts come from the
// plug-in, and server options set through a command.
class DescribedControlsNodeTest : public NodePageTest {
 protected:
  // The plug-in is passed as the language provider so that ids in the XML, such as IDS_WZ_STORAGE,
  // find their texts. Pages that need no such texts are added from their XML alone.
  void AddPluginPage(const std::string& xml) {
    sheet->AddPage(ReadPageDescription(xml), dynamic_cast<const ILanguageDataProvider*>(plugin_));
  }
  // Sets the option on the node by command. Both assertions are fatal and leave this helper only,
  // so a caller that depends on the option must wrap the call.
  void SetServerOption(const std::string& name, const std::string& value) {
    LVCommandBuilder set("setSrvOptionsParam");
    set.AddParam("paramName", name);
    set.AddParam("paramValue", value);
    CLVResponse reply;
    ASSERT_EQ(LumivaneFacade::SendCommand(host_, &reply, set.GetXml()), 0);
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
  }
};

TEST_F(DescribedControlsNodeTest, TheDiagramShowsTheNodesSpaceOfTheImagesFolder) {
  AddPluginPage(R"(<page name="storage">
      <onActivate><do operation="DoNotifyControl" targetName="storage" value="DoRefresh"/></onActivate>
      <controls><diagram id="storage" hostName="CurrentHostName"><caption localizable="false">Space</caption>
        <diagramItems><fileSize value="none">IDS_WZ_STORAGE</fileSize><freeStorageSize value="none"/>
          <totalStorageSize value="none"/></diagramItems>
        <events><event eventType="OnValueChanged">
          <do operation="DoSetContextParamValue" targetName="Grown" value="yes"/></event></events>
      </diagram></controls></page>)");
  SharedPtr<Device> device(new Device());
  device->SetParameter("DeviceName", "disk1");
  // The diagram asks for the space of this file's folder on the node. C:\images there corresponds
  // to the local folder images(), which is why the two readings can be compared.
  device->SetParameter("file", "C:\\images\\disk1.img");
  // The size is in MB: 64 becomes 64 * 2^20 = 67108864 bytes, the value expected of the image part
  // below.
  device->SetParameter("size", "64");
  Context().SetDevice(device, false);
  // The diagram's hostName attribute names this parameter, and its value appears in brackets in
  // the caption, as "(node1)".
  Context().SetParameterValue("CurrentHostName", "node1");
  // Free space is read before and after the node's own query, so the node's figure can be held
  // against both readings.
  os::DiskSpace before;
  ASSERT_EQ(os::QueryDiskSpace(images().string(), &before), os::kErrorSuccess);
  sheet->Run([&] {
    auto& diagram = sheet->ControlOf<WizardControlDiagram>(0, "storage");
    // The sizes are filled in after the page is activated, so the test pumps messages until a
    // total arrives; until then it is zero.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return diagram.GetSizes().total != 0; }));
    os::DiskSpace after;
    ASSERT_EQ(os::QueryDiskSpace(images().string(), &after), os::kErrorSuccess);
    const StorageDiagramSizes& sizes = diagram.GetSizes();
    EXPECT_EQ(sizes.total, before.total) << "the node's disk size of C:\\images";
    // Other processes write to the same disk meanwhile, so the node's figure is held to our own
    // readings within a hundredth of the disk rather than between them.
    const std::uint64_t slack = before.total / 100;
    // The slack is added on this side and not subtracted on the other, where an unsigned result
    // would wrap round on a nearly full disk. On a disk of 100 GB the slack is 1 GB.
    EXPECT_GE(sizes.free + slack, std::min(before.free_to_caller, after.free_to_caller)) << "its free space";
    EXPECT_LE(sizes.free, std::max(before.free_to_caller, after.free_to_caller) + slack);
    EXPECT_LT(sizes.free, sizes.total);
    EXPECT_EQ(sizes.image, 64u << 20) << "the device's size";
    const std::string markup = diagram.GetMarkupText();
    EXPECT_NE(markup.find(">Storage of the device (node1)</TextBlock>"), std::string::npos) << markup;
    EXPECT_NE(markup.find(" free of " + StorageDiagramSizeText(sizes.total) + "</TextBlock>"), std::string::npos)
        << markup;
    EXPECT_EQ(diagram.GetMarkupWindow()->GetMarkupText(), markup);
    // The growth is given in MB, so 1024 stands for 1 GB. Setting it redraws the diagram and
    // raises OnValueChanged, whose described action writes Grown.
    diagram.SetValue("1024");
    EXPECT_NE(diagram.GetMarkupText(), markup) << "a growth of 1 GB is drawn";
    EXPECT_EQ(Context().GetParameterValue("Grown"), "yes") << "and raised as a change";
    const std::string grown = diagram.GetMarkupText();
    // Cleared so that an event raised by the next call would be visible as a new "yes".
    Context().SetParameterValue("Grown", "");
    diagram.SetValue("M");
    EXPECT_EQ(diagram.GetGrowth(), 0u);
    EXPECT_EQ(diagram.GetMarkupText(), grown) << "\"M\" resets the growth without drawing";
    EXPECT_EQ(Context().GetParameterValue("Grown"), "") << "and raises nothing";
    // Sets the growth again after the reset, so that the saved picture includes it.
    diagram.SetValue("1024");
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet->wizard, ui::testing::ScreenshotPath("wizards", "storage_diagram")));
  });
}

// The validator and the commands all become rows of one list, the validator first. The second
// command is listed when MakeRefused equals "yes", so the page has two rows by default and three
// with that parameter.
constexpr char kTasksPage[] = R"(<page name="tasks"><controls>
    <tasksList id="tasks"><caption localizable="false">Before the device is made:</caption><position height="90"/>
      <validators>
        <compareValidator validateParamName="OptionName" function="NotEmpty" errorMessage="IDS_WZ_NAME_REQUIRED"
            description="IDS_WZ_CHECK"/>
      </validators>
      <commands>
        <command name="cmdClusterName" description="IDS_WZ_CMD_CLUSTER">
          <params><param name="OptionName" valueFrom="OptionName"/></params></command>
        <if objectName="MakeRefused" function="Equal" param1="yes">
          <command name="cmdRefused" description="IDS_WZ_CMD_REFUSED">
            <params><param name="RemovedDevice" valueFrom="RemovedDevice"/></params></command>
        </if>
      </commands>
    </tasksList></controls></page>)";

// Prepares a page whose tasks pass by default; a test makes one fail by changing parameters or by
// removing the node before the sheet runs.
class TaskListNodeTest : public DescribedControlsNodeTest {
 protected:
  // The option is stored on the node first, because the first command reads it back. OptionName
  // serves twice: it satisfies the NotEmpty validator and names the option to read.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DescribedControlsNodeTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(SetServerOption("ClusterName", "north"));
    AddPluginPage(kTasksPage);
    // An empty second page gives Next somewhere to go, so that an active index of 1 proves the
    // tasks let the page be left.
    sheet->AddPage(R"(<page name="done"/>)");
    Context().SetParameterValue("OptionName", "ClusterName");
  }
  // Collects the row states in list order: the validator, then the commands. The control is looked
  // up on each call, so the result is a snapshot of that moment.
  std::vector<int> States() {
    std::vector<int> states;
    for (const Record* row : sheet->ControlOf<WizardControlVerificationTaskList>(0, "tasks").GetTasks()) {
      states.push_back(row->GetState());
    }
    return states;
  }
  // The command's question, answered Yes; whether it was asked on the user-interface thread.
  void AnswerTheQuestion(ui::testing::ModalScript& script, std::vector<bool>& onUiThread) {
    ui::testing::TaskDialogAnswer yes = ui::testing::PressButton(ui::id::kYes);
    // Runs when the question is shown, before the Yes is given. It appends one entry for each
    // question, so the vector's length also tells how often it was asked. The vector is held by
    // reference and must outlive the run.
    yes.before = [&onUiThread](ui::TaskDialog&) { onUiThread.push_back(ui::IsUiThread()); };
    script.AnswerTaskDialog(yes);
  }
};

TEST_F(TaskListNodeTest, ACommandRunsOnTheNodeAfterItsQuestionAndWritesItsResult) {
  ui::testing::ModalScript script;
  WaitDialogsRun waits;
  std::vector<bool> onUiThread;
  AnswerTheQuestion(script, onUiThread);
  sheet->Run([&] {
    // Showing the page starts nothing: both rows wait until Next is pressed.
    EXPECT_EQ(States(), (std::vector<int>{Record::kWaiting, Record::kWaiting}));
    // The tasks have finished by the time the press returns, so the page index and the states can
    // be checked directly.
    sheet->wizard.PressButton(ui::psbtn::kNext);
    EXPECT_EQ(sheet->wizard.GetActiveIndex(), 1) << "every task passed";
    EXPECT_EQ(States(), (std::vector<int>{Record::kSucceeded, Record::kSucceeded}));
  }, script);
  EXPECT_EQ(onUiThread, std::vector<bool>{true}) << "asked once, on the user-interface thread";
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script.task_dialogs_shown()[0].content, "Read the cluster name from the server?");
  EXPECT_EQ(Context().GetParameterValue("ClusterName"), "north") << "the command's result value";
}

TEST_F(TaskListNodeTest, ACommandTheNodeRefusesFailsItsRowAndKeepsThePage) {
  // Brings the third row into the list; the device named next does not exist on the node, which
  // makes the command fail there and not in the console.
  Context().SetParameterValue("MakeRefused", "yes");
  Context().SetParameterValue("RemovedDevice", "nosuchdevice");
  ui::testing::ModalScript script;
  WaitDialogsRun waits;
  std::vector<bool> onUiThread;
  AnswerTheQuestion(script, onUiThread);
  // The order of the queued answers matters: the first command's question comes before the box
  // that reports the second command's failure.
  script.AnswerTaskDialog(ui::testing::PressButton(1));  // the page's error box
  sheet->Run([&] {
    sheet->wizard.PressButton(ui::psbtn::kNext);
    EXPECT_EQ(sheet->wizard.GetActiveIndex(), 0);
    // The failure marks its own row and leaves the results of the two earlier tasks as they were.
    EXPECT_EQ(States(), (std::vector<int>{Record::kSucceeded, Record::kSucceeded, Record::kFailed}));
    EXPECT_FALSE(sheet->wizard.GetDlgItem(ui::sheet_id::kWizardNext)->IsEnabled());
    auto& tasks = sheet->ControlOf<WizardControlVerificationTaskList>(0, "tasks");
    // The list window receives its records separately from the task states, so the picture waits
    // until the window has all three.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return tasks.GetList()->records().GetCount() == 3; }));
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet->wizard, ui::testing::ScreenshotPath("wizards", "task_list")));
  }, script);
  ASSERT_EQ(script.task_dialogs_shown().size(), 2u);
  // Searching backwards from position 0 can match at the start only, so this is a prefix test; the
  // details after the line break are left open.
  EXPECT_EQ(script.task_dialogs_shown()[1].content.rfind("The device was not removed..\n", 0), 0u)
      << script.task_dialogs_shown()[1].content << ": the message with its period, a period and the details";
}

// The node goes away before the command's request: the command's result says nothing of its
// own, and the page's error tells what happened instead of a bare period.
TEST_F(TaskListNodeTest, ACommandWhoseNodeIsGoneFailsItsRowSayingTheConnectionIsLost) {
  ui::testing::ModalScript script;
  WaitDialogsRun waits;
  std::vector<bool> onUiThread;
  AnswerTheQuestion(script, onUiThread);
  script.AnswerTaskDialog(ui::testing::PressButton(1));  // the page's error box
  // Removed after the set-up, which needs the node for its option and login, and before the sheet
  // runs its tasks.
  node_.reset();
  sheet->Run([&] {
    sheet->wizard.PressButton(ui::psbtn::kNext);
    EXPECT_EQ(sheet->wizard.GetActiveIndex(), 0);
    // The validator needs no server and still passes; the command is the first task to notice the
    // loss.
    EXPECT_EQ(States(), (std::vector<int>{Record::kSucceeded, Record::kFailed}));
  }, script);
  // The question at index 0 is asked even though the node has gone; the error box follows at index
  // 1.
  ASSERT_EQ(script.task_dialogs_shown().size(), 2u);
  EXPECT_EQ(script.task_dialogs_shown()[1].content, "Connection lost..\n") << "a command's message, its period, a period";
}

TEST_F(DescribedControlsNodeTest, TheDialogButtonShowsThePluginsDialogAndTakesItsValuesBack) {
  AddPluginPage(R"(<page name="more"><controls>
      <dialogButton id="details" dlgName="details"><caption localizable="false">Details...</caption></dialogButton>
    </controls></page>)");
  Context().SetParameterValue("Note", "before");
  ui::testing::ModalScript script;
  // Filled inside the dialog callback and checked after the run, so it also shows that the
  // callback was reached.
  std::string shownNote;
  sheet->Run([&] {
    // The answer has to be queued before the click, since the click returns when the dialog has
    // already closed.
    script.AnswerDialog([&](ui::Dialog& shown) {
      auto* dialog = dynamic_cast<WizardDialogGeneric*>(&shown);
      ASSERT_NE(dialog, nullptr);
      ASSERT_EQ(dialog->GetControls()->size(), 1u);
      ui::Window* note = (*dialog->GetControls())[0]->GetControlWindow();
      shownNote = note->GetText();
      // The text goes into the dialog's own control; the parameter is expected to change once OK
      // has closed the dialog.
      note->SetText("from the dialog");
      dialog->PressButton(ui::id::kOk);
    });
    auto& button = sheet->ControlOf<WizardControlDialog>(0, "details");
    static_cast<ui::Button*>(button.GetControlWindow())->Click();
    EXPECT_EQ(Context().GetParameterValue("Note"), "from the dialog");
    // While the dialog is open its controls share the wizard's context, so the test checks that
    // the context points to the sheet's page again afterwards.
    EXPECT_EQ(Context().GetCurrentPage(), &sheet->Page(0)) << "its page is current again";
  }, script);
  EXPECT_EQ(shownNote, "before") << "the dialog shows the wizard's value";
  EXPECT_EQ(script.unanswered(), 0);
}

}  // namespace
