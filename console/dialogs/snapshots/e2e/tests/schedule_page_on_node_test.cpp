// The automatic snapshot schedule page over a whole storage node in this process, on a
// ManualClock: the page opens with the schedule the node's task scheduler keeps for the demo
// device, also after a restart of the node, and Next hands the changed schedule on in its
// results and writes nothing: the command that follows the page writes it ("cmdTaskScheduler",
// whose schedules the node carries out in control_client/facade/tests/node_task_schedule_test.cpp).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/dialogs/snapshots/wizard_page_snapshots_scheduler.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/testing/connected_node.h"
#include "console/model/testing/scoped_config_home.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/description/wizard_page_descriptor.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "console/wizards/testing/test_page.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade_commands.h"
#include "foundation/xml/document.h"
#include "platform/os/clock.h"
#include "platform/os/time.h"
#include "platform/ui/controls/check_box.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/messages.h"

namespace {

constexpr char kDevice[] = "demo";

class ScheduleWizard : public WizardFormTemplate {
 public:
  ScheduleWizard() : WizardFormTemplate(281, false) {}
};

SharedPtr<WizardPageDescriptor> SchedulePage() {
  xml::XmlDocument document;
  document.Create();
  SharedPtr<WizardPageDescriptor> descriptor(new WizardPageDescriptor());
  if (document.LoadXml(R"(
      <page name="schedule" className="WizardPageSnapshotsScheduler">
        <parameters><out>
          <snapshotsEnabled saveIn="Enabled"/>
          <repeatPeriod saveIn="Period"/>
          <taskId saveIn="Task"/>
        </out></parameters>
      </page>)")) {
    descriptor->Load(document.GetRoot());
  }
  return descriptor;
}

class SchedulePageOnNodeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ui::testing::TestApplication();
    CLVConnectTransformTo::LoadTable();
  }
  void SetUp() override {
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    ASSERT_NO_FATAL_FAILURE(PrepareDescribedPages());
    ASSERT_TRUE(node_.Start());
  }
  int64_t Now() const { return os::ToUnixSeconds(clock_.UtcNow()); }

  // Opens the page for the demo device of the node in a wizard and runs `act` on it.
  template <typename Act>
  void WithPage(Act act, ui::testing::ModalScript* outer = nullptr) {
    ScheduleWizard sheet;
    WizardPageSnapshotsScheduler page(SchedulePage(), nullptr);
    WizardPageGeneric next(SharedPtr<WizardPageDescriptor>(new WizardPageDescriptor()), nullptr,
                           kTestPageTemplate);
    sheet.AddPage(&page);
    sheet.AddPage(&next);
    WizardExecutionContext& context = *sheet.GetExecutionContext();
    context.SetHost(node_.host());
    SharedPtr<Device> device(new Device());
    device->SetParameter(GetDeviceParameterName(DeviceParameter::kDeviceId), kDevice);
    // The page shows a kept count in the box of the device's node: the synchronous one here.
    device->SetParameter("ha_node_type", "1");
    context.SetDevice(device, false);
    // One script at a time observes the runs: the caller's, when it has answers of its own.
    std::optional<ui::testing::ModalScript> own;
    if (outer == nullptr) own.emplace();
    ui::testing::ModalScript& script = outer != nullptr ? *outer : *own;
    script.AnswerDialog([&](ui::Dialog&) { act(sheet, page); });
    sheet.DoModal();
  }
  std::string Tasks() {
    CLVResponse response;
    EXPECT_EQ(LumivaneFacade::ListScheduledTasks(node_.host(), &response, kDevice), 0);
    return response.GetXmlText();
  }

  os::ManualClock clock_;
  os::ScopedClockOverride use_{clock_};
  model_testing::ScopedConfigHome home_;
  console_testing::ConnectedNode node_;
};

