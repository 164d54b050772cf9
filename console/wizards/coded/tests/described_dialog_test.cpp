// Described dialogs of a plug-in description, shown under the offscreen platform with scripted
// answers: the later of two dialogs of one name, the default 520 by 360 size with OK and Cancel
// in the lower right corner, the caller's values in the dialog and back on OK; the
// runDialogsValidators question with "OK" and "Edit..."; and a message-box validator whose
// pressed button decides.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/plugins/generic/generic_plugin.h"
#include "console/wizards/coded/wizard_dialog_generic.h"
#include "console/wizards/controls/wizard_control_factory.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "console/wizards/testing/test_page.h"
#include "console/wizards/validators/wizard_message_box.h"
#include "console/wizards/validators/wizard_page_run_dialogs_validators.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/geometry.h"

namespace {

// The first "twice" sets only a width and the second only a height, so the size of the opened
// dialog tells which one was used and whether the two were merged. "Inputbox" differs from the
// registered control name only in case, and the last dialog has a title but no name.
constexpr char kDescription[] = R"(<lumiVanePlugin><dialogs>
  <dialog name="twice" width="300"/>
  <dialog name="settings" titleID="IDS_SETTINGS_TITLE">
    <controls>
      <inputBox id="size" paramName="Size"><caption text="Size"/></inputBox>
      <inputBox id="label" paramName="Label"><caption text="Label"/></inputBox>
      <inputBox id="off" paramName="Off" enabled="false"><caption text="Off"/></inputBox>
      <Inputbox id="ignored" paramName="Ignored"/>
    </controls>
    <validators>
      <compareValidator validateParamName="Size" function="Between" param1="10" param2="20"
                        errorMessage="The size is out of range"/>
    </validators>
  </dialog>
  <dialog name="twice" height="200"/>
  <dialog titleID="nameless"/>
</dialogs></lumiVanePlugin>)";

// The caller supplies the document, so it is still in scope while the returned root is being read.
// Text that does not parse is recorded as a failure together with the text, but does not stop the
// test.
xml::XmlElement Element(xml::XmlDocument& document, const std::string& text) {
  document.Create();
  EXPECT_TRUE(document.LoadXml(text)) << text;
  return document.GetRoot();
}

class TestWizard : public WizardFormTemplate {
 public:
  TestWizard() : WizardFormTemplate(281, true) {}
};

class DescribedDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure inside a helper ends only that helper; this wrapper ends SetUp as well.
    ASSERT_NO_FATAL_FAILURE(PrepareDescribedPages());
    // Registered before the dialogs are created, so that their "inputBox" elements become test
    // controls that the tests can type into.
    RegisterWizardControl("inputBox", [] { return new TextTestControl(); });
    xml::XmlDocument document;
    plugin_.SetIdentity(7001, "1.0", "dialogs", "described dialogs");
    plugin_.LoadDescription(Element(document, kDescription), "", nullptr);
    wizard_ = std::make_unique<TestWizard>();
    page_ = std::make_unique<TestDescribedPage>(kTestPageTemplate, "page", "Page");
    wizard_->AddPage(page_.get());
    wizard_->SetCurrentPage(page_.get());
    context().SetPlugin(&plugin_);
  }
  WizardExecutionContext& context() { return *wizard_->GetExecutionContext(); }
  WizardDialogGeneric* Create(const std::string& name) {
    IWizardDialog* dialog = nullptr;
    // The pointer stays null when the plug-in has no such dialog, and the cast keeps it null, so
    // tests can compare the result with nullptr. A dialog that is returned has to be released by
    // the test.
    plugin_.CreateDialog(name, &dialog);
    return static_cast<WizardDialogGeneric*>(dialog);
  }
  bool RunDialogsValidator(const std::string& dialogName) {
    xml::XmlDocument document;
    WizardPageRunDialogsValidators validator;
    validator.Load(Element(document, "<runDialogsValidators dlgName=\"" + dialogName + "\"/>"));
    // Both texts start with a marker, so a failed validation must really clear them; with empty
    // strings, a validator that left them untouched would pass too.
    std::string message = "stale";
    std::string details = "stale";
    const bool passed = validator.Validate(page_.get(), wizard_->GetServices(), message, details);
    if (!passed) {
      EXPECT_EQ(message, "") << "the user has seen the message";
      EXPECT_EQ(details, "");
    }
    return passed;
  }

  // Members are destroyed in reverse order, so the plug-in outlives the wizard, whose context
  // holds a plain pointer to it.
  GenericPlugin plugin_;
  std::unique_ptr<TestWizard> wizard_;
  std::unique_ptr<TestDescribedPage> page_;
};

