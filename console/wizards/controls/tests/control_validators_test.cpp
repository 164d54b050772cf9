// The validators a control's `validators` element names, read by the control's description:
// the range, text and required validators and their messages.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/wizards/controls/tests/control_support.h"
#include "console/wizards/controls/wizard_control_check_box.h"
#include "console/wizards/controls/wizard_control_range_validator.h"
#include "console/wizards/controls/wizard_control_validator.h"
#include "console/wizards/controls/wizard_control_button.h"

namespace {

// Goes through the descriptor and not straight to the factory, because the descriptor is what
// settles order, repeated ids and unknown names.
WizardControlDescriptor DescribedValidators(const std::string& xml) {
  xml::XmlDocument document = ParseXml(xml);
  WizardControlDescriptor descriptor;
  descriptor.Load(document.GetRoot());
  return descriptor;
}

// A control of one validator read from `validator`, localised with `texts`.
std::unique_ptr<WindowTextControl> Validated(const std::string& validator,
                                             const ILanguageDataProvider& texts) {
  xml::XmlDocument document = ParseXml(validator);
  auto control = std::make_unique<WindowTextControl>();
  // Here the validator is the root element itself, and its name picks the class.
  SharedPtr<WizardControlValidator> made =
      CreateWizardControlValidator(document.GetRoot().GetName());
  EXPECT_NE(made.Get(), nullptr) << validator;
  made->Load(document.GetRoot());
  control->AddValidator(made);
  // Comes after Load and AddValidator, so that the message keys are already in place when they are
  // turned into texts.
  control->Localize(&texts);
  return control;
}

// Folds result and reason into one string, so a table row can tell a pass from a refusal and also
// say which rule refused.
std::string Refusal(WindowTextControl& control, const std::string& text) {
  control.shown = text;
  std::string message;
  return control.Validate(message) ? "passes" : message;
}

TEST(ControlValidatorsTest, TheDescriptionReadsTheKnownValidatorsInOrderAndSkipsOthers) {
  // Three survive: range, the required validator and the last text validator. RangeValidator and
  // unknownValidator are names the factory does not know, RANGE repeats the id range in another
  // case, and the XML comment is no element. Validators without an id do not count as repeats of
  // each other.
  const WizardControlDescriptor d = DescribedValidators(R"(<inputBox><validators>
      <rangeValidator id="range"><numeric minValue="1" maxValue="10"/></rangeValidator>
      <RangeValidator id="capital"/><requiredValidator/><unknownValidator/>
      <textValidator id="RANGE"/><textValidator/><!-- a comment -->
    </validators></inputBox>)");
  ASSERT_EQ(d.validators->size(), 3u) << "case counts in names; a repeated id is dropped";
  EXPECT_NE(dynamic_cast<WizardControlRangeValidator*>((*d.validators)[0].Get()), nullptr);
  EXPECT_EQ((*d.validators)[0]->GetId(), "range");
  EXPECT_EQ(d.FindValidator("Range").Get(), (*d.validators)[0].Get());
  for (const char* name : {"rangeValidator", "textValidator", "requiredValidator"}) {
    EXPECT_NE(CreateWizardControlValidator(name).Get(), nullptr) << name;
  }
  EXPECT_EQ(CreateWizardControlValidator("").Get(), nullptr);
}

TEST(ControlValidatorsTest, TheRangeValidatorReadsTheWindowsLeadingNumberWithinItsBounds) {
  const TestTexts texts{{"IDS_RANGE", "From %1 to %2 (%1 at least)"}};
  std::unique_ptr<WindowTextControl> control = Validated(
      R"(<rangeValidator errorMessage="IDS_RANGE"><numeric minValue="1" maxValue="10"/></rangeValidator>)",
      texts);
  const std::string refused = "From 1 to 10 (1 at least)";
  // Both bounds are inclusive: 1 and 10 pass, 0 and 11 do not. Only the leading number counts, so
  // 5abc is read as 5. Text without a number is refused, and so is one too large for an integer,
  // which must not wrap round into the range.
  const struct {
    const char* text;
    std::string outcome;
  } cases[] = {{"0", refused},   {"1", "passes"}, {"10", "passes"}, {"11", refused},
               {"5abc", "passes"}, {"", refused}, {" -3", refused}, {"abc", refused},
               {"99999999999999999999", refused}};
  for (const auto& c : cases) EXPECT_EQ(Refusal(*control, c.text), c.outcome) << c.text;

  std::unique_ptr<WindowTextControl> equal = Validated(
      R"(<rangeValidator errorMessage="IDS_RANGE"><numeric minValue="5" maxValue="5"/></rangeValidator>)",
      texts);
  for (const char* text : {"4", "5", "6"}) {
    EXPECT_EQ(Refusal(*equal, text), "From 5 to 5 (5 at least)") << "equal bounds pass nothing";
  }
  // Bounds changed in code keep the texts the description showed.
  auto* range = static_cast<WizardControlRangeValidator*>(
      (*control->GetDescriptor().validators)[0].Get());
  // Both outcomes turn over: 5 was inside 1 to 10 and is now below 20, while 25 was above 10 and
  // now fits.
  range->SetRange(20, 30);
  EXPECT_EQ(Refusal(*control, "5"), refused);
  EXPECT_EQ(Refusal(*control, "25"), "passes");
  // The texts for %1 and %2 come from the loaded description, which this object never had, so both
  // marks are replaced by nothing.
  WizardControlRangeValidator made(1, 3, "IDS_RANGE", false);
  made.Localize(&texts);
  EXPECT_EQ(made.GetErrorMessage(), "From  to  ( at least)") << "no texts for a range made in code";
}

TEST(ControlValidatorsTest, TheTextValidatorChecksCharactersCaseAndLengthWithTheRulesMessage) {
  const TestTexts texts{{"IDS_OWN", "own"}, {"IDS_FORMAT", "format"}, {"IDS_LENGTH", "length"}};
  std::unique_ptr<WindowTextControl> control = Validated(R"(<textValidator errorMessage="IDS_OWN">
      <format forbiddenChars="\/" errorMessage="IDS_FORMAT"/><format forbiddenChars="\/" allowUperCaseChars="false"
        errorMessage="IDS_FORMAT"/>
      <metrics maxChars="3" minChars="2" errorMessage="IDS_LENGTH"/></textValidator>)",
                                                        texts);
  // Length counts characters, not bytes: the last row is three letters in six bytes and fits the
  // maximum of 3. Only the second format rule refuses aB, since the first says nothing about case.
  // The validator's own message does not appear because each rule that refuses here has one.
  const struct {
    const char* text;
    const char* outcome;
  } cases[] = {{"abc", "passes"}, {"abcd", "length"}, {"a", "length"}, {"a\\b", "format"},
               {"a/", "format"},  {"aB", "format"},   {"\xc3\xa9\xc3\xa9\xc3\xa9", "passes"}};
  for (const auto& c : cases) EXPECT_EQ(Refusal(*control, c.text), c.outcome) << c.text;

