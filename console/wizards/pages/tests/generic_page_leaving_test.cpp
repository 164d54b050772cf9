#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/controller/window_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/conditions/wizard_condition.h"
#include "console/wizards/controls/wizard_control_validator.h"
#include "console/wizards/description/wizard_page_callback.h"
#include "console/wizards/pages/tests/generic_page_support.h"
#include "console/wizards/pages/wizard_page_generic.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"

namespace {

ui::testing::TaskDialogAnswer Press(int button) {
  ui::testing::TaskDialogAnswer answer;
  answer.button = button;
  return answer;
}

class LeavingWizard : public WizardFormTemplate {
 public:
  LeavingWizard() : WizardFormTemplate(281, false) {}
};

// A control validator that notes each run and passes as told.
class NotingControlValidator : public WizardControlValidator {
 public:
  NotingControlValidator(std::vector<std::string>* log, bool* passes) : log_(log), passes_(passes) {}
  bool Validate(WizardPageControl&) override {
    log_->push_back("control");
    return *passes_;
  }
  std::string GetErrorMessage() const override { return "the control is wrong"; }

 private:
  std::vector<std::string>* log_;
  bool* passes_;
};

// A callback that notes its run (with the value of "opsRan") and fails, reporting its own
// message when told.
class NotingCallback : public WizardPageCallback {
 public:
  NotingCallback(std::vector<std::string>* log, bool reports) : log_(log), reports_(reports) {}
  void Run(WizardExecutionContext* context, bool& succeeded, std::string&, std::string&,
           bool& reported) override {
    log_->push_back("callback " + context->GetParameterValue("opsRan"));
    succeeded = false;
    reported = reports_;
  }

 private:
  std::vector<std::string>* log_;
  bool reports_;
};

class GenericPageLeavingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrepareDescribedPages());
    RegisterTestControls();
    sheet = std::make_unique<LeavingWizard>();
  }
  std::unique_ptr<WizardPageGeneric> AddPage(const SharedPtr<WizardPageDescriptor>& descriptor) {
    auto page = std::make_unique<WizardPageGeneric>(descriptor, nullptr, kTestPageTemplate);
    page->Localize(&GetLocalizationManager());
    sheet->AddPage(page.get());
    return page;
  }
  static void AddGroup(WizardPageDescriptor& descriptor,
                       const std::vector<SharedPtr<WizardPageValidator>>& validators) {
    SharedPtr<WizardValidatorCondition> group(new WizardValidatorCondition());
    for (const auto& validator : validators) group->AddValidator(validator);
    descriptor.AddValidator(group);
  }
  static std::vector<std::string> Texts(const ui::testing::ModalScript& script) {
    std::vector<std::string> texts;
    for (const auto& shown : script.task_dialogs_shown()) {
      texts.push_back(shown.content + "|" + shown.expanded_information);
    }
    return texts;
  }

  // Made once the application is.
  std::unique_ptr<LeavingWizard> sheet;
  std::vector<std::string> log;
};

TEST_F(GenericPageLeavingTest, LeavesByControlValidatorsPageValidatorsOnNextStepThenCallbacks) {
  SharedPtr<WizardPageDescriptor> descriptor = ReadPage(R"(
    <page name="order">
      <controls><inputBox paramName="name"/></controls>
      <onNextStep><do operation="DoSetContextParamValue" targetName="opsRan" value="yes"/></onNextStep>
    </page>)");
  bool controlPasses = false;
  auto* pageValidator = new ScriptedValidator("page", false, "the page is wrong", &log);
  AddGroup(*descriptor, {SharedPtr<WizardPageValidator>(pageValidator)});
  descriptor->GetCallbacks()->push_back(SharedPtr<WizardPageCallback>(new NotingCallback(&log, true)));
  std::unique_ptr<WizardPageGeneric> page = AddPage(descriptor);
  std::unique_ptr<WizardPageGeneric> next = AddPage(ReadPage("<page name='next'/>"));
  page->GetControls()->at(0)->AddValidator(
      SharedPtr<WizardControlValidator>(new NotingControlValidator(&log, &controlPasses)));
  WizardExecutionContext& context = *sheet->GetExecutionContext();
  context.SetParameterValue("opsRan", "no");

  ui::testing::ModalScript script;
  script.AnswerTaskDialog(Press(1));
  script.AnswerTaskDialog(Press(1));
  script.AnswerDialog([&](ui::Dialog&) {
    sheet->PressButton(ui::psbtn::kNext);
    EXPECT_EQ(log, (std::vector<std::string>{"control"})) << "a failing control stops it all";
    controlPasses = true;
    sheet->PressButton(ui::psbtn::kNext);
    EXPECT_EQ(log, (std::vector<std::string>{"control", "control", "page"}));
    EXPECT_EQ(context.GetParameterValue("opsRan"), "no") << "onNextStep waits for the validators";
    pageValidator->SetPasses(true);
    sheet->PressButton(ui::psbtn::kNext);
    EXPECT_EQ(log, (std::vector<std::string>{"control", "control", "page", "control", "page",
                                             "callback yes"}))
        << "the callbacks run last, after onNextStep";
    EXPECT_EQ(sheet->GetActiveIndex(), 0) << "the failed callback keeps the page";
    sheet->PressButton(ui::psbtn::kCancel);
  });
  sheet->DoModal();
  EXPECT_EQ(Texts(script), (std::vector<std::string>{"the control is wrong|",
                                                     "the page is wrong|details of page"}));
}

