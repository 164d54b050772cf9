#pragma once

// The toolkit's side of brushes and colours, for the renderer's own sources.

#include <QBrush>
#include <QColor>
#include <QRect>
#include <QRectF>

#include "platform/ui/markup/types.h"
#include "platform/ui/window/geometry.h"
#include "platform/ui/window/native.h"

namespace ui::markup {

QColor ToQColor(Color32 color);
using native::ToQRect;
// A brush for filling `box`: a gradient's points are fractions of the box. Stops outside 0 to
// 1 (the markup writes offsets such as 2) are folded into the colours at the ends.
QBrush ToQBrush(const Brush& brush, const QRectF& box);
// The colour a text or a line takes from a brush: its colour, or a gradient's first stop.
QColor BrushColor(const Brush& brush, const QColor& fallback);

}  // namespace ui::markup
