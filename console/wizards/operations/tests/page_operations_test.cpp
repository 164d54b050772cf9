// The page operations of wizard descriptions on pages of a real sheet: what each one does to its
// control, context parameter or page, how "page.control" finds its target in the form that
// looks pages up and fails in the form that does not, and the next page hidden and shown again
// under the offscreen platform.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/controller/operations/console_operation.h"
#include "console/wizards/operations/wizard_page_operation.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "console/wizards/testing/test_page.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/window/geometry.h"

namespace {

// A text control that records what the operations ask of it; the custom one also takes custom
// events, as the channel lists do.
class RecordingControl : public TextTestControl {
 public:
  explicit RecordingControl(const WizardControlSettings& settings) : TextTestControl(settings) {}
  WizardPageControl* Clone() const override { return new RecordingControl(*this); }
  void SelectText(bool selectAll) override { calls.push_back(selectAll ? "select" : "deselect"); }
  void SetEnabled(bool enable, const std::string& item) override {
    calls.push_back(std::string(enable ? "enable " : "disable ").append(item));
    TextTestControl::SetEnabled(enable, item);
  }
  bool HandleEvent(int code) override {
    calls.push_back("event " + std::to_string(code));
    return true;
  }
  std::vector<std::string> calls;

 protected:
  RecordingControl(const RecordingControl& other) = default;
};

class CustomEventControl : public RecordingControl, public IWizardControlCustomEvent {
 public:
  using RecordingControl::RecordingControl;
  WizardPageControl* Clone() const override { return new CustomEventControl(*this); }
  void OnCustomEvent(const std::string& text) override { calls.push_back("custom " + text); }
};

SharedPtr<WizardPageOperation> Operation(const std::string& xml) {
  xml::XmlDocument document;
  document.Create();
  EXPECT_TRUE(document.LoadXml(xml)) << xml;
  SharedPtr<WizardPageOperation> operation(new WizardPageOperation());
  operation->Load(document.GetRoot());
  return operation;
}

class TestWizard : public WizardFormTemplate {
 public:
  TestWizard() : WizardFormTemplate(281, true) {}
  bool IsFinalPage(int index) const override { return index == GetLastPageIndex(); }
};

class PageOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrepareDescribedPages());
    wizard_ = std::make_unique<TestWizard>();
    for (const char* name : {"first", "second", "third", "last"}) {
      pages_.push_back(std::make_unique<TestDescribedPage>(kTestPageTemplate, name, name));
    }
    recording_ = Add(0, new RecordingControl(Settings("edit", "name", "a-b-c")));
    custom_ = Add(0, new CustomEventControl(Settings("channels", "channel", "")));
    plain_ = Add(0, new RecordingControl(Settings("plain", "plainValue", "")));
    onSecond_ = Add(1, new RecordingControl(Settings("edit2", "name2", "")));
    for (auto& page : pages_) wizard_->AddPage(page.get());
    wizard_->SetCurrentPage(pages_[0].get());
  }
  static WizardControlSettings Settings(const char* id, const char* paramName, const char* value) {
    WizardControlSettings settings;
    settings.id = id;
    settings.paramName = paramName;
    settings.captionText = id;
    settings.valueText = value;
    return settings;
  }
  RecordingControl* Add(size_t page, RecordingControl* control) {
    pages_[page]->AddControl(SharedPtr<WizardPageControl>(control));
    return control;
  }
  int RunInContext(const std::string& xml, std::string* message = nullptr) {
    OperationExecutionResult result;
    Operation(xml)->Execute(*wizard_->GetExecutionContext(), &result, true);
    if (message != nullptr) *message = result.GetMessage();
    return result.GetResultCode();
  }
  int RunWithServices(const std::string& xml) {
    OperationExecutionResult result;
    Operation(xml)->Execute(wizard_->GetServices(), &result);
    return result.GetResultCode();
  }
  std::string Value(const char* name) { return wizard_->GetExecutionContext()->GetParameterValue(name); }

  std::unique_ptr<TestWizard> wizard_;
  std::vector<std::unique_ptr<TestDescribedPage>> pages_;
  RecordingControl* recording_ = nullptr;
  RecordingControl* custom_ = nullptr;
  RecordingControl* plain_ = nullptr;
  RecordingControl* onSecond_ = nullptr;
};

