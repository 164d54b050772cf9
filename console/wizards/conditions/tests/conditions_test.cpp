/*
 * Tests how wizard conditions are read and evaluated, and how event handlers run the operations
 * they guard. The first fixture builds a wizard sheet whose execution context holds test fields
 * and plain parameters, and conditions parsed from small XML texts are evaluated against it. The
 * second adds a described page with real controls, so that events can be raised and their effect
 * read back from context parameters. Conditions evaluated directly and conditions evaluated for an
 * event follow different rules, and both sets of expectations are kept here.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/wizards/conditions/wizard_condition.h"
#include "console/wizards/conditions/wizard_event_handler.h"
#include "console/wizards/description/wizard_descriptor.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "console/wizards/testing/test_page.h"
#include "foundation/xml/document.h"
#include "platform/ui/testing/test_application.h"

namespace {

// An `if` evaluated as every kind evaluates it (read as an event condition, which keeps its
// object type; a validator condition always tests a field).
bool Holds(const std::string& xml, IWizardExecutionController* controller) {
  xml::XmlDocument document;
  document.Create();
  EXPECT_TRUE(document.LoadXml(xml)) << xml;
  // An event condition leaves the object type as the XML gave it, whereas a validator condition
  // would overwrite "bogus" with the field type and the cases without an object could not be
  // tested.
  WizardEventCondition condition;
  condition.Load(document.GetRoot());
  return condition.Evaluate(controller);
}

// Owns the sheet; the context is borrowed from it and must not be used once the sheet is gone.
class ConditionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::TestApplication();
    // Installed before any condition is loaded or evaluated, since parameter values are evaluated
    // as expressions.
    InstallWizardExpressionItems();
    wizardWindow_ = std::make_unique<WizardFormTemplate>(281, false);
    context_ = wizardWindow_->GetExecutionContext();
  }
  // Registers a control parameter, which a condition finds before it looks for a context parameter
  // of the same name.
  void SetField(const std::string& name, const std::string& value) {
    AddTestControlParameter(*context_, name)->SetValue(value);
  }
  WizardFormTemplate& wizard() { return *wizardWindow_; }
  std::unique_ptr<WizardFormTemplate> wizardWindow_;
  WizardExecutionContext* context_ = nullptr;
};

TEST_F(ConditionsTest, FunctionsOnFieldsAndParameters) {
  SetField("Name", "xaby");
  SetField("Upper", "xABy");
  SetField("Count", "9z");
  SetField("Empty", "");
  // P and Q differ only in case, so the cases that compare them show that parameter texts are
  // compared with case.
  context_->SetParameterValue("P", "a");
  context_->SetParameterValue("Q", "A");
  // "ab*" holds for "xaby", so the pattern may match inside the text, but not for "xABy", so case
  // counts. "9z" is less than "10" because its leading number 9 is compared; as text it would come
  // after "10". For "Missing" there is neither control nor parameter, and the empty text satisfies
  // Empty. Between and Contain are expected not to hold on "xaby" even with arguments its text
  // would seem to satisfy, so a change to them shows up here.
  const struct {
    const char* xml;
    bool holds;
  } cases[] = {
      {R"(<if objectName="Name" function="Equal" param1="ab*"/>)", true},
      {R"(<if objectName="Upper" function="Equal" param1="ab*"/>)", false},
      {R"(<if objectName="Upper" function="Equal" param1="*"/>)", true},
      {R"(<if objectName="Empty" function="Equal" param1="*"/>)", true},
      {R"(<if objectName="Name" function="NotEqual" param1="xaby"/>)", false},
      {R"(<if objectName="Count" function="More" param1="10"/>)", false},
      {R"(<if objectName="Count" function="Less" param1="10"/>)", true},
      {R"(<if objectName="Count" function="Less" param2="10"/>)", true},  // param2 is the first
      {R"(<if objectName="P" function="equal" param1="a"/>)", true},      // a parameter's text
      {R"(<if objectName="P" function="Equal" param1="A"/>)", false},     // with case
      {R"(<if objectName="Missing" function="Empty"/>)", true},
      {R"(<if objectName="Name" function="MoreAndEqual" param1="a"/>)", false},
      {R"(<if objectName="Name" function="Between" param1="a" param2="z"/>)", false},
      {R"(<if objectName="Name" function="Contain" param1="a"/>)", false},
      {R"(<if objectName="Name" function="ContainNoCase" param1="A"/>)", false},
      {R"(<if objectName="Name" function="NotContain" param1="q"/>)", false},
      {R"(<if objectType="bogus" function="IsAtLeastOneObjectEqual" param1="a" param2="P"/>)", true},
      {R"(<if objectType="bogus" function="IsAtLeastOneObjectEqual" param1="a" param2="Q"/>)", false},
      {R"(<if objectType="bogus" function="IsAtLeastOneObjectNotEqual" param1="a" param2="Q"/>)", true},
      {R"(<if objectType="bogus" function="Equal" param1="a"/>)", false},  // no object
      {R"(<if objectName="Name" function="IsAllObjectsEqual" param1="a"/>)", true},
      {R"(<if objectName="Name" function="IsAllObjectsEqual" param1="a" param2="P"/>)", true},
      {R"(<if objectName="Name" function="IsAllObjectsEqual" param1="a" param2="Q"/>)", false},
      {R"(<if objectName="Name" function="IsAllObjectsEqual"/>)", false},
      {R"(<if objectName="Name" function="IsESXGuestMachine" param1="10.0.0.1"/>)", false},
      {R"(<if objectName="Name" function="nonsense"/>)", true},  // no function: unconditional
      {R"(<if><conditions><if objectName="Name" function="Empty"/></conditions></if>)", false},
      {R"(<if objectName="Name" function="NotEmpty"><conditions>
            <if objectName="Count" function="Less" param1="10"/></conditions></if>)", true},
  };
  for (const auto& c : cases) EXPECT_EQ(Holds(c.xml, &wizard()), c.holds) << c.xml;
  // A condition that has a function needs a controller; with null it does not hold and nothing is
  // dereferenced.
  EXPECT_FALSE(Holds(R"(<if objectName="Name" function="NotEmpty"/>)", nullptr))
      << "without a wizard";
}

TEST_F(ConditionsTest, ObjectTypesValidityAndParameterAccess) {
  const struct {
    const char* type;
    ConditionTarget target;
  } types[] = {{"", ConditionTarget::kTargetField},
               {"targetfield", ConditionTarget::kTargetField},
               {"TargetObject", ConditionTarget::kTargetObject},
               {"Field", ConditionTarget::kNoTarget}};
  // An empty type means a field, case is ignored, and an unknown word such as "Field" gives no
  // target instead of an error.
  for (const auto& t : types) EXPECT_EQ(ParseConditionTarget(t.type), t.target) << t.type;

  xml::XmlDocument document;
  document.Create();
  // Only param2 and param4 are present. They are stored without gaps, so index 0 is "x", index 1
  // is "y" and index 2 is already outside the list.
  ASSERT_TRUE(document.LoadXml(R"(<if function="Equal" param2="x" param4="y"/>)"));
  WizardEventCondition condition;
  condition.Load(document.GetRoot());
  EXPECT_FALSE(condition.IsValid()) << "a field condition needs its field";
  EXPECT_EQ(condition.GetParametersCount(), 2);
  EXPECT_EQ(condition.EvaluateParameter(1, *context_), "y");
  EXPECT_THROW(condition.EvaluateParameter(2, *context_), std::invalid_argument);
  EXPECT_EQ(condition.GetKind(), WizardCondition::kEventCondition);
}

TEST_F(ConditionsTest, AWizardReadsItsBeforeAddValidatorsWithoutAnExecuteSibling) {
  xml::XmlDocument document;
  document.Create();
  ASSERT_TRUE(document.LoadXml(R"(<wizard name="W" enablebackonfinish="true">
      <onWizardBeforeAddDevice><validators>
        <if objectName="Size" function="Empty"/><!-- a comment -->
        <requestUniqueDeviceName/>
      </validators></onWizardBeforeAddDevice></wizard>)"));
  WizardDescriptor wizard;
  EXPECT_TRUE(wizard.Load(document.GetRoot()));
  EXPECT_TRUE(wizard.IsLoaded());
  // Two entries from three child nodes: the XML comment is skipped, the `if` keeps its function,
  // and the bare validator element becomes a condition without one, which is why it is
  // unconditional.
  ASSERT_EQ(wizard.GetBeforeAddValidators()->size(), 2u);
  EXPECT_FALSE((*wizard.GetBeforeAddValidators())[0]->IsUnconditional());
  EXPECT_TRUE((*wizard.GetBeforeAddValidators())[1]->IsUnconditional());
  WizardDescriptor unnamed;
  ASSERT_TRUE(document.LoadXml("<wizard deviceType='Disk'/>"));
  // Load reports only that the element could be read; IsLoaded also asks for the name, so callers
  // need both answers.
  EXPECT_TRUE(unnamed.Load(document.GetRoot()));
  EXPECT_FALSE(unnamed.IsLoaded()) << "loaded, but of no use without a name";
}

// A control on a described page with the events of `xml`; the page is the current one.
class EventsTest : public ConditionsTest {
 protected:
  void SetUp() override {
    ConditionsTest::SetUp();
    // A fatal failure inside the helper ends this SetUp too, instead of going on without prepared
    // pages.
    ASSERT_NO_FATAL_FAILURE(PrepareDescribedPages());
  }
  // Puts the controls of `xml` on the page and returns the last one, so the control under test
  // must come last. The page has to be in the sheet and current before the control is placed and
  // loads its value from the context.
  WizardPageControl& AddControl(const std::string& xml) {
    page_.AddControls(xml);
    wizard().AddPage(&page_);
    context_->SetCurrentPage(&page_);
    SharedPtr<WizardPageControl> control = page_.GetControls()->back();
    ControlRenderContext layout(nullptr, &page_);
    // The qualified name turns off virtual dispatch: the base class's placement runs even if the
    // control's class overrides it.
    control->WizardPageControl::PlaceOnPage(&layout);
    control->LoadFromContext();
    return *control;
  }
  TestDescribedPage page_{kTestPageTemplate, "events", "Events"};
  // The sheet holds a pointer to page_, a member of this derived fixture and so destroyed before
  // the base fixture's wizardWindow_. Resetting the sheet here makes it go first, while the page
  // still exists.
  void TearDown() override { wizardWindow_.reset(); }
};

// Each operation writes its own context parameter, so the parameters that exist afterwards show
// exactly which operations ran.
TEST_F(EventsTest, AFailingOperationStopsItsListButNotTheConditionsAndTheFirstHandlerWins) {
  WizardPageControl& name = AddControl(R"(<controls>
    <input id="name" paramName="Name"><value>disk1</value>
      <events>
        <event eventType="onvaluechanged">
          <do operation="DoSetContextParamValue" targetName="First" value="1"/>
          <do operation="DoSetControlValue" targetName="missing" value="x"/>
          <do operation="DoSetContextParamValue" targetName="Skipped" value="1"/>
          <if objectName="Name" function="NotEmpty">
            <do operation="DoSetContextParamValue" targetName="Named" value="[$Name$]"/></if>
          <if objectName="Name" function="IsAllObjectsEqual" param1="a">
            <do operation="DoSetContextParamValue" targetName="AllEqual" value="1"/></if>
          <if objectName="Name">
            <do operation="DoSetContextParamValue" targetName="NoFunction" value="1"/></if>
          <if objectType="TargetObject" function="Equal" param1="disk*">
            <do operation="DoSetContextParamValue" targetName="Object" value="1"/></if>
        </event>
        <event eventType="OnValueChanged">
          <do operation="DoSetContextParamValue" targetName="Second" value="1"/>
        </event>
        <event eventType="OnNothing">
          <do operation="DoSetContextParamValue" targetName="Unknown" value="1"/>
        </event>
      </events>
    </input></controls>)");
  // Three events are described but one handler is kept: the second differs from the first only in
  // the case of its type, and "OnNothing" is no known type.
  EXPECT_EQ(name.GetDescriptor().events->size(), 1u);
  EXPECT_TRUE(name.RunEventHandler(kWizardEventValueChanged));
  EXPECT_FALSE(name.RunEventHandler(kWizardEventButtonClicked)) << "no handler: nothing runs";
  // The unknown control "missing" fails the second operation, so "Skipped" is not set, yet the
  // conditions are still tried. "AllEqual" and "NoFunction" stay unset although direct evaluation
  // would let both conditions hold: for an event only the value's own check counts. "Object" is
  // set because the raising control's "disk1" matches "disk*".
  const struct {
    const char* parameter;
    bool set;
  } cases[] = {{"First", true},      {"Skipped", false},   {"Named", true},
               {"AllEqual", false},  {"NoFunction", false}, {"Object", true},
               {"Second", false},    {"Unknown", false}};
  for (const auto& c : cases) EXPECT_EQ(context_->HasParameter(c.parameter), c.set) << c.parameter;
  EXPECT_EQ(context_->GetParameterValue("Named"), "disk1");

  // Raised without a control, an object condition does not hold.
  context_->SetParameterValue("Object", "");
  WizardEventHandler handler;
  xml::XmlDocument document;
  document.Create();
  ASSERT_TRUE(document.LoadXml(R"(<event><if objectType="TargetObject" function="Empty">
      <do operation="DoSetContextParamValue" targetName="Object" value="2"/></if></event>)"));
  handler.Load(document.GetRoot());
  // With no control there is no value to test, so even the function Empty does not hold.
  handler.Run(WizardEventArgs{&page_, nullptr});
  EXPECT_EQ(context_->GetParameterValue("Object"), "");
  handler.Run(WizardEventArgs{nullptr, &name});  // without a page nothing runs
  EXPECT_EQ(context_->GetParameterValue("Object"), "");
}

}  // namespace
