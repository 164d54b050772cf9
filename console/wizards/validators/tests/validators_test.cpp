/*
 * Checks how validators are made from XML, compare parameter values, word their failure messages
 * and show their message boxes. The tests that run a validator put parameter values into the
 * sheet's execution context first, then pass the sheet as services with a null page, so the values
 * come from that context. Dialogs are answered by a script in place of a user. The fixture builds
 * a new sheet for each test, but the cases within one test share a context, so an earlier case can
 * affect a later one.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/services/localization/localization_manager.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "console/wizards/testing/test_page.h"
#include "console/wizards/validators/tests/validator_test_support.h"
#include "console/wizards/validators/wizard_message_descriptor.h"
#include "console/wizards/validators/wizard_page_compare_validator.h"
#include "console/wizards/validators/wizard_page_validator.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "platform/ui/testing/modal_script.h"

namespace {

using validators_testing::Read;

// Texts by key; an unknown key gives the key.
class TableTexts : public ILanguageDataProvider {
 public:
  explicit TableTexts(std::map<std::string, std::string> texts) : texts_(std::move(texts)) {}
  std::string GetText(const std::string& key) const override {
    const auto found = texts_.find(key);
    return found != texts_.end() ? found->second : key;
  }

 private:
  std::map<std::string, std::string> texts_;
};

// XML that does not parse gives a default-constructed box and no test failure, so a typing error
// in a case's XML is not reported here.
WizardMessageDescriptor ReadBox(const std::string& xml) {
  xml::XmlDocument document;
  document.Create();
  WizardMessageDescriptor box;
  if (document.LoadXml(xml)) box.Load(document.GetRoot());
  return box;
}

class ValidatorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure while preparing returns from SetUp before the sheet exists; gtest then skips
    // the test body, so no test runs with a null sheet.
    ASSERT_NO_FATAL_FAILURE(PrepareDescribedPages());
    InstallWizardExpressionItems();
    sheet = std::make_unique<WizardFormTemplate>(281, false);
  }
  // Tests keep a reference to the execution context obtained from this sheet, so it must not be
  // replaced in the middle of a test.
  std::unique_ptr<WizardFormTemplate> sheet;
};

TEST_F(ValidatorsTest, TheFactoryMatchesNamesWithoutCaseAndSkipsOthers) {
  EXPECT_NE(CreateWizardValidator("compareValidator").Get(), nullptr);
  EXPECT_NE(CreateWizardValidator("COMPAREVALIDATOR").Get(), nullptr);
  // "compare" is only the beginning of a known name and must not match, and the empty name gives
  // null rather than a default validator.
  for (const char* none : {"if", "conditions", "", "compare", "messageBoxes"}) {
    EXPECT_EQ(CreateWizardValidator(none).Get(), nullptr) << none;
  }
}

TEST_F(ValidatorsTest, TheBaseReadsItsFlags) {
  struct Case {
    const char* attributes;
    bool allowContinue;
    int messageType;
  };
  // Only "complex", in either case, gives type 1; an empty, unknown or missing type gives 0. For
  // allowContinue, "yes", "true" and "1" count as true, while "on" counts as false just as a
  // missing attribute does.
  const Case cases[] = {
      {"allowContinue='yes' messageType='complex'", true, 1},
      {"allowContinue='YES' messageType='COMPLEX'", true, 1},
      {"allowContinue='True' messageType='simple'", true, 0},
      {"allowContinue='1' messageType=''", true, 0},
      {"allowContinue='on' messageType='other'", false, 0},
      {"allowContinue='no'", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    SharedPtr<WizardPageValidator> validator =
        Read(std::string("<compareValidator ") + c.attributes + "/>");
    ASSERT_NE(validator.Get(), nullptr);
    EXPECT_EQ(validator->IsContinueAllowed(), c.allowContinue);
    EXPECT_EQ(validator->GetMessageType(), c.messageType);
    // None of the cases has a messageBox child or mentions the wait dialog, so these two lines
    // check the defaults.
    EXPECT_FALSE(validator->HasMessageBox());
    EXPECT_TRUE(validator->IsShowWaitDialog());
  }
}

TEST_F(ValidatorsTest, AMessageBoxIsDefinedByItsTextAndFirstButton) {
  struct Case {
    const char* xml;
    bool defined;
  };
  // A box needs a text, either body or bodyExp, and a button1 with both a caption and a value. The
  // last case has a complete button2, which does not stand in for the missing button1.
  const Case cases[] = {
      {"<messageBox body='B'><button1 caption='C' value='v'/></messageBox>", true},
      {"<messageBox bodyExp='[$x$]'><button1 caption='C' value='v'/></messageBox>", true},
      {"<messageBox body='B'><button1 caption='C'/></messageBox>", false},
      {"<messageBox body='B'><button1 value='v'/></messageBox>", false},
      {"<messageBox><button1 caption='C' value='v'/></messageBox>", false},
      {"<messageBox body='B'><button2 caption='C' value='v'/></messageBox>", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadBox(c.xml).IsDefined(), c.defined) << c.xml;
  }
  // One box covers the optional parts: nested validators under a button, a gap in the button
  // numbers and a verification text.
  const WizardMessageDescriptor box = ReadBox(
      "<messageBox body='B'><button1 caption='C' value='v' verifyButton='yes' allowContinue='1'>"
      "<validators><compareValidator validateParamName='p'/><!-- no --><if/></validators></button1>"
      "<button4 caption='D' value='w' verifyButton='yes'/><verification text='T' checked='true'/>"
      "</messageBox>");
  // The XML gives the box no messageType, so this is the default.
  EXPECT_EQ(box.GetMessageType(), "warning");
  // GetButton counts from zero: button1 is index 0 and button4 is index 3.
  EXPECT_TRUE(box.GetButton(0).verifyButton);
  EXPECT_TRUE(box.GetButton(0).allowContinue);
  ASSERT_NE(box.GetButton(0).validators.Get(), nullptr);
  // The compareValidator and the "if" give one condition each and the XML comment between them
  // gives none, hence 2. The "if" counts although the factory makes no validator for that name.
  EXPECT_EQ(box.GetButton(0).validators->size(), 2u) << "one condition per element child";
  EXPECT_FALSE(box.GetButton(3).verifyButton) << "button 4 has no verify flag";
  // The XML has no button2, yet its slot can be asked for and has null validators.
  EXPECT_EQ(box.GetButton(1).validators.Get(), nullptr);
  EXPECT_EQ(box.GetVerificationText(), "T");
  EXPECT_EQ(box.GetVerificationChecked(), "true");
}

TEST_F(ValidatorsTest, AMessageBoxShowsItsCaptionedButtonsAndKeepsThePressedValue) {
  SharedPtr<WizardPageValidator> validator = Read(
      "<compareValidator><messageBox body='IDS_BODY' keepResultInParam='choice'>"
      "<button1 caption='IDS_ONE' value='first'/><button2 value='second'/>"
      "<button3 caption='IDS_THREE' value='third'/></messageBox></compareValidator>");
  ASSERT_TRUE(validator->HasMessageBox());
  validator->Localize(&GetLocalizationManager());
  WizardExecutionContext& context = *sheet->GetExecutionContext();
  // Ids start at 30 for button1, so button3 is 32. The order of the cases matters because they
  // share the context: 32 stores "third", 30 replaces it with "first", and closing without a
  // button writes nothing, so the last case still finds "first".
  struct Case {
    int pressed;
    const char* stored;
  };
  // 0: the dialog is closed without a button.
  for (const Case& c : {Case{32, "third"}, Case{30, "first"}, Case{0, "first"}}) {
    // A new script for each case keeps the list of shown dialogs to this case's single one.
    ui::testing::ModalScript script;
    ui::testing::TaskDialogAnswer answer;
    answer.button = c.pressed;
    if (c.pressed != 0) script.AnswerTaskDialog(answer);
    validator->ShowMessageBox(sheet.get());
    ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
    const auto& shown = script.task_dialogs_shown()[0];
    std::vector<int> ids;
    for (const auto& button : shown.buttons) ids.push_back(button.id);
    // Leaving out button2 does not renumber the rest: button3 keeps id 32 instead of moving up to
    // 31.
    EXPECT_EQ(ids, (std::vector<int>{30, 32})) << "a button without a caption is left out";
    EXPECT_EQ(shown.content, " * IDS_BODY");
    EXPECT_EQ(context.GetParameterValue("choice"), c.stored) << "pressed " << c.pressed;
  }
}

TEST_F(ValidatorsTest, TheCompareValidatorTestsItsFunction) {
  struct Case {
    const char* validator;
    const char* value;
    bool passes;
  };
  // Between includes both ends: 10 and 20 pass, 9 and 21 fail, and so does an empty value. Without
  // a function the test is equality, so "abc" fails against a missing param1 and passes against
  // 'abc'. Equal and Contain respect case, ContainNoCase does not. In the last case param1 is an
  // expression, which gives "same" from the parameter "other".
  const Case cases[] = {
      {"function='Between' param1='10' param2='20'", "10", true},
      {"function='Between' param1='10' param2='20'", "20", true},
      {"function='Between' param1='10' param2='20'", "21", false},
      {"function='Between' param1='10' param2='20'", "", false},
      {"function='Between' param1='10' param2='20'", "9", false},
      {"", "abc", false},
      {"param1='abc'", "abc", true},
      {"function='Equal' param1='ABC'", "abc", false},
      {"function='NotEqual' param1='ABC'", "abc", true},
      {"function='More' param1='5'", "6", true},
      {"function='MoreAndEqual' param1='5'", "5", true},
      {"function='Less' param1='5'", "5", false},
      {"function='Empty'", "", true},
      {"function='NotEmpty'", "", false},
      {"function='Contain' param1='B'", "abc", false},
      {"function='ContainNoCase' param1='B'", "abc", true},
      {"function='NotContain' param1='x'", "abc", true},
      {"function='IsAllObjectsEqual'", "abc", true},
      {"function='Equal' param1='[$other$]'", "same", true},
  };
  WizardExecutionContext& context = *sheet->GetExecutionContext();
  context.SetParameterValue("other", "same");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.validator) + " with '" + c.value + "'");
    // Every case carries an error message and a formatter, so a failure has a text to report and
    // the check on an empty message below can tell a pass from a failure.
    SharedPtr<WizardPageValidator> validator = Read(
        std::string("<compareValidator validateParamName='size' errorMessage='IDS_SIZE' ") +
        c.validator + "><messageFormatter><params><param>[$size$]</param></params>"
        "</messageFormatter></compareValidator>");
    // The parameter is set after the validator has been read, so the result depends on Validate
    // looking it up when it runs, not on Load.
    context.SetParameterValue("size", c.value);
    std::string message;
    // The preset text shows whether Validate writes to or clears the details; this validator must
    // leave them alone on both a pass and a failure.
    std::string details = "untouched";
    EXPECT_EQ(validator->Validate(nullptr, sheet.get(), message, details), c.passes);
    EXPECT_EQ(message.empty(), c.passes);
    EXPECT_EQ(details, "untouched");
  }
  // NotEmpty would fail on an empty value, so a pass here comes from the missing
  // validateParamName.
  SharedPtr<WizardPageValidator> unnamed = Read("<compareValidator function='NotEmpty'/>");
  std::string message;
  std::string details;
  EXPECT_TRUE(unnamed->Validate(nullptr, sheet.get(), message, details))
      << "without a parameter name it never fails";
}

TEST_F(ValidatorsTest, TheFailureMessageIsFormattedOrComesFromItsExpression) {
  WizardExecutionContext& context = *sheet->GetExecutionContext();
  // With a value of 25 the function Empty fails in every check below, so each one reaches the
  // message.
  context.SetParameterValue("size", "25");
  struct Case {
    const char* validator;
    const char* expected;
  };
  // When both attributes are present the expression wins over errorMessage, and its [$size$]
  // becomes 25.
  const Case cases[] = {
      {"errorMessage='IDS_SIZE'", " * IDS_SIZE"},
      {"errorMessage='IDS_SIZE' errorMessageExpression='Size [$size$] is too big'",
       "Size 25 is too big"},
  };
  for (const Case& c : cases) {
    SharedPtr<WizardPageValidator> validator =
        Read(std::string("<compareValidator validateParamName='size' function='Empty' ") +
             c.validator + "/>");
    std::string message;
    std::string details;
    EXPECT_FALSE(validator->Validate(nullptr, sheet.get(), message, details));
    EXPECT_EQ(message, c.expected);
  }
  // A localised message with the formatter's values in place of %1.
  TableTexts texts(std::map<std::string, std::string>{{"IDS_SIZE", "The size %1 is out of range"}});
  SharedPtr<WizardPageValidator> formatted =
      Read("<compareValidator validateParamName='size' function='Empty' errorMessage='IDS_SIZE'>"
           "<messageFormatter><params><param>[$size$]</param></params></messageFormatter>"
           "</compareValidator>");
  // Localizing replaces the key with the table's text; Validate then puts the first formatter
  // param into %1, which turns "The size %1 is out of range" into "The size 25 is out of range".
  formatted->Localize(&texts);
  std::string message;
  std::string details;
  EXPECT_FALSE(formatted->Validate(nullptr, sheet.get(), message, details));
  EXPECT_EQ(message, "The size 25 is out of range");
}

}  // namespace
