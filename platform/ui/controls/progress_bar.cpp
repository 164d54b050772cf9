/*
 * Wraps a QProgressBar that holds the range and the position, while the step lives in the control.
 * Direct calls and pbm messages meet in the same methods, with WindowProc unpacking the parameters
 * and passing other messages to Control. Without a widget, reads give 0 and changes of range or
 * position are dropped.
 */
#include "platform/ui/controls/progress_bar.h"

#include <QProgressBar>

#include "platform/ui/window/native.h"

namespace ui {

namespace {
QProgressBar* Widget(const ProgressBar& bar) { return qobject_cast<QProgressBar*>(native::WidgetOf(bar)); }
}  // namespace

QWidget* ProgressBar::CreateWidget(QWidget* parent, std::string_view, uint32_t style) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  bar->setOrientation((style & cs::kVertical) != 0 ? Qt::Vertical : Qt::Horizontal);
  return bar;
}

void ProgressBar::SetRange(int low, int high) {
  if (QProgressBar* bar = Widget(*this)) bar->setRange(low, high);
}
int ProgressBar::GetLow() const { return Widget(*this) == nullptr ? 0 : Widget(*this)->minimum(); }
int ProgressBar::GetHigh() const { return Widget(*this) == nullptr ? 0 : Widget(*this)->maximum(); }

int ProgressBar::SetPos(int position) {
  QProgressBar* bar = Widget(*this);
  if (bar == nullptr) return 0;
  const int previous = bar->value();
  // Clamped here because QProgressBar ignores a value outside its range: with 0 to 100, a position
  // of 250 becomes 100.
  bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
  return previous;
}

int ProgressBar::GetPos() const { return Widget(*this) == nullptr ? 0 : Widget(*this)->value(); }

void ProgressBar::SetStep(int step) { step_ = step; }

int ProgressBar::StepIt() {
  QProgressBar* bar = Widget(*this);
  if (bar == nullptr) return 0;
  int next = bar->value() + step_;
  // Carries the excess over to the low end: with 0 to 100 and step 10, 95 gives 105 and so 5.
  // Landing exactly on 100 does not wrap.
  if (next > bar->maximum()) next = bar->minimum() + (next - bar->maximum());
  return SetPos(next);
}

intptr_t ProgressBar::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case pbm::kSetPos:
      return SetPos(static_cast<int>(wparam));
    case pbm::kDeltaPos:
      // The cast to int lets a negative increment through the unsigned parameter.
      return SetPos(GetPos() + static_cast<int>(wparam));
    case pbm::kSetStep: {
      const int previous = step_;
      SetStep(static_cast<int>(wparam));
      return previous;
    }
    case pbm::kStepIt:
      return StepIt();
    case pbm::kSetRange32:
      SetRange(static_cast<int>(wparam), static_cast<int>(lparam));
      return 0;
    case pbm::kGetPos:
      return GetPos();
    default:
      return Control::WindowProc(message, wparam, lparam);
  }
}

}  // namespace ui
