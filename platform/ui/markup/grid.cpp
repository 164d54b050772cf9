#include "platform/ui/markup/grid.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ui::markup {

namespace {

const std::vector<GridDefinition>& OrOne(const std::vector<GridDefinition>& definitions) {
  static const std::vector<GridDefinition> kOne = {GridDefinition{}};
  return definitions.empty() ? kOne : definitions;
}

int Clamp(const GridDefinition& d, int size) { return std::clamp(size, d.min, std::max(d.min, d.max)); }

int SumRange(const std::vector<int>& sizes, size_t first, size_t count) {
  int sum = 0;
  for (size_t i = first; i < first + count && i < sizes.size(); ++i) sum = std::min(kInfinite, sum + sizes[i]);
  return sum;
}

// Gives the star definitions their shares of `space` (what the pixel and auto ones left),
// each within its limits; with no limit on the space they keep the sizes they have.
void ResolveStars(const std::vector<GridDefinition>& definitions, std::vector<int>& sizes, int space) {
  if (space >= kInfinite) return;
  std::vector<size_t> open;
  for (size_t i = 0; i < definitions.size(); ++i) {
    if (definitions[i].size.unit == GridLength::Unit::kStar) open.push_back(i);
  }
  int fixed = 0;
  for (size_t i = 0; i < definitions.size(); ++i) {
    if (definitions[i].size.unit != GridLength::Unit::kStar) fixed += sizes[i];
  }
  int left = std::max(0, space - fixed);
  // Definitions whose share breaks a limit take the limit and leave the share of the others.
  bool settled = false;
  while (!settled && !open.empty()) {
    settled = true;
    double weights = 0;
    for (size_t i : open) weights += definitions[i].size.value;
    for (size_t n = 0; n < open.size(); ++n) {
      const GridDefinition& d = definitions[open[n]];
      const int share = weights > 0 ? static_cast<int>(left * d.size.value / weights) : 0;
      if (share < d.min || share > d.max) {
        sizes[open[n]] = Clamp(d, share);
        left = std::max(0, left - sizes[open[n]]);
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(n));
        settled = false;
        break;
      }
    }
  }
  double weights = 0;
  for (size_t i : open) weights += definitions[i].size.value;
  int given = 0;
  for (size_t n = 0; n < open.size(); ++n) {
    const GridDefinition& d = definitions[open[n]];
    // The last share takes what rounding left over, so the definitions fill the space.
    const int share = n + 1 == open.size() ? left - given
                                           : (weights > 0 ? static_cast<int>(left * d.size.value / weights) : 0);
    sizes[open[n]] = std::max(0, share);
    given += sizes[open[n]];
  }
}

// Starting sizes: pixels for pixel definitions, the minimum for the others.
std::vector<int> StartSizes(const std::vector<GridDefinition>& definitions) {
  std::vector<int> sizes;
  for (const GridDefinition& d : definitions) {
    sizes.push_back(d.size.unit == GridLength::Unit::kPixel ? Clamp(d, static_cast<int>(std::lround(d.size.value)))
                                                            : d.min);
  }
  return sizes;
}

// Makes the auto (and, with `stars_too`, star) definitions that `first`..`first + count`
// cover large enough for `needed`: the extra goes to the last such definition.
void Grow(const std::vector<GridDefinition>& definitions, std::vector<int>& sizes, size_t first, size_t count,
          int needed, bool stars_too) {
  const int have = SumRange(sizes, first, count);
  if (needed <= have) return;
  for (size_t i = first + count; i-- > first;) {
    const GridLength::Unit unit = definitions[i].size.unit;
    if (unit == GridLength::Unit::kAuto || (stars_too && unit == GridLength::Unit::kStar)) {
      sizes[i] = Clamp(definitions[i], sizes[i] + needed - have);
      return;
    }
  }
}

// The space a child gets in the first pass: the sum of its definitions when they are all in
// pixels, else no limit (it tells how large it wants to be).
int SumRangeOrInfinite(const std::vector<GridDefinition>& definitions, const std::vector<int>& sizes, size_t first,
                       size_t count) {
  for (size_t i = first; i < first + count; ++i) {
    if (definitions[i].size.unit != GridLength::Unit::kPixel) return kInfinite;
  }
  return SumRange(sizes, first, count);
}

}  // namespace

