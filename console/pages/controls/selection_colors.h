#pragma once

#include "platform/ui/report/report_control.h"

// The selection the console's light lists show (the target page's lists, the targets group page,
// the groups manager): a pale blue band while the list has the keyboard focus, a pale grey one
// while it has not, black text on both.
inline void UseLightSelectionColors(ui::ReportControl& list) {
  list.SetSelectionColors(ui::Color{203, 228, 245}, ui::Color{231, 232, 232}, ui::Color{0, 0, 0});
}