TEST_F(DescribedDialogTest, TheLaterOfTwoNamesIsOpenedAndNamelessOrUnknownDialogsAreNone) {
  WizardDialogGeneric* twice = Create("twice");
  ASSERT_NE(twice, nullptr);
  // The default width shows that nothing of the earlier "twice", which asks for 300, is carried
  // over.
  EXPECT_EQ(twice->GetWidth(), 520);
  EXPECT_EQ(twice->GetHeight(), 200);
  twice->Release();
  EXPECT_EQ(Create("missing"), nullptr);
  EXPECT_EQ(Create(""), nullptr);
  EXPECT_EQ(Create("nameless"), nullptr);
}

TEST_F(DescribedDialogTest, ADefaultDialogIs520By360ShowsTheCallersValuesAndWritesThemBackOnOk) {
  // 64 lies outside the validator's range of 10 to 20. It is still shown without complaint, since
  // the single task dialog counted at the end is the one that 99 raises.
  context().SetParameterValue("Size", "64");
  context().SetParameterValue("Label", "old");
  context().SetParameterValue("Kept", "caller's");
  context().SetParameterValue("_g_flag", "caller's");
  WizardDialogGeneric* dialog = Create("settings");
  ASSERT_NE(dialog, nullptr);
  ui::testing::ModalScript script;
  // The answer is queued now and runs inside ShowModal below, which does not return until the
  // dialog closes.
  script.AnswerDialog([&](ui::Dialog& shown) {
    EXPECT_EQ(&shown, static_cast<ui::Dialog*>(dialog));
    const ui::Rect frame = dialog->GetRect();
    EXPECT_EQ(frame.Width(), 520);
    EXPECT_EQ(frame.Height(), 360);
    // Buttons 1 and 2 are OK and Cancel. In a frame of 520 by 360 their left edges must lie beyond
    // 260 and their tops below 270.
    for (int id : {1, 2}) {
      const ui::Rect button = dialog->GetDlgItem(id)->GetRect();
      EXPECT_GT(button.left, frame.Width() / 2) << id;
      EXPECT_GT(button.top, frame.Height() * 3 / 4) << id;
      EXPECT_LE(button.right, frame.Width()) << id;
    }
    auto controls = dialog->GetControls();
    // The three are size, label and off, in the order of the description. The indexes used below
    // rely on this count, and a failed ASSERT leaves only the lambda, not the test.
    ASSERT_EQ(controls->size(), 3u) << "\"Inputbox\" is no control's name";
    auto* size = static_cast<TextTestControl*>((*controls)[0].Get());
    EXPECT_EQ(size->GetWindowText(), "64") << "the caller's value shows";
    EXPECT_TRUE(ui::testing::SaveScreenshot(
        *dialog, ui::testing::ScreenshotPath("dialogs", "generic_page_dialog")));
    // The dialog works on a context of its own. Three parameters without a control are changed in
    // it to show three outcomes after OK: Kept stays as the caller had it, _g_flag is overwritten
    // and New is added.
    WizardExecutionContext& own = *dialog->GetExecutionController()->GetExecutionContext();
    EXPECT_EQ(own.GetParameterValue("Kept"), "caller's") << "every caller value is copied";
    own.SetParameterValue("Kept", "dialog's");
    own.SetParameterValue("_g_flag", "dialog's");
    own.SetParameterValue("New", "dialog's");

    size->Type("99");
    // The validator refuses 99, so OK raises an error box, which the task dialog answer queued
    // below closes, and the dialog stays open for a second try.
    dialog->PressButton(1);
    ASSERT_TRUE(dialog->IsCreated()) << "99 fails the dialog's validator";
    size->Type("15");
    static_cast<TextTestControl*>((*controls)[1].Get())->Type("new label");
    dialog->PressButton(1);
  });
  // Queued before ShowModal, because the error box appears while that call is still running.
  ui::testing::TaskDialogAnswer ok;
  ok.button = 1;
  script.AnswerTaskDialog(ok);
  // ShowModal returns the number of the button that closed the dialog.
  EXPECT_EQ(dialog->ShowModal(wizard_.get()), 1);
  // Exactly one box: the second OK, with 15, passes without a message.
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_NE(script.task_dialogs_shown()[0].content.find("The size is out of range"),
            std::string::npos);
  EXPECT_EQ(context().GetParameterValue("Size"), "15");
  EXPECT_EQ(context().GetParameterValue("Label"), "new label");
  EXPECT_EQ(context().GetParameterValue("Off"), "") << "a disabled control writes nothing";
  EXPECT_EQ(context().GetParameterValue("Kept"), "caller's") << "only bound controls overwrite";
  EXPECT_EQ(context().GetParameterValue("_g_flag"), "dialog's");
  EXPECT_EQ(context().GetParameterValue("New"), "dialog's");
  dialog->Release();
}

