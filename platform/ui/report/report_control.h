#pragma once

// The report control: a list of records in columns, with a tree column, group rows, sorting,
// selection, per-record looks, check-box cells, a footer row and the no-items text.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/controls/control.h"
#include "platform/ui/controls/header_style.h"
#include "platform/ui/report/report_notifications.h"
#include "platform/ui/report/report_record.h"
#include "platform/ui/report/report_rows.h"
#include "platform/ui/window/color.h"

namespace ui {

class ImageManager;
namespace markup {
class MarkupContext;
class MarkupDocument;
}  // namespace markup

enum class ReportAlign { kLeft, kCenter, kRight };

// How grid lines (between rows, between columns) and a tree column's lines are drawn.
enum class ReportLineStyle { kNone, kSolid, kDotted };

// A column: which record item it shows (`item_index`), its header caption (drawn by the markup
// renderer when `header_markup` is set), width in pixels,
// visibility and alignment. A sortable column sorts the rows when its header is clicked; the
// tree column draws the expand buttons of rows with children. The footer text shows in the
// footer row when the control shows one.
struct ReportColumn {
  int item_index = 0;
  std::string caption;
  std::string header_markup;
  int width = 80;
  bool visible = true;
  ReportAlign align = ReportAlign::kLeft;
  bool sortable = true;
  bool tree_column = false;
  std::string footer_text;
  // The column takes whatever width the control's other columns leave it (the list's single
  // column that follows the control's width), never less than the minimum a header section has.
  bool fills_width = false;
};

// Where a point of the control lies (see ReportControl::HitTest).
enum class ReportHitArea { kNone, kHeader, kRow, kGroupRow, kExpandButton, kCheckBox, kFooter };
struct ReportHitInfo {
  ReportHitArea area = ReportHitArea::kNone;
  int row = -1;
  int column = -1;
  bool operator==(const ReportHitInfo&) const = default;
};

// How one cell is drawn; the paint hook may change any of it.
struct ReportCellLook {
  std::string text;
  Color text_color;
  Color background;
  bool bold = false;
};

// Contract as Control; UI thread. The control owns its records (records()) and shows them as
// rows once Populate has run: Populate rebuilds the rows from the records under the sort and
// group orders and keeps the selection and focus on the same records where they still have
// rows. Rows are numbered in display order over the expanded rows only (a collapsed row's
// children have no number until it expands). Before a record goes (records().Remove,
// RemoveAll, a record's RemoveChild) the control drops its rows, so nothing draws or asks a
// record that is gone; the rows come back, with the selection and focus of the records that
// stay, at the next Populate, which the control runs itself at the end of the update or, outside
// one, when the UI thread next serves its events. Between BeginUpdate and the matching EndUpdate
// nothing is repainted and Populate is put off to EndUpdate, so a batch of changes costs one
// rebuild. Notifications (NotifyReport, codes of rn) go to the parent synchronously; the user's
// clicks and keys and the program's calls both send rn::kSelectionChanged when the selection
// changes. Coordinates are the control's client pixels.
class ReportControl : public Control {
 public:
  ReportControl();
  ~ReportControl() override;

  // Columns, by the index AddColumn returned.
  int AddColumn(const ReportColumn& column);
  int GetColumnCount() const { return static_cast<int>(columns_.size()); }
  // Drops every column (and the sort and group orders that name them); the records stay.
  void RemoveAllColumns();
  // Null for a bad index.
  const ReportColumn* GetColumn(int index) const;
  // Each false for a bad index.
  bool SetColumnWidth(int index, int width);
  // The pixels `text` takes in the cells' font (with `header`, in the column header's); 0 before
  // the window exists.
  int GetTextWidth(std::string_view text, bool header) const;
  bool SetColumnVisible(int index, bool visible);
  bool SetColumnCaption(int index, std::string_view caption);
  bool SetColumnFooter(int index, std::string_view text);
  // The column's width as shown now (0 while hidden or before the control exists).
  int GetShownColumnWidth(int index) const;
  // Automatic column sizing: the shown columns share the control's whole width in the
  // proportions of their widths, at every size of the control (growing and shrinking), so no
  // horizontal scroll bar shows; a column the user drags wider takes the room from the column
  // after it. Off by default (the columns keep their widths and scroll).
  void SetAutoColumnSizing(bool on);
  bool IsAutoColumnSizing() const { return auto_column_sizing_; }

