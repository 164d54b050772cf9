#pragma once

// The values that markup attributes carry: lengths, thicknesses, colours with opacity, brushes
// and the enumerations of layout and text.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ui::markup {

// Sizes in pixels; kInfinite stands for "no limit" (a StackPanel's height, a ScrollViewer's
// content) and survives the additions and subtractions of layout.
inline constexpr int kInfinite = 1 << 29;

// `size` less `amount`: kInfinite stays infinite, a finite size goes no lower than 0.
inline int Less(int size, int amount) { return size >= kInfinite ? kInfinite : std::max(0, size - amount); }

// A colour with its opacity (alpha 255 is opaque).
struct Color32 {
  uint8_t alpha = 0;
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  static constexpr Color32 Opaque(uint8_t r, uint8_t g, uint8_t b) { return {255, r, g, b}; }
  bool operator==(const Color32&) const = default;
};

struct GradientStop {
  Color32 color;
  double offset = 0;  // 0 at the start point, 1 at the end point; stops beyond are allowed
  bool operator==(const GradientStop&) const = default;
};

// A solid colour, a linear gradient between two points given in fractions of the painted box,
// or nothing at all.
struct Brush {
  enum class Kind { kNone, kSolid, kLinearGradient };
  Kind kind = Kind::kNone;
  Color32 color;  // kSolid
  double start_x = 0, start_y = 0, end_x = 1, end_y = 1;  // kLinearGradient
  std::vector<GradientStop> stops;

  static Brush Solid(Color32 color) {
    Brush brush;
    brush.kind = Kind::kSolid;
    brush.color = color;
    return brush;
  }
  bool IsNone() const { return kind == Kind::kNone; }
  bool operator==(const Brush&) const = default;
};

struct Thickness {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Horizontal() const { return left + right; }
  int Vertical() const { return top + bottom; }
  bool operator==(const Thickness&) const = default;
};

// A grid column width or row height: pixels, "Auto" (the content's size) or a share of the
// rest ("*", "2*").
struct GridLength {
  enum class Unit { kPixel, kAuto, kStar };
  Unit unit = Unit::kStar;
  double value = 1;
  static GridLength Pixels(double v) { return {Unit::kPixel, v}; }
  static GridLength Auto() { return {Unit::kAuto, 0}; }
  static GridLength Star(double v = 1) { return {Unit::kStar, v}; }
  bool operator==(const GridLength&) const = default;
};

struct PointD {
  double x = 0;
  double y = 0;
  bool operator==(const PointD&) const = default;
};

enum class HorizontalAlignment { kStretch, kLeft, kCenter, kRight };
enum class VerticalAlignment { kStretch, kTop, kCenter, kBottom };
enum class Visibility { kVisible, kHidden, kCollapsed };
enum class Orientation { kVertical, kHorizontal };
enum class TextWrapping { kNoWrap, kWrap };
enum class TextTrimming { kNone, kCharacterEllipsis, kWordEllipsis };
enum class TextAlignment { kLeft, kCenter, kRight, kJustify };
enum class FontStyle { kNormal, kItalic, kOblique };
enum class ScrollBarVisibility { kDisabled, kAuto, kHidden, kVisible };
enum class Stretch { kNone, kFill, kUniform, kUniformToFill };
enum class Cursor { kDefault, kArrow, kHand, kIBeam, kWait, kNo };

// Text decorations as bits.
inline constexpr uint8_t kUnderline = 1;
inline constexpr uint8_t kStrikethrough = 2;
inline constexpr uint8_t kOverline = 4;
inline constexpr uint8_t kBaseline = 8;

}  // namespace ui::markup
