#pragma once

#include <memory>
#include <string>

#include "platform/os/time.h"
#include "platform/ui/controls/edit.h"

namespace ui {
class Button;
}

// The date field of the wizard's calendar control: a masked edit box for a date written
// month/day/year (mask "00/00/0000"), starting at today's local date, whose text must match
// kDatePattern (month 01 to 12, day 01 to 31, year 2012 to 2099), with a small button inside
// its right edge that drops down a month calendar: a picked day (or Today) is written into the
// box, a picker closed without a choice (Escape) leaves kNothingSelected. UI thread.
class CalendarCtrlEx : public ui::Edit {
 public:
  static constexpr int kDropButtonId = 33000;
  // The month calendar of the drop-down picker.
  static constexpr int kPickerId = 100;
  static constexpr int kMaxLength = 10;
  static constexpr const char* kDatePattern =
      "^(0[1-9]|1[012])[/](0[1-9]|[12][0-9]|3[01])[/](20)([1-9][2-9]|[2-9][0-9])$";
  static constexpr const char* kMask = "00/00/0000";
  static constexpr const char* kNothingSelected = "Nothing selected";

  CalendarCtrlEx();
  ~CalendarCtrlEx() override;

  // Creates and sets up the box and its drop button; false (nothing more) when the box cannot
  // be created.
  bool Create(uint32_t style, const ui::Rect& rect, ui::Window* parent, int id);

  // "MM/DD/YYYY" of a date.
  static std::string FormatDate(const os::CalendarTime& date);

  // Drops the picker down below the box and runs it; writes what it ended with.
  void DropDown();
  ui::Button* drop_button() const { return drop_button_.get(); }

  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 protected:
  bool OnCommand(int id, int code, ui::Window* control) override;

 private:
  // Writes a date under the mask, or the notice kNothingSelected without it.
  void ShowText(const std::string& text);

  std::unique_ptr<ui::Button> drop_button_;
};