  ReportRecords& records() { return records_; }
  const ReportRecords& records() const { return records_; }
  // records().Add, for brevity.
  ReportRecord* AddRecord(std::unique_ptr<ReportRecord> record);
  void Populate();
  void BeginUpdate();
  void EndUpdate();
  // Repaints the rows after changes of texts, checks or looks of records that already have
  // rows (no rebuild).
  void RedrawRows();

  // Sort and group orders (column indexes with a direction; a key's item_index here is a
  // column index). Setting one repopulates. A header click on a sortable column makes it the
  // only sort key, ascending, or flips its direction when it already is.
  void SetSortOrder(std::vector<ReportOrderKey> columns);
  const std::vector<ReportOrderKey>& sort_order() const { return sort_order_; }
  void SetGroupOrder(std::vector<ReportOrderKey> columns);
  const std::vector<ReportOrderKey>& group_order() const { return group_order_; }

  int GetRowCount() const { return static_cast<int>(shown_rows_.size()); }
  // Null for a bad number.
  const ReportRow* GetRow(int row) const;
  // The row of a record, -1 when it has none now (not populated, or below a collapsed row).
  int FindRow(const ReportRecord* record) const;
  // Expands or collapses a row with children (a group row or a record with children); false
  // when the row has none. Sends rn::kRowExpandChanged when the state changes.
  bool ExpandRow(int row, bool expand);
  void ExpandAll(bool expand);

  // Selection: rows in display order. In single selection (the default) selecting a row
  // deselects the others; `add` keeps them in multiple selection.
  void SetMultipleSelection(bool multiple);
  std::vector<int> GetSelectedRows() const;
  bool SelectRow(int row, bool add = false);
  void ClearSelection();
  // The focused row (-1 none). SetFocusedRow also selects it alone and scrolls it into view;
  // false for a bad number.
  int GetFocusedRow() const;
  bool SetFocusedRow(int row);
  bool EnsureVisible(int row);
  // The first row shown at the top (the vertical scroll position); -1 without rows. SetTopRow
  // scrolls so that the row is at the top as far as the rows below it allow; false for a bad
  // number.
  int GetTopRow() const;
  bool SetTopRow(int row);

  // A check-box cell (its item has a check box): sets the check and sends rn::kCheckChanged
  // when it changes. False when the cell has no check box.
  bool SetCheck(int row, int column, bool checked);

