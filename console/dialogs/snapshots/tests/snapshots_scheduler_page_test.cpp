// The automatic snapshot schedule page in a real wizard sheet under the offscreen platform, its
// tasks read from the storage service's handlers behind the scripted peer: the repeat period
// split into the largest unit, the layouts of a synchronous node, a replica and a device over an
// image file, the check box's enabling, and the out-parameters that Next and Finish hand on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/service_behind_peer.h"
#include "console/dialogs/snapshots/wizard_page_snapshots_scheduler.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/description/wizard_page_descriptor.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "console/wizards/testing/test_page.h"
#include "control_client/facade/facade.h"
#include "foundation/xml/document.h"
#include "platform/ui/controls/check_box.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/window/messages.h"

namespace schedule_page {

using storage_service::control::ControlReply;
using Match = test_support::ScriptedControlPeer::Match;
using Page = WizardPageSnapshotsScheduler;

// TasksXml spells the same id out in its device element, so the two have to change together.
constexpr char kDeviceId[] = "dev1";

class ScheduleWizard : public WizardFormTemplate {
 public:
  ScheduleWizard() : WizardFormTemplate(281, false) {}
};

// The saveIn names are the keys that the tests read back through Value: repeatPeriod, for one,
// lands in the context as Period. Text that does not load leaves the descriptor unfilled.
SharedPtr<WizardPageDescriptor> SchedulePage() {
  xml::XmlDocument document;
  document.Create();
  SharedPtr<WizardPageDescriptor> descriptor(new WizardPageDescriptor());
  if (document.LoadXml(R"(
      <page name="schedule" className="WizardPageSnapshotsScheduler">
        <parameters>
          <in><partnerDeviceType saveIn="PartnerType"/></in>
          <out>
            <snapshotsEnabled saveIn="Enabled"/>
            <repeatPeriod saveIn="Period"/>
            <syncSnapshotsMaxCount saveIn="SyncCount"/>
            <asyncSnapshotsMaxCount saveIn="AsyncCount"/>
            <autoSnapshotsStartTime saveIn="Start"/>
            <taskId saveIn="Task"/>
          </out>
        </parameters>
      </page>)")) {
    descriptor->Load(document.GetRoot());
  }
  return descriptor;
}

std::string TasksXml(const std::string& tasks) {
  return "<response><tasks><device name=\"dev1\">" + tasks + "</device></tasks></response>";
}

// A test sets partnerType_ and pageIsLast_ where it needs them, calls AnswerTasks and then
// WithPage, which runs the checks inside the modal sheet; Value reads the results once the sheet
// has closed. The order matters, because WithPage uses the two fields while it builds the sheet,
// and the page has its tasks by the time the checks run.
class SnapshotManagerSchedulePage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrepareDescribedPages());
    ASSERT_TRUE(service_.LogIn(host_, connection_));
    GetConnectionsStorage().SetConnectionState(host_, Connection::kConnected, "", "");
    // The schedule written back on Next and Finish.
    ControlReply written = ControlReply::Ok();
    written.Field("Id", "9");
    // The prefix stops before the command word, so it covers add, change and remove alike;
    // AnswerTasks registers a longer one for the list.
    service_.peer->Reply(Match::kPrefix, std::string("control ") + kDeviceId + " -TaskScheduler:", written);
  }
  void TearDown() override {
    // The sheet and its pages go first, while the connection and the facade they work with still
    // exist.
    wizard_.reset();
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
  }
  // Has to run before WithPage, since the page shows the tasks as soon as it opens. The loops call
  // it again for each case and count on the newest answer being used.
  void AnswerTasks(const std::string& tasks) {
    ControlReply reply = ControlReply::Ok();
    reply.xmlBody = TasksXml(tasks);
    service_.peer->Reply(Match::kPrefix, std::string("control ") + kDeviceId + " -TaskScheduler:\"list\"", reply);
  }
  // The page for the device `parameters` describe in a sheet; `act` runs while it shows.
  template <typename Act>
  void WithPage(const std::vector<std::pair<std::string, std::string>>& parameters, Act act,
                const std::string& wizardName = "") {
    // Clearing the pointer first destroys the old sheet before the new one is built; the
    // assignment alone would construct the new one while the old one still lives.
    wizard_.reset();
    wizard_ = std::make_unique<ShownWizard>();
    ScheduleWizard& sheet = wizard_->sheet;
    Page& page = wizard_->page;
    WizardPageGeneric& next = wizard_->next;
    sheet.AddPage(&page);
    // Finish ends a wizard on its last page; Next needs a page after it.
    if (!pageIsLast_) sheet.AddPage(&next);
    // The context is borrowed from the sheet, so the pointer is good until the next WithPage or
    // TearDown destroys the wizard. Host, device and partner type are put in before DoModal,
    // because the layout that the page opens with depends on them.
    context_ = sheet.GetExecutionContext();
    context_->SetHost(host_);
    if (!wizardName.empty()) context_->SetRunWizardName(wizardName);
    SharedPtr<Device> device(new Device());
    device->SetParameter("DeviceId", kDeviceId);
    for (const auto& [name, value] : parameters) device->SetParameter(name, value);
    context_->SetDevice(device, false);
    context_->SetParameterValue("PartnerType", partnerType_);
    // DoModal returns when the sheet has closed, so the action is queued before it. Each action in
    // these tests ends by finishing or cancelling the sheet.
    script_.AnswerDialog([&](ui::Dialog&) { act(sheet, page); });
    sheet.DoModal();
  }
  std::string Value(const char* name) const { return context_->GetParameterValue(name); }
  static std::string Text(Page& page, int id) { return page.GetDlgItemText(id); }
  static std::string Box(Page& page, int id) { return page.GetControl<ui::ComboBox>(id)->GetText(); }
  static bool Shown(Page& page, int id) { return page.GetDlgItem(id)->IsVisible(); }
  static bool Enabled(Page& page, int id) { return page.GetDlgItem(id)->IsEnabled(); }
  // Finish as a described wizard offers it on its last page; a refusal shows a message, after
  // which the wizard is cancelled.
  void Finish(ScheduleWizard& sheet) {
    // The messages of a whole test add up in the script, so a refusal is recognised by the count
    // growing, not by the list having entries. Cancelling after a refusal closes the sheet, and
    // the test fails with the message's text instead of waiting in DoModal.
    const size_t shown = script_.task_dialogs_shown().size();
    sheet.SetWizardButtons(ui::pswizb::kFinish);
    sheet.PressButton(ui::psbtn::kFinish);
    if (script_.task_dialogs_shown().size() == shown) return;
    ADD_FAILURE() << "the wizard did not finish: " << script_.task_dialogs_shown().back().content;
    sheet.PressButton(ui::psbtn::kCancel);
  }

  // The sheet with its pages, kept until the test ends: the checks after the sheet closed read
  // the values it left in its execution context.
  struct ShownWizard {
    // The sheet is given the addresses of the pages, so all three live together in one heap object
    // that does not move.
    ScheduleWizard sheet;
    Page page{SchedulePage(), nullptr};
    WizardPageGeneric next{SharedPtr<WizardPageDescriptor>(new WizardPageDescriptor()), nullptr,
                           kTestPageTemplate};
  };

  ServiceBehindPeer service_;
  HostID host_;
  SharedPtr<Connection> connection_;
  ui::testing::ModalScript script_;
  std::unique_ptr<ShownWizard> wizard_;
  WizardExecutionContext* context_ = nullptr;
  std::string partnerType_;
  bool pageIsLast_ = false;
};

