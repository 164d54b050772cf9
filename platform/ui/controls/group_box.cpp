/*
 * Shows a QGroupBox as a control whose text is the box's title, which reads as empty when there is
 * no such widget.
 */
#include "platform/ui/controls/group_box.h"

#include <QGroupBox>

#include "platform/ui/window/native.h"

namespace ui {

QWidget* GroupBox::CreateWidget(QWidget* parent, std::string_view text, uint32_t) {
  auto* box = new QGroupBox(QString::fromStdString(std::string(text)), parent);
  // Puts the box beneath its existing siblings, so it doesn't cover controls inside its frame.
  box->lower();
  return box;
}

std::string GroupBox::GetText() const {
  auto* box = qobject_cast<QGroupBox*>(native::WidgetOf(*this));
  return box == nullptr ? std::string() : box->title().toStdString();
}

void GroupBox::SetText(std::string_view text) {
  if (auto* box = qobject_cast<QGroupBox*>(native::WidgetOf(*this))) {
    box->setTitle(QString::fromStdString(std::string(text)));
  }
}

}  // namespace ui