TEST_F(PageOperationsTest, EachOperationReachesItsControlWithItsValue) {
  struct Case {
    const char* xml;
    RecordingControl* control;
    std::vector<std::string> calls;
  } cases[] = {
      {R"(<do operation="DoSetSelected" targetName="edit" value="yes"/>)",
       recording_, {"select"}},
      {R"(<do operation="dosetselected" targetName="NAME" value="maybe"/>)",
       recording_, {"deselect"}},
      {R"(<do operation="DoNotifyControl" targetName="edit" value="DoRefresh"/>)",
       recording_, {"event 11"}},
      {R"(<do operation="DoNotifyControl" targetName="channels" value="RefreshChannels"/>)",
       custom_, {"custom RefreshChannels"}},
      {R"(<do operation="DoNotifyControl" targetName="plain" value="RefreshChannels"/>)",
       plain_, {}},
      {R"(<do operation="DoEnableControl" targetName="edit"><params><param name="item">b</param>)"
       R"(</params></do>)",
       recording_, {"enable b"}},
      {R"(<do operation="DoDisableControl" targetName="edit"/>)",
       recording_, {"disable "}},
      {R"(<do operation="DoRefreshControl" targetName="edit"/>)",
       recording_, {"event 7"}},
      {R"(<do operation="RunCallback" targetName="edit"/>)", recording_, {}},
      {R"(<do operation="DoSetSelected" targetName="edit.some.where" value="1"/>)",
       recording_, {"select"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.xml);
    RecordingControl* control = test.control;
    control->calls.clear();
    EXPECT_EQ(RunInContext(test.xml), WizardPageOperation::kCompleted);
    EXPECT_EQ(control->calls, test.calls);
  }
}

TEST_F(PageOperationsTest, ReplaceStoresTheReplacedValueOnlyWithACommaAndAnExistingControl) {
  EXPECT_EQ(RunInContext(R"(<do operation="DoReplaceStr" targetName="plainValue" paramName="-"
                               value="a-b-c"/>)"),
            WizardPageOperation::kCompleted);
  EXPECT_EQ(Value("plainValue"), "") << "no comma: nothing stored";
  std::string message;
  EXPECT_EQ(RunInContext(R"(<do operation="DoReplaceStr" targetName="nowhere" paramName="-,_"
                               value="a-b-c"/>)",
                         &message),
            WizardPageOperation::kFailed);
  EXPECT_EQ(message, "Control \"nowhere\" doesn't exist on page \"::first\"");
  EXPECT_EQ(Value("nowhere"), "");
  EXPECT_EQ(RunInContext(R"(<do operation="DoReplaceStr" targetName="plainValue" paramName="-,_"
                               value="a-b-c"/>)"),
            WizardPageOperation::kCompleted);
  EXPECT_EQ(Value("plainValue"), "a_b_c");
  EXPECT_EQ(RunInContext(R"(<do operation="DoReplaceStr" targetName="plainValue" paramName="b,bb"
                               value="abba"/>)"),
            WizardPageOperation::kCompleted);
  EXPECT_EQ(Value("plainValue"), "abbbba") << "a replacement holding the search ends";
}

TEST_F(PageOperationsTest, APageDotControlTargetIsFoundOnlyByTheFormThatLooksPagesUp) {
  const std::string onSecond = R"(<do operation="DoSetSelected" targetName="second.edit2" value="yes"/>)";
  EXPECT_EQ(RunWithServices(onSecond), WizardPageOperation::kCompleted);
  EXPECT_EQ(onSecond_->calls, std::vector<std::string>{"select"});
  onSecond_->calls.clear();
  EXPECT_EQ(RunInContext(onSecond), WizardPageOperation::kFailed) << "no page lookup here";
  EXPECT_TRUE(onSecond_->calls.empty());
  EXPECT_EQ(RunWithServices(R"(<do operation="DoSetSelected" targetName="missing.edit2"/>)"),
            WizardPageOperation::kFailed);
  EXPECT_EQ(RunWithServices(R"(<do operation="DoSetSelected" targetName="second.edit"/>)"),
            WizardPageOperation::kFailed)
      << "the control is on another page";
  EXPECT_EQ(RunWithServices(R"(<do operation="DoSetContextParamValue" targetName="first.Mode"
                                  value="fast"/>)"),
            WizardPageOperation::kCompleted);
  EXPECT_EQ(Value("Mode"), "fast");
  OperationExecutionResult result;
  WizardPageOperation(WizardPageOperation::kRefreshControl, "edit").Execute(nullptr, &result);
  EXPECT_EQ(result.GetResultCode(), WizardPageOperation::kFailed) << "no services";
}

TEST_F(PageOperationsTest, HidingTheNextPageSkipsItShowingItBringsItBackAndMovesNeedTwoNumbers) {
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog&) {
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return recording_->GetControlWindow() != nullptr; }));
    ui::Window* window = recording_->GetControlWindow();
    const ui::Rect placed = window->GetRect();
    for (const char* value : {"10", "10,20,30", ""}) {
      EXPECT_EQ(RunInContext(std::string(R"(<do operation="DoMoveControl" targetName="edit" value=")")
                                 .append(value)
                                 .append("\"/>")),
                WizardPageOperation::kCompleted);
      EXPECT_EQ(window->GetRect().left, placed.left) << value;
      EXPECT_EQ(window->GetRect().top, placed.top) << value;
    }
    RunInContext(R"(<do operation="DoMoveControl" targetName="edit" value="10,20"/>)");
    EXPECT_EQ(window->GetRect().left, 10);
    EXPECT_EQ(window->GetRect().top, 20);
    EXPECT_EQ(window->GetRect().Width(), placed.Width());

    EXPECT_EQ(RunInContext(R"(<do operation="DoHideWizardPage" targetName="SECOND"/>)"),
              WizardPageOperation::kCompleted);
    wizard_->PressButton(ui::psbtn::kNext);
    EXPECT_EQ(wizard_->GetActiveIndex(), 2) << "Next jumps over the hidden page";
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return !pages_[2]->refreshes.empty(); }));
    const size_t entered = pages_[0]->refreshes.size();
    wizard_->PressButton(ui::psbtn::kBack);
    EXPECT_EQ(wizard_->GetActiveIndex(), 0);
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return pages_[0]->refreshes.size() > entered; }));
    RunInContext(R"(<do operation="DoShowWizardPage" targetName="second"/>)");
    wizard_->PressButton(ui::psbtn::kNext);
    EXPECT_EQ(wizard_->GetActiveIndex(), 1) << "shown again";
    wizard_->PressButton(ui::psbtn::kCancel);
  });
  EXPECT_EQ(wizard_->DoModal(), ui::id::kCancel);
}

}  // namespace