TEST(SnapshotManagerSchedulePeriod, APeriodSplitsIntoTheLargestUnitThatDividesIt) {
  struct Case {
    int32_t period, count, unit;
  };
  // 7200 is 2 times 3600, unit 2; 259200 is 3 days but no whole week, unit 3. 90000 is more than a
  // day yet not a whole number of days, so it gives 25 hours. 90 and 2147483647 do not divide by
  // 60 and stay in seconds, unit 0. Zero would divide by any unit, so it is expected back
  // unchanged with unit 0, as is a negative period.
  const Case cases[] = {{7200, 2, 2}, {90, 90, 0},    {604800, 1, 4}, {1209600, 2, 4}, {259200, 3, 3},
                        {90000, 25, 2}, {0, 0, 0},    {-5, -5, 0},    {60, 1, 1},      {2147483647, 2147483647, 0}};
  for (const Case& c : cases) {
    // Starts at a value that no case expects, so a call that leaves the unit unwritten fails.
    int32_t unit = -1;
    EXPECT_EQ(SplitPeriodIntoUnit(c.period, &unit), c.count) << c.period;
    EXPECT_EQ(unit, c.unit) << c.period;
  }
}

TEST_F(SnapshotManagerSchedulePage, TheTasksRepeatPeriodShowsInTheLargestUnitOrAsOneHour) {
  struct Case {
    const char* period;
    const char* count;
    const char* unit;
  };
  // A period that stays in seconds is not shown as such: 90 gives the default of one hour, and so
  // do 0 and -5. 600 divides by 60 and shows as 10 minutes.
  const Case cases[] = {{"7200", "2", "Hours"},  {"604800", "1", "Weeks"}, {"90", "1", "Hours"},
                        {"1209600", "2", "Weeks"}, {"259200", "3", "Days"}, {"90000", "25", "Hours"},
                        {"0", "1", "Hours"},     {"-5", "1", "Hours"},     {"600", "10", "Minutes"}};
  for (const Case& c : cases) {
    AnswerTasks(std::string("<task id=\"5\" type=\"snap_create\" time=\"1700000000\" period=\"") + c.period + "\"/>");
    WithPage({{"ha_node_type", "1"}}, [&](ScheduleWizard& sheet, Page& page) {
      EXPECT_EQ(Text(page, Page::kRepeatCount), c.count) << c.period;
      EXPECT_EQ(Box(page, Page::kRepeatUnit), c.unit) << c.period;
      EXPECT_EQ(page.GetTaskId(), "5");
      sheet.PressButton(ui::psbtn::kCancel);
    });
  }
}

