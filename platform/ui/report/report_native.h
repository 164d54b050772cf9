#pragma once

// The Qt side of the report control, for the report control's own sources only: the model
// over the control's rows, the tree view that shows it, the delegate that draws group rows,
// and the footer strip.

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWidget>

#include <unordered_map>

#include "platform/ui/markup/document.h"
#include "platform/ui/report/report_control.h"

namespace ui {

struct ReportRow;

// The row an index of the model stands for.
inline const ReportRow* RowOf(const QModelIndex& index) {
  return static_cast<const ReportRow*>(index.internalPointer());
}

// Answers the view from the control's row tree; an index's internal pointer is its ReportRow.
class ReportModel : public QAbstractItemModel {
 public:
  explicit ReportModel(ReportControl& owner) : owner_(owner) {}

  QModelIndex IndexOf(const ReportRow& row, int column) const;
  void Reset(const std::function<void()>& change);

  QModelIndex index(int row, int column, const QModelIndex& parent) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent) const override;
  int columnCount(const QModelIndex& parent) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  void RefreshAll();

 private:
  ReportControl& owner_;
};

// Draws group rows as a band with a bold caption, markup cells through the markup renderer, and
// other cells as the styled delegate does.
class ReportDelegate : public QStyledItemDelegate {
 public:
  ReportDelegate(QObject* parent, ReportControl& owner) : QStyledItemDelegate(parent), owner_(owner) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The option the delegate paints `index` with (the check box rectangle comes from it).
  void Prepare(QStyleOptionViewItem* option, const QModelIndex& index) const { initStyleOption(option, index); }

 protected:
  QColor GridColor() const;
  // The cell without the grid.
  void PaintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
  // The styled option, with an inactive check box's cell drawn as disabled.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  ReportControl& owner_;
};

// The control's window: the rows' view, the pinned footer rows and the column footer, laid out
// again whenever it changes size.
class ReportFrame : public QWidget {
 public:
  ReportFrame(QWidget* parent, ReportControl& owner);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  ReportControl& owner_;
  QPointer<QObject> alive_;
};

// The tree view: reports clicks, double clicks, right clicks and keys, hands left clicks on a
// cell's markup (its links) to the markup, and draws the no-items text over an empty list.
class ReportView : public QTreeView {
 public:
  ReportView(QWidget* parent, ReportControl& owner);
  // The check box of the cell at `index` in viewport pixels; empty when it has none.
  QRect CheckRect(const QModelIndex& index) const;
  // The option a cell is drawn with, its rectangle in viewport pixels.
  void InitOption(QStyleOptionViewItem* option, const QModelIndex& index) const;
  // A cell's rectangle in viewport pixels: where the view draws it, or for a footer row kept
  // at the bottom edge, where that strip draws it (below the viewport).
  QRect CellRect(const QModelIndex& index) const;
  // The height the view gives the row of `index`.
  int RowHeight(const QModelIndex& index) const { return indexRowSizeHint(index); }
  ReportDelegate* delegate = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // The menu key or Shift+F10: a right-click notice on the focused row with the keyboard's
  // point (ReportControl::kKeyboardMenuPoint).
  void contextMenuEvent(QContextMenuEvent* event) override;
  // A new size of the rows' area (the window's, or a vertical bar coming or going) refits
  // automatically sized columns.
  bool viewportEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // A control with selection colours of its own shows the other ones when the focus goes.
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // The tree column's lines, when the control draws them, under the expand buttons.
  void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
  // The keys also step between the rows and the footer rows kept at the bottom edge, which the
  // view itself no longer holds.
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

 private:
  void NotifyMouse(int code, const QPoint& viewport_point);
  // Hands a left press or release at `viewport_point` to the markup of the cell there; whether
  // it took it.
  bool RouteToMarkup(const QPoint& viewport_point, bool press);
  // Where the markup of the cell at `index` is laid out, in viewport pixels.
  QRect MarkupArea(const QModelIndex& index) const;
  ReportControl& owner_;
  QPointer<QObject> alive_;
  // The last left press went to a cell's markup: its release goes there too.
  bool markup_pressed_ = false;
};

// The footer row: each shown column's footer text under its header section.
class ReportHeader : public QHeaderView {
 public:
  explicit ReportHeader(ReportControl& owner);

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int section) const override;
  // A left press or release over a section's markup goes to it first (its links), as a cell's
  // does; the rest is the header's own (sizing, sorting).
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Where a section's markup is laid out within the section's rectangle.
  static QRect MarkupArea(const QRect& section);
  bool RouteToMarkup(const QPoint& point, bool press);
  ReportControl& owner_;
  QPointer<QObject> alive_;
  bool markup_pressed_ = false;
};

// The footer rows while the other rows scroll: drawn under the rows' area with the view's
// delegate, in the view's selection; presses select them and notify as the rows' own do.
class ReportPinnedRows : public QWidget {
 public:
  ReportPinnedRows(QWidget* parent, ReportControl& owner, ReportView& view);
  // The top-level footer rows drawn here: from `first` to the end of the top rows.
  int first = 0;
  // Row `position` (a top-level position) in this widget's pixels; empty for other rows.
  QRect RowRect(int position) const;
  // The cell of `index` in this widget's pixels.
  QRect CellRect(const QModelIndex& index) const;
  QModelIndex IndexAt(const QPoint& point) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // The x of the view's viewport in this widget (the columns start there).
  int ColumnOrigin() const;
  void NotifyAt(int code, const QModelIndex& index, const QPoint& point);
  ReportControl& owner_;
  ReportView& view_;
  QPointer<QObject> alive_;
};

class ReportFooter : public QWidget {
 public:
  ReportFooter(QWidget* parent, ReportControl& owner, QHeaderView& header);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ReportControl& owner_;
  QHeaderView& header_;
};

struct ReportControl::Impl {
  // Gone when the window goes (the widgets are deleted later, with the window's widget).
  QPointer<ReportModel> model;
  QPointer<ReportView> view;
  QPointer<ReportFooter> footer;
  QPointer<ReportPinnedRows> pinned;
  // The footer rows stand at the bottom edge now (hidden in the view, drawn by `pinned`).
  bool footer_pinned = false;
  // The shown number of each row (rows below collapsed rows have none).
  std::unordered_map<const ReportRow*, int> shown_index;
  std::unordered_map<const ReportRecord*, const ReportRow*> row_of_record;
  // Parsed markup by its text; cells that show the same markup share one document.
  std::unordered_map<std::string, std::unique_ptr<markup::MarkupDocument>> markup_documents;
  // The cell under the pointer whose markup has a document of its own, so that its hover (a
  // link underlined under the pointer) shows in that cell alone.
  const ReportRow* hover_row = nullptr;
  int hover_column = -1;
  std::unique_ptr<markup::MarkupDocument> hover_document;
  // True while the control itself changes the view (no notifications for it).
  bool syncing = false;
};

}  // namespace ui
