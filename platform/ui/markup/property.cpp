/*
 * Keeps one table row per property and drives both lookups from it. PropertyFromName turns an
 * attribute name into a row's index, which is the Property itself; ParsePropertyValue takes that
 * row's kind to choose a reader and stores the result in the variant alternative that belongs to
 * the kind. The name lists for enumerations hang off the rows by pointer, so adding an enumerated
 * property means adding a list, a row and an enumerator at the same position.
 */
#include "platform/ui/markup/property.h"

#include <cmath>
#include <limits>

#include "platform/ui/markup/value_parser.h"

namespace ui::markup {

namespace {

// Each list pairs the words of the markup with the enumerator's number, since an enumerated value
// is stored as a plain int. Code reading the value back has to use the same enumeration.
const std::vector<EnumName> kHorizontalAlignments = {
    {"Stretch", static_cast<int>(HorizontalAlignment::kStretch)},
    {"Left", static_cast<int>(HorizontalAlignment::kLeft)},
    {"Center", static_cast<int>(HorizontalAlignment::kCenter)},
    {"Right", static_cast<int>(HorizontalAlignment::kRight)}};
// Kept apart from the horizontal list although "Stretch" and "Center" occur in both: the numbers
// come from a different enumeration.
const std::vector<EnumName> kVerticalAlignments = {
    {"Stretch", static_cast<int>(VerticalAlignment::kStretch)},
    {"Top", static_cast<int>(VerticalAlignment::kTop)},
    {"Center", static_cast<int>(VerticalAlignment::kCenter)},
    {"Bottom", static_cast<int>(VerticalAlignment::kBottom)}};
const std::vector<EnumName> kVisibilities = {{"Visible", static_cast<int>(Visibility::kVisible)},
                                             {"Hidden", static_cast<int>(Visibility::kHidden)},
                                             {"Collapsed", static_cast<int>(Visibility::kCollapsed)}};
const std::vector<EnumName> kOrientations = {{"Vertical", static_cast<int>(Orientation::kVertical)},
                                             {"Horizontal", static_cast<int>(Orientation::kHorizontal)}};
// Two words share one value here, so "WrapWithOverflow" lays out exactly as "Wrap" and cannot be
// told from it after parsing.
const std::vector<EnumName> kWrappings = {{"NoWrap", static_cast<int>(TextWrapping::kNoWrap)},
                                          {"Wrap", static_cast<int>(TextWrapping::kWrap)},
                                          {"WrapWithOverflow", static_cast<int>(TextWrapping::kWrap)}};
const std::vector<EnumName> kTrimmings = {{"None", static_cast<int>(TextTrimming::kNone)},
                                          {"CharacterEllipsis", static_cast<int>(TextTrimming::kCharacterEllipsis)},
                                          {"WordEllipsis", static_cast<int>(TextTrimming::kWordEllipsis)}};
const std::vector<EnumName> kTextAlignments = {{"Left", static_cast<int>(TextAlignment::kLeft)},
                                               {"Center", static_cast<int>(TextAlignment::kCenter)},
                                               {"Right", static_cast<int>(TextAlignment::kRight)},
                                               {"Justify", static_cast<int>(TextAlignment::kJustify)}};
const std::vector<EnumName> kFontStyles = {{"Normal", static_cast<int>(FontStyle::kNormal)},
                                           {"Italic", static_cast<int>(FontStyle::kItalic)},
                                           {"Oblique", static_cast<int>(FontStyle::kOblique)}};
// Used by the rows of both the vertical and the horizontal scroll bar.
const std::vector<EnumName> kScrollBarVisibilities = {
    {"Disabled", static_cast<int>(ScrollBarVisibility::kDisabled)},
    {"Auto", static_cast<int>(ScrollBarVisibility::kAuto)},
    {"Hidden", static_cast<int>(ScrollBarVisibility::kHidden)},
    {"Visible", static_cast<int>(ScrollBarVisibility::kVisible)}};
const std::vector<EnumName> kStretches = {{"None", static_cast<int>(Stretch::kNone)},
                                          {"Fill", static_cast<int>(Stretch::kFill)},
                                          {"Uniform", static_cast<int>(Stretch::kUniform)},
                                          {"UniformToFill", static_cast<int>(Stretch::kUniformToFill)}};

// Indexed by Property.
const PropertyInfo kInfos[] = {
    {"Width", ValueKind::kLength, false, true, nullptr},
    {"Height", ValueKind::kLength, false, true, nullptr},
    {"MinWidth", ValueKind::kPixels, false, true, nullptr},
    {"MinHeight", ValueKind::kPixels, false, true, nullptr},
    {"MaxWidth", ValueKind::kPixels, false, true, nullptr},
    {"MaxHeight", ValueKind::kPixels, false, true, nullptr},
    {"Margin", ValueKind::kThickness, false, true, nullptr},
    {"Padding", ValueKind::kThickness, false, true, nullptr},
    {"BorderThickness", ValueKind::kThickness, false, true, nullptr},
    {"HorizontalAlignment", ValueKind::kEnum, false, true, &kHorizontalAlignments},
    {"VerticalAlignment", ValueKind::kEnum, false, true, &kVerticalAlignments},
    {"Visibility", ValueKind::kEnum, false, true, &kVisibilities},
    {"Opacity", ValueKind::kNumber, false, false, nullptr},
    {"Background", ValueKind::kBrush, false, false, nullptr},
    {"BorderBrush", ValueKind::kBrush, false, false, nullptr},
    {"Foreground", ValueKind::kBrush, true, false, nullptr},
    {"Fill", ValueKind::kBrush, false, false, nullptr},
    {"Stroke", ValueKind::kBrush, false, false, nullptr},
    {"CornerRadius", ValueKind::kThickness, false, false, nullptr},
    {"StrokeThickness", ValueKind::kNumber, false, true, nullptr},
    {"FontFamily", ValueKind::kString, true, true, nullptr},
    {"FontSize", ValueKind::kNumber, true, true, nullptr},
    {"FontWeight", ValueKind::kFontWeight, true, true, nullptr},
    {"FontStyle", ValueKind::kEnum, true, true, &kFontStyles},
    {"TextDecorations", ValueKind::kDecorations, true, false, nullptr},
    {"TextWrapping", ValueKind::kEnum, false, true, &kWrappings},
    {"TextTrimming", ValueKind::kEnum, false, true, &kTrimmings},
    {"TextAlignment", ValueKind::kEnum, false, true, &kTextAlignments},
    {"Orientation", ValueKind::kEnum, false, true, &kOrientations},
    {"Grid.Row", ValueKind::kGridIndex, false, true, nullptr},
    {"Grid.Column", ValueKind::kGridIndex, false, true, nullptr},
    {"Grid.RowSpan", ValueKind::kGridSpan, false, true, nullptr},
    {"Grid.ColumnSpan", ValueKind::kGridSpan, false, true, nullptr},
    {"Canvas.Left", ValueKind::kNumber, false, true, nullptr},
    {"Canvas.Top", ValueKind::kNumber, false, true, nullptr},
    {"Canvas.Right", ValueKind::kNumber, false, true, nullptr},
    {"Canvas.Bottom", ValueKind::kNumber, false, true, nullptr},
    {"Name", ValueKind::kString, false, false, nullptr},
    {"Tag", ValueKind::kString, false, false, nullptr},
    {"ToolTip", ValueKind::kString, false, false, nullptr},
    {"Cursor", ValueKind::kCursor, false, false, nullptr},
    {"Text", ValueKind::kString, false, true, nullptr},
    {"Content", ValueKind::kString, false, true, nullptr},
    {"Source", ValueKind::kString, false, true, nullptr},
    {"NavigateUri", ValueKind::kString, false, false, nullptr},
    {"GroupName", ValueKind::kString, false, false, nullptr},
    {"Style", ValueKind::kString, false, true, nullptr},
    {"IsChecked", ValueKind::kBool, false, false, nullptr},
    {"IsEnabled", ValueKind::kBool, true, false, nullptr},
    {"X1", ValueKind::kNumber, false, true, nullptr},
    {"Y1", ValueKind::kNumber, false, true, nullptr},
    {"X2", ValueKind::kNumber, false, true, nullptr},
    {"Y2", ValueKind::kNumber, false, true, nullptr},
    {"Points", ValueKind::kPoints, false, true, nullptr},
    {"Stretch", ValueKind::kEnum, false, true, &kStretches},
    {"VerticalScrollBarVisibility", ValueKind::kEnum, false, true, &kScrollBarVisibilities},
    {"HorizontalScrollBarVisibility", ValueKind::kEnum, false, true, &kScrollBarVisibilities},
    {"MouseLeftButtonDown", ValueKind::kString, false, false, nullptr},
    {"MouseLeftButtonUp", ValueKind::kString, false, false, nullptr},
    {"MouseEnter", ValueKind::kString, false, false, nullptr},
    {"MouseLeave", ValueKind::kString, false, false, nullptr},
    {"Click", ValueKind::kString, false, false, nullptr},
};
// Catches a missing or surplus row, but not two rows in the wrong order: with "Width" and "Height"
// swapped this would still compile, and each attribute would set the other property. New rows must
// go where the enumerator stands.
static_assert(sizeof(kInfos) / sizeof(kInfos[0]) == static_cast<size_t>(Property::kCount));

// The owners through which markup sets the inherited text properties on any element.
constexpr std::string_view kTextOwners[] = {"TextBlock", "TextElement", "Control"};

}  // namespace

// The index is not checked, so kCount must not be passed; it would read one past the last row.
const PropertyInfo& InfoOf(Property property) { return kInfos[static_cast<size_t>(property)]; }

// Tries the whole name first, then an owner before the first dot. "Grid.Row" is found at once
// because its row holds the dotted name. "TextBlock.FontSize" has no row, so the owner "TextBlock"
// is split off and "FontSize" is looked up alone.
std::optional<Property> PropertyFromName(std::string_view name) {
  name = Trim(name);
  for (size_t i = 0; i < static_cast<size_t>(Property::kCount); ++i) {
    if (EqualsNoCase(name, kInfos[i].name)) return static_cast<Property>(i);
  }
  const size_t dot = name.find('.');
  // A plain name that matched no row ends here as unknown.
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view owner = name.substr(0, dot);
  for (std::string_view text_owner : kTextOwners) {
    if (!EqualsNoCase(owner, text_owner)) continue;
    // The rest goes through the same lookup, so blanks after the dot are dropped and a further
    // text owner may follow: "Control.TextBlock.FontSize" also gives FontSize. Each round removes
    // an owner, so the recursion ends.
    const std::optional<Property> own = PropertyFromName(name.substr(dot + 1));
    // Restricts the owners to inherited properties: "TextBlock.Width" finds Width, but its row is
    // not inherited, so the name is refused. "TextBlock.TextWrapping" is refused for the same
    // reason, while "Control.IsEnabled" passes.
    if (own && InfoOf(*own).inherited) return own;
  }
  return std::nullopt;
}

// An empty result means the text gave no value to set, which is different from a value that says
// "Auto". The kind decides both the reader and the type in the variant, so readers of a property
// must ask for the type its kind names.
std::optional<PropertyValue> ParsePropertyValue(Property property, std::string_view text) {
  const PropertyInfo& info = InfoOf(property);
  switch (info.kind) {
    case ValueKind::kLength: {
      // NaN is a real value here, so an explicit "Auto" can be stored. It compares unequal even to
      // itself, so it has to be tested with isnan.
      if (EqualsNoCase(Trim(text), "auto")) return PropertyValue(std::numeric_limits<double>::quiet_NaN());
      const std::optional<double> number = ParseNumber(text);
      // Zero is a valid length; a negative one is refused.
      if (!number || *number < 0) return std::nullopt;
      return PropertyValue(*number);
    }
    case ValueKind::kNumber:
      // No range is checked, unlike for lengths: Canvas.Left or X1 may well be negative, and
      // Opacity and FontSize also pass as read.
      if (auto number = ParseNumber(text)) return PropertyValue(*number);
      return std::nullopt;
    case ValueKind::kPixels:
      // "Auto" as a minimum or maximum means no limit of its own.
      if (EqualsNoCase(Trim(text), "auto")) return std::nullopt;
      // Stored as int, not double, unlike Width and Height; the caller cannot tell "Auto" from
      // unreadable text, as both give nothing.
      if (auto pixels = ParsePixels(text)) return PropertyValue(*pixels);
      return std::nullopt;
    case ValueKind::kGridIndex:
    case ValueKind::kGridSpan: {
      const std::optional<int> index = ParsePixels(text);
      // Indexes count from 0, but a span covers at least its own cell: "0" is good for Grid.Row
      // and refused for Grid.RowSpan. There is no upper limit here, because the number of rows and
      // columns is not known at this point.
      const int lowest = info.kind == ValueKind::kGridSpan ? 1 : 0;
      if (!index || *index < lowest) return std::nullopt;
      return PropertyValue(*index);
    }
    case ValueKind::kThickness:
      // CornerRadius has this kind too, so its value is also held in a Thickness.
      if (auto thickness = ParseThickness(text)) return PropertyValue(*thickness);
      return std::nullopt;
    case ValueKind::kBrush:
      if (auto brush = ParseBrush(text)) return PropertyValue(*brush);
      return std::nullopt;
    case ValueKind::kString:
      // Kept exactly as written, with blanks and even when empty, so a string property never fails
      // to parse.
      return PropertyValue(std::string(text));
    case ValueKind::kBool:
      if (auto flag = ParseBool(text)) return PropertyValue(*flag);
      return std::nullopt;
    case ValueKind::kEnum:
      // The names are dereferenced without a check, so every kEnum row has to give a list; a null
      // there would crash on the first such attribute.
      if (auto value = ParseEnum(text, *info.names)) return PropertyValue(*value);
      return std::nullopt;
    case ValueKind::kFontWeight:
      if (auto weight = ParseFontWeight(text)) return PropertyValue(*weight);
      return std::nullopt;
    case ValueKind::kDecorations:
      // The cast selects the int alternative of the variant, where readers expect the bits.
      if (auto bits = ParseTextDecorations(text)) return PropertyValue(static_cast<int>(*bits));
      return std::nullopt;
    case ValueKind::kCursor:
      // There is no failure path for cursors: whatever ParseCursor returns for the text is stored
      // as the value.
      return PropertyValue(static_cast<int>(ParseCursor(text)));
    case ValueKind::kPoints:
      // Points have no failure path either; the list is stored as it comes back.
      return PropertyValue(ParsePoints(text));
  }
  // Each kind returns within the switch, so this is reached only by a kind without a case. A new
  // ValueKind would end here and have its values dropped until it gets one.
  return std::nullopt;
}

}  // namespace ui::markup