TEST_F(DescribedDialogTest, CancelLeavesTheCallerAlone) {
  context().SetParameterValue("Size", "12");
  WizardDialogGeneric* dialog = Create("settings");
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog&) {
    // 13 is within the range, so the caller can keep its 12 only because of Cancel, not because
    // the validator refused the value.
    static_cast<TextTestControl*>((*dialog->GetControls())[0].Get())->Type("13");
    dialog->PressButton(2);
  });
  EXPECT_EQ(dialog->ShowModal(wizard_.get()), 2);
  EXPECT_EQ(context().GetParameterValue("Size"), "12");
  dialog->Release();
}

TEST_F(DescribedDialogTest, RunDialogsValidatorsAsksOkOrEditAndFailsSilentlyEitherWay) {
  // The dialog's validators run on the caller's values without the dialog being opened; 15 is
  // within 10 to 20. A dialog name that is not found counts as passed.
  context().SetParameterValue("Size", "15");
  EXPECT_TRUE(RunDialogsValidator("settings")) << "the values pass";
  EXPECT_TRUE(RunDialogsValidator("missing")) << "no such dialog";

  // One above the upper bound, so the question has to appear.
  context().SetParameterValue("Size", "21");
  ui::testing::ModalScript script;
  ui::testing::TaskDialogAnswer ok;
  ok.button = WizardPageRunDialogsValidators::kOkButton;
  script.AnswerTaskDialog(ok);
  EXPECT_FALSE(RunDialogsValidator("settings"));
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  const ui::TaskDialogContents& question = script.task_dialogs_shown()[0];
  ASSERT_EQ(question.buttons.size(), 2u);
  EXPECT_EQ(question.buttons[0].text, "OK");
  EXPECT_EQ(question.buttons[1].text, "Edit...");
  EXPECT_NE(question.content.find("The size is out of range"), std::string::npos);
  EXPECT_TRUE(script.dialogs_shown().empty()) << "OK opens nothing";

  ui::testing::TaskDialogAnswer edit;
  // Edit needs two answers: the first picks the button in the question, and the second closes the
  // dialog that this opens with Cancel.
  edit.button = WizardPageRunDialogsValidators::kEditButton;
  script.AnswerTaskDialog(edit);
  script.AnswerDialog([](ui::Dialog& dialog) { dialog.PressButton(2); });
  EXPECT_FALSE(RunDialogsValidator("settings")) << "fails after the edit all the same";
  EXPECT_EQ(script.dialogs_shown(), std::vector<int>{WizardDialogGeneric::kTemplateId});
  EXPECT_EQ(context().GetCurrentPage(), page_.get()) << "the page is current again";
  // Both queued answers were used, so the question and the dialog each appeared again.
  EXPECT_EQ(script.unanswered(), 0);
}

TEST_F(DescribedDialogTest, AMessageBoxLetsThePageGoOnlyWithTheButtonThatAllowsIt) {
  xml::XmlDocument document;
  WizardMessageBox box;
  box.Load(Element(document, R"(<messageBox allowContinue="true" body="IDS_QUESTION"
      messageType="Question" keepResultInParam="Answer">
      <button1 caption="Keep" value="keep"/>
      <button2 caption="Replace" value="replace" allowContinue="yes"/>
    </messageBox>)"));
  EXPECT_TRUE(box.HasMessageBox());
  box.Localize(&plugin_);
  std::string message;
  std::string details;
  // Until the box has been shown and answered, validation refuses the page, although the element
  // itself says allowContinue="true". The null page and services are enough for this call.
  EXPECT_FALSE(box.Validate(nullptr, nullptr, message, details));
  EXPECT_EQ(message, "");
  ui::testing::ModalScript script;
  // The answers are used in this order: 31 is the second button, which stores "replace" and allows
  // the page to go, and 30 is the first, which stores "keep" and does not.
  for (int button : {31, 30}) {  // the third box is closed unanswered
    ui::testing::TaskDialogAnswer answer;
    answer.button = button;
    script.AnswerTaskDialog(answer);
  }
  box.ShowMessageBox(wizard_.get());
  EXPECT_TRUE(box.IsContinueAllowed());
  EXPECT_EQ(context().GetParameterValue("Answer"), "replace");
  box.ShowMessageBox(wizard_.get());
  EXPECT_FALSE(box.IsContinueAllowed()) << "the element's own allowContinue has no effect";
  EXPECT_EQ(context().GetParameterValue("Answer"), "keep");
  // No answer is left for this one. The permission is gone, while the parameter keeps the value of
  // the box before.
  box.ShowMessageBox(wizard_.get());
  EXPECT_FALSE(box.IsContinueAllowed()) << "closed: nothing stored";
  EXPECT_EQ(context().GetParameterValue("Answer"), "keep");
  ASSERT_EQ(script.task_dialogs_shown().size(), 3u);
  EXPECT_NE(script.task_dialogs_shown()[0].main_icon, ui::TaskDialogIcon::kWarning)
      << "a question is no warning";
  // The box that was closed without a scripted answer is counted here.
  EXPECT_EQ(script.unanswered(), 1);
}

}  // namespace
