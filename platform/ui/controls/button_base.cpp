/*
 * Reads and writes the caption through the Qt button behind the window; without such a widget the
 * text is empty and a new caption is dropped.
 */
#include "platform/ui/controls/button_base.h"

#include <QAbstractButton>

#include "platform/ui/window/native.h"

namespace ui {

std::string ButtonBase::GetText() const {
  auto* button = qobject_cast<QAbstractButton*>(native::WidgetOf(*this));
  return button == nullptr ? std::string() : button->text().toStdString();
}

void ButtonBase::SetText(std::string_view text) {
  if (auto* button = qobject_cast<QAbstractButton*>(native::WidgetOf(*this))) {
    button->setText(QString::fromStdString(std::string(text)));
  }
}

void ButtonBase::Click() {
  auto* button = qobject_cast<QAbstractButton*>(native::WidgetOf(*this));
  // isHidden tells only of explicit hiding, so a button in a window not yet shown still clicks.
  if (button != nullptr && button->isEnabled() && !button->isHidden()) button->click();
}

}  // namespace ui
