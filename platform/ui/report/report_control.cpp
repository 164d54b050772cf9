/*
 * Shows records as rows of a Qt tree view and keeps three layers in step: the records, the tree of
 * rows built from them by sort and group order, and the flat list of shown rows whose positions
 * are the row numbers callers use. Populate rebuilds the lower two inside a model reset and
 * carries selection and focus over by record. Signals of the view come back through the lambdas
 * connected in CreateWidget, which update this state and notify the parent window, unless the
 * syncing flag says the control made the change itself. Settings live in members, so they can be
 * given before the view exists.
 */
#include "platform/ui/report/report_control.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/ui/controls/header_look.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/report/report_native.h"
#include "platform/ui/window/native.h"

namespace ui {

namespace {

// The narrowest a column gets under automatic sizing.
constexpr int kSizedColumnMinimum = 8;

// Runs `f` with the control's own changes of the view marked, so they notify nobody.
template <typename F>
void Syncing(ReportControl::Impl& impl, F f) {
  // The former value is put back, not false, so a nested call leaves the flag set for the outer
  // one.
  const bool before = impl.syncing;
  impl.syncing = true;
  f();
  impl.syncing = before;
}

Rect ToRect(const QRect& r) { return Rect::FromSize(r.x(), r.y(), r.width(), r.height()); }

template <typename F>
void ForEachRow(const std::vector<std::unique_ptr<ReportRow>>& rows, const F& f) {
  // Goes parent first, and into collapsed rows as well. The vector is const but the rows it points
  // to are not, which ExpandAll relies on to change them.
  for (const auto& row : rows) {
    f(*row);
    ForEachRow(row->children, f);
  }
}

}  // namespace

ReportControl::ReportControl()
    : impl_(std::make_unique<Impl>()), markup_context_(std::make_unique<markup::MarkupContext>()) {
  // Rows hold plain pointers to records, so they have to be dropped before a record is freed.
  records_.SetRemovalHook([this](const ReportRecord* going) { DropRowsBefore(going); });
}

ReportControl::~ReportControl() {
  // The window goes first, while this object is still whole. The hook is then cleared so that
  // nothing records_ does during its own destruction can call back into a control whose members
  // are going.
  Destroy();
  records_.SetRemovalHook(nullptr);
}

QWidget* ReportControl::CreateWidget(QWidget* parent, std::string_view, uint32_t) {
  auto* container = new ReportFrame(parent, *this);
  auto* layout = new QVBoxLayout(container);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* view = new ReportView(container, *this);
  // The header is replaced before anything else uses it: setHeader deletes the view's former one,
  // and the footer below is handed a reference to the header.
  view->setHeader(new ReportHeader(*this));
  auto* model = new ReportModel(*this);
  // A view does not own its model in Qt, so the container is made its owner and takes it along.
  model->setParent(container);
  view->delegate = new ReportDelegate(view, *this);
  view->setItemDelegate(view->delegate);
  view->setModel(model);
  // Uniform heights let the view measure one row and use that for the rest, which fails as soon as
  // a hook may give rows different heights.
  view->setUniformRowHeights(!row_height_hook_);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(multiple_selection_ ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  view->setAllColumnsShowFocus(true);
  view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // In a window too low for the rows' area and the pinned footer rows, the rows' area gives way.
  view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
  view->setHeaderHidden(!header_shown_);
  view->header()->setSectionsClickable(true);
  view->header()->setStretchLastSection(false);
  ApplyHeaderStyle(*view->header(), header_style_);
  if (header_height_ > 0) view->header()->setFixedHeight(header_height_);
  auto* footer = new ReportFooter(container, *this, *view->header());
  footer->setVisible(footer_shown_);
  auto* pinned = new ReportPinnedRows(container, *this, *view);
  pinned->setVisible(false);
  // The view alone has a stretch factor, so it takes the height that the pinned rows and the
  // footer leave.
  layout->addWidget(view, 1);
  layout->addWidget(pinned);
  layout->addWidget(footer);
  // The keyboard focus the control is given (a tab stop, a click on its frame) is the view's,
  // so that its keys reach the rows.
  container->setFocusProxy(view);
  // These pointers are how the other methods tell that the window exists: with a null view they
  // just keep the setting or return an empty answer. ApplyViewLooks and ApplyColumns below need
  // them set.
  impl_->model = model;
  impl_->view = view;
  impl_->footer = footer;
  impl_->pinned = pinned;
  ApplyViewLooks();
  // The pointer's moves reach the cells' markup (its links' hover) and the pointer move hook.
  view->setMouseTracking(true);

  // Qt ends a connection when its context object is destroyed, so the lambdas, which hold `this`,
  // are tied to this object.
  QObject* context = native::CallbackContext(*this);
  QObject::connect(view->header(), &QHeaderView::sectionClicked, context, [this](int column) { ColumnClicked(column); });
  QObject::connect(view->header(), &QHeaderView::sectionResized, context, [this](int column, int old_width, int width) {
    // Hiding a section is reported as a resize to 0. Ignoring it keeps the stored width, so the
    // column comes back as wide as it was.
    if (impl_->syncing || column >= GetColumnCount() || width == 0) return;
    if (auto_column_sizing_) {
      // The header has already taken the new width by now, so the old one is passed along to work
      // out what the neighbour has to give.
      FitColumns(column, old_width);
      return;
    }
    columns_[static_cast<size_t>(column)].width = width;
    RedrawFooters();
  });
  QObject::connect(view->header(), &QHeaderView::geometriesChanged, context, [this] { RedrawFooters(); });
  QObject::connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, context, [this] { RedrawFooters(); });
  const auto expansion = [this](bool expanded) {
    return [this, expanded](const QModelIndex& index) {
      // An index carries its ReportRow in the internal pointer. The code below depends on this
      // wherever it turns an index into a row.
      if (!impl_->syncing && index.isValid()) RowExpansionChanged(*static_cast<const ReportRow*>(index.internalPointer()), expanded);
    };
  };
  QObject::connect(view, &QTreeView::expanded, context, expansion(true));
  QObject::connect(view, &QTreeView::collapsed, context, expansion(false));
  // The selection model came with setModel above and would be replaced by another setModel, so
  // these two connections have to be made after it.
  QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, context,
                   [this](const QItemSelection& selected, const QItemSelection&) {
                     if (impl_->syncing) return;
                     // A record that is not selectable leaves the selection the keys gave it at once.
                     QItemSelection refused;
                     // (Ranges, not indexes(): the model's flags keep such rows out of indexes().)
                     for (const QItemSelectionRange& range : selected) {
                       for (int at = range.top(); at <= range.bottom(); ++at) {
                         const QModelIndex index = impl_->model->index(at, 0, range.parent());
                         const ReportRow* row = RowOf(index);
                         if (row != nullptr && !row->IsGroupRow() && !row->record->selectable) {
                           refused.select(index, impl_->model->index(at, range.right(), range.parent()));
                         }
                       }
                     }
                     if (!refused.isEmpty()) {
                       // Marked as syncing so that the correction does not enter this handler
                       // again. The parent hears once, after the refused rows are out of the
                       // selection.
                       Syncing(*impl_, [&] { impl_->view->selectionModel()->select(refused, QItemSelectionModel::Deselect); });
                     }
                     if (impl_->pinned) impl_->pinned->update();
                     // The row sent is the focused one, which need not be selected, and is -1 when
                     // there is none.
                     Notify(rn::kSelectionChanged, GetFocusedRow(), -1, {});
                   });
  QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, context, [this] {
    if (impl_->pinned) impl_->pinned->update();
  });
  // The columns as they stand show from the start (their widths, the sizing and its scroll
  // bars), not only from the first Populate.
  ApplyColumns();
  return container;
}

