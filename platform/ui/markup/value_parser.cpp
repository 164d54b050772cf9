/*
 * Converts attribute text into typed values. Single numbers go through ParseNumber, and lists are
 * split by Words and read by ParseNumberList for thicknesses and points. Names of weights,
 * decorations and cursors are looked up in tables by ParseEnum. ParseColor chooses between hex
 * digits, the system palette and Qt's colour names, and ParseBrush wraps its result. Trimming and
 * splitting work on views into the caller's text, so that text must stay alive during the call.
 */
#include "platform/ui/markup/value_parser.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QString>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/os/hex_digits.h"

namespace ui::markup {

namespace {

// The words of a list separated by commas and blanks.
std::vector<std::string_view> Words(std::string_view text) {
  // A run of separators counts as one: "1,,2" and "1 , 2" both give two words, and a text of
  // separators alone gives none.
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && (IsBlank(text[at]) || text[at] == ',')) ++at;
    if (at >= text.size()) break;
    size_t end = at;
    while (end < text.size() && !IsBlank(text[end]) && text[end] != ',') ++end;
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// The numbers of a list separated by commas and blanks; nothing when one of them is not a
// number.
std::optional<std::vector<double>> ParseNumberList(std::string_view text) {
  std::vector<double> numbers;
  for (std::string_view word : Words(text)) {
    // Words have already been split at blanks, so "5px" is read here but "5 px" fails on the
    // separate word "px".
    const std::optional<double> number = ParseNumber(word);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  // Empty text yields an empty list rather than nothing, so callers have to check the count as
  // well.
  return numbers;
}

// Takes the digits after the "#". Alpha comes first when it is given, and the forms without it are
// opaque.
std::optional<Color32> ParseHexColor(std::string_view digits) {
  std::vector<int> values;
  for (char c : digits) {
    const int v = os::HexDigitValue(c);
    if (v < 0) return std::nullopt;
    values.push_back(v);
  }
  // Two digits make one byte: "80" gives 8 * 16 + 0 = 128.
  auto pair = [&](size_t i) { return static_cast<uint8_t>(values[i] * 16 + values[i + 1]); };
  // One digit stands for itself doubled: "8" gives 8 * 17 = 136, the same as "88", and "F" gives
  // 255.
  auto single = [&](size_t i) { return static_cast<uint8_t>(values[i] * 17); };
  // The digit count is settled before either lambda indexes into the values, so their indexes
  // always exist.
  switch (values.size()) {
    case 3: return Color32{255, single(0), single(1), single(2)};
    case 4: return Color32{single(0), single(1), single(2), single(3)};
    case 6: return Color32{255, pair(0), pair(2), pair(4)};
    case 8: return Color32{pair(0), pair(2), pair(4), pair(6)};
    default: return std::nullopt;
  }
}

Color32 FromQColor(const QColor& color) {
  return Color32{static_cast<uint8_t>(color.alpha()), static_cast<uint8_t>(color.red()),
                 static_cast<uint8_t>(color.green()), static_cast<uint8_t>(color.blue())};
}

// "{x:Static SystemColors.ControlBrush}": the desktop's colours of the same roles.
std::optional<Color32> ParseSystemColor(std::string_view text) {
  // Cuts off the braces. ParseColor has seen "{" at the front and "}" at the back, so the text has
  // at least two characters and the length cannot wrap around.
  text = Trim(text.substr(1, text.size() - 2));
  constexpr std::string_view kStatic = "x:Static";
  if (text.size() < kStatic.size() || !EqualsNoCase(text.substr(0, kStatic.size()), kStatic)) return std::nullopt;
  text = Trim(text.substr(kStatic.size()));
  constexpr std::string_view kPrefix = "SystemColors.";
  if (text.size() < kPrefix.size() || !EqualsNoCase(text.substr(0, kPrefix.size()), kPrefix)) return std::nullopt;
  std::string_view name = text.substr(kPrefix.size());
  for (std::string_view suffix : {std::string_view("BrushKey"), std::string_view("ColorKey"),
                                  std::string_view("Brush"), std::string_view("Color")}) {
    // Takes off one suffix at most, so "ControlBrush" and "ControlBrushKey" both become "Control".
    // A name that consists of the suffix alone is kept as it is.
    if (name.size() > suffix.size() && EqualsNoCase(name.substr(name.size() - suffix.size()), suffix)) {
      name = name.substr(0, name.size() - suffix.size());
      break;
    }
  }
  struct Role {
    const char* name;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
  };
  // Names are compared whole, so "Control" does not catch "ControlDark" and the order of rows is
  // free. Note that "Window" maps to the palette's Base role, while Qt's own Window role serves
  // "Menu".
  static const Role kRoles[] = {
      {"Control", QPalette::Active, QPalette::Button},
      {"ControlLight", QPalette::Active, QPalette::Midlight},
      {"ControlLightLight", QPalette::Active, QPalette::Light},
      {"ControlDark", QPalette::Active, QPalette::Mid},
      {"ControlDarkDark", QPalette::Active, QPalette::Dark},
      {"ControlText", QPalette::Active, QPalette::ButtonText},
      {"Window", QPalette::Active, QPalette::Base},
      {"WindowText", QPalette::Active, QPalette::Text},
      {"Highlight", QPalette::Active, QPalette::Highlight},
      {"HighlightText", QPalette::Active, QPalette::HighlightedText},
      {"GrayText", QPalette::Disabled, QPalette::Text},
      {"HotTrack", QPalette::Active, QPalette::Link},
      {"Info", QPalette::Active, QPalette::ToolTipBase},
      {"InfoText", QPalette::Active, QPalette::ToolTipText},
      {"Menu", QPalette::Active, QPalette::Window},
      {"MenuText", QPalette::Active, QPalette::WindowText},
  };
  for (const Role& role : kRoles) {
    // The palette is read on each call; a colour returned earlier does not follow a later palette
    // change.
    if (EqualsNoCase(name, role.name)) return FromQColor(QGuiApplication::palette().color(role.group, role.role));
  }
  return std::nullopt;
}

}  // namespace

// Narrows the view without copying; a text of blanks alone becomes empty.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts are needed because std::tolower is undefined for negative values, which bytes of
    // UTF-8 text can be where char is signed.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::optional<double> ParseNumber(std::string_view text) {
  text = Trim(text);
  // "12px" and "12 px" both leave "12". A bare "px" is too short for this test and is then refused
  // as a number.
  if (text.size() > 2 && EqualsNoCase(text.substr(text.size() - 2), "px")) text = Trim(text.substr(0, text.size() - 2));
  if (text.empty()) return std::nullopt;
  // strtod needs a terminating zero, which a view does not promise.
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  // The whole text must be used up, so "12abc" fails. The finite test refuses "inf", "nan" and
  // overflowing values such as "1e999".
  if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int> ParsePixels(std::string_view text) {
  const std::optional<double> number = ParseNumber(text);
  // The range is checked before rounding, so the result fits an int. Halves round away from zero:
  // 2.5 gives 3 and -2.5 gives -3.
  if (!number || std::fabs(*number) > kInfinite) return std::nullopt;
  return static_cast<int>(std::lround(*number));
}

std::optional<Thickness> ParseThickness(std::string_view text) {
  const auto numbers = ParseNumberList(text);
  if (!numbers) return std::nullopt;
  std::vector<int> v;
  for (double n : *numbers) {
    if (std::fabs(n) > kInfinite) return std::nullopt;
    v.push_back(static_cast<int>(std::lround(n)));
  }
  // "8,4" gives left 8, top 4, right 8, bottom 4. No numbers, three, or more than four are
  // refused.
  switch (v.size()) {
    case 1: return Thickness{v[0], v[0], v[0], v[0]};
    case 2: return Thickness{v[0], v[1], v[0], v[1]};
    case 4: return Thickness{v[0], v[1], v[2], v[3]};
    default: return std::nullopt;
  }
}

std::optional<Color32> ParseColor(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  if (text.front() == '#') return ParseHexColor(text.substr(1));
  if (text.front() == '{' && text.back() == '}') return ParseSystemColor(text);
  // Lets only plain letters through to Qt, so its other colour notations are not accepted here.
  for (char c : text) {
    if (!std::isalpha(static_cast<unsigned char>(c))) return std::nullopt;
  }
  const QColor named = QColor::fromString(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
  if (!named.isValid()) return std::nullopt;
  return FromQColor(named);
}

std::optional<Brush> ParseBrush(std::string_view text) {
  // A blank text is a readable value, the brush of kind kNone; nullopt is kept for texts that are
  // not a colour.
  if (Trim(text).empty()) return Brush{};
  const std::optional<Color32> color = ParseColor(text);
  if (!color) return std::nullopt;
  return Brush::Solid(*color);
}

std::optional<bool> ParseBool(std::string_view text) {
  text = Trim(text);
  if (EqualsNoCase(text, "true") || text == "1" || EqualsNoCase(text, "yes")) return true;
  if (EqualsNoCase(text, "false") || text == "0" || EqualsNoCase(text, "no")) return false;
  return std::nullopt;
}

std::optional<GridLength> ParseGridLength(std::string_view text) {
  text = Trim(text);
  if (EqualsNoCase(text, "auto")) return GridLength::Auto();
  // "2*" leaves the factor "2" and a lone "*" counts as 1. "0*" is accepted as a share of zero,
  // while "-1*" is refused.
  if (!text.empty() && text.back() == '*') {
    const std::string_view factor = Trim(text.substr(0, text.size() - 1));
    if (factor.empty()) return GridLength::Star(1);
    const std::optional<double> value = ParseNumber(factor);
    if (!value || *value < 0) return std::nullopt;
    return GridLength::Star(*value);
  }
  const std::optional<double> value = ParseNumber(text);
  if (!value || *value < 0) return std::nullopt;
  // Pixels are not rounded here, so "10.5" stays 10.5 in the GridLength.
  return GridLength::Pixels(*value);
}

std::optional<PointD> ParsePoint(std::string_view text) {
  const auto numbers = ParseNumberList(text);
  if (!numbers || numbers->size() != 2) return std::nullopt;
  return PointD{(*numbers)[0], (*numbers)[1]};
}

std::vector<PointD> ParsePoints(std::string_view text) {
  std::vector<PointD> points;
  const auto numbers = ParseNumberList(text);
  // One unreadable number gives up the whole list, not just its pair.
  if (!numbers) return points;
  // With the five numbers of "0 0,10 5,7" the loop stops at i = 4, leaving (0,0) and (10,5).
  for (size_t i = 0; i + 1 < numbers->size(); i += 2) points.push_back({(*numbers)[i], (*numbers)[i + 1]});
  return points;
}

std::optional<int> ParseFontWeight(std::string_view text) {
  static const std::vector<EnumName> kWeights = {
      {"Thin", 100},      {"ExtraLight", 200}, {"UltraLight", 200}, {"Light", 300},      {"Normal", 400},
      {"Regular", 400},   {"Medium", 500},     {"SemiBold", 600},   {"DemiBold", 600},   {"Bold", 700},
      {"ExtraBold", 800}, {"UltraBold", 800},  {"Black", 900},      {"Heavy", 900},      {"ExtraBlack", 950},
      {"UltraBlack", 950}};
  // Names are tried first, and any other text has to be a number.
  if (auto named = ParseEnum(text, kWeights)) return named;
  const std::optional<double> number = ParseNumber(text);
  if (!number || *number < 1 || *number > 999) return std::nullopt;
  // The fraction is cut off, not rounded: "450.7" gives 450.
  return static_cast<int>(*number);
}

std::optional<uint8_t> ParseTextDecorations(std::string_view text) {
  static const std::vector<EnumName> kDecorations = {
      {"Underline", kUnderline}, {"Strikethrough", kStrikethrough}, {"OverLine", kOverline},
      {"Baseline", kBaseline},   {"None", 0}};
  uint8_t bits = 0;
  for (std::string_view word : Words(text)) {
    const std::optional<int> bit = ParseEnum(word, kDecorations);
    if (!bit) return std::nullopt;
    // The bits add up: "Underline, OverLine" gives 1 | 4 = 5. "None" adds nothing, so beside
    // another name it has no effect.
    bits |= static_cast<uint8_t>(*bit);
  }
  return bits;
}

// This has no way to report an unreadable text, so every name outside the table ends as kDefault.
Cursor ParseCursor(std::string_view text) {
  static const std::vector<EnumName> kCursors = {{"Hand", static_cast<int>(Cursor::kHand)},
                                                 {"Arrow", static_cast<int>(Cursor::kArrow)},
                                                 {"IBeam", static_cast<int>(Cursor::kIBeam)},
                                                 {"Wait", static_cast<int>(Cursor::kWait)},
                                                 {"No", static_cast<int>(Cursor::kNo)}};
  const std::optional<int> cursor = ParseEnum(text, kCursors);
  return cursor ? static_cast<Cursor>(*cursor) : Cursor::kDefault;
}

// Searches in table order and returns the first match, so two names may share a value, as "Black"
// and "Heavy" do.
std::optional<int> ParseEnum(std::string_view text, const std::vector<EnumName>& names) {
  text = Trim(text);
  for (const EnumName& entry : names) {
    if (EqualsNoCase(text, entry.name)) return entry.value;
  }
  return std::nullopt;
}

}  // namespace ui::markup