// One validator of a group: passes, the message it fails with, and its element's attributes.
struct ScriptedValidatorCase {
  const char* name;
  bool passes;
  const char* message;
  const char* element;
};

constexpr const char* kPlain = "<v/>";
constexpr const char* kContinue = "<v allowContinue='yes'/>";
constexpr const char* kBox =
    "<v><messageBox body='Sure?' keepResultInParam='answer'><button1 caption='Go' value='go'/>"
    "</messageBox></v>";
constexpr const char* kBoxContinue =
    "<v allowContinue='true'><messageBox body='Sure?'><button1 caption='Go' value='go'/>"
    "</messageBox></v>";

struct ValidatorCase {
  const char* what;
  std::vector<std::vector<ScriptedValidatorCase>> groups;
  std::vector<int> answers;  // the buttons pressed in the dialogs shown, in order
  bool succeeded;
  std::vector<std::string> ran;
  int dialogs;
};

TEST_F(GenericPageLeavingTest, PageValidatorFailuresKeepThePageAsTheirKindSays) {
  const ValidatorCase cases[] = {
      {"box, no continue: the box, then stay", {{{"A", false, "A bad", kBox}, {"B", true, "", kPlain}}}, {30}, false, {"A"}, 1},
      {"box allowing continue: go on", {{{"A", false, "A bad", kBoxContinue}, {"B", true, "", kPlain}}}, {30}, true, {"A", "B"}, 1},
      {"continue answered Yes", {{{"A", false, "A bad", kContinue}, {"B", true, "", kPlain}}}, {6}, true, {"A", "B"}, 1},
      {"continue answered No", {{{"A", false, "A bad", kContinue}, {"B", true, "", kPlain}}}, {7}, false, {"A"}, 1},
      {"a message: shown, stay", {{{"A", false, "A bad", kPlain}, {"B", true, "", kPlain}}}, {1}, false, {"A"}, 1},
      {"silent: stay, nothing shown", {{{"A", false, "", kPlain}}}, {}, false, {"A"}, 0},
      {"silent, the group goes on", {{{"A", false, "", kPlain}, {"B", true, "", kPlain}}}, {}, false, {"A", "B"}, 0},
      {"silent sticks over an accepted question", {{{"A", false, "", kPlain}, {"B", false, "B?", kContinue}}}, {6}, false, {"A", "B"}, 1},
      {"silent sticks over an accepted box", {{{"A", false, "", kPlain}, {"B", false, "B?", kBoxContinue}}}, {30}, false, {"A", "B"}, 1},
      {"silent, then a message", {{{"A", false, "", kPlain}, {"B", false, "B bad", kPlain}}}, {1}, false, {"A", "B"}, 1},
      {"a failed group ends the walk", {{{"A", false, "A bad", kPlain}}, {{"B", true, "", kPlain}}}, {1}, false, {"A"}, 1},
      {"every group passes", {{{"A", true, "", kPlain}}, {{"B", true, "", kPlain}}}, {}, true, {"A", "B"}, 0},
      {"an accepted failure lets the next group run", {{{"A", false, "A?", kContinue}}, {{"B", true, "", kPlain}}}, {6}, true, {"A", "B"}, 1},
  };
  for (const ValidatorCase& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    SharedPtr<WizardPageDescriptor> descriptor = ReadPage("<page name='v'/>");
    for (const auto& group : c.groups) {
      std::vector<SharedPtr<WizardPageValidator>> validators;
      for (const ScriptedValidatorCase& entry : group) {
        validators.push_back(
            MakeScriptedValidator(entry.name, entry.passes, entry.message, entry.element, &log));
      }
      AddGroup(*descriptor, validators);
    }
    std::unique_ptr<WizardPageGeneric> page = AddPage(descriptor);
    ui::testing::ModalScript script;
    for (int answer : c.answers) script.AnswerTaskDialog(Press(answer));
    const WizardStepResult result = page->RunPageValidators();
    EXPECT_EQ(result.succeeded, c.succeeded);
    EXPECT_EQ(result.step, c.succeeded ? 0 : WizardStepResult::kStay);
    EXPECT_EQ(log, c.ran);
    EXPECT_EQ(static_cast<int>(script.task_dialogs_shown().size()), c.dialogs);
    EXPECT_EQ(script.unanswered(), 0);
    sheet->RemovePage(page.get());
  }
}

