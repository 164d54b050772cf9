/*
 * Maps a Qt check box to the numbers 0, 1 and 2 and reports its clicks to the parent as commands.
 */
#include "platform/ui/controls/check_box.h"

#include <QCheckBox>

#include "platform/ui/window/native.h"

namespace ui {

QWidget* CheckBox::CreateWidget(QWidget* parent, std::string_view text, uint32_t style) {
  auto* box = new QCheckBox(QString::fromStdString(std::string(text)), parent);
  box->setTristate((style & cs::kThreeState) != 0);
  // clicked comes after the state has changed, and not from setCheckState, so a handler reads the
  // new state and SetCheck stays silent.
  QObject::connect(box, &QCheckBox::clicked, native::CallbackContext(*this), [this] { ReportClick(); });
  return box;
}

int CheckBox::GetCheck() const {
  auto* box = qobject_cast<QCheckBox*>(native::WidgetOf(*this));
  if (box == nullptr) return 0;
  switch (box->checkState()) {
    case Qt::Checked:
      return 1;
    case Qt::PartiallyChecked:
      return 2;
    default:
      return 0;
  }
}

void CheckBox::SetCheck(int state) {
  auto* box = qobject_cast<QCheckBox*>(native::WidgetOf(*this));
  if (box == nullptr) return;
  // A state other than 1 or 2 unchecks the box.
  box->setCheckState(state == 1 ? Qt::Checked : state == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

void CheckBox::ApplyCommandUpdate(const CommandUpdate& update) {
  ButtonBase::ApplyCommandUpdate(update);
  // An update that sets no check leaves the present state alone.
  if (update.check_set()) SetCheck(update.check());
}

}  // namespace ui
