#pragma once

// Reading attribute texts into values, as tolerant as the markup texts need: blanks around
// numbers and separators, commas or blanks between the parts of a thickness or a point list,
// names compared without regard to case.
//
// Every function returns nothing for a text it cannot read; the caller keeps its old value.
// Safe from any thread except the system colours, which read the toolkit's palette (UI thread).

#include <optional>
#include <string_view>
#include <vector>

#include "platform/ui/markup/types.h"

namespace ui::markup {

// The white space of markup: blank, tab, carriage return, line feed.
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// "14", "-5", ".2", "1e2", optionally followed by "px".
std::optional<double> ParseNumber(std::string_view text);
// A number rounded to whole pixels.
std::optional<int> ParsePixels(std::string_view text);
// One, two (left-right, top-bottom) or four (left, top, right, bottom) numbers.
std::optional<Thickness> ParseThickness(std::string_view text);
// "#RGB", "#ARGB", "#RRGGBB", "#AARRGGBB", a colour name ("Gray", "Transparent"), or
// "{x:Static SystemColors.NameBrush}" / "{x:Static SystemColors.NameColor}".
std::optional<Color32> ParseColor(std::string_view text);
// A colour as a solid brush; an empty text is no brush.
std::optional<Brush> ParseBrush(std::string_view text);
// "True"/"False", "1"/"0", "yes"/"no".
std::optional<bool> ParseBool(std::string_view text);
// "Auto", "*", "2*", "0.5*" or pixels.
std::optional<GridLength> ParseGridLength(std::string_view text);
// "x, y" or "x y".
std::optional<PointD> ParsePoint(std::string_view text);
// Pairs of numbers separated by blanks or commas ("0 0,10 5,"); a lone number at the end is
// dropped.
std::vector<PointD> ParsePoints(std::string_view text);
// Weight names ("Normal" 400, "SemiBold" 600, "Bold" 700, ...) or a number from 1 to 999.
std::optional<int> ParseFontWeight(std::string_view text);
// Decoration names separated by commas or blanks ("Underline", "Strikethrough", "OverLine",
// "Baseline"); "" and "None" are none.
std::optional<uint8_t> ParseTextDecorations(std::string_view text);
// "Hand", "Arrow", "IBeam", "Wait", "No"; any other name (also "" and "Normal") is the default.
Cursor ParseCursor(std::string_view text);

// Names of an enumeration, compared without regard to case.
struct EnumName {
  const char* name;
  int value;
};
std::optional<int> ParseEnum(std::string_view text, const std::vector<EnumName>& names);

// Blanks (space, tab, CR, LF) off both ends.
std::string_view Trim(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace ui::markup
