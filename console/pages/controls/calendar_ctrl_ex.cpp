#include "console/pages/controls/calendar_ctrl_ex.h"

#include <cstdio>
#include <optional>

#include "platform/os/clock.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/month_calendar.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/dialog/dialog.h"

namespace {

constexpr int kButtonWidth = 19;

os::CalendarTime Today() {
  const auto local = os::ToLocalCalendar(os::UtcNow());
  return local ? *local : os::ToUtcCalendar(os::UtcNow());
}

// The drop-down picker: a month calendar with its Today line and no way to pick "no date",
// placed with its right edge at the box's right edge and its top at the box's bottom. A picked
// day ends it with OK; Escape or the close box with Cancel.
class DatePicker : public ui::Dialog {
 public:
  DatePicker(ui::Window* owner, const ui::Rect& box) : ui::Dialog(Template(), owner), box_(box) {}

  std::optional<os::CalendarTime> chosen;

 protected:
  bool OnInitDialog() override {
    ui::Dialog::OnInitDialog();
    const ui::Size client = GetClientSize();
    calendar_.Create(this, CalendarCtrlEx::kPickerId, "", ui::Rect::FromSize(0, 0, client.width, client.height),
                     ui::cs::kTabStop);
    calendar_.SetToday(Today());
    calendar_.SetSelection(Today());
    calendar_.SetFocus();
    const ui::Rect rect = GetRect();
    Move(ui::Rect::FromSize(box_.right - rect.Width(), box_.bottom, rect.Width(), rect.Height()));
    return false;
  }
  // Enter picks the selected day.
  void OnOK() override {
    chosen = calendar_.GetSelection();
    EndDialog(ui::id::kOk);
  }
  bool OnNotify(ui::NotifyHeader& header, intptr_t& result) override {
    if (header.code != ui::nm::kMonthCalendarSelect) return ui::Dialog::OnNotify(header, result);
    chosen = reinterpret_cast<ui::NotifyMonthCalendarSelect&>(header).day;
    EndDialog(ui::id::kOk);
    return true;
  }

 private:
  static ui::DialogTemplate Template() {
    ui::DialogTemplate t;
    t.caption = "Date";
    t.width = 140;
    t.height = 120;
    t.style = ui::ds::kThinBorder;
    return t;
  }
  ui::Rect box_;
  ui::MonthCalendar calendar_;
};

}  // namespace

CalendarCtrlEx::CalendarCtrlEx() : drop_button_(std::make_unique<ui::Button>()) {}

CalendarCtrlEx::~CalendarCtrlEx() {
  drop_button_->Destroy();
  Destroy();
}

std::string CalendarCtrlEx::FormatDate(const os::CalendarTime& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%d", date.month, date.day, date.year);
  return text;
}

bool CalendarCtrlEx::Create(uint32_t style, const ui::Rect& rect, ui::Window* parent, int id) {
  if (!ui::Edit::Create(parent, id, "", rect, style)) return false;
  SetPattern(kDatePattern);
  ShowText(FormatDate(Today()));
  const ui::Size size = GetRect().Width() > 0 ? ui::Size{GetRect().Width(), GetRect().Height()} : ui::Size{};
  drop_button_->Create(this, kDropButtonId, "",
                       ui::Rect{size.width - kButtonWidth - 2, 1, size.width - 2, size.height - 2}, ui::cs::kTabStop);
  return true;
}

void CalendarCtrlEx::ShowText(const std::string& text) {
  // The notice is no date: the mask and the limit would cut it, so it stands without them until
  // a date is written again.
  const bool notice = text == kNothingSelected;
  SetLimitText(notice ? 0 : kMaxLength);
  SetMask(notice ? "" : kMask);
  SetText(text);
}

void CalendarCtrlEx::DropDown() {
  DatePicker picker(this, GetScreenRect());
  const int result = picker.DoModal();
  ShowText(result == ui::id::kOk && picker.chosen ? FormatDate(*picker.chosen) : std::string(kNothingSelected));
}

bool CalendarCtrlEx::OnCommand(int id, int code, ui::Window* control) {
  if (id == kDropButtonId) {
    DropDown();
    return true;
  }
  return ui::Edit::OnCommand(id, code, control);
}

intptr_t CalendarCtrlEx::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == ui::msg::kKillFocus && drop_button_->IsCreated()) {
    drop_button_->WindowProc(ui::msg::kKillFocus, wparam, lparam);
  }
  return ui::Edit::WindowProc(message, wparam, lparam);
}