  // Looks. The no-items text shows over an empty list; a text with markup elements is markup.
  void SetNoItemsText(std::string_view text);
  const std::string& no_items_text() const { return no_items_text_; }
  void ShowHeader(bool show);
  // The header's look; kept for a header made later, shown at once on one that exists.
  void SetHeaderStyle(HeaderStyle style);
  HeaderStyle GetHeaderStyle() const { return header_style_; }
  // The header's height in pixels whatever its font (0: the font's); captions never wrap.
  void SetHeaderHeight(int pixels);
  // The header's height as shown now (0 while hidden or before the control exists).
  int GetShownHeaderHeight() const;
  void ShowFooter(bool show);
  bool IsFooterShown() const { return footer_shown_; }
  // The height of every row (0: the font's); the hook, when set, gives each row its own.
  void SetRowHeight(int pixels);
  void SetRowHeightHook(std::function<int(const ReportRow&)> hook);
  // Runs for every cell as it is drawn, after the record's and item's own looks are applied.
  void SetPaintHook(std::function<void(const ReportRow&, int column, ReportCellLook&)> hook);
  // Runs for every move of the pointer over the rows while no mouse button or modifier key is
  // down, with the point in client pixels (the row tooltips follow it).
  void SetPointerMoveHook(std::function<void(Point)> hook);
  // The icons of record items (ReportRecordItem::icon); not owned, must outlive the control.
  void SetImageManager(const ImageManager* images);
  // The context of the markup in cells and headers: its event handlers and images.
  markup::MarkupContext& markup_context() { return *markup_context_; }
  void SetTextColor(Color color);
  void SetBackgroundColor(Color color);
  // Lines under every row and right of every cell (none by default), in the grid colour.
  void SetGridLines(ReportLineStyle between_rows, ReportLineStyle between_columns);
  void SetGridColor(Color color);
  // The lines of a tree column that join child rows to their parent (none by default), in the
  // style's line colour.
  void SetTreeLines(ReportLineStyle style);
  // The expand buttons of a tree column drawn as the icons `collapsed` and `expanded` of the
  // control's image manager (ids; 0 for the style's own buttons, the default).
  void SetTreeGlyphs(uint32_t collapsed, uint32_t expanded);
  uint32_t collapsed_glyph() const { return collapsed_glyph_; }
  uint32_t expanded_glyph() const { return expanded_glyph_; }
  // Selected rows' background while the control has the keyboard focus and while it has not,
  // and their text (by default the application's highlight colours).
  void SetSelectionColors(Color focused, Color unfocused, Color text);
  // What the user may do with the header: drag columns to new places (off by default) and sort
  // by a click on a sortable column (on by default). Resizing columns stays allowed.
  void AllowColumnReorder(bool allow);
  void AllowColumnSort(bool allow);
  bool IsColumnSortAllowed() const { return column_sort_allowed_; }
  ReportLineStyle row_grid() const { return row_grid_; }
  ReportLineStyle column_grid() const { return column_grid_; }
  ReportLineStyle tree_lines() const { return tree_lines_; }
  Color grid_color() const { return grid_color_; }
  bool HasSelectionColors() const { return selection_colors_.has_value(); }

  // Geometry, in client pixels; empty rectangles for rows, cells or columns not shown.
  ReportHitInfo HitTest(Point point) const;
  Rect GetRowRect(int row) const;
  Rect GetCellRect(int row, int column) const;
  Rect GetHeaderRect(int column) const;
  Rect GetFooterRect() const;
  // The icon of a row's first shown cell (the cell's own rectangle when it shows no icon).
  Rect GetRowIconRect(int row) const;
  // Where the context menu of a rn::kRightClick notice opens, in client pixels: the pointer's
  // point, or for a request from the keyboard (the menu key or Shift+F10; the notice's point is
  // (-1, -1) and its row the focused one) the row's icon moved 15 right and 8 down. A keyboard
  // request without a focused row gives (-1, -1): no menu.
  Point GetContextMenuPoint(const NotifyReport& notice) const;
  static constexpr Point kKeyboardMenuPoint{-1, -1};

  // The look of a cell as it would be drawn now (for tests and for the copy of a row's text).
  ReportCellLook GetCellLook(int row, int column) const;

 protected:
  QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) override;
  const char* WindowClass() const override { return "LumivaneReportControl"; }
  void OnDestroy() override;

 public:
  // For the layer's own sources (the model, view and delegate).
  struct Impl;
  Impl& impl() const { return *impl_; }
  intptr_t Notify(int code, int row, int column, Point point, uint32_t key = 0, bool repeated = false);
  void ColumnClicked(int column);
  void RowExpansionChanged(const ReportRow& row, bool expanded);
  // The user's click or key on a check box; the base turns it over (SetCheck). A control whose
  // check boxes follow rules of their own replaces it.
  virtual void ToggleCheck(const ReportRow& row, int column);
  void PointerMoved(Point point);
  int FindShownRow(const ReportRow* row) const;
  const std::vector<std::unique_ptr<ReportRow>>& top_rows() const { return rows_; }
  ReportCellLook LookOf(const ReportRow& row, int column) const;
  int RowHeightOf(const ReportRow& row) const;
  const ImageManager* image_manager() const { return images_; }
  // The parsed markup of a text, kept while the rows last; null for a text without elements.
  markup::MarkupDocument* MarkupFor(const std::string& markup) const;
  // The document a cell's markup is drawn with: the hovered cell's own, else MarkupFor's.
  markup::MarkupDocument* MarkupForCell(const ReportRow& row, int column, const std::string& markup) const;
  // The pointer moved to `point` over the cell of `row` and `column` whose markup is laid out in
  // `area` (both in the view's pixels); a null row: it left the cells.
  void HoverMarkup(const ReportRow* row, int column, const Rect& area, Point point);
  // The user's left press (`press`) or release at `point` over the markup of a cell that is
  // laid out in `area` (both in the view's pixels): whether the markup took it (a link, a
  // button, a handler). The document is held while its handlers run, so a handler may rebuild
  // the rows.
  bool RouteMarkupPointer(const ReportRow& row, int column, const Rect& area, Point point, bool press);
  // The same over the markup of the header of `column` (a shown column's index), laid out in
  // `area` of the header's pixels.
  bool RouteHeaderMarkupPointer(int column, const Rect& area, Point point, bool press);