TEST_F(GenericPageLeavingTest, AValidatorsBoxStoresThePressedButtonsValue) {
  SharedPtr<WizardPageDescriptor> descriptor = ReadPage("<page name='box'/>");
  AddGroup(*descriptor, {MakeScriptedValidator("A", false, "A bad", kBox, &log)});
  std::unique_ptr<WizardPageGeneric> page = AddPage(descriptor);
  ui::testing::ModalScript script;
  script.AnswerTaskDialog(Press(30));
  EXPECT_FALSE(page->RunPageValidators().succeeded);
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_NE(Texts(script)[0].find("Sure?"), std::string::npos) << Texts(script)[0];
  EXPECT_EQ(sheet->GetExecutionContext()->GetParameterValue("answer"), "go");
}

// A callback's failure: the plug-in it runs under, its error action, message and whether it
// reported itself; what the page then returns and shows.
struct CallbackCase {
  const char* what;
  const char* callbacks;  // the `callbacks` element
  bool backupPlugin;
  bool reporting;         // a callback that reports its own message comes first
  int step;
  std::vector<std::string> shown;
};

TEST_F(GenericPageLeavingTest, AFailedCallbackActsByItsErrorAction) {
  const std::string notInstalled =
      "The backup product is not installed, so the wizard operation \"InstallPackage\" cannot run.";
  const CallbackCase cases[] = {
      {"shown: the details become the message",
       "<callback name='InstallPackage' errorAction='DeniedNextStepAndShowMsg'/>", true, false,
       WizardStepResult::kStay, {notInstalled + "|"}},
      {"shown with its own message",
       "<callback name='InstallPackage' errorAction='DeniedNextStepAndShowMsg' errorMessage='IDS_OWN'/>",
       true, false, WizardStepResult::kStay, {" * IDS_OWN|" + notInstalled}},
      {"error page", "<callback name='InstallPackage' errorAction='ShowErrorPage'/>", true, false,
       WizardStepResult::kErrorPage, {}},
      {"an unknown action is the error page", "<callback name='InstallPackage' errorAction='denied'/>",
       true, false, WizardStepResult::kErrorPage, {}},
      {"denied silently, the next callback does not run",
       "<callback name='InstallPackage' errorAction='DeniedNextStep'/>"
       "<callback name='InstallPackage' errorAction='DeniedNextStepAndShowMsg'/>",
       true, false, WizardStepResult::kStay, {}},
      {"without the backup product a callback that should run fails",
       "<callback name='InstallPackage' errorAction='DeniedNextStepAndShowMsg' errorMessage='IDS_OWN'/>",
       false, false, WizardStepResult::kStay, {" * IDS_OWN|"}},
      {"one that should not run passes",
       "<callback name='InstallPackage' errorAction='DeniedNextStep' shouldRun='no'/>", true, false,
       0, {}},
      {"reported: nothing more, whatever the action",
       "<callback name='InstallPackage' errorAction='DeniedNextStepAndShowMsg'/>", true, true,
       WizardStepResult::kStay, {}},
  };
  BackupProductPlugin backup;
  for (const CallbackCase& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    SharedPtr<WizardPageDescriptor> descriptor =
        ReadPage(std::string("<page name='c'><callbacks>") + c.callbacks + "</callbacks></page>");
    if (c.reporting) {
      descriptor->GetCallbacks()->insert(descriptor->GetCallbacks()->begin(),
                                         SharedPtr<WizardPageCallback>(new NotingCallback(&log, true)));
    }
    std::unique_ptr<WizardPageGeneric> page = AddPage(descriptor);
    sheet->GetExecutionContext()->SetPlugin(c.backupPlugin ? &backup : nullptr);
    ui::testing::ModalScript script;
    for (size_t i = 0; i < c.shown.size(); ++i) script.AnswerTaskDialog(Press(1));
    const WizardStepResult result = page->GetNextStep();
    EXPECT_EQ(result.succeeded, c.step == 0);
    EXPECT_EQ(result.step, c.step);
    EXPECT_EQ(Texts(script), c.shown);
    sheet->RemovePage(page.get());
  }
  sheet->GetExecutionContext()->SetPlugin(nullptr);
}

