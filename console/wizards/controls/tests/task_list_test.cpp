// The verification task list on a described page under the offscreen platform: which tasks it
// lists, a run whose second of three checks fails, a page whose tasks all drop out, and the
// wizard's parameters in the log without their secrets.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/controller/wait_dialogs/testing/wait_dialogs_run.h"
#include "console/pages/controls/verification/verification_tasks_list_ctrl_record.h"
#include "console/services/log_manager.h"
#include "console/wizards/commands/wizard_command_descriptor.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/tests/page_support.h"
#include "console/wizards/controls/wizard_control_verification_task_list.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "console/wizards/validators/wizard_page_validator.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/wizard/sheet_constants.h"

namespace {

using Record = VerificationTasksListCtrlRecord;

// Runs a task list by pressing Next on its page and reads the outcome from the rows, the progress
// bar, the active page and the log. The wizard's parameters decide both which tasks are listed,
// through the conditions around them, and which checks pass, so they are set before the sheet
// runs. A failing check opens a modal dialog, whose answer is also scripted in advance. This page
// serves two of the tests; the one for an empty list brings its own.
constexpr char kTasksPage[] = R"(<page name="checks"><controls>
    <tasksList id="tasks"><caption localizable="false">Checks before the device is made:</caption>
      <validators>
        <compareValidator validateParamName="A" param1="1" errorMessage="A is not 1" description="A is 1"/>
        <compareValidator validateParamName="B" param1="2" errorMessage="B is not 2" description="B is 2"/>
        <do operation="DoSetContextParamValue" targetName="Never" value="x"/>
        <if objectName="Mode" function="Equal" param1="full">
          <compareValidator validateParamName="C" param1="3" errorMessage="C is not 3" description="C is 3"/>
        </if>
        <if objectName="Mode" function="Equal" param1="quick">
          <compareValidator validateParamName="D" param1="4" errorMessage="D" description="only in quick mode"/>
        </if>
        <if objectName="Mode" objectType="TargetObject" function="Equal" param1="full">
          <compareValidator validateParamName="E" param1="5" errorMessage="E" description="never listed"/>
        </if>
      </validators>
      <commands>
        <command name="cmdUnknown" description="A command the plug-in does not have"/>
        <IF objectName="Mode" function="Equal" param1="quick"><command name="cmdQuick" description="quick"/></IF>
      </commands>
    </tasksList></controls></page>)";

// The helpers look the control up afresh on page 0 at each call, so a test has to add the page
// with the tasks first and call them while the sheet has its controls.
class TaskListTest : public DescribedPageTest {
 protected:
  WizardControlVerificationTaskList& Tasks() { return sheet->ControlOf<WizardControlVerificationTaskList>(0, "tasks"); }
  // Leading blanks and stars are cut off, so the texts compare equal whether or not the language
  // marks them. A row needs some other character: for a text of markers alone find_first_not_of
  // gives npos, and substr then throws.
  std::vector<std::string> Descriptions() {
    std::vector<std::string> texts;
    // The descriptions are message keys: the console's language marks those it lacks.
    for (const Record* row : Tasks().GetTasks()) texts.push_back(row->GetText().substr(row->GetText().find_first_not_of(" *")));
    return texts;
  }
  // The states come in the order of the rows, so an expected list also tells where a run stopped.
  std::vector<int> States() {
    std::vector<int> states;
    for (const Record* row : Tasks().GetTasks()) states.push_back(row->GetState());
    return states;
  }
  bool NextEnabled() { return sheet->wizard.GetDlgItem(ui::sheet_id::kWizardNext)->IsEnabled(); }

};

TEST_F(TaskListTest, TheSecondOfThreeFailingStopsTheRunOnThePage) {
  sheet->AddPage(kTasksPage);
  sheet->AddPage(R"(<page name="next"/>)");
  // With these values A and C pass and B fails (7 against 2), so the failure falls in the middle,
  // with a row before it that has run and rows after it that have not.
  Context().SetParameterValue("Mode", "full");
  Context().SetParameterValue("A", "1");
  Context().SetParameterValue("B", "7");
  Context().SetParameterValue("C", "3");
  ui::testing::ModalScript script;
  WaitDialogsRun waits;
  // The answer has to be in place before Run: the dialog opens while Next is being pressed, and
  // the test cannot go on to answer it from there.
  script.AnswerTaskDialog(ui::testing::PressButton(1));
  sheet->Run([&] {
    // With Mode "full" the check of C is listed while D and cmdQuick drop out. The "do" operation
    // makes no row, nor does the check of E, whose condition asks a TargetObject. The unknown
    // command is listed all the same.
    EXPECT_EQ(Descriptions(), (std::vector<std::string>{"A is 1", "B is 2", "C is 3",
                                                        "A command the plug-in does not have"}));
    EXPECT_EQ(States(), (std::vector<int>{Record::kWaiting, Record::kWaiting, Record::kWaiting, Record::kWaiting}));
    // The bar's range is the number of rows, commands included: three checks and one command.
    EXPECT_EQ(Tasks().GetProgressBar()->GetHigh(), 4);
    sheet->wizard.PressButton(ui::psbtn::kNext);
    EXPECT_EQ(sheet->wizard.GetActiveIndex(), 0) << "the wizard stays";
    // The run ends at the first failure: C would pass, but it is never reached and stays waiting.
    EXPECT_EQ(States(), (std::vector<int>{Record::kSucceeded, Record::kFailed, Record::kWaiting, Record::kWaiting}));
    // Only the row that passed moves the bar; the failed one does not count.
    EXPECT_EQ(Tasks().GetProgressBar()->GetPos(), 1);
    EXPECT_FALSE(NextEnabled());

    // Mended, the run goes through every row again; the command the plug-in lacks is passed over.
    Context().SetParameterValue("B", "2");
    // The failure left Next disabled, so it is enabled by hand before the second press.
    sheet->wizard.EnableNextButton();
    sheet->wizard.PressButton(ui::psbtn::kNext);
    EXPECT_EQ(sheet->wizard.GetActiveIndex(), 1);
    EXPECT_EQ(States(), (std::vector<int>{Record::kSucceeded, Record::kSucceeded, Record::kSucceeded, Record::kWaiting}));
    // The row passed over counts as progress though its state stays waiting: three checks and one
    // command bring the bar to its end at 4.
    EXPECT_EQ(Tasks().GetProgressBar()->GetPos(), 4);
  }, script);
  // Two runs but one dialog, as the second had no failure. The ASSERT also guards the index 0 used
  // below.
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  // The message is a key the console's language lacks, marked so.
  EXPECT_TRUE(script.task_dialogs_shown()[0].content.ends_with(" B is not 2.\n"))
      << script.task_dialogs_shown()[0].content << ": the message, a period and the details";
  EXPECT_EQ(waits.waits(), 2) << "each run behind its wait dialog";
}

