#pragma once

// A progress bar with a range and a position.

#include "platform/ui/controls/control.h"

namespace ui {

// Messages the progress bar answers in its window procedure, so that a worker thread can move
// it with Window::Send (the numbers are the platform's).
namespace pbm {
inline constexpr uint32_t kSetPos = msg::kUser + 2;      // wparam: position; returns the old one
inline constexpr uint32_t kDeltaPos = msg::kUser + 3;    // wparam: increment
inline constexpr uint32_t kSetStep = msg::kUser + 4;     // wparam: step
inline constexpr uint32_t kStepIt = msg::kUser + 5;
inline constexpr uint32_t kSetRange32 = msg::kUser + 6;  // wparam: low, lparam: high
inline constexpr uint32_t kGetPos = msg::kUser + 8;
}  // namespace pbm

// Contract as Control; the position stays within the range.
class ProgressBar : public Control {
 public:
  ProgressBar() = default;
  void SetRange(int low, int high);
  int GetLow() const;
  int GetHigh() const;
  // Returns the previous position.
  int SetPos(int position);
  int GetPos() const;
  void SetStep(int step);
  // Advances by the step (10 unless set), wrapping to the low end past the high end.
  int StepIt();

  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 protected:
  QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) override;
  const char* WindowClass() const override { return "msctls_progress32"; }

 private:
  int step_ = 10;
};

}  // namespace ui
