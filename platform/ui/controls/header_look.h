#pragma once

// The Qt side of the header styles, for the layer's list controls only.

#include "platform/ui/controls/header_style.h"

class QHeaderView;

namespace ui {

// Gives `header` the look of `style` at once (a later call replaces it; kFlat gives the kit's
// own look back).
void ApplyHeaderStyle(QHeaderView& header, HeaderStyle style);

}  // namespace ui
