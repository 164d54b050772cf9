#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/dialogs/snapshots/wizard_page_snapshots_scheduler.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/description/wizard_page_descriptor.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "console/wizards/testing/test_page.h"
#include "foundation/xml/document.h"
#include "platform/ui/controls/check_box.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/messages.h"

namespace {

class ScheduleWizard : public WizardFormTemplate {
 public:
  ScheduleWizard() : WizardFormTemplate(281, false) {}
};

SharedPtr<WizardPageDescriptor> ReadSchedulePage() {
  // "taskId" has no saveIn: it is not wanted, so the page writes no task id.
  xml::XmlDocument document;
  document.Create();
  SharedPtr<WizardPageDescriptor> descriptor(new WizardPageDescriptor());
  if (document.LoadXml(R"(
      <page name="schedule" className="WizardPageSnapshotsScheduler">
        <parameters><out>
          <snapshotsEnabled saveIn="Enabled"/>
          <repeatPeriod saveIn="Period"/>
          <syncSnapshotsMaxCount saveIn="SyncCount"/>
          <asyncSnapshotsMaxCount saveIn="AsyncCount"/>
          <autoSnapshotsStartTime saveIn="Start"/>
          <partnerDeviceType saveIn="PartnerType"/>
          <taskId/>
        </out></parameters>
      </page>)")) {
    descriptor->Load(document.GetRoot());
  }
  return descriptor;
}

class SnapshotsSchedulerPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrepareDescribedPages());
    sheet = std::make_unique<ScheduleWizard>();
    page = std::make_unique<WizardPageSnapshotsScheduler>(ReadSchedulePage(), nullptr);
    next = std::make_unique<WizardPageGeneric>(SharedPtr<WizardPageDescriptor>(new WizardPageDescriptor()),
                                               nullptr, kTestPageTemplate);
    sheet->AddPage(page.get());
    sheet->AddPage(next.get());
  }
  std::unique_ptr<ScheduleWizard> sheet;
  std::unique_ptr<WizardPageSnapshotsScheduler> page;
  std::unique_ptr<WizardPageGeneric> next;
};

TEST_F(SnapshotsSchedulerPageTest, NextEmptiesTheOutParametersThenStoresTheWantedResults) {
  WizardExecutionContext& context = *sheet->GetExecutionContext();
  context.SetParameterValue("PartnerType", "replica");
  context.SetParameterValue("Start", "stale");
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog&) {
    EXPECT_EQ(page->GetPartnerDeviceType(), "replica");
    EXPECT_FALSE(page->GetDlgItem(WizardPageSnapshotsScheduler::kRepeatCount)->IsEnabled())
        << "the schedule waits for the check box";
    auto* check = page->GetControl<ui::CheckBox>(WizardPageSnapshotsScheduler::kEnabledCheck);
    check->SetCheck(1);
    page->Send(ui::msg::kCommand,
               ui::MakeParam(WizardPageSnapshotsScheduler::kEnabledCheck, ui::cmd::kButtonClicked));
    EXPECT_TRUE(page->GetDlgItem(WizardPageSnapshotsScheduler::kRepeatCount)->IsEnabled());
    page->SetDlgItemText(WizardPageSnapshotsScheduler::kRepeatCount, "3");
    page->GetControl<ui::ComboBox>(WizardPageSnapshotsScheduler::kRepeatUnit)->SetCurSel(2);
    page->GetControl<ui::ComboBox>(WizardPageSnapshotsScheduler::kSyncCount)->SetText("Maximum");
    page->GetControl<ui::ComboBox>(WizardPageSnapshotsScheduler::kAsyncCount)->SetText("7");
    EXPECT_TRUE(ui::testing::SaveScreenshot(
        *sheet, ui::testing::ScreenshotPath("snapshots", "schedule_page")));
    sheet->PressButton(ui::psbtn::kNext);
    EXPECT_EQ(sheet->GetActiveIndex(), 1);
    sheet->PressButton(ui::psbtn::kCancel);
  });
  sheet->DoModal();
  EXPECT_EQ(context.GetParameterValue("Enabled"), "Yes");
  EXPECT_EQ(context.GetParameterValue("Period"), "259200") << "3 days";
  EXPECT_EQ(context.GetParameterValue("SyncCount"), "64") << "Maximum";
  EXPECT_EQ(context.GetParameterValue("AsyncCount"), "7");
  EXPECT_NE(context.GetParameterValue("Start"), "stale");
  EXPECT_FALSE(context.GetParameterValue("Start").empty());
  EXPECT_EQ(context.GetParameterValue("PartnerType"), "replica") << "an input, never emptied";
}

TEST_F(SnapshotsSchedulerPageTest, AWrongFieldKeepsThePageWithTheOutParametersEmptied) {
  struct Case {
    const char* what;
    const char* count;
    const char* syncCount;
    const char* message;
  };
  const Case cases[] = {
      {"a zero period", "0", "2", "Period cannot be zero!"},
      {"an empty period", "", "2", "Period cannot be zero!"},
      {"a count past the maximum", "1", "65", "Maximum number of stored snapshots must be in range 1 - 64"},
      {"a count that is no number", "1", "x1", "Maximum number of stored snapshots must be in range 1 - 64"},
  };
  WizardExecutionContext& context = *sheet->GetExecutionContext();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    context.SetParameterValue("Period", "old");
    ui::testing::ModalScript script;
    ui::testing::TaskDialogAnswer ok;
    ok.button = 1;
    script.AnswerTaskDialog(ok);
    script.AnswerDialog([&](ui::Dialog&) {
      page->SetDlgItemText(WizardPageSnapshotsScheduler::kRepeatCount, c.count);
      page->GetControl<ui::ComboBox>(WizardPageSnapshotsScheduler::kSyncCount)->SetText(c.syncCount);
      sheet->PressButton(ui::psbtn::kNext);
      EXPECT_EQ(sheet->GetActiveIndex(), 0);
      sheet->PressButton(ui::psbtn::kCancel);
    });
    sheet->DoModal();
    ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
    EXPECT_EQ(script.task_dialogs_shown()[0].content, c.message);
    EXPECT_EQ(context.GetParameterValue("Period"), "");
  }
}

}  // namespace
