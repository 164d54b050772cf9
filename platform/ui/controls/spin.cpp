/*
 * Builds a spin control from two stacked tool buttons and keeps the range and position in the
 * control, not in Qt. A click runs through Press, which asks the parent first, then moves, updates
 * the buddy and sends a scroll message. SetPos and SetRange share the clamping and buddy update
 * but tell the parent nothing.
 */
#include "platform/ui/controls/spin.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "platform/ui/window/native.h"

namespace ui {

QWidget* Spin::CreateWidget(QWidget* parent, std::string_view, uint32_t) {
  auto* widget = new QWidget(parent);
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* up = new QToolButton(widget);
  up->setArrowType(Qt::UpArrow);
  auto* down = new QToolButton(widget);
  down->setArrowType(Qt::DownArrow);
  for (QToolButton* button : {up, down}) {
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A held arrow emits repeated clicks, so the parent is asked again for each step.
    button->setAutoRepeat(true);
    layout->addWidget(button);
  }
  QObject::connect(up, &QToolButton::clicked, native::CallbackContext(*this), [this] { PressUp(); });
  QObject::connect(down, &QToolButton::clicked, native::CallbackContext(*this), [this] { PressDown(); });
  return widget;
}

void Spin::SetRange(int low, int high) {
  low_ = low;
  high_ = high;
  SetPos(position_);
}

void Spin::SetPos(int position) {
  // The range may be reversed, and std::clamp needs its bounds in order: low 10, high 0 and
  // position 12 give 10.
  position_ = std::clamp(position, std::min(low_, high_), std::max(low_, high_));
  ShowInBuddy();
}

void Spin::SetBuddy(Window* buddy) {
  buddy_ = buddy == nullptr ? 0 : buddy->handle();
  ShowInBuddy();
}

Window* Spin::GetBuddy() const { return FromHandle(buddy_); }

// Up moves towards high_, so a reversed range counts downwards.
void Spin::PressUp() { Press(low_ <= high_ ? 1 : -1); }
void Spin::PressDown() { Press(low_ <= high_ ? -1 : 1); }

void Spin::Press(int delta) {
  NotifyUpDown notice;
  notice.position = position_;
  notice.delta = delta;
  if (NotifyParent(notice.header, nm::kUpDownDeltaPos) != 0) return;
  SetPos(position_ + delta);
  if (Window* target = parent()) {
    target->WindowProc(msg::kVScroll, MakeParam(scroll::kThumbPosition, position_),
                       static_cast<intptr_t>(handle()));
  }
}

void Spin::ShowInBuddy() {
  if ((control_style() & cs::kSetBuddyInt) == 0) return;
  if (Window* buddy = GetBuddy()) buddy->SetText(std::to_string(position_));
}

}  // namespace ui