TEST_F(SchedulePageOnNodeTest, ThePageShowsTheNodesScheduleAndHandsOnAChangeWithoutWritingIt) {
  // A schedule of the node's own: every two hours from an hour from now, three kept.
  const int64_t start = Now() + 3600;
  CLVResponse response;
  ASSERT_EQ(LumivaneFacade::ScheduleTask(node_.host(), &response, kDevice, "add",
                                         {{"type", "snap_create"}, {"time", std::to_string(start)},
                                          {"period", "7200"}}),
            0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  const std::string create_id = response.GetParam("Id");
  ASSERT_EQ(LumivaneFacade::ScheduleTask(node_.host(), &response, kDevice, "add",
                                         {{"type", "snap_remove"}, {"preserve", "3"}}),
            0);
  const std::string held = Tasks();

  std::string period, enabled, task;
  WithPage([&](ScheduleWizard& sheet, WizardPageSnapshotsScheduler& page) {
    EXPECT_EQ(page.GetControl<ui::CheckBox>(WizardPageSnapshotsScheduler::kEnabledCheck)->GetCheck(), 1);
    EXPECT_EQ(page.GetDlgItemText(WizardPageSnapshotsScheduler::kRepeatCount), "2");
    EXPECT_EQ(page.GetControl<ui::ComboBox>(WizardPageSnapshotsScheduler::kRepeatUnit)->GetCurSel(), 1)
        << "hours";
    EXPECT_EQ(page.GetControl<ui::ComboBox>(WizardPageSnapshotsScheduler::kSyncCount)->GetText(), "3");
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, ui::testing::ScreenshotPath("snapshots", "schedule_page_from_node")));
    // Once an hour, two kept.
    page.SetDlgItemText(WizardPageSnapshotsScheduler::kRepeatCount, "1");
    page.GetControl<ui::ComboBox>(WizardPageSnapshotsScheduler::kSyncCount)->SetText("2");
    sheet.PressButton(ui::psbtn::kNext);
    EXPECT_EQ(sheet.GetActiveIndex(), 1) << "the page took the fields";
    WizardExecutionContext& context = *sheet.GetExecutionContext();
    period = context.GetParameterValue("Period");
    enabled = context.GetParameterValue("Enabled");
    task = context.GetParameterValue("Task");
    sheet.PressButton(ui::psbtn::kCancel);
  });
  EXPECT_EQ(period, "3600");
  EXPECT_EQ(enabled, "Yes");
  EXPECT_EQ(task, create_id) << "the task the following command changes";
  EXPECT_EQ(Tasks(), held) << "the page wrote nothing";

  // After a restart of the node the page shows the schedule the node kept; a cleared box is
  // handed on as "No", the node's tasks stay.
  node_.Stop();
  ASSERT_TRUE(node_.Start());
  WithPage([&](ScheduleWizard& sheet, WizardPageSnapshotsScheduler& page) {
    EXPECT_EQ(page.GetDlgItemText(WizardPageSnapshotsScheduler::kRepeatCount), "2");
    EXPECT_EQ(page.GetControl<ui::ComboBox>(WizardPageSnapshotsScheduler::kSyncCount)->GetText(), "3");
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, ui::testing::ScreenshotPath("snapshots", "schedule_page_after_restart")));
    page.GetControl<ui::CheckBox>(WizardPageSnapshotsScheduler::kEnabledCheck)->SetCheck(0);
    sheet.PressButton(ui::psbtn::kNext);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    enabled = sheet.GetExecutionContext()->GetParameterValue("Enabled");
    sheet.PressButton(ui::psbtn::kCancel);
  });
  EXPECT_EQ(enabled, "No");
  EXPECT_EQ(Tasks(), held);
}

// With the node gone the page opens with its defaults and Next hands them on: the page asks the
// node nothing more, so nothing is refused and nothing is shown.
TEST_F(SchedulePageOnNodeTest, ANodeThatIsGoneLeavesTheDefaultsAndThePageMovesOn) {
  node_.Stop();
  ASSERT_TRUE(GetConnectionsStorage().AddConnection(node_.host(), {}, "root", {}, false));
  ui::testing::ModalScript script;
  bool shown = false;
  std::string period;
  WithPage(
      [&](ScheduleWizard& sheet, WizardPageSnapshotsScheduler& page) {
        shown = true;
        EXPECT_EQ(page.GetDlgItemText(WizardPageSnapshotsScheduler::kRepeatCount), "1");
        EXPECT_EQ(page.GetControl<ui::ComboBox>(WizardPageSnapshotsScheduler::kRepeatUnit)->GetCurSel(), 1);
        page.GetControl<ui::CheckBox>(WizardPageSnapshotsScheduler::kEnabledCheck)->SetCheck(1);
        sheet.PressButton(ui::psbtn::kNext);
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        period = sheet.GetExecutionContext()->GetParameterValue("Period");
        sheet.PressButton(ui::psbtn::kCancel);
      },
      &script);
  EXPECT_TRUE(shown);
  EXPECT_EQ(period, "3600") << "once an hour, the default";
  EXPECT_TRUE(script.task_dialogs_shown().empty());
  GetConnectionsStorage().RemoveConnection(node_.host());
}

}  // namespace