TEST_F(SnapshotManagerSchedulePage, NoTasksLeaveTheDefaultsAndFinishHandsOnTheResults) {
  pageIsLast_ = true;
  AnswerTasks("");
  WithPage({{"ha_node_type", "1"}}, [&](ScheduleWizard& sheet, Page& page) {
    EXPECT_EQ(page.GetControl<ui::CheckBox>(Page::kEnabledCheck)->GetCheck(), 1);
    EXPECT_EQ(Text(page, Page::kRepeatCount), "1");
    EXPECT_EQ(Box(page, Page::kRepeatUnit), "Hours");
    EXPECT_EQ(Box(page, Page::kSyncCount), "3");
    EXPECT_EQ(Box(page, Page::kAsyncCount), "20");
    EXPECT_FALSE(Shown(page, Page::kAsyncGroup)) << "a synchronous node";
    EXPECT_FALSE(Shown(page, Page::kAsyncCount));
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, ui::testing::ScreenshotPath("dialogs", "snapshot_schedule_page")));
    // The leading zero must not make the count octal, where 8 is no digit. Entry 2 of the unit box
    // is days, so the period becomes 8 times 86400, which is 691200.
    page.SetDlgItemText(Page::kRepeatCount, "08");
    page.GetControl<ui::ComboBox>(Page::kRepeatUnit)->SetCurSel(2);
    // The last choice, as a user picks it from the list.
    page.GetControl<ui::ComboBox>(Page::kSyncCount)->SetCurSel(7);
    EXPECT_EQ(Box(page, Page::kSyncCount), "Maximum");
    Finish(sheet);
  });
  EXPECT_EQ(Value("Enabled"), "Yes");
  EXPECT_EQ(Value("Period"), "691200") << "8 days, the count read in decimal";
  EXPECT_EQ(Value("SyncCount"), "64") << "Maximum";
  EXPECT_EQ(Value("AsyncCount"), "") << "a synchronous node hands on no replica count";
  EXPECT_FALSE(Value("Start").empty());
  EXPECT_EQ(Value("Task"), "") << "no task to edit";
  EXPECT_EQ(Value("PartnerType"), "") << "an input, never written";
  for (const char* task : {"add", "change", "remove"}) {
    // The fixture has an answer ready for these commands, so a write would go through without an
    // error; counting the lines sent is what shows that none happened.
    EXPECT_EQ(service_.peer->CountLines(std::string("control ") + kDeviceId + " -TaskScheduler:\"" + task + "\""), 0u)
        << "the page writes no schedule: " << task;
  }
}

