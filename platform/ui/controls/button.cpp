#include "platform/ui/controls/button.h"

#include <QPushButton>

#include "platform/ui/window/native.h"

namespace ui {

QWidget* Button::CreateWidget(QWidget* parent, std::string_view text, uint32_t style) {
  auto* button = new QPushButton(QString::fromStdString(std::string(text)), parent);
  // Enter is the dialog's business (it sends the default button's command), not Qt's.
  button->setAutoDefault(false);
  button->setDefault((style & cs::kDefault) != 0);
  QObject::connect(button, &QPushButton::clicked, native::CallbackContext(*this), [this] { ReportClick(); });
  return button;
}

bool Button::IsDefault() const {
  auto* button = qobject_cast<QPushButton*>(native::WidgetOf(*this));
  return button != nullptr && button->isDefault();
}

void Button::SetDefault(bool is_default) {
  if (auto* button = qobject_cast<QPushButton*>(native::WidgetOf(*this))) button->setDefault(is_default);
}

}  // namespace ui