void ReportControl::OnDestroy() {
  // The view goes later, with the window's widget, while this control and its rows may go at
  // once (a panel takes its list with it): a layout the view still has pending finds no rows.
  if (impl_->view) {
    // Signals the view sends while it gives up its model are not the user's doing and must not
    // reach the parent.
    impl_->syncing = true;
    impl_->view->setModel(nullptr);
    impl_->syncing = false;
  }
  Control::OnDestroy();
}

// --- columns ---

int ReportControl::AddColumn(const ReportColumn& column) {
  columns_.push_back(column);
  // A new column changes the shape of the model, so the rows are built anew. Several columns added
  // between BeginUpdate and EndUpdate cost one rebuild.
  if (impl_->view) Populate();
  return GetColumnCount() - 1;
}

void ReportControl::RemoveAllColumns() {
  columns_.clear();
  // Sort and group keys name columns by index; if they were kept, they would apply to whatever
  // columns are added next.
  sort_order_.clear();
  group_order_.clear();
  if (impl_->view) Populate();
}

const ReportColumn* ReportControl::GetColumn(int index) const {
  // The pointer leads into the vector, so adding or removing columns invalidates it.
  return index >= 0 && index < GetColumnCount() ? &columns_[static_cast<size_t>(index)] : nullptr;
}

bool ReportControl::SetColumnWidth(int index, int width) {
  // A width of 0 is accepted and stored; a negative one is refused and changes nothing.
  if (GetColumn(index) == nullptr || width < 0) return false;
  columns_[static_cast<size_t>(index)].width = width;
  ApplyColumns();
  return true;
}