TEST_F(SnapshotManagerSchedulePage, WrongFieldsKeepThePageWithTheOutParametersEmptied) {
  struct Case {
    const char* what;
    const char* nodeType;
    const char* count;
    const char* syncCount;
    const char* asyncCount;
    const char* message;  // empty: accepted
  };
  const char* kRange = "Maximum number of stored snapshots must be in range [2, 64]";
  // The limits 2 and 64 are tried from just outside, with 1 and 65. On a synchronous node the
  // replica count is hidden but still looked at: 65 is refused and 1 passes, while node type x
  // refuses 1 as well.
  const Case cases[] = {
      {"a zero period", "1", "0", "2", "2", "Period cannot be zero!"},
      {"an empty period", "1", "", "2", "2", "Period cannot be zero!"},
      {"past the maximum", "1", "1", "65", "2", kRange},
      {"below the minimum", "1", "1", "1", "2", kRange},
      {"no number", "1", "1", "x1", "2", kRange},
      {"a replica count past the maximum on a synchronous node", "1", "1", "2", "65", kRange},
      {"a replica count below the minimum, not handed on", "1", "1", "2", "1", ""},
      {"both counts of an unknown node", "x", "1", "2", "1", kRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AnswerTasks("");
    const size_t boxes = script_.task_dialogs_shown().size();
    if (*c.message != '\0') script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    bool stayed = false;
    WithPage({{"ha_node_type", c.nodeType}}, [&](ScheduleWizard& sheet, Page& page) {
      // An old value is planted because an unwritten parameter reads as empty too; finding it
      // empty afterwards proves that the page cleared it on a refused Next.
      context_->SetParameterValue("Period", "old");
      page.SetDlgItemText(Page::kRepeatCount, c.count);
      page.GetControl<ui::ComboBox>(Page::kSyncCount)->SetText(c.syncCount);
      page.GetControl<ui::ComboBox>(Page::kAsyncCount)->SetText(c.asyncCount);
      sheet.PressButton(ui::psbtn::kNext);
      stayed = sheet.GetActiveIndex() == 0;
      sheet.PressButton(ui::psbtn::kCancel);
    });
    EXPECT_EQ(stayed, *c.message != '\0');
    if (*c.message != '\0') {
      // ASSERT, because the next check reads the last message, which would belong to an earlier
      // case or not exist if none had been added.
      ASSERT_EQ(script_.task_dialogs_shown().size(), boxes + 1);
      EXPECT_EQ(script_.task_dialogs_shown().back().content, c.message);
      EXPECT_EQ(Value("Period"), "");
    }
  }
}

TEST_F(SnapshotManagerSchedulePage, AReplicaShowsOnlyTheCountOfOldSnapshotsItKeeps) {
  pageIsLast_ = true;
  // Two tasks are given so that the choice shows: on node type 2 the page takes task 6 with its
  // preserve count of 7, and not the creating task 5.
  AnswerTasks("<task id=\"5\" type=\"snap_create\" time=\"1\" period=\"3600\"/>"
              "<task id=\"6\" type=\"snap_remove\"><preserve>7</preserve></task>");
  WithPage({{"ha_node_type", "2"}}, [&](ScheduleWizard& sheet, Page& page) {
    EXPECT_EQ(Text(page, Page::kEnabledCheck), "Delete old automatic snapshots");
    EXPECT_EQ(Text(page, Page::kSyncGroup), "Snapshots on asynchronous replica");
    for (int id : {Page::kStartOnLabel, Page::kStartDate, Page::kStartTime, Page::kRepeatEveryLabel, Page::kRepeatCount,
                   Page::kRepeatSpin, Page::kRepeatUnit, Page::kSyncCountLabel, Page::kSyncCount, Page::kAsyncGroup}) {
      EXPECT_FALSE(Shown(page, id)) << id;
    }
    EXPECT_TRUE(Shown(page, Page::kAsyncCount));
    EXPECT_TRUE(Shown(page, Page::kAsyncCountLabel));
    // The replica count's own group is hidden, so its box has to lie in the synchronous group,
    // which stays under a new title.
    const ui::Rect box = page.GetDlgItem(Page::kAsyncCount)->GetRect();
    EXPECT_LT(box.bottom, page.GetDlgItem(Page::kSyncGroup)->GetRect().bottom) << "inside the group that remains";
    EXPECT_EQ(Box(page, Page::kAsyncCount), "7") << "the kept count";
    EXPECT_EQ(page.GetTaskId(), "6");
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet, ui::testing::ScreenshotPath("snapshots", "schedule_page_replica")));
    Finish(sheet);
  });
  EXPECT_EQ(Value("AsyncCount"), "7");
  EXPECT_EQ(Value("Task"), "6");
  EXPECT_EQ(Value("Enabled"), "Yes");
  for (const char* unwritten : {"Period", "Start", "SyncCount"}) EXPECT_EQ(Value(unwritten), "") << unwritten;
  EXPECT_EQ(service_.peer->CountLines(std::string("control ") + kDeviceId + " -TaskScheduler:\"change\""), 0u);
}

