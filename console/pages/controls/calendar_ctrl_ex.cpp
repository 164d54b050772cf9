#include "console/pages/controls/calendar_ctrl_ex.h"

#include <cstdio>
#include <optional>

#include "platform/os/clock.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/date_time.h"
#include "platform/ui/dialog/dialog.h"

namespace {

constexpr int kPickerId = 100;
constexpr int kTodayId = 101;
constexpr int kButtonWidth = 19;

os::CalendarTime Today() {
  const auto local = os::ToLocalCalendar(os::UtcNow());
  return local ? *local : os::ToUtcCalendar(os::UtcNow());
}

// The drop-down date picker: a date field with Today, OK and Cancel, placed with its right
// edge at the box's right edge and its top at the box's bottom.
class DatePicker : public ui::Dialog {
 public:
  DatePicker(ui::Window* owner, const ui::Rect& box) : ui::Dialog(Template(), owner), box_(box) {}

  std::optional<os::CalendarTime> chosen;

 protected:
  bool OnInitDialog() override {
    ui::Dialog::OnInitDialog();
    if (auto* picker = GetControl<ui::DateTime>(kPickerId)) {
      picker->SetFormat("MM/dd/yyyy");
      picker->SetTime(Today());
    }
    const ui::Rect rect = GetRect();
    Move(ui::Rect::FromSize(box_.right - rect.Width(), box_.bottom, rect.Width(), rect.Height()));
    return true;
  }
  bool OnCommand(int id, int code, ui::Window* control) override {
    if (id == kTodayId) {
      chosen = Today();
      EndDialog(ui::id::kOk);
      return true;
    }
    if (id == ui::id::kOk) {
      if (auto* picker = GetControl<ui::DateTime>(kPickerId)) chosen = picker->GetTime();
    }
    return ui::Dialog::OnCommand(id, code, control);
  }

 private:
  static ui::DialogTemplate Template() {
    ui::DialogTemplate t;
    t.caption = "Date";
    t.width = 150;
    t.height = 50;
    t.style = ui::ds::kThinBorder;
    t.controls = {{"datetime", kPickerId, "", {5, 5, 140, 14}, ui::cs::kTabStop},
                  {"button", kTodayId, "Today", {5, 28, 40, 14}, ui::cs::kTabStop},
                  {"button", ui::id::kOk, "OK", {55, 28, 40, 14}, ui::cs::kTabStop | ui::cs::kDefault},
                  {"button", ui::id::kCancel, "Cancel", {100, 28, 45, 14}, ui::cs::kTabStop}};
    return t;
  }
  ui::Rect box_;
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