Grid::Cell Grid::CellOf(const Element& child) const {
  const size_t columns = OrOne(columns_).size();
  const size_t rows = OrOne(rows_).size();
  Cell cell;
  cell.column = std::min<size_t>(std::max(0, child.GetInt(Property::kGridColumn, 0)), columns - 1);
  cell.row = std::min<size_t>(std::max(0, child.GetInt(Property::kGridRow, 0)), rows - 1);
  cell.column_span = std::min<size_t>(std::max(1, child.GetInt(Property::kGridColumnSpan, 1)), columns - cell.column);
  cell.row_span = std::min<size_t>(std::max(1, child.GetInt(Property::kGridRowSpan, 1)), rows - cell.row);
  return cell;
}

Size Grid::MeasureOverride(Size available) {
  const auto& columns = OrOne(columns_);
  const auto& rows = OrOne(rows_);
  std::vector<int> widths = StartSizes(columns);
  std::vector<int> heights = StartSizes(rows);
  auto spans_only = [](const std::vector<GridDefinition>& definitions, size_t first, size_t count,
                       GridLength::Unit unit) {
    for (size_t i = first; i < first + count; ++i) {
      if (definitions[i].size.unit == unit) return true;
    }
    return false;
  };

  // Widths: children that touch no star column size the auto columns at their own width;
  // then the star columns share what is left, and children in star columns are measured at
  // the width they got.
  for (const auto& child : children()) {
    const Cell cell = CellOf(*child);
    if (spans_only(columns, cell.column, cell.column_span, GridLength::Unit::kStar)) continue;
    child->Measure({SumRangeOrInfinite(columns, widths, cell.column, cell.column_span), kInfinite});
    Grow(columns, widths, cell.column, cell.column_span, child->desired_size().width, false);
  }
  std::vector<int> star_widths = widths;
  ResolveStars(columns, star_widths, available.width);
  const bool width_open = available.width >= kInfinite;
  for (const auto& child : children()) {
    const Cell cell = CellOf(*child);
    if (!spans_only(columns, cell.column, cell.column_span, GridLength::Unit::kStar)) continue;
    child->Measure({width_open ? kInfinite : SumRange(star_widths, cell.column, cell.column_span), kInfinite});
    // A star column asks for what its content needs, at most its share.
    const int needed = width_open ? child->desired_size().width
                                  : std::min(child->desired_size().width, SumRange(star_widths, cell.column, cell.column_span));
    Grow(columns, widths, cell.column, cell.column_span, needed, true);
  }

  // Heights, with every child measured at the width of its columns.
  for (const auto& child : children()) {
    const Cell cell = CellOf(*child);
    const bool touches_star = spans_only(rows, cell.row, cell.row_span, GridLength::Unit::kStar);
    const int width = spans_only(columns, cell.column, cell.column_span, GridLength::Unit::kStar) && !width_open
                          ? SumRange(star_widths, cell.column, cell.column_span)
                          : SumRange(widths, cell.column, cell.column_span);
    child->Measure({width, SumRangeOrInfinite(rows, heights, cell.row, cell.row_span)});
    Grow(rows, heights, cell.row, cell.row_span, child->desired_size().height, touches_star);
  }
  column_sizes_ = widths;
  row_sizes_ = heights;
  return {SumRange(widths, 0, widths.size()), SumRange(heights, 0, heights.size())};
}

void Grid::ArrangeOverride(const Rect& box) {
  const auto& columns = OrOne(columns_);
  const auto& rows = OrOne(rows_);
  std::vector<int> widths = column_sizes_.size() == columns.size() ? column_sizes_ : StartSizes(columns);
  std::vector<int> heights = row_sizes_.size() == rows.size() ? row_sizes_ : StartSizes(rows);
  // Pixel and auto definitions keep their measured sizes; the stars share the rest of the box.
  ResolveStars(columns, widths, box.Width());
  ResolveStars(rows, heights, box.Height());
  column_sizes_ = widths;
  row_sizes_ = heights;
  for (const auto& child : children()) {
    const Cell cell = CellOf(*child);
    child->Arrange(Rect::FromSize(box.left + SumRange(widths, 0, cell.column), box.top + SumRange(heights, 0, cell.row),
                                  SumRange(widths, cell.column, cell.column_span),
                                  SumRange(heights, cell.row, cell.row_span)));
  }
}

}  // namespace ui::markup