TEST_F(SnapshotManagerSchedulePage, ADeviceOverAnImageFileHasNoSynchronousCount) {
  pageIsLast_ = true;
  SharedPtr<Device> storage(new Device());
  storage->SetParameter("DeviceName", "img1");
  storage->SetParameter("DeviceType", "Image File");
  // The first pass reaches the image file by name: the device's storage parameter img1 matches the
  // DeviceName of this entry, which has to be in the connection before the page opens. The second
  // pass leaves that parameter out and relies on the partner type alone.
  connection_->AddDevice(storage);
  for (const bool viaPartner : {false, true}) {
    SCOPED_TRACE(viaPartner ? "a Vorlanset partner" : "an image-file storage");
    AnswerTasks("<task id=\"6\" type=\"snap_remove\"><preserve>9</preserve></task>");
    partnerType_ = viaPartner ? "VORLANSET" : "";
    std::vector<std::pair<std::string, std::string>> device = {{"ha_node_type", "1"}};
    if (!viaPartner) device.insert(device.end(), {{"DeviceType", "Du Plane"}, {"storage", "img1"}});
    WithPage(device, [&](ScheduleWizard& sheet, Page& page) {
      EXPECT_EQ(Box(page, Page::kSyncCount), "N/A");
      EXPECT_FALSE(Enabled(page, Page::kSyncCount));
      // N/A is no number and would fail the range check, so the out flag has to be off as well;
      // the count is then neither refused nor written, and Finish goes through.
      EXPECT_EQ(page.GetOutFlags() & Page::kSyncCountOut, 0u);
      EXPECT_EQ(Box(page, Page::kAsyncCount), "9") << "the kept count goes to the replica's box";
      EXPECT_EQ(page.GetPartnerDeviceType(), partnerType_);
      Finish(sheet);
    });
    EXPECT_EQ(Value("SyncCount"), "");
    EXPECT_EQ(Value("Enabled"), "Yes");
  }
}

TEST_F(SnapshotManagerSchedulePage, TheCheckBoxEnablesTheScheduleButNeverTheSynchronousCountAgain) {
  pageIsLast_ = true;
  AnswerTasks("");
  WithPage({{"ha_node_type", "1"}}, [&](ScheduleWizard& sheet, Page& page) {
    const int schedule[] = {Page::kStartDate, Page::kStartTime, Page::kRepeatCount, Page::kRepeatUnit};
    for (int id : schedule) EXPECT_TRUE(Enabled(page, id)) << id;
    EXPECT_TRUE(Enabled(page, Page::kSyncCount));
    auto* check = page.GetControl<ui::CheckBox>(Page::kEnabledCheck);
    // The state is set before the message is sent, so that the page's handler finds the new state
    // when it decides what to enable.
    const auto click = [&](int state) {
      check->SetCheck(state);
      page.Send(ui::msg::kCommand, ui::MakeParam(Page::kEnabledCheck, ui::cmd::kButtonClicked));
    };
    click(0);
    for (int id : schedule) EXPECT_FALSE(Enabled(page, id)) << id;
    EXPECT_FALSE(Enabled(page, Page::kSyncCount));
    EXPECT_TRUE(Enabled(page, Page::kAsyncCount)) << "not touched";
    click(1);
    for (int id : schedule) EXPECT_TRUE(Enabled(page, id)) << id;
    EXPECT_FALSE(Enabled(page, Page::kSyncCount)) << "left disabled";
    // Unchecked at Finish, the page reports No and hands on neither period nor start, while the
    // disabled count box still gives its default of 3.
    click(0);
    Finish(sheet);
  });
  EXPECT_EQ(Value("Enabled"), "No");
  EXPECT_EQ(Value("Period"), "");
  EXPECT_EQ(Value("Start"), "");
  EXPECT_EQ(Value("SyncCount"), "3") << "the counts are still checked and handed on";
}

TEST_F(SnapshotManagerSchedulePage, ANamedWizardKeepsTheLayoutAndHandsOnNoTask) {
  pageIsLast_ = true;
  AnswerTasks("<task id=\"5\" type=\"snap_create\" time=\"1\" period=\"7200\"/>");
  // Node type 2 gets the reduced replica layout in an unnamed wizard; the wizard name is what
  // keeps the full one here. The period makes a round trip, shown as 2 hours and handed on as
  // 7200, but the id of task 5 is not passed on.
  WithPage(
      {{"ha_node_type", "2"}},
      [&](ScheduleWizard& sheet, Page& page) {
        EXPECT_TRUE(Shown(page, Page::kRepeatCount));
        EXPECT_TRUE(Shown(page, Page::kAsyncGroup));
        EXPECT_EQ(Text(page, Page::kRepeatCount), "2");
        Finish(sheet);
      },
      "WzSchedule");
  EXPECT_EQ(Value("Task"), "");
  EXPECT_EQ(Value("Period"), "7200");
}

}  // namespace
