#pragma once

// The properties that markup elements carry, how an attribute name finds one (also as an
// attached name such as "Grid.Row" or "TextBlock.FontFamily"), and how its text is read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/ui/markup/types.h"

namespace ui::markup {

struct EnumName;

enum class Property : uint8_t {
  kWidth, kHeight, kMinWidth, kMinHeight, kMaxWidth, kMaxHeight,
  kMargin, kPadding, kBorderThickness,
  kHorizontalAlignment, kVerticalAlignment, kVisibility, kOpacity,
  kBackground, kBorderBrush, kForeground, kFill, kStroke,
  kCornerRadius, kStrokeThickness,
  kFontFamily, kFontSize, kFontWeight, kFontStyle, kTextDecorations,
  kTextWrapping, kTextTrimming, kTextAlignment,
  kOrientation,
  kGridRow, kGridColumn, kGridRowSpan, kGridColumnSpan,
  kCanvasLeft, kCanvasTop, kCanvasRight, kCanvasBottom,
  kName, kTag, kToolTip, kCursor, kText, kContent, kSource, kNavigateUri, kGroupName, kStyle,
  kIsChecked, kIsEnabled,
  kX1, kY1, kX2, kY2, kPoints,
  kStretch, kVerticalScrollBarVisibility, kHorizontalScrollBarVisibility,
  kMouseLeftButtonDown, kMouseLeftButtonUp, kMouseEnter, kMouseLeave, kClick,
  kCount
};

// Width and height use NaN for "Auto" (not set); colours and gradients are brushes; names,
// tags, texts and handler names are strings; enumerations, pixel counts, grid indexes, font
// weights, decoration bits and cursors are ints.
using PropertyValue = std::variant<std::monostate, double, int, bool, std::string, Thickness, Brush, std::vector<PointD>>;

enum class ValueKind {
  kLength,       // double, NaN for "Auto"
  kNumber,       // double
  kPixels,       // int
  kGridIndex,    // int >= 0
  kGridSpan,     // int >= 1
  kThickness,
  kBrush,
  kString,
  kBool,
  kEnum,         // int, from the property's names
  kFontWeight,   // int
  kDecorations,  // int bits
  kCursor,       // int (Cursor)
  kPoints,
};

struct PropertyInfo {
  const char* name;
  ValueKind kind;
  bool inherited;        // children without a value of their own take their parent's
  bool affects_measure;  // a change needs a new layout, not only a new paint
  const std::vector<EnumName>* names;  // kEnum
};

const PropertyInfo& InfoOf(Property property);

// The property an attribute or setter names: "Width", "Grid.Column", "Canvas.Top"; the text
// properties also through an owner ("TextBlock.FontSize", "TextElement.FontFamily"). Names
// are compared without regard to case.
std::optional<Property> PropertyFromName(std::string_view name);

// Reads `text` as a value of `property`; nothing when it is not one.
std::optional<PropertyValue> ParsePropertyValue(Property property, std::string_view text);

}  // namespace ui::markup
