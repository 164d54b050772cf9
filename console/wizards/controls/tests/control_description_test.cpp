/*
 * Feeds small XML descriptions to wizard controls and checks the result at three stages. Parsing
 * is checked on bare descriptors, with no page or window. Validators are checked on a control and
 * its clone, which hold one shared list, so a change made through one shows in the other.
 * Placement is checked with a render cursor alone and then inside a running modal wizard, where a
 * scripted callback measures real windows and finally cancels the dialog.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "console/pages/controls/control_render_context.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/controls/wizard_control_validator.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "console/wizards/testing/test_page.h"
#include "foundation/xml/document.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/test_application.h"

namespace {

// A validator that passes while its bound is not below the control's text length.
class LengthValidator : public WizardControlValidator {
 public:
  explicit LengthValidator(size_t bound) : bound(bound) {}
  // The limit is inclusive: with a bound of 5 the value abcdef (6) is refused, with 10 it passes.
  bool Validate(WizardPageControl& control) override {
    return control.GetValueObject()->GetText().size() <= bound;
  }
  size_t bound;
};

// The class is fixed here and not looked up by element name, so a tag such as v will do. The id
// and the message come from the XML, the bound from the argument. The validator outlives the
// document it was loaded from.
SharedPtr<WizardControlValidator> Validator(const std::string& xml, size_t bound) {
  SharedPtr<WizardControlValidator> validator(new LengthValidator(bound));
  xml::XmlDocument document;
  document.Create();
  EXPECT_TRUE(document.LoadXml(xml));
  validator->Load(document.GetRoot());
  return validator;
}

// A failed parse or load is recorded without stopping, so the caller still gets a descriptor and
// its own checks run too.
WizardControlDescriptor Described(const std::string& xml) {
  xml::XmlDocument document;
  document.Create();
  EXPECT_TRUE(document.LoadXml(xml)) << xml;
  WizardControlDescriptor descriptor;
  EXPECT_TRUE(descriptor.Load(document.GetRoot()));
  return descriptor;
}

TEST(ControlDescriptionTest, PositionsCaptionsAndFlagsAsDescriptionsGiveThem) {
  // The suffix t, in either case, multiplies by 14: 3t gives 42, and -200000000t would be
  // -2800000000, below the 32-bit range. Text that is no number reads as 0. A missing attribute
  // differs by axis: inside a position element an absent x is -1 but an absent y is 0; without the
  // element both are -1.
  const struct {
    const char* position;
    int x;
    int y;
  } positions[] = {
      {R"(<position x="3t"/>)", 42, 0}, {R"(<position x="3T" y="4"/>)", 42, 4},
      {R"(<position x="0t"/>)", 0, 0},  {R"(<position x="abc"/>)", 0, 0},
      {R"(<position x="10"/>)", 10, 0}, {R"(<position y="7"/>)", -1, 7},
      {R"(<position x="99999999999t"/>)", INT32_MAX, 0},  // held at the limits, never wrapped
      {R"(<position x="-200000000t"/>)", INT32_MIN, 0},
      {"", -1, -1},
  };
  for (const auto& p : positions) {
    const WizardControlDescriptor d = Described(std::string("<input>") + p.position + "</input>");
    EXPECT_EQ(d.position.x, p.x) << p.position;
    EXPECT_EQ(d.position.y, p.y) << p.position;
  }
  // Words match in any case, and an unknown word such as middle gives 0, the same code as top.
  const struct {
    const char* alignment;
    int code;
  } alignments[] = {{"center", 2}, {"Bottom", 1}, {"middle", 0}, {"top", 0}};
  for (const auto& a : alignments) {
    const WizardControlDescriptor d = Described(
        std::string(R"(<input><position verticalAlignment=")") + a.alignment + R"("/></input>)");
    EXPECT_EQ(d.position.verticalAlignment, a.code) << a.alignment;
  }
  // An absent attribute keeps the default, true. One that is present without a recognised yes-word
  // turns the flag off, so even an empty value hides the control.
  const struct {
    const char* attributes;
    bool visible;
  } flags[] = {{R"(visible="")", false}, {R"(visible="on")", false}, {"", true},
               {R"(visible="YES")", true}, {R"(visible="0")", false}};
  for (const auto& f : flags) {
    const WizardControlDescriptor d = Described(std::string("<input ") + f.attributes + "/>");
    EXPECT_EQ(d.visible, f.visible) << f.attributes;
  }
  const WizardControlDescriptor d = Described(R"(<input id="i" paramName="[$P$]" isLocal="true"
      actual="false" readonly="1" multiline="yes" summaryGroupID="g" paramCaption="IDS_C">
    <caption position="Top" width="80" groupId="2" localizable="false">Name:</caption>
    <caption position="left">ignored, only the first counts</caption>
    <position width="-1" height="30" offsetTop="5" offsetLeft="5" keepRenderLine="true"/>
  </input>)");
  EXPECT_TRUE(d.IsLoaded());
  EXPECT_EQ(d.id + d.paramName + d.summaryGroupID + d.paramCaption, "i[$P$]gIDS_C");
  EXPECT_TRUE(d.isLocal && !d.actual && d.readonly && d.multiline && d.enabled && d.editable);
  EXPECT_EQ(d.caption.position, WizardPageControlCaption::kAbove);
  EXPECT_EQ(d.caption.text, "Name:");
  EXPECT_EQ(d.caption.width, 80);
  EXPECT_EQ(d.caption.groupId, 2);
  EXPECT_FALSE(d.caption.localizable);
  EXPECT_EQ(d.position.width, -1);
  EXPECT_TRUE(d.position.keepRenderLine);
  EXPECT_EQ(Described(R"(<input><caption position="left">a</caption></input>)").caption.position,
            WizardPageControlCaption::kLeft);
}

TEST(ControlDescriptionTest, ValidatorsOfOneIdOnceAndClonesShareThem) {
  TextTestControl control;
  control.AddValidator(Validator(R"(<v id="length" errorMessage="IDS_TOO_LONG"/>)", 5));
  // Its bound of 1 would refuse the six letters set below, so the later pass with a bound of 10
  // also shows that this validator is not in the list.
  control.AddValidator(Validator(R"(<v id="LENGTH"/>)", 1));  // the same id: dropped
  control.AddValidator(Validator("<v/>", 100));
  control.AddValidator(Validator("<v/>", 100));  // no id: kept
  control.AddValidator(SharedPtr<WizardControlValidator>());
  EXPECT_EQ(control.GetDescriptor().validators->size(), 3u);

  std::unique_ptr<WizardPageControl> clone(control.Clone());
  EXPECT_EQ(clone->GetDescriptor().validators.Get(), control.GetDescriptor().validators.Get());
  EXPECT_EQ(clone->GetDescriptor().events.Get(), control.GetDescriptor().events.Get());
  clone->SetValue("abcdef");
  std::string error;
  EXPECT_FALSE(clone->Validate(error));
  EXPECT_EQ(error, "IDS_TOO_LONG") << "not yet translated";
  // A bound changed through the original holds for the clone.
  static_cast<LengthValidator*>(control.GetDescriptor().FindValidator("Length").Get())->bound = 10;
  // The string still holds the key from the failed call, so finding it empty afterwards shows that
  // a passing Validate clears it.
  EXPECT_TRUE(clone->Validate(error));
  EXPECT_EQ(error, "");
  // Two validators in the list have no id, yet an empty id finds neither.
  EXPECT_EQ(control.GetDescriptor().FindValidator("").Get(), nullptr);
  EXPECT_EQ(CreateWizardControlValidator("noSuchValidator").Get(), nullptr)
      << "a name no validator has: the reader skips it";
}

class ControlPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrepareDescribedPages());
  }
};

TEST_F(ControlPlacementTest, OffsetsDefaultSizesAndCaptionsAlignedInTheirGroup) {
  TestDescribedPage page(kTestPageTemplate, "layout", "Layout");
  page.AddControls(R"(<controls>
    <input><position offsetTop="5" offsetLeft="5"/></input>
    <input><caption localizable="false" width="80" groupId="1">Short:</caption></input>
    <input><caption localizable="false" width="120" groupId="1">Longer caption:</caption></input>
    <input><caption localizable="false" position="top">Above:</caption></input>
  </controls>)");
  ControlRenderContext cursor(nullptr, &page);
  WizardPageControl& first = *(*page.GetControls())[0];
  // The qualified name bypasses virtual dispatch, so the base class's placement runs whatever the
  // control's own class overrides.
  first.WizardPageControl::PlaceOnPage(&cursor);
  EXPECT_EQ(cursor.y(), 10) << "the top offset counts twice";
  EXPECT_EQ(cursor.x(), 5);
  TestDescribedPage far(kTestPageTemplate, "far", "Far");
  // 1073741824 is 2^30; counted twice it makes 2^31, one more than a 32-bit int holds, so the sum
  // has to stop at INT32_MAX.
  far.AddControls(R"(<controls><input><position offsetTop="1073741824"/></input></controls>)");
  ControlRenderContext farCursor(nullptr, &far);
  (*far.GetControls())[0]->WizardPageControl::PlaceOnPage(&farCursor);
  EXPECT_EQ(farCursor.y(), INT32_MAX) << "a huge top offset moves down, never up";
  EXPECT_EQ(first.GetPosition().width, -2);
  EXPECT_EQ(first.GetPosition().height, -1);
  EXPECT_EQ(first.GetPage(), &page);

  WizardFormTemplate wizard(281, false);
  wizard.AddPage(&page);
  ui::testing::ModalScript script;
  // Registered before DoModal(), which returns only once the dialog has closed; the windows are
  // therefore measured inside this callback.
  script.AnswerDialog([&](ui::Dialog&) {
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return !page.refreshes.empty(); }));
    WizardPageControl& shortOne = *(*page.GetControls())[1];
    WizardPageControl& longOne = *(*page.GetControls())[2];
    ui::Size caption;
    shortOne.GetCaptionSize(caption);
    EXPECT_EQ(caption.width, 80);
    const ui::Rect before = shortOne.GetControlWindow()->GetRect();
    // 120 is the wider caption of group 1. The control beside the 80 wide caption moves its left
    // edge by 120 - 80 = 40.
    shortOne.AlignCaption(120);
    longOne.AlignCaption(120);
    shortOne.GetCaptionSize(caption);
    EXPECT_EQ(caption.width, 120);
    const ui::Rect after = shortOne.GetControlWindow()->GetRect();
    EXPECT_EQ(after.left - before.left, 40);
    EXPECT_EQ(after.right, before.right) << "moved right and narrowed by the same amount";
    // Only captioned controls use up caption ids: the first input has none, so the second input
    // gets offset 0.
    EXPECT_EQ(shortOne.GetCaptionId(), TestDescribedPage::kCaptionBaseId + 0);
    EXPECT_EQ(longOne.GetCaptionId(), TestDescribedPage::kCaptionBaseId + 1);
    EXPECT_EQ(longOne.GetControlId(), 3033);
    WizardPageControl& above = *(*page.GetControls())[3];
    const ui::Rect aboveCaption = above.GetCaptionWindow()->GetRect();
    EXPECT_LT(aboveCaption.bottom, above.GetControlWindow()->GetRect().top);
    above.AlignCaption(300);  // a caption above is not aligned
    EXPECT_EQ(above.GetCaptionWindow()->GetRect().Width(), aboveCaption.Width());
    WizardPageControl& none = first;
    // The variable still holds the width 120 from above, so zeros show that the call writes a size
    // even without a caption.
    none.GetCaptionSize(caption);
    EXPECT_EQ(caption, (ui::Size{0, 0})) << "no caption text, no caption window";
    wizard.PressButton(ui::psbtn::kCancel);
  });
  wizard.DoModal();
}

}  // namespace