 private:
  void RebuildShownRows();
  void ApplyColumns();
  // The column footer and the pinned footer rows follow the columns' widths.
  void RedrawFooters();
 public:
  // The view's room for the columns changed, or the user dragged column `dragged` (-1: none)
  // from `old_width`: the automatic sizing shares the width out again.
  void FitColumns(int dragged = -1, int old_width = 0);
  // Puts the footer rows right under the other rows while they all fit, or at the bottom edge,
  // out of the scrolled rows, while they do not.
  void PinFooterRows();
  // The top-level position of the first footer row (the top rows' count without any).
  int FirstFooterRow() const;
  // Whether the footer rows stand at the bottom edge now.
  bool AreFooterRowsPinned() const;

 private:
  // Forgets the hovered cell's document (its rows are going).
  void DropHover();
  // The removal hook of the records: the rows go before `going` does (null: every record).
  void DropRowsBefore(const ReportRecord* going);
  // Hands the press or release to the parsed document of `text` laid out in `area`.
  bool RouteMarkupText(const std::string& text, const Rect& area, Point point, bool press);
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<markup::MarkupContext> markup_context_;
  ReportRecords records_;
  std::vector<ReportColumn> columns_;
  std::vector<ReportOrderKey> sort_order_;
  std::vector<ReportOrderKey> group_order_;
  std::vector<std::unique_ptr<ReportRow>> rows_;
  std::vector<ReportRow*> shown_rows_;
  std::vector<std::string> collapsed_groups_;
  std::string no_items_text_;
  int update_depth_ = 0;
  bool populate_pending_ = false;
  // The rows were dropped for a removal; the selection and focus they had, by record, wait for
  // the next Populate.
  bool rows_dropped_ = false;
  std::vector<const ReportRecord*> kept_selected_;
  const ReportRecord* kept_focused_ = nullptr;
  bool footer_shown_ = false;
  bool header_shown_ = true;
  bool auto_column_sizing_ = false;
  HeaderStyle header_style_ = HeaderStyle::kFlat;
  int header_height_ = 0;
  bool multiple_selection_ = false;
  int row_height_ = 0;
  std::function<int(const ReportRow&)> row_height_hook_;
  std::function<void(const ReportRow&, int, ReportCellLook&)> paint_hook_;
  std::function<void(Point)> pointer_move_hook_;
  const ImageManager* images_ = nullptr;
  Color text_color_{0, 0, 0};
  Color background_{255, 255, 255};
  ReportLineStyle row_grid_ = ReportLineStyle::kNone;
  ReportLineStyle column_grid_ = ReportLineStyle::kNone;
  ReportLineStyle tree_lines_ = ReportLineStyle::kNone;
  Color grid_color_{0xC0, 0xC0, 0xC0};
  struct SelectionColors {
    Color focused;
    Color unfocused;
    Color text;
  };
  std::optional<SelectionColors> selection_colors_;
  uint32_t collapsed_glyph_ = 0;
  uint32_t expanded_glyph_ = 0;
  bool column_reorder_allowed_ = false;
  bool column_sort_allowed_ = true;
  // Puts the selection colours and the header permissions on the view.
  void ApplyViewLooks();
};

}  // namespace ui
