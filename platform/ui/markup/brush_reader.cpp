/*
 * Turns a brush element into a Brush, matching tag names without regard to case. The element's
 * Opacity is folded into the alpha of each colour, so the result carries no separate opacity.
 * Unknown elements are reported in the problem list, which may be null, and the caller gets
 * nothing for a brush that cannot be read.
 */
#include "platform/ui/markup/brush_reader.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/markup/node_parser.h"
#include "platform/ui/markup/value_parser.h"

namespace ui::markup {

namespace {

// Opacity is held to 0 to 1 and the result rounded: alpha 200 at 0.5 becomes 100, and an opacity
// of 3 counts as 1.
Color32 WithOpacity(Color32 color, double opacity) {
  color.alpha = static_cast<uint8_t>(std::lround(color.alpha * std::clamp(opacity, 0.0, 1.0)));
  return color;
}

// Appends to the brush in document order. Wrapper elements are entered by recursion, so their
// stops land in the same flat list as direct ones.
void ReadStops(const MarkupNode& node, Brush& brush, std::vector<std::string>* problems) {
  for (const MarkupNode& child : node.children) {
    if (child.is_text()) continue;
    if (EqualsNoCase(child.tag, "LinearGradientBrush.GradientStops") || EqualsNoCase(child.tag, "GradientStopCollection")) {
      ReadStops(child, brush, problems);
      continue;
    }
    if (!EqualsNoCase(child.tag, "GradientStop")) {
      if (problems != nullptr) problems->push_back("<" + child.tag + "> in a gradient ignored");
      continue;
    }
    // A stop with a missing or unreadable Color or Offset is still added, with default values in
    // their place.
    GradientStop stop;
    if (const std::string* color = child.Attribute("Color")) stop.color = ParseColor(*color).value_or(Color32{});
    if (const std::string* offset = child.Attribute("Offset")) stop.offset = ParseNumber(*offset).value_or(0);
    brush.stops.push_back(stop);
  }
}

}  // namespace

std::optional<Brush> ReadBrush(const MarkupNode& node, std::vector<std::string>* problems) {
  const std::string* opacity_text = node.Attribute("Opacity");
  // A missing or unreadable Opacity counts as 1, which leaves the colours as written.
  const double opacity = opacity_text != nullptr ? ParseNumber(*opacity_text).value_or(1) : 1;
  if (EqualsNoCase(node.tag, "SolidColorBrush")) {
    const std::string* color = node.Attribute("Color");
    const std::optional<Color32> value = color != nullptr ? ParseColor(*color) : std::nullopt;
    if (!value) {
      if (problems != nullptr) problems->push_back("SolidColorBrush without a readable Color ignored");
      return std::nullopt;
    }
    return Brush::Solid(WithOpacity(*value, opacity));
  }
  if (EqualsNoCase(node.tag, "LinearGradientBrush")) {
    Brush brush;
    brush.kind = Brush::Kind::kLinearGradient;
    // An unreadable point leaves the brush's own default start or end in place.
    if (const std::string* start = node.Attribute("StartPoint")) {
      if (auto point = ParsePoint(*start)) {
        brush.start_x = point->x;
        brush.start_y = point->y;
      }
    }
    if (const std::string* end = node.Attribute("EndPoint")) {
      if (auto point = ParsePoint(*end)) {
        brush.end_x = point->x;
        brush.end_y = point->y;
      }
    }
    ReadStops(node, brush, problems);
    // Runs after all stops are gathered, so nested ones are covered too and each is scaled exactly
    // once.
    for (GradientStop& stop : brush.stops) stop.color = WithOpacity(stop.color, opacity);
    return brush;
  }
  if (problems != nullptr) problems->push_back("brush <" + node.tag + "> not known; ignored");
  return std::nullopt;
}

}  // namespace ui::markup