TEST_F(GenericPageLeavingTest, CloseWizardClosesEveryRegisteredWindow) {
  std::unique_ptr<WizardPageGeneric> page = AddPage(
      ReadPage("<page name='c'><callbacks><callback name='x' errorAction='CloseWizard'/>"
               "</callbacks></page>"));
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog&) {
    EXPECT_EQ(page->GetNextStep().step, WizardStepResult::kStay);
    // The sheet registered itself as it opened; the close reaches it as a posted message.
  });
  sheet->DoModal();
  EXPECT_FALSE(sheet->IsCreated()) << "the sheet closed";
}

}  // namespace

namespace {

TEST_F(GenericPageLeavingTest, ABusySheetKeepsItsPageAndACancelAskedMeanwhileClosesItNext) {
  std::unique_ptr<WizardPageGeneric> first = AddPage(ReadPage("<page name='first'/>"));
  std::unique_ptr<WizardPageGeneric> second = AddPage(ReadPage("<page name='second'/>"));
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog&) {
    sheet->SetBusy(true);
    sheet->PressButton(ui::psbtn::kNext);
    EXPECT_EQ(sheet->GetActiveIndex(), 0) << "Next waits while the wizard works";
    sheet->PressButton(ui::psbtn::kCancel);
    EXPECT_TRUE(sheet->IsCancelRequested());
    EXPECT_TRUE(sheet->IsCreated());
    sheet->SetBusy(false);
    sheet->PressButton(ui::psbtn::kNext);  // the next validation serves the Cancel
    EXPECT_FALSE(sheet->IsCancelRequested()) << "a served request is gone";
  });
  sheet->DoModal();
  EXPECT_FALSE(sheet->IsCreated());
}

TEST_F(GenericPageLeavingTest, NextStaysWhenEveryLaterPageIsHidden) {
  std::vector<std::unique_ptr<WizardPageGeneric>> pages;
  for (const char* name : {"start", "shown", "hidden1", "hidden2"}) {
    pages.push_back(AddPage(ReadPage(std::string("<page name='") + name + "'/>")));
  }
  WizardExecutionContext& context = *sheet->GetExecutionContext();
  context.SetPageVisible("hidden1", false);
  context.SetPageVisible("hidden2", false);
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog&) {
    sheet->PressButton(ui::psbtn::kNext);
    ASSERT_EQ(sheet->GetActiveIndex(), 1);
    sheet->PressButton(ui::psbtn::kNext);
    EXPECT_EQ(sheet->GetActiveIndex(), 1) << "no hidden page is shown";
    EXPECT_FALSE(pages[3]->IsLaidOut());
    context.SetPageVisible("hidden2", true);
    sheet->PressButton(ui::psbtn::kNext);
    EXPECT_EQ(sheet->GetActiveIndex(), 3) << "over the hidden one to the shown last";
    sheet->PressButton(ui::psbtn::kCancel);
  });
  sheet->DoModal();
}

}  // namespace
