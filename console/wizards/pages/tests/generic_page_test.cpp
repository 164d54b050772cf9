/*
 * Reads page descriptors from inline XML, builds real pages from them, and checks parsing,
 * cloning, window ids and caption layout. Each test adds its pages to a bare wizard through the
 * fixture, which also localises them. Expectations about windows sit inside a callback answered
 * while DoModal runs, because a page lays itself out only once its own window exists.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/controller/window_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/conditions/wizard_condition.h"
#include "console/wizards/conditions/wizard_page_condition.h"
#include "console/wizards/controls/wizard_control_validator.h"
#include "console/wizards/description/wizard_page_callback.h"
#include "console/wizards/pages/tests/generic_page_support.h"
#include "console/wizards/pages/wizard_page_generic.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "platform/ui/controls/static_text.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/window.h"

namespace {

class TestWizard : public WizardFormTemplate {
 public:
  TestWizard() : WizardFormTemplate(281, false) {}
  // The last index is looked up on each call, so the answer stays right as AddPage extends the
  // wizard.
  bool IsFinalPage(int index) const override { return index == GetLastPageIndex(); }
};

class GenericPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in the helper leaves SetUp at this line, so the test controls are then not
    // registered.
    ASSERT_NO_FATAL_FAILURE(PrepareDescribedPages());
    RegisterTestControls();
  }
  // A page of the descriptor in `wizard`, localised with the console's texts.
  std::unique_ptr<WizardPageGeneric> AddPage(TestWizard& wizard,
                                             const SharedPtr<WizardPageDescriptor>& descriptor) {
    // The null phrases make the constructor take the button captions from the localization manager
    // and skip the titles; the texts of the controls follow in Localize. The wizard gets a raw
    // pointer while the caller keeps ownership, so the returned page has to stay alive while the
    // wizard shows it.
    auto page = std::make_unique<WizardPageGeneric>(descriptor, nullptr, kTestPageTemplate);
    page->Localize(&GetLocalizationManager());
    wizard.AddPage(page.get());
    return page;
  }
};

// The XML mixes entries that count with ones that are passed over. Of the four entries in the
// first controls list, "label" and "inputBox" give controls, and the second controls list adds
// nothing, so the total is 2.
TEST_F(GenericPageTest, ReadsControlsByExactNameAndItsConditionLists) {
  SharedPtr<WizardPageDescriptor> descriptor = ReadPage(R"(
    <page name="p" titleID="T" helpID="h.htm">
      <controls>
        <label paramName="first"/><Label paramName="capital"/><!-- a comment -->
        <inputBox paramName="second"/><noSuchControl paramName="unknown"/>
      </controls>
      <onNextStep><do operation="DoSetFocus" targetName="first"/><if objectName="x"/>
        <serverOperation/><other/></onNextStep>
      <onActivate><serverOperation operation="x"/>
        <if objectName="first" function="Empty"><do operation="DoSetFocus" targetName="a"/>
          <serverOperation/><do operation="DoHideControl" targetName="b"/></if></onActivate>
      <controls><label paramName="secondList"/></controls>
    </page>)");
  ASSERT_TRUE(descriptor->IsLoaded());
  std::vector<std::string> names;
  descriptor->CollectParameterNames(names, false);
  // Parameter names are evaluated only on a page; the descriptor's controls are templates.
  ASSERT_EQ(descriptor->GetControls()->size(), 2u) << "\"Label\" and unknown names make nothing";
  EXPECT_EQ(descriptor->GetNextStepConditions()->size(), 2u) << "only do and if";
  const auto& activate = *descriptor->GetActivateConditions();
  // The bare serverOperation still makes an entry of its own, unconditional and empty. The "if"
  // beside it has three children, of which the two "do" elements count.
  ASSERT_EQ(activate.size(), 2u);
  EXPECT_TRUE(activate[0]->IsUnconditional());
  EXPECT_EQ(activate[0]->GetOperationCount(), 0) << "server operations are not built yet";
  EXPECT_FALSE(activate[1]->IsUnconditional());
  EXPECT_EQ(activate[1]->GetOperationCount(), 2);
  // Valid indexes here are 0 and 1, so 2 is the first one past the end and gives a null handle.
  EXPECT_EQ(activate[1]->GetOperation(2).Get(), nullptr);
  EXPECT_EQ(descriptor->GetHelpId(), "h.htm");

  TestWizard wizard;
  std::unique_ptr<WizardPageGeneric> page = AddPage(wizard, descriptor);
  // A second page from the same descriptor shows that clones differ between pages too, not just
  // between a page and its descriptor.
  std::unique_ptr<WizardPageGeneric> second = AddPage(wizard, descriptor);
  ASSERT_EQ(page->GetControls()->size(), 2u);
  EXPECT_NE(page->GetControls()->at(0).Get(), descriptor->GetControls()->at(0).Get())
      << "every page works on clones";
  EXPECT_NE(page->GetControls()->at(0).Get(), second->GetControls()->at(0).Get());
  EXPECT_EQ(page->GetController(), &wizard) << "the sheet attached it";
  EXPECT_EQ(page->GetPageName(), "p");
  EXPECT_EQ(page->GetHelpTopic(), "h.htm");
  EXPECT_EQ(page->GetNextCaption(),
            GetLocalizationManager().GetText("IDS_WIZARD_NEXT_BUTTON_CAPTION"));
}

TEST_F(GenericPageTest, NumbersWindowsFromTheirBasesAndAlignsCaptionsOfAGroup) {
  SharedPtr<WizardPageDescriptor> descriptor = ReadPage(R"(
    <page name="layout">
      <controls>
        <label paramName="a"><caption localizable="false" width="80" groupId="1">Short</caption></label>
        <label paramName="b"><caption localizable="false" width="120" groupId="1">Much longer</caption></label>
        <inputBox paramName="c"><caption localizable="false" width="60">Alone</caption></inputBox>
      </controls>
    </page>)");
  TestWizard wizard;
  std::unique_ptr<WizardPageGeneric> page = AddPage(wizard, descriptor);
  const auto& controls = *page->GetControls();
  ui::testing::ModalScript script;
  // The layout checks run in this callback, while the dialog is up. Before DoModal the page has no
  // window, and LayOutControls would return without doing anything.
  script.AnswerDialog([&](ui::Dialog&) {
    ASSERT_TRUE(page->IsLaidOut());
    // Captions share one sequence starting at 4000, whatever kind of control they belong to.
    EXPECT_EQ(controls[0]->GetCaptionId(), 4000);
    EXPECT_EQ(controls[1]->GetCaptionId(), 4001);
    EXPECT_EQ(controls[2]->GetCaptionId(), 4002);
    // Group 1 asks for widths of 80 and 120; both captions take the larger, 120.
    EXPECT_EQ(controls[0]->GetCaptionWindow()->GetRect().Width(), 120);
    EXPECT_EQ(controls[1]->GetCaptionWindow()->GetRect().Width(), 120);
    EXPECT_EQ(controls[2]->GetCaptionWindow()->GetRect().Width(), 60) << "group 0 keeps its own";
    const ui::Rect first = controls[0]->GetControlWindow()->GetRect();
    const ui::Rect second = controls[1]->GetControlWindow()->GetRect();
    EXPECT_EQ(first.left, second.left) << "both controls start after 120 pixels";
    EXPECT_EQ(first.Width(), second.Width());
    ui::Rect caption = controls[0]->GetCaptionWindow()->GetRect();
    EXPECT_EQ(first.left - caption.left, second.left - controls[1]->GetCaptionWindow()->GetRect().left);

    // Further windows under a base: the first gets base + 1, the next one more.
    ui::StaticText one;
    ui::StaticText two;
    const int firstId = page->AllocateControlId(3081, &one);
    ASSERT_TRUE(one.Create(page.get(), firstId, "", ui::Rect::FromSize(0, 0, 1, 1), 0));
    const int secondId = page->AllocateControlId(3081, &two);
    EXPECT_EQ(firstId, 3082);
    EXPECT_EQ(secondId, 3083);
    EXPECT_TRUE(ui::testing::SaveScreenshot(
        wizard, ui::testing::ScreenshotPath("wizards", "generic_page_captions")));
    // Cancelling ends the modal run, so it comes after the checks and the screenshot that need
    // live windows.
    wizard.PressButton(ui::psbtn::kCancel);
  });
  wizard.DoModal();
  EXPECT_EQ(script.unanswered(), 0);
}

TEST_F(GenericPageTest, LaysOutAPageWithoutControlsOnce) {
  TestWizard wizard;
  // The descriptor is a temporary. The page keeps the lists it fetched from it, not the descriptor
  // itself, so those lists have to remain valid after this statement.
  std::unique_ptr<WizardPageGeneric> page = AddPage(wizard, ReadPage("<page name='empty'/>"));
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog&) {
    // With no controls there is nothing to place, yet LayOutControls still sets its flag.
    EXPECT_TRUE(page->IsLaidOut());
    wizard.PressButton(ui::psbtn::kCancel);
  });
  wizard.DoModal();
}

}  // namespace
