#pragma once

// Brushes written as elements: SolidColorBrush (Color, Opacity) and LinearGradientBrush
// (StartPoint, EndPoint, Opacity, GradientStop children with Color and Offset, also inside
// LinearGradientBrush.GradientStops).

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/markup/types.h"

namespace ui::markup {

struct MarkupNode;

// Nothing (and a line in `problems`) for another element.
std::optional<Brush> ReadBrush(const MarkupNode& node, std::vector<std::string>* problems);

}  // namespace ui::markup
