/*
 * Lays out children in two passes: MeasureOverride measures each child and adds up the panel's own
 * wish, then ArrangeOverride places the children by the desired sizes that pass left behind.
 * Arranging without measuring first would therefore work from stale sizes. The panels differ in
 * what they offer a child and in how they combine the answers.
 */
#include "platform/ui/markup/panels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui::markup {

namespace {

bool IsHorizontal(const Element& e, Orientation fallback) {
  return e.GetEnum(Property::kOrientation, fallback) == Orientation::kHorizontal;
}

// Holds totals at kInfinite, so a child that asks for unlimited space does not push the sum beyond
// that mark.
int Sum(int a, int b) { return std::min(kInfinite, a + b); }

}  // namespace

Size StackPanel::MeasureOverride(Size available) {
  const bool horizontal = IsHorizontal(*this, Orientation::kVertical);
  // The stacking direction is offered without limit, so children do not shrink to share it; across
  // it they get the panel's own limit.
  const Size offered = horizontal ? Size{kInfinite, available.height} : Size{available.width, kInfinite};
  Size size;
  for (const auto& child : children()) {
    child->Measure(offered);
    const Size d = child->desired_size();
    if (horizontal) {
      size.width = Sum(size.width, d.width);
      size.height = std::max(size.height, d.height);
    } else {
      // Stacked vertically, children of 30x10 and 50x20 give 50x30: the widest width and the
      // summed heights.
      size.width = std::max(size.width, d.width);
      size.height = Sum(size.height, d.height);
    }
  }
  return size;
}

void StackPanel::ArrangeOverride(const Rect& box) {
  const bool horizontal = IsHorizontal(*this, Orientation::kVertical);
  int at = horizontal ? box.left : box.top;
  for (const auto& child : children()) {
    const Size d = child->desired_size();
    if (horizontal) {
      // The child gets the full height of the box, whatever height it asked for.
      child->Arrange(Rect::FromSize(at, box.top, d.width, box.Height()));
      at += d.width;
    } else {
      child->Arrange(Rect::FromSize(box.left, at, box.Width(), d.height));
      at += d.height;
    }
  }
}

// Breaks the children into lines by their desired sizes, so they must have been measured. With
// limit 100 and widths 60, 30 and 20, the first two make 90 and the third would make 110, which
// gives the lines {first 0, count 2} and {first 2, count 1}. No children give no lines.
std::vector<WrapPanel::Line> WrapPanel::Lines(int limit) const {
  const bool horizontal = IsHorizontal(*this, Orientation::kHorizontal);
  std::vector<Line> lines;
  Line line;
  int used = 0;
  for (size_t i = 0; i < children().size(); ++i) {
    const Size d = children()[i]->desired_size();
    const int along = horizontal ? d.width : d.height;
    const int across = horizontal ? d.height : d.width;
    // The count test lets a child larger than the limit stand alone on its line; without it an
    // empty line would be pushed before such a child.
    if (line.count > 0 && used + along > limit) {
      lines.push_back(line);
      line = Line{i, 0, 0};
      used = 0;
    }
    if (line.count == 0) line.first = i;
    ++line.count;
    used = Sum(used, along);
    line.depth = std::max(line.depth, across);
  }
  if (line.count > 0) lines.push_back(line);
  return lines;
}

Size WrapPanel::MeasureOverride(Size available) {
  const bool horizontal = IsHorizontal(*this, Orientation::kHorizontal);
  // This has to come before Lines, which reads the desired sizes.
  for (const auto& child : children()) child->Measure(available);
  const int limit = horizontal ? available.width : available.height;
  Size size;
  for (const Line& line : Lines(limit)) {
    int along = 0;
    for (size_t i = line.first; i < line.first + line.count; ++i) {
      const Size d = children()[i]->desired_size();
      along = Sum(along, horizontal ? d.width : d.height);
    }
    if (horizontal) {
      // Children of 60x10, 30x15 and 20x10 within 100 give lines of 90x15 and 20x10, so the panel
      // asks for 90x25.
      size.width = std::max(size.width, along);
      size.height = Sum(size.height, line.depth);
    } else {
      size.height = std::max(size.height, along);
      size.width = Sum(size.width, line.depth);
    }
  }
  return size;
}

void WrapPanel::ArrangeOverride(const Rect& box) {
  const bool horizontal = IsHorizontal(*this, Orientation::kHorizontal);
  int across = horizontal ? box.top : box.left;
  // The lines are broken anew for the box actually given, so they can differ from the measured
  // ones when its size differs from what was offered.
  for (const Line& line : Lines(horizontal ? box.Width() : box.Height())) {
    int along = horizontal ? box.left : box.top;
    for (size_t i = line.first; i < line.first + line.count; ++i) {
      Element& child = *children()[i];
      const Size d = child.desired_size();
      if (horizontal) {
        child.Arrange(Rect::FromSize(along, across, d.width, line.depth));
        along += d.width;
      } else {
        child.Arrange(Rect::FromSize(across, along, line.depth, d.height));
        along += d.height;
      }
    }
    across += line.depth;
  }
}

Size Canvas::MeasureOverride(Size) {
  // The canvas ignores these sizes for itself, but ArrangeOverride needs them.
  for (const auto& child : children()) child->Measure({kInfinite, kInfinite});
  return {};
}

void Canvas::ArrangeOverride(const Rect& box) {
  // NaN marks a missing position, because 0 and negative numbers are valid ones.
  const double unset = std::numeric_limits<double>::quiet_NaN();
  for (const auto& child : children()) {
    const Size d = child->desired_size();
    const double left = child->GetNumber(Property::kCanvasLeft, unset);
    const double top = child->GetNumber(Property::kCanvasTop, unset);
    const double right = child->GetNumber(Property::kCanvasRight, unset);
    const double bottom = child->GetNumber(Property::kCanvasBottom, unset);
    int x = box.left;
    int y = box.top;
    if (!std::isnan(left)) {
      x += static_cast<int>(std::lround(left));
    } else if (!std::isnan(right)) {
      // Left wins when both are set. Otherwise Right is the gap to the right edge: in a box ending
      // at 200, Right 10 and width 50 give x 140.
      x = box.right - static_cast<int>(std::lround(right)) - d.width;
    }
    if (!std::isnan(top)) {
      y += static_cast<int>(std::lround(top));
    } else if (!std::isnan(bottom)) {
      y = box.bottom - static_cast<int>(std::lround(bottom)) - d.height;
    }
    child->Arrange(Rect::FromSize(x, y, d.width, d.height));
  }
}

}  // namespace ui::markup
