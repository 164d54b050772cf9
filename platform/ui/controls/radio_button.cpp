/*
 * Builds radio groups from the order of the parent's children and leaves Qt's own grouping unused.
 * A user's click enters OnUserClick, which checks this button, clears its mates found by Group and
 * then reports. Program changes go straight to SetCheck and skip that path.
 */
#include "platform/ui/controls/radio_button.h"

#include <QRadioButton>

#include <algorithm>

#include "platform/ui/window/native.h"

namespace ui {

namespace {
// A control of another kind can start a group too; a window that is not a Control cannot.
bool StartsGroup(const Window* window) {
  const auto* control = dynamic_cast<const Control*>(window);
  return control != nullptr && (control->control_style() & cs::kGroup) != 0;
}
}  // namespace

QWidget* RadioButton::CreateWidget(QWidget* parent, std::string_view text, uint32_t) {
  auto* button = new QRadioButton(QString::fromStdString(std::string(text)), parent);
  // Groups follow sibling order, not the parent widget, so Qt's own exclusivity is off.
  button->setAutoExclusive(false);
  QObject::connect(button, &QRadioButton::clicked, native::CallbackContext(*this), [this] { OnUserClick(); });
  return button;
}

bool RadioButton::GetCheck() const {
  auto* button = qobject_cast<QRadioButton*>(native::WidgetOf(*this));
  return button != nullptr && button->isChecked();
}

void RadioButton::SetCheck(bool checked) {
  if (auto* button = qobject_cast<QRadioButton*>(native::WidgetOf(*this))) button->setChecked(checked);
}

// Walks back to the nearest group start, or the first sibling, and forward to just before the next
// start. Empty without a parent.
std::vector<RadioButton*> RadioButton::Group() const {
  std::vector<RadioButton*> group;
  if (parent() == nullptr) return group;
  const std::vector<Window*> siblings = parent()->Children();
  const auto self = std::find(siblings.begin(), siblings.end(), this);
  if (self == siblings.end()) return group;
  auto first = self;
  while (first != siblings.begin() && !StartsGroup(*first)) --first;
  auto last = self + 1;
  while (last != siblings.end() && !StartsGroup(*last)) ++last;
  for (auto it = first; it != last; ++it) {
    if (auto* radio = dynamic_cast<RadioButton*>(*it)) group.push_back(radio);
  }
  return group;
}

void RadioButton::ApplyCommandUpdate(const CommandUpdate& update) {
  ButtonBase::ApplyCommandUpdate(update);
  if (update.check_set()) SetCheck(update.check() != 0);
}

void RadioButton::OnUserClick() {
  // Without auto-exclusivity Qt toggles on a click, so clicking a checked button would otherwise
  // uncheck it.
  SetCheck(true);
  for (RadioButton* mate : Group()) {
    if (mate != this) mate->SetCheck(false);
  }
  // Reported last, so the parent sees the group already settled.
  ReportClick();
}

}  // namespace ui
