// The time and date boxes, the rule and the dialog button on a described page under the
// offscreen platform: what each shows from its parameter or its default, the time box's mask and
// limit, the rule's size, and a dialog button whose dialog the wizard does not have.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "console/pages/controls/calendar_ctrl_ex.h"
#include "console/pages/controls/console_edit_tool_tip.h"
#include "console/wizards/conditions/wizard_event_handler.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/tests/page_support.h"
#include "console/wizards/controls/wizard_control_calendar.h"
#include "console/wizards/controls/wizard_control_dialog.h"
#include "console/wizards/controls/wizard_control_input_time.h"
#include "console/wizards/controls/wizard_control_line.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "platform/os/clock.h"
#include "platform/os/time.h"
#include "platform/ui/controls/control.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/button.h"

namespace {

// 7 March 2024 at noon UTC: the same day in every time zone within twelve hours of UTC.
const os::UtcTime kSeventhOfMarch{std::chrono::sys_days{std::chrono::year{2024} / 3 / 7} + std::chrono::hours{12}};

std::string LocalTimeAt(os::UtcTime time) {
  const auto local = os::ToLocalCalendar(time);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", local->hour, local->minute);
  return text;
}

using SmallControlsTest = DescribedPageTest;

TEST_F(SmallControlsTest, TimeAndDateBoxesShowTheirParameterOrTheirDefault) {
  sheet->AddPage(R"(<page name="when"><controls>
      <inputTime id="timeNow" paramName="TimeNow"><value>Now</value></inputTime>
      <inputTime id="timeLower" paramName="TimeLower"><value>now</value></inputTime>
      <inputTime id="timeSet" paramName="TimeSet"><value>Now</value></inputTime>
      <calendar id="dateNow" paramName="DateNow"><value>Now</value></calendar>
      <calendar id="dateLower" paramName="DateLower"><value>now</value></calendar>
      <calendar id="dateSet" paramName="DateSet"><value>Now</value></calendar>
    </controls></page>)");
  Context().SetParameterValue("TimeSet", "23:45");
  Context().SetParameterValue("DateSet", "12/31/2023");
  const struct {
    const char* id;
    std::string value;
    std::string shown;
  } cases[] = {
      {"timeNow", LocalTimeAt(kSeventhOfMarch), LocalTimeAt(kSeventhOfMarch)},
      {"timeLower", "", "__:__"},  // "now" is no "Now": no default
      {"timeSet", "23:45", "23:45"},
      {"dateNow", "03/07/2024", "03/07/2024"},
      {"dateLower", "", "__/__/____"},
      {"dateSet", "12/31/2023", "12/31/2023"},
  };
  // The page is shown on that day: its controls are evaluated then.
  os::ManualClock clock(os::ManualClock::kDefaultStartMilliseconds, kSeventhOfMarch);
  os::ScopedClockOverride onThatDay(clock);
  sheet->Run([&] {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.id);
      SharedPtr<WizardPageControl> control = sheet->Page(0).FindControl(c.id);
      ASSERT_NE(control.Get(), nullptr);
      // An empty box shows its mask's literal and reads as no value.
      EXPECT_EQ(control->GetControlWindow()->GetText(), c.shown);
      EXPECT_EQ(control->GetValueObject()->GetText(), c.value);
      EXPECT_FALSE(control->IsValueChanged());
    }
    auto& time = sheet->ControlOf<WizardControlInputTime>(0, "timeSet");
    auto* edit = static_cast<ConsoleEditToolTip*>(time.GetControlWindow());
    EXPECT_EQ(edit->GetLimitText(), 5) << "a sixth character is refused";
    EXPECT_EQ(edit->pattern(), WizardControlInputTime::kTimePattern);
    edit->SetText("07:30");
    EXPECT_TRUE(time.IsValueChanged());
    time.StoreWindowValue();
    EXPECT_EQ(time.GetValueObject()->GetText(), "07:30");
    auto& date = sheet->ControlOf<WizardControlCalendar>(0, "dateSet");
    date.SetValue("01/02/2025");
    EXPECT_EQ(date.GetDateBox()->GetText(), "01/02/2025");
  });
}

TEST_F(SmallControlsTest, ARuleCrossesTheRowAndADialogButtonWithoutItsDialogOnlyRunsItsHandlers) {
  sheet->AddPage(R"(<page name="parts"><controls>
      <line id="rule"/>
      <line id="short"><position width="120" height="3"/></line>
      <dialogButton id="more" dlgName="NoSuchDialog"><caption localizable="false">More...</caption></dialogButton>
    </controls></page>)");
  sheet->Run([&] {
    auto& rule = sheet->ControlOf<WizardControlLine>(0, "rule");
    const ui::Rect bounds = rule.GetControlWindow()->GetRect();
    EXPECT_EQ(bounds.Height(), 1);
    EXPECT_GT(bounds.Width(), 400) << "the page's row";
    EXPECT_NE(static_cast<ui::Control*>(rule.GetControlWindow())->control_style() & ui::cs::kEtchedLine, 0u);
    const ui::Rect shorter = sheet->ControlOf<WizardControlLine>(0, "short").GetControlWindow()->GetRect();
    EXPECT_EQ(shorter.Width(), 120);
    EXPECT_EQ(shorter.Height(), 3);
    EXPECT_TRUE(rule.GetValueObject()->IsEmpty());

    auto& more = sheet->ControlOf<WizardControlDialog>(0, "more");
    EXPECT_EQ(more.GetDialogName(), "NoSuchDialog");
    EXPECT_EQ(more.GetControlWindow()->GetText(), "More...");
    EXPECT_FALSE(more.OpenDialog()) << "the wizard has no plug-in";
    EXPECT_TRUE(more.CheckChange(kWizardEventButtonClicked)) << "its OnButtonClicked handlers still run";
  });
}

}  // namespace
