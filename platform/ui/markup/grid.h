#pragma once

// Grid: children in cells of columns and rows, each column and row fixed in pixels, as large
// as its content ("Auto") or a share of what is left ("*").

#include <vector>

#include "platform/ui/markup/panels.h"

namespace ui::markup {

// One column (Width) or row (Height) with its limits.
struct GridDefinition {
  GridLength size = GridLength::Star(1);
  int min = 0;
  int max = kInfinite;
};

// Contract as Element. A grid without definitions has one column and one row; a child's
// Grid.Column / Grid.Row beyond the last definition goes into the last one, and its span is
// cut at the last one.
class Grid : public Panel {
 public:
  Grid() : Panel("Grid") {}

  void AddColumn(GridDefinition column) { columns_.push_back(column); }
  void AddRow(GridDefinition row) { rows_.push_back(row); }
  const std::vector<GridDefinition>& columns() const { return columns_; }
  const std::vector<GridDefinition>& rows() const { return rows_; }
  // After layout: the widths of the columns and the heights of the rows.
  const std::vector<int>& column_sizes() const { return column_sizes_; }
  const std::vector<int>& row_sizes() const { return row_sizes_; }

 protected:
  Size MeasureOverride(Size available) override;
  void ArrangeOverride(const Rect& box) override;

 private:
  struct Cell {
    size_t column, column_span, row, row_span;
  };
  Cell CellOf(const Element& child) const;
  std::vector<GridDefinition> columns_;
  std::vector<GridDefinition> rows_;
  std::vector<int> column_sizes_;
  std::vector<int> row_sizes_;
};

}  // namespace ui::markup