int ReportControl::GetTextWidth(std::string_view text, bool header) const {
  // The fonts belong to the view and its header, so before the window exists there is nothing to
  // measure with and the answer is 0.
  if (!impl_->view) return 0;
  const QFont font = header ? impl_->view->header()->font() : impl_->view->font();
  return QFontMetrics(font).horizontalAdvance(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

bool ReportControl::SetColumnVisible(int index, bool visible) {
  if (GetColumn(index) == nullptr) return false;
  columns_[static_cast<size_t>(index)].visible = visible;
  ApplyColumns();
  return true;
}

bool ReportControl::SetColumnCaption(int index, std::string_view caption) {
  if (GetColumn(index) == nullptr) return false;
  columns_[static_cast<size_t>(index)].caption = std::string(caption);
  // The rows do not depend on the caption, so the header is told to read it again and nothing is
  // rebuilt.
  if (impl_->model) emit impl_->model->headerDataChanged(Qt::Horizontal, index, index);
  return true;
}

bool ReportControl::SetColumnFooter(int index, std::string_view text) {
  if (GetColumn(index) == nullptr) return false;
  columns_[static_cast<size_t>(index)].footer_text = std::string(text);
  if (impl_->footer) impl_->footer->update();
  return true;
}

int ReportControl::GetShownColumnWidth(int index) const {
  // Gives the width on screen, which under automatic sizing or for a filling column differs from
  // the stored one. A hidden column counts as 0.
  if (GetColumn(index) == nullptr || !impl_->view || impl_->view->isColumnHidden(index)) return 0;
  return impl_->view->columnWidth(index);
}

void ReportControl::SetAutoColumnSizing(bool on) {
  auto_column_sizing_ = on;
  ApplyColumns();
}

// Shares the viewport's width among the shown columns in proportion to their stored widths. A
// negative `dragged` means that no drag led here; otherwise `old_width` is that column's width
// before the drag.
void ReportControl::FitColumns(int dragged, int old_width) {
  ReportView* view = impl_->view;
  if (view == nullptr || !auto_column_sizing_) return;
  QHeaderView* header = view->header();
  std::vector<int> shown;
  // Columns are collected in the order seen on screen, so that "next" below means the neighbour
  // the user sees even after columns were moved.
  for (int visual = 0; visual < header->count(); ++visual) {
    const int column = header->logicalIndex(visual);
    if (column < GetColumnCount() && columns_[static_cast<size_t>(column)].visible) shown.push_back(column);
  }
  const int room = view->viewport()->width();
  if (shown.empty() || room <= 0) return;
  if (dragged >= 0) {
    // The user's drag: the next shown column gives or takes the difference (the last column's
    // drag gives it to the one before), and the widths as they are now become the proportions.
    const auto at = std::find(shown.begin(), shown.end(), dragged);
    if (at != shown.end() && shown.size() > 1) {
      const int neighbour = std::next(at) != shown.end() ? *std::next(at) : *std::prev(at);
      const int dragged_width = header->sectionSize(dragged);
      // The widest the dragged column may get with its neighbour still at the minimum. Dragged
      // from 100 to 180 beside a neighbour of 60 with minimum 8: the limit is 60 + 100 - 8 = 152,
      // so it stops at 152 and the neighbour ends at 8.
      const int limit = header->sectionSize(neighbour) + old_width - header->minimumSectionSize();
      Syncing(*impl_, [&] {
        // The outer minimum holds a long drag at the limit; the inner maximum keeps the limit
        // itself from falling below the smallest section.
        const int kept = std::min(dragged_width, std::max(limit, header->minimumSectionSize()));
        header->resizeSection(dragged, kept);
        header->resizeSection(neighbour, header->sectionSize(neighbour) + old_width - kept);
      });
    }
    // Hidden columns are not touched and keep their stored width for the time they are shown
    // again.
    for (const int column : shown) columns_[static_cast<size_t>(column)].width = header->sectionSize(column);
  }
  int64_t total = 0;
  // Each column counts as at least 1, so one with width 0 still gets a share and the total cannot
  // be 0 in the division below.
  for (const int column : shown) total += std::max(1, columns_[static_cast<size_t>(column)].width);
  Syncing(*impl_, [&] {
    // Three columns of equal width in a room of 100 get 33, 33 and, for the last, 100 - 66 = 34.
    int used = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
      const int base = std::max(1, columns_[static_cast<size_t>(shown[i])].width);
      // The last column takes what rounding left, so the columns end exactly at the edge.
      const int width = i + 1 == shown.size() ? room - used : static_cast<int>(base * room / total);
      header->resizeSection(shown[i], std::max(width, header->minimumSectionSize()));
      used += width;
    }
  });
  RedrawFooters();
}

void ReportControl::ApplyColumns() {
  ReportView* view = impl_->view;
  if (view == nullptr) return;
  // Setting widths and hiding columns makes the header send sectionResized, which outside Syncing
  // would be taken for a user's drag and written back into columns_.
  Syncing(*impl_, [&] {
    int tree_position = 0;
    bool has_tree_column = false;
    for (int i = 0; i < GetColumnCount(); ++i) {
      const ReportColumn& column = columns_[static_cast<size_t>(i)];
      view->setColumnHidden(i, !column.visible);
      if (column.visible) view->setColumnWidth(i, column.width);
      // (Sized columns share the width out themselves.)
      view->header()->setSectionResizeMode(
          i, column.fills_width && !auto_column_sizing_ ? QHeaderView::Stretch : QHeaderView::Interactive);
      // The first column marked as tree column wins; with none marked the tree sits in column 0.
      if (column.tree_column && !has_tree_column) {
        has_tree_column = true;
        tree_position = i;
      }
    }
    view->setTreePosition(tree_position);
    // Group rows need their expand buttons too, even when no column is marked as the tree column.
    view->setRootIsDecorated(has_tree_column || !group_order_.empty());
    view->header()->setSortIndicatorShown(!sort_order_.empty());
    if (!sort_order_.empty()) {
      // The header can mark one section, so further sort keys take effect without showing. In
      // sort_order_ the item_index field holds a column index, which is why it fits here directly.
      view->header()->setSortIndicator(sort_order_.front().item_index,
                                       sort_order_.front().ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    // Sized columns always fit, so the horizontal bar never shows; a small window still shows
    // every column, narrow.
    view->setHorizontalScrollBarPolicy(auto_column_sizing_ ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // With -1 the header goes back to Qt's own minimum.
    view->header()->setMinimumSectionSize(auto_column_sizing_ ? kSizedColumnMinimum : -1);
  });
  // Comes after the block above because it reads the minimum section size and the viewport's width
  // set up there.
  FitColumns();
  RedrawFooters();
}

void ReportControl::RedrawFooters() {
  if (impl_->footer) impl_->footer->update();
  if (impl_->pinned) impl_->pinned->update();
}

int ReportControl::FirstFooterRow() const {
  // Counts back from the end over top-level rows whose record is a footer. With five rows of which
  // the last two are footers the answer is 3; without any it is the number of rows. A footer
  // record further up, or a group row, ends the count.
  int first = static_cast<int>(rows_.size());
  while (first > 0 && rows_[static_cast<size_t>(first - 1)]->record != nullptr && rows_[static_cast<size_t>(first - 1)]->record->footer) --first;
  return first;
}

bool ReportControl::AreFooterRowsPinned() const { return impl_->footer_pinned; }

// Moves the trailing footer rows out of the scrolled area into the pinned strip when not all rows
// fit, and back when they do. What it measures depends on the header, footer, row heights and
// expansion, so the methods that change these call it at the end.
void ReportControl::PinFooterRows() {
  ReportView* view = impl_->view;
  ReportPinnedRows* pinned = impl_->pinned;
  QWidget* frame = native::WidgetOf(*this);
  // After OnDestroy the view may still exist without a model, and then there are no rows to
  // measure.
  if (view == nullptr || pinned == nullptr || frame == nullptr || view->model() == nullptr) return;
  const int first = FirstFooterRow();
  const int count = static_cast<int>(rows_.size());
  int footer_height = 0;
  for (int at = first; at < count; ++at) footer_height += view->RowHeight(impl_->model->IndexOf(*rows_[static_cast<size_t>(at)], 0));
  bool pin = false;
  if (footer_height > 0) {
    // The room the rows have in the whole window: without the column footer, the header, the
    // frame and a horizontal bar, and with the divider above pinned rows.
    int room = frame->height() - 2 * view->frameWidth() - 1;
    // isHidden tells whether the footer was switched off, while isVisible would also be false as
    // long as the window around it is not shown.
    if (impl_->footer && !impl_->footer->isHidden()) room -= impl_->footer->sizeHint().height();
    if (!view->isHeaderHidden()) room -= view->header()->height();
    if (view->horizontalScrollBar()->isVisible()) room -= view->horizontalScrollBar()->height();
    int used = footer_height;
    // The footer rows stand last among the shown rows, so taking their number off leaves the body:
    // ten shown rows with two footers give eight.
    const int body_rows = GetRowCount() - (count - first);
    // Stops at the first row that goes beyond the room, so a long list is not measured to its end.
    // With room 200, a footer of 40 and rows of 20, eight rows make exactly 200 and fit; the ninth
    // makes 220 and pins.
    for (int row = 0; row < body_rows && !pin; ++row) {
      used += view->RowHeight(impl_->model->IndexOf(*shown_rows_[static_cast<size_t>(row)], 0));
      pin = used > room;
    }
  }
  Syncing(*impl_, [&] {
    impl_->footer_pinned = pin;
    pinned->first = first;
    for (int at = first; at < count; ++at) {
      // Rows that already have the right state are skipped, because setRowHidden makes the view
      // lay out again.
      if (view->isRowHidden(at, QModelIndex()) != pin) view->setRowHidden(at, QModelIndex(), pin);
    }
    // The extra pixel is for the divider that was taken off the room above.
    pinned->setFixedHeight(pin ? footer_height + 1 : 0);
    pinned->setVisible(pin);
  });
  pinned->update();
}

// --- records and rows ---

ReportRecord* ReportControl::AddRecord(std::unique_ptr<ReportRecord> record) { return records_.Add(std::move(record)); }

void ReportControl::Populate() {
  // Inside an update the request is just noted, and EndUpdate carries it out once.
  if (update_depth_ > 0) {
    populate_pending_ = true;
    return;
  }
  populate_pending_ = false;
  std::vector<ReportOrderKey> sort_items;
  std::vector<ReportOrderKey> group_items;
  for (const auto& [from, into] : {std::pair{&sort_order_, &sort_items}, std::pair{&group_order_, &group_items}}) {
    for (const ReportOrderKey& key : *from) {
      // Turns the keys' column indexes into the indexes of record items that BuildReportRows sorts
      // by. A key whose column does not exist is left out.
      if (const ReportColumn* column = GetColumn(key.item_index)) into->push_back({column->item_index, key.ascending});
    }
  }
  // The selection and focus follow their records into the new rows.
  std::vector<const ReportRecord*> selected = std::move(kept_selected_);
  const ReportRecord* focused = kept_focused_;
  // If DropRowsBefore has emptied the rows already, the kept lists hold what was selected;
  // otherwise it is read from the rows still standing. Group rows add a null record here, which
  // FindRow later does not find.
  if (!rows_dropped_) {
    for (int row : GetSelectedRows()) selected.push_back(shown_rows_[static_cast<size_t>(row)]->record);
    focused = GetFocusedRow() < 0 ? nullptr : shown_rows_[static_cast<size_t>(GetFocusedRow())]->record;
  }
  rows_dropped_ = false;
  kept_selected_.clear();
  kept_focused_ = nullptr;

  const auto rebuild = [&] {
    // The hovered cell is remembered by a pointer to its row, so it has to be forgotten before the
    // rows are replaced.
    DropHover();
    rows_ = BuildReportRows(records_, sort_items, group_items, collapsed_groups_);
    // Texts that no row has any more would otherwise stay in the cache for good.
    impl_->markup_documents.clear();
  };
  ReportView* view = impl_->view;
  // Without a view there is no selection or expansion to carry over, but the rows are still built,
  // so GetRow and FindRow answer before the window exists.
  if (view == nullptr) {
    rebuild();
    RebuildShownRows();
    return;
  }
  Syncing(*impl_, [&] {
    // The old rows are freed inside the model's Reset, since the view's indexes hold plain
    // pointers to them.
    impl_->model->Reset([&] {
      rebuild();
      RebuildShownRows();
    });
    // A reset makes the tree view forget spanned, expanded and hidden rows. The first two are
    // restored here, the hidden footer rows by PinFooterRows at the end.
    ForEachRow(rows_, [&](const ReportRow& row) {
      if (row.IsGroupRow()) view->setFirstColumnSpanned(row.position, row.parent == nullptr ? QModelIndex() : impl_->model->IndexOf(*row.parent, 0), true);
      if (!row.children.empty() && row.IsExpanded()) view->setExpanded(impl_->model->IndexOf(row, 0), true);
    });
    QItemSelection selection;
    for (const ReportRecord* record : selected) {
      // A record that is gone, or that now lies under a collapsed row, gives -1 and drops out of
      // the selection.
      const int row = FindRow(record);
      if (row >= 0) {
        const QModelIndex index = impl_->model->IndexOf(*shown_rows_[static_cast<size_t>(row)], 0);
        selection.select(index, index);
      }
    }
    view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const int focus = FindRow(focused);
    // NoUpdate moves the current row without touching the selection made just above.
    if (focus >= 0) view->selectionModel()->setCurrentIndex(impl_->model->IndexOf(*shown_rows_[static_cast<size_t>(focus)], 0), QItemSelectionModel::NoUpdate);
  });
  ApplyColumns();
  // Comes last because the room it works out depends on the header and the scroll bar that
  // ApplyColumns sets.
  PinFooterRows();
}

void ReportControl::DropRowsBefore(const ReportRecord* going) {
  // The first removal since the last Populate empties the rows and remembers selection and focus;
  // later ones skip this part and just strike their records from what was remembered.
  if (!rows_dropped_) {
    kept_selected_.clear();
    // Read before the rows are cleared and while the record about to go still exists.
    for (int row : GetSelectedRows()) kept_selected_.push_back(shown_rows_[static_cast<size_t>(row)]->record);
    kept_focused_ = GetFocusedRow() < 0 ? nullptr : shown_rows_[static_cast<size_t>(GetFocusedRow())]->record;
    rows_dropped_ = true;
    const auto drop = [this] {
      DropHover();
      rows_.clear();
      RebuildShownRows();
      impl_->markup_documents.clear();
    };
    if (impl_->view) {
      Syncing(*impl_, [&] { impl_->model->Reset(drop); });
    } else {
      drop();
    }
    if (!populate_pending_ && update_depth_ == 0 && impl_->view) {
      // Outside an update the caller may not populate: the rows come back when the thread is free.
      QTimer::singleShot(0, native::CallbackContext(*this), [this] {
        // Checked again when the timer fires: a Populate may have run since, or an update may be
        // open, whose EndUpdate will do the work.
        if (rows_dropped_ && update_depth_ == 0) Populate();
      });
    }
    // Makes the next EndUpdate populate, and keeps a second timer from being started for further
    // removals.
    populate_pending_ = true;
  }
  // A record that goes, or one below it, keeps no selection for the next rows.
  const auto goes = [going](const ReportRecord* record) {
    // A null `going` means that all records go, so nothing is kept.
    if (going == nullptr) return true;
    // Climbs from the kept record to the top. If a grandparent of the selected record is removed,
    // the second step up finds it and the selection is struck.
    for (const ReportRecord* at = record; at != nullptr; at = at->parent()) {
      if (at == going) return true;
    }
    return false;
  };
  std::erase_if(kept_selected_, [&](const ReportRecord* record) { return record == nullptr || goes(record); });
  if (kept_focused_ != nullptr && goes(kept_focused_)) kept_focused_ = nullptr;
}

void ReportControl::RebuildShownRows() {
  // Numbers the rows the user could scroll to. With A expanded over A1 and A2 and B collapsed over
  // B1, the numbers are A 0, A1 1, A2 2 and B 3, while B1 gets none.
  shown_rows_.clear();
  impl_->shown_index.clear();
  impl_->row_of_record.clear();
  const auto walk = [this](const auto& self, const std::vector<std::unique_ptr<ReportRow>>& rows, bool shown) -> void {
    for (const auto& row : rows) {
      if (shown) {
        impl_->shown_index[row.get()] = static_cast<int>(shown_rows_.size());
        shown_rows_.push_back(row.get());
      }
      // Rows under a collapsed parent are entered here too, so a lookup by record finds the row
      // and FindShownRow then answers -1 for it.
      if (row->record != nullptr) impl_->row_of_record[row->record] = row.get();
      self(self, row->children, shown && row->IsExpanded());
    }
  };
  walk(walk, rows_, true);
}

void ReportControl::BeginUpdate() {
  // Calls may nest. The outermost one stops the view's painting, and the matching EndUpdate turns
  // it on again.
  if (update_depth_++ == 0 && impl_->view) impl_->view->setUpdatesEnabled(false);
}

void ReportControl::EndUpdate() {
  // An EndUpdate without a BeginUpdate does nothing. The depth has to be 0 before Populate is
  // called below, or Populate would put the work off again.
  if (update_depth_ == 0 || --update_depth_ > 0) return;
  if (impl_->view) impl_->view->setUpdatesEnabled(true);
  if (populate_pending_) {
    Populate();
  } else {
    // Nothing asked for a rebuild, but records may have been changed in place, so the rows are
    // painted again.
    RedrawRows();
  }
}

void ReportControl::RedrawRows() {
  if (impl_->view) impl_->view->viewport()->update();
  RedrawFooters();
}

void ReportControl::SetSortOrder(std::vector<ReportOrderKey> columns) {
  sort_order_ = std::move(columns);
  Populate();
}

void ReportControl::SetGroupOrder(std::vector<ReportOrderKey> columns) {
  group_order_ = std::move(columns);
  Populate();
}

void ReportControl::ColumnClicked(int column) {
  const ReportColumn* info = GetColumn(column);
  if (info == nullptr || !info->sortable || !column_sort_allowed_) return;
  // A click on the column that is the single sort key turns its direction; another click replaces
  // the whole order. With column 2 ascending, clicking 2 makes it descending, and clicking 4 then
  // leaves just 4, ascending.
  if (sort_order_.size() == 1 && sort_order_.front().item_index == column) {
    sort_order_.front().ascending = !sort_order_.front().ascending;
  } else {
    sort_order_ = {{column, true}};
  }
  Populate();
  // Sent after Populate, so the parent finds the rows in their new order unless an update holds
  // the rebuild back.
  Notify(rn::kSortChanged, -1, column, {});
}

const ReportRow* ReportControl::GetRow(int row) const {
  // The pointer is good until the next rebuild, which frees the rows; callers that need something
  // lasting keep the record.
  return row >= 0 && row < GetRowCount() ? shown_rows_[static_cast<size_t>(row)] : nullptr;
}

int ReportControl::FindShownRow(const ReportRow* row) const {
  const auto found = impl_->shown_index.find(row);
  return found == impl_->shown_index.end() ? -1 : found->second;
}

int ReportControl::FindRow(const ReportRecord* record) const {
  const auto found = impl_->row_of_record.find(record);
  return found == impl_->row_of_record.end() ? -1 : FindShownRow(found->second);
}

bool ReportControl::ExpandRow(int row, bool expand) {
  const ReportRow* target = GetRow(row);
  // A row without children cannot be expanded, which is a failure, whereas a row already in the
  // wanted state counts as success and sends nothing.
  if (target == nullptr || target->children.empty()) return false;
  if (target->IsExpanded() == expand) return true;
  if (impl_->view) {
    // The view reports the change back through its expanded / collapsed signals.
    impl_->view->setExpanded(impl_->model->IndexOf(*target, 0), expand);
  } else {
    RowExpansionChanged(*target, expand);
  }
  return true;
}

void ReportControl::ExpandAll(bool expand) {
  // The view's expanded and collapsed signals are ignored in here, so the state is written
  // directly, the shown rows are rebuilt by hand below, and the parent gets no notification.
  Syncing(*impl_, [&] {
    ForEachRow(rows_, [&](ReportRow& row) {
      if (row.children.empty()) return;
      if (row.record != nullptr) row.record->SetExpanded(expand);
      row.group_expanded = expand;
      if (row.IsGroupRow()) {
        // Removing the path before adding it keeps it in the list once. The path outlives the row,
        // so BuildReportRows can collapse the same group again after a rebuild.
        std::erase(collapsed_groups_, GroupPath(row));
        if (!expand) collapsed_groups_.push_back(GroupPath(row));
      }
    });
    if (impl_->view) expand ? impl_->view->expandAll() : impl_->view->collapseAll();
  });
  RebuildShownRows();
  PinFooterRows();
}

void ReportControl::RowExpansionChanged(const ReportRow& row, bool expanded) {
  // Indexes and callers hand the row over as const, but it is owned by rows_ as a changeable
  // object.
  auto& changing = const_cast<ReportRow&>(row);
  if (changing.record != nullptr) {
    changing.record->SetExpanded(expanded);
  } else {
    changing.group_expanded = expanded;
    std::erase(collapsed_groups_, GroupPath(row));
    if (!expanded) collapsed_groups_.push_back(GroupPath(row));
  }
  // Renumbers the rows without replacing them, so `row` is still valid for the notification below.
  // A Populate in its place would free it.
  RebuildShownRows();
  PinFooterRows();
  Notify(rn::kRowExpandChanged, FindShownRow(&row), -1, {});
}

// --- selection ---

void ReportControl::SetMultipleSelection(bool multiple) {
  multiple_selection_ = multiple;
  if (impl_->view) impl_->view->setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

std::vector<int> ReportControl::GetSelectedRows() const {
  std::vector<int> rows;
  if (!impl_->view) return rows;
  // The selection's ranges name their rows without asking the model for each row's flags, which
  // read the row's record: a rebuild asks here after it removed records and before it populates
  // the rows anew, when a removed row's record is already gone.
  for (const QItemSelectionRange& range : impl_->view->selectionModel()->selection()) {
    for (int at = range.top(); at <= range.bottom(); ++at) {
      const QModelIndex index = impl_->model->index(at, 0, range.parent());
      const int row = FindShownRow(static_cast<const ReportRow*>(index.internalPointer()));
      // A selected row that now lies under a collapsed parent has no number and is left out.
      if (row >= 0) rows.push_back(row);
    }
  }
  // Ranges come in the order they were selected, and two of them may touch the same row, so the
  // numbers are sorted and repeats removed.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

bool ReportControl::SelectRow(int row, bool add) {
  const ReportRow* target = GetRow(row);
  if (target == nullptr || !impl_->view) return false;
  // Adding is honoured under multiple selection only; otherwise the new row replaces the
  // selection.
  const auto flags = (add && multiple_selection_ ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) | QItemSelectionModel::Rows;
  impl_->view->selectionModel()->select(impl_->model->IndexOf(*target, 0), flags);
  return true;
}

void ReportControl::ClearSelection() {
  // The current row stays, so GetFocusedRow answers as before.
  if (impl_->view) impl_->view->selectionModel()->clearSelection();
}

int ReportControl::GetFocusedRow() const {
  if (!impl_->view) return -1;
  // The current row is separate from the selection and may be set while nothing is selected.
  const QModelIndex current = impl_->view->selectionModel()->currentIndex();
  return current.isValid() ? FindShownRow(static_cast<const ReportRow*>(current.internalPointer())) : -1;
}

bool ReportControl::SetFocusedRow(int row) {
  const ReportRow* target = GetRow(row);
  if (target == nullptr || !impl_->view) return false;
  const QModelIndex index = impl_->model->IndexOf(*target, 0);
  // Not run under Syncing, so the parent is notified of a changed selection just as after a click.
  impl_->view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // The selection's handlers may have rebuilt the rows (a page shown for the row lost its
  // server, and the tree was rebuilt): the row asked for may be gone, so the view scrolls to
  // the row that is current now.
  const QModelIndex current = impl_->view->selectionModel()->currentIndex();
  if (current.isValid()) impl_->view->scrollTo(current);
  return true;
}

bool ReportControl::EnsureVisible(int row) {
  const ReportRow* target = GetRow(row);
  if (target == nullptr || !impl_->view) return false;
  impl_->view->scrollTo(impl_->model->IndexOf(*target, 0));
  return true;
}

int ReportControl::GetTopRow() const {
  if (!impl_->view) return -1;
  // Asks for the row at the upper left corner of the viewport, which may be partly scrolled away.
  // An empty list gives -1.
  const QModelIndex top = impl_->view->indexAt(QPoint(0, 0));
  return top.isValid() ? FindShownRow(static_cast<const ReportRow*>(top.internalPointer())) : -1;
}

bool ReportControl::SetTopRow(int row) {
  const ReportRow* target = GetRow(row);
  if (target == nullptr || !impl_->view) return false;
  impl_->view->scrollTo(impl_->model->IndexOf(*target, 0), QAbstractItemView::PositionAtTop);
  return true;
}

// --- cells ---

bool ReportControl::SetCheck(int row, int column, bool checked) {
  const ReportRow* target = GetRow(row);
  const ReportColumn* info = GetColumn(column);
  if (target == nullptr || info == nullptr || target->IsGroupRow()) return false;
  ReportRecordItem* item = target->record->GetItem(info->item_index);
  if (item == nullptr || !item->has_check_box) return false;
  // A box already in the wanted state succeeds without a notification, so a handler that sets the
  // same state again does not start a loop.
  if (item->checked == checked) return true;
  item->checked = checked;
  RedrawRows();
  // Sent for calls from the program as well as for the user's clicks, which come through
  // ToggleCheck.
  Notify(rn::kCheckChanged, row, column, {});
  return true;
}

void ReportControl::ToggleCheck(const ReportRow& row, int column) {
  const int shown = FindShownRow(&row);
  const ReportColumn* info = GetColumn(column);
  if (shown < 0 || info == nullptr || row.IsGroupRow()) return;
  const ReportRecordItem* item = row.record->GetItem(info->item_index);
  // Going through SetCheck leaves the test for a check box, the redraw and the notification in one
  // place.
  if (item != nullptr) SetCheck(shown, column, !item->checked);
}

ReportCellLook ReportControl::LookOf(const ReportRow& row, int column) const {
  // Built in layers, each over the one before: the control's colours, the record's, the item's and
  // last the paint hook. A red record with a blue item shows blue.
  ReportCellLook look{{}, text_color_, background_, false};
  if (row.IsGroupRow()) {
    // The caption goes out for column 0 alone, since a group row spans all columns from there.
    if (column == 0) look.text = row.group_caption;
    look.bold = true;
  } else {
    const ReportRecord& record = *row.record;
    look.bold = record.bold;
    if (record.text_color) look.text_color = *record.text_color;
    if (record.background) look.background = *record.background;
    const ReportColumn* info = GetColumn(column);
    if (const ReportRecordItem* item = info == nullptr ? nullptr : record.GetItem(info->item_index)) {
      look.text = item->text;
      // Bold adds up: an item can make its cell bold but cannot undo the record's bold.
      look.bold = look.bold || item->bold;
      if (item->text_color) look.text_color = *item->text_color;
      if (item->background) look.background = *item->background;
    }
  }
  // Runs last, so the hook sees the finished look and has the final word, for group rows too.
  if (paint_hook_) paint_hook_(row, column, look);
  return look;
}

ReportCellLook ReportControl::GetCellLook(int row, int column) const {
  const ReportRow* target = GetRow(row);
  return target == nullptr ? ReportCellLook{} : LookOf(*target, column);
}

markup::MarkupDocument* ReportControl::MarkupFor(const std::string& markup) const {
  // Documents are cached by their text, so cells with the same markup share one and it is set up
  // once.
  auto& slot = impl_->markup_documents[markup];
  if (slot == nullptr) {
    slot = std::make_unique<markup::MarkupDocument>(*markup_context_);
    slot->SetMarkup(markup);
    slot->SetInvalidateCallback([view = impl_->view] {
      if (view) view->viewport()->update();
    });
  }
  // A text that gives no root keeps its slot, so it is not set again at the next paint; callers
  // get null for it.
  return slot->root() == nullptr ? nullptr : slot.get();
}

markup::MarkupDocument* ReportControl::MarkupForCell(const ReportRow& row, int column, const std::string& markup) const {
  // The hovered cell has a document of its own. With the shared one, the hover would appear in
  // each cell that has the same text.
  if (impl_->hover_document && impl_->hover_row == &row && impl_->hover_column == column) return impl_->hover_document.get();
  return MarkupFor(markup);
}

void ReportControl::DropHover() {
  impl_->hover_document.reset();
  impl_->hover_row = nullptr;
  impl_->hover_column = -1;
}

void ReportControl::HoverMarkup(const ReportRow* row, int column, const Rect& area, Point point) {
  const ReportColumn* shown = GetColumn(column);
  // A null row stands for a pointer over no row, and it ends the hover like a group row or a cell
  // without markup.
  const ReportRecordItem* item = row == nullptr || row->IsGroupRow() || shown == nullptr ? nullptr : row->record->GetItem(shown->item_index);
  const bool markup = item != nullptr && !item->markup.empty();
  // As long as the pointer stays in one cell this part is skipped and its document lives on, which
  // keeps the hover state between moves.
  if (!markup || row != impl_->hover_row || column != impl_->hover_column) {
    // The pointer left the cell that had its own document: that cell is drawn as the others.
    if (impl_->hover_document) {
      DropHover();
      RedrawRows();
    }
    if (!markup) return;
    auto document = std::make_unique<markup::MarkupDocument>(*markup_context_);
    // Markup that cannot be set leaves no hover behind, and the cell keeps the look from the
    // shared cache.
    if (!document->SetMarkup(item->markup)) return;
    document->SetInvalidateCallback([view = impl_->view] {
      if (view) view->viewport()->update();
    });
    impl_->hover_document = std::move(document);
    impl_->hover_row = row;
    impl_->hover_column = column;
  }
  // Held while its handlers run, as a press's document is: a handler may rebuild the rows.
  std::unique_ptr<markup::MarkupDocument> held = std::move(impl_->hover_document);
  // Laid out each time, since the cell may have moved or changed size since the last move, and the
  // document finds what is under the pointer from its layout.
  held->Layout(area);
  held->MouseMove(point);
  // Put back if the same cell is still the hovered one. If a handler rebuilt the rows, DropHover
  // has cleared the fields and the held document ends here.
  if (impl_->hover_row == row && impl_->hover_column == column && !impl_->hover_document) impl_->hover_document = std::move(held);
}

bool ReportControl::RouteMarkupPointer(const ReportRow& row, int column, const Rect& area, Point point,
                                       bool press) {
  const ReportColumn* shown = GetColumn(column);
  const ReportRecordItem* item = row.IsGroupRow() || shown == nullptr ? nullptr : row.record->GetItem(shown->item_index);
  if (item == nullptr) return false;
  return RouteMarkupText(item->markup, area, point, press);
}

bool ReportControl::RouteHeaderMarkupPointer(int column, const Rect& area, Point point, bool press) {
  const ReportColumn* shown = GetColumn(column);
  return shown != nullptr && RouteMarkupText(shown->header_markup, area, point, press);
}

bool ReportControl::RouteMarkupText(const std::string& markup, const Rect& area, Point point, bool press) {
  if (markup.empty() || MarkupFor(markup) == nullptr) return false;
  // A copy, because `markup` belongs to a record item or a column that a handler may remove, and
  // the text is needed as the key afterwards.
  const std::string text = markup;
  auto slot = impl_->markup_documents.find(text);
  // Taken out of the cache while its handlers run: a rebuild clears the cache and would otherwise
  // destroy the document in the middle of its own call. The slot is sure to be there, as MarkupFor
  // has just filled it.
  std::unique_ptr<markup::MarkupDocument> held = std::move(slot->second);
  impl_->markup_documents.erase(slot);
  held->Layout(area);
  const bool taken = press ? held->MouseDown(point, markup::MouseButton::kLeft)
                           : held->MouseUp(point, markup::MouseButton::kLeft);
  // Back for the next paint, unless a rebuild made another document of the text meanwhile.
  impl_->markup_documents.try_emplace(text, std::move(held));
  return taken;
}

// With a hook set, the fixed height from SetRowHeight is not used.
int ReportControl::RowHeightOf(const ReportRow& row) const { return row_height_hook_ ? row_height_hook_(row) : row_height_; }

// --- looks ---

void ReportControl::SetNoItemsText(std::string_view text) {
  no_items_text_ = std::string(text);
  RedrawRows();
}

void ReportControl::ShowHeader(bool show) {
  header_shown_ = show;
  if (impl_->view) impl_->view->setHeaderHidden(!show);
  // The header takes its height from the rows' room, so the footer rows may have to be pinned or
  // released.
  PinFooterRows();
}

void ReportControl::SetHeaderStyle(HeaderStyle style) {
  header_style_ = style;
  if (impl_->view) ApplyHeaderStyle(*impl_->view->header(), style);
}

void ReportControl::SetHeaderHeight(int pixels) {
  // Negative heights become 0, and 0 means the height that the font asks for.
  header_height_ = std::max(0, pixels);
  if (!impl_->view) return;
  QHeaderView* header = impl_->view->header();
  if (header_height_ > 0) {
    header->setFixedHeight(header_height_);
  } else {
    // Back to the height the font asks for.
    header->setMinimumHeight(0);
    header->setMaximumHeight(QWIDGETSIZE_MAX);
  }
  impl_->view->updateGeometry();
  PinFooterRows();
}

int ReportControl::GetShownHeaderHeight() const {
  if (!impl_->view || impl_->view->isHeaderHidden()) return 0;
  return impl_->view->header()->height();
}

void ReportControl::ShowFooter(bool show) {
  footer_shown_ = show;
  if (impl_->footer) impl_->footer->setVisible(show);
  PinFooterRows();
}

void ReportControl::SetRowHeight(int pixels) {
  row_height_ = std::max(0, pixels);
  // The view remembers row heights, so it has to lay out again to ask for the new ones.
  if (impl_->view) impl_->view->doItemsLayout();
  PinFooterRows();
}

void ReportControl::SetRowHeightHook(std::function<int(const ReportRow&)> hook) {
  row_height_hook_ = std::move(hook);
  if (impl_->view) {
    // The view was created with uniform heights if there was no hook then, so setting or clearing
    // one has to switch this too.
    impl_->view->setUniformRowHeights(!row_height_hook_);
    impl_->view->doItemsLayout();
  }
  PinFooterRows();
}

void ReportControl::SetPointerMoveHook(std::function<void(Point)> hook) {
  pointer_move_hook_ = std::move(hook);
}

void ReportControl::PointerMoved(Point point) {
  if (pointer_move_hook_) pointer_move_hook_(point);
}

void ReportControl::SetPaintHook(std::function<void(const ReportRow&, int, ReportCellLook&)> hook) {
  paint_hook_ = std::move(hook);
  RedrawRows();
}

void ReportControl::SetImageManager(const ImageManager* images) {
  images_ = images;
  RedrawRows();
}

void ReportControl::SetTextColor(Color color) {
  text_color_ = color;
  RedrawRows();
}

void ReportControl::SetBackgroundColor(Color color) {
  background_ = color;
  RedrawRows();
}

void ReportControl::SetGridLines(ReportLineStyle between_rows, ReportLineStyle between_columns) {
  row_grid_ = between_rows;
  column_grid_ = between_columns;
  RedrawRows();
}

void ReportControl::SetGridColor(Color color) {
  grid_color_ = color;
  RedrawRows();
}

void ReportControl::SetTreeLines(ReportLineStyle style) {
  tree_lines_ = style;
  RedrawRows();
}

void ReportControl::SetTreeGlyphs(uint32_t collapsed, uint32_t expanded) {
  collapsed_glyph_ = collapsed;
  expanded_glyph_ = expanded;
  RedrawRows();
}

void ReportControl::SetSelectionColors(Color focused, Color unfocused, Color text) {
  selection_colors_ = SelectionColors{focused, unfocused, text};
  // Before the window exists this does nothing; CreateWidget calls it again and picks the colours
  // up from the member.
  ApplyViewLooks();
}

void ReportControl::AllowColumnReorder(bool allow) {
  column_reorder_allowed_ = allow;
  ApplyViewLooks();
}

void ReportControl::AllowColumnSort(bool allow) {
  column_sort_allowed_ = allow;
  ApplyViewLooks();
}

void ReportControl::ApplyViewLooks() {
  ReportView* view = impl_->view;
  if (view == nullptr) return;
  view->header()->setSectionsMovable(column_reorder_allowed_);
  // Without colours of its own the control leaves the palette alone, and the view keeps the
  // system's selection colours.
  if (selection_colors_) {
    QPalette palette = view->palette();
    const auto q = [](Color c) { return QColor(c.red, c.green, c.blue); };
    palette.setColor(QPalette::Active, QPalette::Highlight, q(selection_colors_->focused));
    palette.setColor(QPalette::Inactive, QPalette::Highlight, q(selection_colors_->unfocused));
    palette.setColor(QPalette::Active, QPalette::HighlightedText, q(selection_colors_->text));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, q(selection_colors_->text));
    view->setPalette(palette);
    // The pinned rows are a widget of their own beside the view and do not take over its palette.
    if (impl_->pinned) impl_->pinned->setPalette(palette);
  }
  RedrawRows();
}

// --- geometry ---

ReportHitInfo ReportControl::HitTest(Point point) const {
  // Takes a point in the control's coordinates and tries the areas in turn: header, footer, pinned
  // rows, then the scrolled rows. An answer of {} means the point is in none of them.
  ReportView* view = impl_->view;
  QWidget* container = native::WidgetOf(*this);
  if (view == nullptr || container == nullptr) return {};
  const QPoint p(point.x, point.y);
  QHeaderView* header = view->header();
  if (!header->isHidden() && QRect(header->mapTo(container, QPoint(0, 0)), header->size()).contains(p)) {
    const int column = header->logicalIndexAt(header->mapFrom(container, p));
    return {ReportHitArea::kHeader, -1, column};
  }
  ReportFooter* footer = impl_->footer;
  if (footer != nullptr && !footer->isHidden() && footer->geometry().contains(p)) {
    // The footer has no sections of its own, so the horizontal position is looked up in the
    // header. Right of the last section the column is -1.
    const int column = header->logicalIndexAt(p.x() - header->mapTo(container, QPoint(0, 0)).x());
    return {ReportHitArea::kFooter, -1, column};
  }
  ReportPinnedRows* pinned = impl_->pinned;
  // Pinned rows are hidden in the view, so they have to be looked up in the strip that shows them.
  if (impl_->footer_pinned && pinned != nullptr && pinned->geometry().contains(p)) {
    const QModelIndex index = pinned->IndexAt(pinned->mapFrom(container, p));
    if (!index.isValid()) return {};
    return {ReportHitArea::kRow, FindShownRow(RowOf(index)), index.column()};
  }
  QWidget* viewport = view->viewport();
  const QPoint inside = viewport->mapFrom(container, p);
  if (!viewport->rect().contains(inside)) return {};
  const QModelIndex index = view->indexAt(inside);
  if (!index.isValid()) return {};
  const auto* row = static_cast<const ReportRow*>(index.internalPointer());
  const int shown = FindShownRow(row);
  const QRect cell = view->visualRect(index);
  // The expand button lies in the indentation just left of the cell. With the cell starting at 40
  // and an indentation of 20, x from 20 to 39 hits it.
  if (!row->children.empty() && index.column() == view->treePosition() && view->rootIsDecorated() &&
      inside.x() < cell.left() && inside.x() >= cell.left() - view->indentation()) {
    return {ReportHitArea::kExpandButton, shown, index.column()};
  }
  // A group row spans the columns, so no column is named for it.
  if (row->IsGroupRow()) return {ReportHitArea::kGroupRow, shown, -1};
  if (view->CheckRect(index).contains(inside)) return {ReportHitArea::kCheckBox, shown, index.column()};
  return {ReportHitArea::kRow, shown, index.column()};
}

Rect ReportControl::GetRowRect(int row) const {
  const ReportRow* target = GetRow(row);
  ReportView* view = impl_->view;
  if (target == nullptr || view == nullptr) return {};
  const QRect cell = view->CellRect(impl_->model->IndexOf(*target, 0));
  if (!cell.isValid()) return {};
  // Covers the viewport from edge to edge, whatever the widths or the scroll position of the
  // columns.
  const QRect line(0, cell.top(), view->viewport()->width(), cell.height());
  return ToRect(QRect(view->viewport()->mapTo(native::WidgetOf(*this), line.topLeft()), line.size()));
}

Rect ReportControl::GetCellRect(int row, int column) const {
  const ReportRow* target = GetRow(row);
  ReportView* view = impl_->view;
  if (target == nullptr || view == nullptr || GetColumn(column) == nullptr || view->isColumnHidden(column)) return {};
  const QRect cell = view->CellRect(impl_->model->IndexOf(*target, column));
  // A cell with no valid rectangle gives an empty Rect; this also keeps it from being moved to a
  // place that looks real.
  if (!cell.isValid()) return {};
  return ToRect(QRect(view->viewport()->mapTo(native::WidgetOf(*this), cell.topLeft()), cell.size()));
}

Rect ReportControl::GetHeaderRect(int column) const {
  ReportView* view = impl_->view;
  if (view == nullptr || GetColumn(column) == nullptr || view->isColumnHidden(column) || view->header()->isHidden()) return {};
  QHeaderView* header = view->header();
  // The position already takes horizontal scrolling into account, so it can be negative for a
  // section scrolled partly out to the left.
  const QRect section(header->sectionViewportPosition(column), 0, header->sectionSize(column), header->height());
  return ToRect(QRect(header->mapTo(native::WidgetOf(*this), section.topLeft()), section.size()));
}

Rect ReportControl::GetFooterRect() const {
  ReportFooter* footer = impl_->footer;
  if (footer == nullptr || footer->isHidden()) return {};
  // The footer is a direct child of the container, so its geometry is in the control's coordinates
  // and needs no mapping, unlike the viewport's rectangles above.
  return ToRect(footer->geometry());
}

Rect ReportControl::GetRowIconRect(int row) const {
  const ReportRow* target = GetRow(row);
  ReportView* view = impl_->view;
  if (target == nullptr || view == nullptr) return {};
  QHeaderView* header = view->header();
  // Looks for the first shown column as seen on screen, which after a reorder need not be column
  // 0, and answers for that one alone.
  for (int visual = 0; visual < header->count(); ++visual) {
    const int column = header->logicalIndex(visual);
    if (view->isColumnHidden(column)) continue;
    const QModelIndex index = impl_->model->IndexOf(*target, column);
    QStyleOptionViewItem option;
    view->InitOption(&option, index);
    // A cell without an icon answers with its whole rectangle, so callers still get a place in the
    // row.
    const QRect icon = (option.features & QStyleOptionViewItem::HasDecoration) != 0
                           ? view->style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, view)
                           : option.rect;
    if (!icon.isValid()) return {};
    return ToRect(QRect(view->viewport()->mapTo(native::WidgetOf(*this), icon.topLeft()), icon.size()));
  }
  return {};
}

Point ReportControl::GetContextMenuPoint(const NotifyReport& notice) const {
  // A menu asked for by keyboard carries a marker in x where a mouse gives a real position, and a
  // real position is passed on unchanged.
  if (notice.point.x != kKeyboardMenuPoint.x) return notice.point;
  const Rect icon = GetRowIconRect(notice.row);
  // A row that does not exist or has no rectangle gives an empty icon, and the caller gets the
  // marker back.
  if (icon.right <= icon.left) return kKeyboardMenuPoint;
  // The menu opens near the row's icon: with the icon at 20, 100 the point is 35, 108.
  return {icon.left + 15, icon.top + 8};
}

// A row or column of -1 means that the event has none, as a sort change has no row. The notice
// lives on the stack, so it is gone when the call returns, and the parent's answer is handed back
// to the caller.
intptr_t ReportControl::Notify(int code, int row, int column, Point point, uint32_t key, bool repeated) {
  NotifyReport notice;
  notice.row = row;
  notice.column = column;
  notice.point = point;
  notice.key = key;
  notice.repeated = repeated;
  return NotifyParent(notice.header, code);
}

}  // namespace ui