TEST_F(TaskListTest, TasksWhoseConditionsFailToHoldAreNotListedAndLeavingSucceedsAtOnce) {
  // Each task sits behind a condition that does not hold: two ask for the mode "quick", and the
  // third names no function at all, which does not count as true.
  sheet->AddPage(R"(<page name="checks"><controls>
      <tasksList id="tasks"><validators>
        <if objectName="Mode" function="Equal" param1="quick">
          <compareValidator validateParamName="D" param1="4" errorMessage="D" description="D"/></if>
      </validators><commands>
        <if objectName="Mode" function="Equal" param1="quick"><command name="cmdQuick"/></if>
        <if objectName="Mode"><command name="cmdWithoutFunction"/></if>
      </commands></tasksList></controls></page>)");
  sheet->AddPage(R"(<page name="next"/>)");
  Context().SetParameterValue("Mode", "full");
  ui::testing::ModalScript script;
  WaitDialogsRun waits;
  sheet->Run([&] {
    EXPECT_TRUE(Tasks().GetTasks().empty());
    // An empty list gives the bar a range of 0, and leaving the page must cope with that: the
    // position is still 0 afterwards.
    EXPECT_EQ(Tasks().GetProgressBar()->GetHigh(), 0);
    sheet->wizard.PressButton(ui::psbtn::kNext);
    EXPECT_EQ(sheet->wizard.GetActiveIndex(), 1);
    EXPECT_EQ(Tasks().GetProgressBar()->GetPos(), 0);
  }, script);
  // No answer was scripted, since a run without tasks has nothing to report.
  EXPECT_TRUE(script.task_dialogs_shown().empty());
}

TEST_F(TaskListTest, AFailureLogsTheWizardsParametersWithoutTheirSecrets) {
  // The folder is declared first so that it still exists when the log in it is read at the end.
  os::testing::TempFolder logs;
  GetLogManager().Open("lvconsolelog.tasks.log", logs.path() + "/", false);
  sheet->AddPage(kTasksPage);
  sheet->AddPage(R"(<page name="next"/>)");
  // The values differ from one another and from any other text on the page, so a hit in the log
  // can only be the secret itself.
  const struct {
    const char* name;
    const char* value;
  } secrets[] = {{"chapSecret", "s3cr3t-chap"}, {"peerSecret", "s3cr3t-peer"}, {"paramPassword", "pa55-word"}};
  for (const auto& secret : secrets) Context().SetParameterValue(secret.name, secret.value);
  // A is left unset, so the first check already fails and writes the parameters to the log; the
  // run does not get as far as B.
  Context().SetParameterValue("B", "7");
  Context().SetParameterValue("Shown", "plain-value");
  ui::testing::ModalScript script;
  WaitDialogsRun waits;
  script.AnswerTaskDialog(ui::testing::PressButton(1));
  sheet->Run([&] { sheet->wizard.PressButton(ui::psbtn::kNext); }, script);
  // The log is released before its file is read: lines still waiting in a buffer would be absent
  // from the text searched below.
  ReleaseLogManager();
  std::ifstream in(logs.path() + "/lvconsolelog.tasks.log");
  std::stringstream text;
  text << in.rdbuf();
  const std::string log = text.str();
  EXPECT_NE(log.find("A is not 1. "), std::string::npos) << log;
  // This shows that the parameters were written at all; without it the search for secrets would
  // also pass on a log that has no dump.
  EXPECT_NE(log.find("Shown='plain-value'"), std::string::npos) << "the dump is there: " << log;
  // Two things must hold for each secret: its value appears nowhere in the log, and its name is
  // there with three stars, so it was masked and not just left out.
  for (const auto& secret : secrets) {
    EXPECT_EQ(log.find(secret.value), std::string::npos) << secret.name << " in the log";
    EXPECT_NE(log.find(std::string(secret.name) + "='***'"), std::string::npos) << secret.name;
  }
}

}  // namespace
