/*
 * Finds a control by linear scan, so with duplicate ids the first wins.
 */
#include "platform/ui/dialog/dialog_template.h"

namespace ui {

const ControlTemplate* DialogTemplate::FindControl(int control_id) const {
  for (const ControlTemplate& control : controls) {
    if (control.id == control_id) return &control;
  }
  return nullptr;
}

}  // namespace ui