  std::unique_ptr<WindowTextControl> plain = Validated(
      R"(<textValidator errorMessage="IDS_OWN"><format forbiddenChars="\/"/></textValidator>)", texts);
  EXPECT_EQ(Refusal(*plain, "a/b"), "own") << "a rule without a message reports the validator's";
  EXPECT_EQ(Refusal(*plain, std::string(255, 'x')), "passes") << "up to 255 by default";
  EXPECT_EQ(Refusal(*plain, std::string(256, 'x')), "own");

  // A forbidden letter of another script is refused as a whole letter, never by a byte that
  // other letters share ("é" and "è" begin with the same byte).
  std::unique_ptr<WindowTextControl> accents = Validated(
      "<textValidator errorMessage='IDS_OWN'><format forbiddenChars='\xc3\xa9'/></textValidator>",
      texts);
  EXPECT_EQ(Refusal(*accents, "caf\xc3\xa9"), "own");
  // The escape ends before the r, which is no hex digit; a letter from a to f there would be taken
  // into it.
  EXPECT_EQ(Refusal(*accents, "\xc3\xa8re"), "passes");
}

TEST(ControlValidatorsTest, TheRequiredValidatorRefusesAnEmptyValueAndPassesAControlWithout) {
  const TestTexts texts{{"IDS_REQUIRED", "required"}};
  const std::string required = R"(<requiredValidator errorMessage="IDS_REQUIRED"/>)";
  std::unique_ptr<WindowTextControl> text = Validated(required, texts);
  std::string message;
  EXPECT_FALSE(text->Validate(message));
  EXPECT_EQ(message, "required");
  // The window text stays empty here, so the pass shows that this validator judges the control's
  // value, unlike the range validator, which reads the window.
  text->SetValue("Disk1");
  EXPECT_TRUE(text->Validate(message));

  xml::XmlDocument document = ParseXml(required);
  SharedPtr<WizardControlValidator> validator = CreateWizardControlValidator("requiredValidator");
  validator->Load(document.GetRoot());
  WizardControlCheckBox box;
  EXPECT_FALSE(validator->Validate(box)) << "a check box never set is empty";
  box.SetValue("no");
  EXPECT_TRUE(validator->Validate(box)) << "a set false is a value";
  WizardControlButton button;
  EXPECT_FALSE(validator->Validate(button)) << "the nothing value is empty";
  // Without a value object a control passes.
  struct Valueless : WindowTextControl {
    // With no value object there is nothing to call empty, so the validator must test for null
    // before it reads the value.
    ZIZType* GetValueObject() override { return nullptr; }
  } valueless;
  EXPECT_TRUE(validator->Validate(valueless));
}

}  // namespace
