/*
 * Paints a report list and turns its mouse, keyboard and focus events into calls on the owning
 * ReportControl. The view, its header, the frame and the pinned footer rows hold a reference to
 * that control and an `alive_` token made from it, tested before many of the calls. A left press
 * in the view is offered to the cell's markup first; only one the markup declines goes on to
 * selection and Notify. The pinned rows share the view's model, selection, header and delegate, so
 * the view's cursor movement and cell rectangles have to cover both places where a top-level row
 * can appear.
 */
#include <algorithm>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/images/image_manager.h"
#include "platform/ui/images/native.h"
#include "platform/ui/report/report_native.h"
#include "platform/ui/window/native.h"

namespace ui {

namespace {

// The side of the tree's own expand glyphs.
constexpr int kGlyphSize = 12;

// kNone has no pen style of its own and would come out solid, so callers test for it before they
// ask for a pen.
Qt::PenStyle PenOf(ReportLineStyle style) { return style == ReportLineStyle::kDotted ? Qt::DotLine : Qt::SolidLine; }

QPen LinePen(const QColor& color, ReportLineStyle style) {
  QPen pen(color);
  pen.setStyle(PenOf(style));
  // Width 0 makes a cosmetic pen: one device pixel wide, whatever scale the painter has.
  pen.setWidth(0);
  return pen;
}

}  // namespace

void ReportDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (!index.isValid()) return;
  // The cell goes first, since its background would otherwise cover the grid lines.
  PaintCell(painter, option, index);
  // The grid over the cell: its bottom line and, between columns, its right one.
  const bool rows = owner_.row_grid() != ReportLineStyle::kNone;
  // A group row gets no line between columns, so that none cuts through its caption.
  const bool columns = owner_.column_grid() != ReportLineStyle::kNone && !RowOf(index)->IsGroupRow();
  if (!rows && !columns) return;
  painter->save();
  const QRect& r = option.rect;
  if (rows) {
    painter->setPen(LinePen(GridColor(), owner_.row_grid()));
    // QRect's bottom is its last row of pixels, so the line lies inside the cell: with top 20 and
    // height 18 it is drawn at 37, and the next row starts clear of it at 38.
    painter->drawLine(r.bottomLeft(), r.bottomRight());
  }
  if (columns) {
    painter->setPen(LinePen(GridColor(), owner_.column_grid()));
    painter->drawLine(r.topRight(), r.bottomRight());
  }
  painter->restore();
}

QColor ReportDelegate::GridColor() const {
  const Color c = owner_.grid_color();
  return QColor(c.red, c.green, c.blue);
}

void ReportDelegate::PaintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ReportRow& row = *RowOf(index);
  if (!row.IsGroupRow()) {
    // The view's column number is not the item's index: the column tells which item of the record
    // it shows.
    const ReportRecordItem* item = row.record->GetItem(owner_.GetColumn(index.column())->item_index);
    markup::MarkupDocument* document =
        item == nullptr || item->markup.empty() ? nullptr : owner_.MarkupForCell(row, index.column(), item->markup);
    // Null covers a missing item, an item without markup and markup for which the control gives no
    // document; all three fall back to the ordinary text.
    if (document == nullptr) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    // The cell's background, selection and icon as usual; the markup in place of the text.
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    // The text is cleared only after initStyleOption, which would fill it in again.
    // ReportView::MarkupArea clears it in the same way before asking the style for the text
    // rectangle; the two must stay alike, or clicks and hovering would miss the markup as it is
    // drawn here.
    plain.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget == nullptr ? QApplication::style() : widget->style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &plain, widget);
    document->Paint(*painter, Rect::FromSize(text.x(), text.y(), text.width(), text.height()));
    return;
  }
  // From here on it is a group row, painted by hand. The painter is shared with the cells drawn
  // after this one, so the bold font and the pens must not outlive the call.
  painter->save();
  const bool selected = (option.state & QStyle::State_Selected) != 0;
  painter->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.alternateBase());
  QFont font = option.font;
  font.setBold(true);
  painter->setFont(font);
  painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
  painter->drawText(option.rect.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(Qt::DisplayRole).toString());
  painter->setPen(option.palette.mid().color());
  painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
  painter->restore();
}

void ReportDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  const ReportRow& row = *RowOf(index);
  // A group row's record is null, so it has to leave before the item is looked up.
  if (row.IsGroupRow()) return;
  const ReportRecordItem* item = row.record->GetItem(owner_.GetColumn(index.column())->item_index);
  // Without State_Enabled the style draws the whole cell as disabled, its text included; the
  // model's flags are not changed by this.
  if (item != nullptr && item->has_check_box && item->check_box_inactive) option->state &= ~QStyle::State_Enabled;
  // With selection colours of its own, the control shows the unfocused ones whenever it has not
  // the keyboard focus, not only while its window is inactive.
  if (owner_.HasSelectionColors() && option->widget != nullptr && !option->widget->hasFocus()) {
    option->state &= ~QStyle::State_Active;
  }
}

void ReportView::focusInEvent(QFocusEvent* event) {
  QTreeView::focusInEvent(event);
  // initStyleOption chooses between active and inactive selection colours by the focus, so rows
  // already on screen are out of date once it changes. Without selection colours of the control's
  // own, that choice is not made and no redraw is asked for.
  if (alive_ && owner_.HasSelectionColors()) owner_.RedrawRows();
}

void ReportView::focusOutEvent(QFocusEvent* event) {
  QTreeView::focusOutEvent(event);
  if (alive_ && owner_.HasSelectionColors()) owner_.RedrawRows();
}

void ReportView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
  if (alive_ && owner_.tree_lines() != ReportLineStyle::kNone && index.isValid()) {
    // A line down through every level whose row has rows after it, and the row's own elbow.
    painter->save();
    painter->setPen(LinePen(palette().color(QPalette::Mid), owner_.tree_lines()));
    const int step = indentation();
    int depth = 0;
    for (QModelIndex at = index.parent(); at.isValid(); at = at.parent()) ++depth;
    // Top-level rows have a level for lines only when the root is decorated; otherwise the levels
    // begin with their children.
    const int levels = depth + (rootIsDecorated() ? 1 : 0);
    // Levels are counted back from the right edge of the branch area. With right() 59, a step of
    // 20 and 3 levels, left is 60 - 60 = 0 and the vertical lines stand at x 10, 30 and 50, the
    // row's own at 50.
    const int left = rect.right() + 1 - levels * step;
    const int middle = rect.top() + rect.height() / 2;
    const auto has_next = [this](const QModelIndex& at) { return at.row() + 1 < model()->rowCount(at.parent()); };
    QModelIndex at = index;
    // Walks outwards: `level` and `at` step together, so `at` is the row itself at the innermost
    // level and its ancestor at each level further out.
    for (int level = levels - 1; level >= 0 && at.isValid(); --level, at = at.parent()) {
      const int x = left + level * step + step / 2;
      if (at == index) {
        // The line starts at the middle for the very first top-level row, which has nothing above
        // it to join, and ends at the middle for the last of its siblings, which has nothing
        // below.
        painter->drawLine(x, at.row() == 0 && !at.parent().isValid() ? middle : rect.top(), x, has_next(at) ? rect.bottom() : middle);
        painter->drawLine(x, middle, left + (level + 1) * step - 2, middle);
      } else if (has_next(at)) {
        // An ancestor with later siblings has its line passing through the full height of this
        // row; one without any has ended its line already, and the level stays blank.
        painter->drawLine(x, rect.top(), x, rect.bottom());
      }
    }
    painter->restore();
  }
  // The control's own glyphs for the expand button, centred in the row's own level.
  const uint32_t glyph = isExpanded(index) ? owner_.expanded_glyph() : owner_.collapsed_glyph();
  const ImageManager* images = owner_.image_manager();
  if (alive_ && glyph != 0 && images != nullptr && images->Contains(glyph) && index.isValid()) {
    // With glyphs of its own the control skips the base drawing even for rows without children;
    // otherwise the style's branch marks would show beside them.
    if (model()->hasChildren(index)) {
      const QImage picture = native::PixelsOf(images->Get(glyph, kGlyphSize));
      const int step = indentation();
      // The last step of the branch area is the row's own level; the levels left of it belong to
      // its ancestors.
      const QRect cell(rect.right() + 1 - step, rect.top(), step, rect.height());
      const QPoint at(cell.x() + (cell.width() - picture.width()) / 2, cell.y() + (cell.height() - picture.height()) / 2);
      painter->drawImage(at, picture);
    }
    return;
  }
  QTreeView::drawBranches(painter, rect, index);
}

ReportHeader::ReportHeader(ReportControl& owner)
    : QHeaderView(Qt::Horizontal), owner_(owner), alive_(native::CallbackContext(owner)) {}

// Painting and pointer routing both take the area from here, so that a click meets the markup
// where it was drawn.
QRect ReportHeader::MarkupArea(const QRect& section) { return section.adjusted(4, 0, -4, 0); }

bool ReportHeader::RouteToMarkup(const QPoint& point, bool press) {
  const int section = logicalIndexAt(point);
  // The section is negative where the point lies beyond the last column.
  if (!alive_ || section < 0) return false;
  const QRect area = MarkupArea(QRect(sectionViewportPosition(section), 0, sectionSize(section), height()));
  return owner_.RouteHeaderMarkupPointer(section, Rect::FromSize(area.x(), area.y(), area.width(), area.height()),
                                         {point.x(), point.y()}, press);
}

void ReportHeader::mousePressEvent(QMouseEvent* event) {
  // Once the markup has taken a press, the base header sees neither the press nor its release, so
  // the same click cannot also start a resize or count as a click on the section.
  markup_pressed_ = event->button() == Qt::LeftButton && RouteToMarkup(event->position().toPoint(), true);
  if (!markup_pressed_) QHeaderView::mousePressEvent(event);
}

void ReportHeader::mouseReleaseEvent(QMouseEvent* event) {
  if (markup_pressed_ && event->button() == Qt::LeftButton) {
    // Reset before the call, so that whatever the release sets off finds no press still pending.
    markup_pressed_ = false;
    RouteToMarkup(event->position().toPoint(), false);
    return;
  }
  QHeaderView::mouseReleaseEvent(event);
}

void ReportHeader::paintSection(QPainter* painter, const QRect& rect, int section) const {
  const ReportColumn* column = owner_.GetColumn(section);
  markup::MarkupDocument* document = column == nullptr || column->header_markup.empty() ? nullptr : owner_.MarkupFor(column->header_markup);
  if (document == nullptr) {
    QHeaderView::paintSection(painter, rect, section);
    return;
  }
  QStyleOptionHeader option;
  // This fills in the header's general state only; the rectangle and the section are set by hand
  // below.
  initStyleOption(&option);
  option.rect = rect;
  option.section = section;
  // CE_HeaderSection draws the background without the label, so the plain caption does not show
  // beneath the markup.
  style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
  painter->save();
  const QRect area = MarkupArea(rect);
  document->Paint(*painter, Rect::FromSize(area.x(), area.y(), area.width(), area.height()));
  painter->restore();
}

ReportFrame::ReportFrame(QWidget* parent, ReportControl& owner)
    : QWidget(parent), owner_(owner), alive_(native::CallbackContext(owner)) {}

void ReportFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (alive_) owner_.PinFooterRows();
}

ReportView::ReportView(QWidget* parent, ReportControl& owner)
    : QTreeView(parent), owner_(owner), alive_(native::CallbackContext(owner)) {}

// Gives the style option of a cell outside the view's own painting, for hit tests and for the
// pinned rows, which cannot call the protected initViewItemOption themselves.
void ReportView::InitOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  initViewItemOption(option);
  option->rect = CellRect(index);
  delegate->Prepare(option, index);
}

// The cell's rectangle in viewport coordinates, wherever its row is shown. Only top-level rows
// from `first` on are pinned; children and earlier rows stand where the tree has laid them out.
QRect ReportView::CellRect(const QModelIndex& index) const {
  const ReportControl::Impl& impl = owner_.impl();
  if (!impl.footer_pinned || !impl.pinned || index.parent().isValid() || index.row() < impl.pinned->first) {
    return visualRect(index);
  }
  const QRect cell = impl.pinned->CellRect(index);
  // The pinned rows and the viewport lie in different widgets, so the point goes up to the pinned
  // rows' parent and down again. With the pinned rows at y 250 in it and the viewport at 24, a
  // cell at y 1 comes to 251 and then to 227, which may be below the viewport's visible part.
  return QRect(viewport()->mapFrom(impl.pinned->parentWidget(), impl.pinned->mapTo(impl.pinned->parentWidget(), cell.topLeft())),
               cell.size());
}

// Joins the tree's rows and the pinned footer rows into one path for the keys. Unless rows are
// pinned the base decides alone; otherwise it still decides within the rows above, for Home, and
// for sideways moves.
QModelIndex ReportView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const ReportControl::Impl& impl = owner_.impl();
  if (!alive_ || !impl.footer_pinned || !impl.pinned || model() == nullptr) return QTreeView::moveCursor(action, modifiers);
  const int first = impl.pinned->first;
  const int count = model()->rowCount();
  const QModelIndex current = currentIndex();
  const int column = current.isValid() ? current.column() : 0;
  const bool down = action == MoveDown || action == MoveNext || action == MovePageDown || action == MoveEnd;
  const bool up = action == MoveUp || action == MovePrevious || action == MovePageUp || action == MoveHome;
  // With 12 top-level rows and `first` at 10, Down goes from 10 to 11 and stays there, while Up
  // goes from 11 to 10 and then leaves the footer. The page keys move by a single row here too.
  if (current.isValid() && !current.parent().isValid() && current.row() >= first) {
    // On a footer row: down goes on among them, up leaves them for the last row above.
    if (down) return model()->index(action == MoveEnd ? count - 1 : std::min(current.row() + 1, count - 1), column);
    if (up && current.row() > first && action != MoveHome) return model()->index(current.row() - 1, column);
    if (up && action != MoveHome) {
      // `count` and `first` count top-level rows, GetRowCount the shown ones with their groups and
      // children. Footer rows come last and have no child rows, so their number can be taken off
      // the end: 40 shown rows with 2 footers give 40 - 2 - 1 = 37, the last row above them.
      const ReportRow* last = owner_.GetRow(owner_.GetRowCount() - (count - first) - 1);
      return last == nullptr ? current : impl.model->IndexOf(*last, column);
    }
    return QTreeView::moveCursor(action, modifiers);
  }
  const QModelIndex moved = QTreeView::moveCursor(action, modifiers);
  // The last row above them steps down into the footer rows; End goes to the very last row.
  if (action == MoveEnd) return model()->index(count - 1, column);
  // No movement on a downward key means that the base found no further row to go to.
  if (down && (!moved.isValid() || moved == current)) return model()->index(first, column);
  return moved;
}

QRect ReportView::CheckRect(const QModelIndex& index) const {
  // An item that cannot be checked has an empty rectangle, which contains no point.
  if (!index.isValid() || (model()->flags(index) & Qt::ItemIsUserCheckable) == 0) return {};
  QStyleOptionViewItem option;
  InitOption(&option, index);
  return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

void ReportView::paintEvent(QPaintEvent* event) {
  QTreeView::paintEvent(event);
  if (!alive_ || model() == nullptr || model()->rowCount() > 0 || owner_.no_items_text().empty()) return;
  QPainter painter(viewport());
  const QRect area = viewport()->rect().adjusted(4, 8, -4, -4);
  // A text with markup elements is drawn by the markup renderer, centred like a plain one; in a
  // list too low for its usual room above the text it moves up rather than be cut.
  if (markup::MarkupDocument* document = owner_.MarkupFor(owner_.no_items_text())) {
    const QRect room = viewport()->rect();
    const Size size = document->Measure({area.width(), room.height()});
    const int width = std::min(size.width, area.width());
    // The usual room above is 8. A text 60 high in a room of 200 would centre at 70 and is held at
    // 8; in a room of 70 it moves up to 5, and in one of 50 the negative result is raised to 0.
    const int top = std::clamp((room.height() - size.height) / 2, 0, area.y());
    document->Paint(painter, Rect::FromSize(area.x() + (area.width() - width) / 2, top, width, size.height));
    return;
  }
  painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
  painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, QString::fromStdString(owner_.no_items_text()));
}

void ReportView::NotifyMouse(int code, const QPoint& viewport_point) {
  if (!alive_) return;
  const QModelIndex index = indexAt(viewport_point);
  // The control is told positions in the parent widget's coordinates, not the viewport's; the
  // pinned rows convert theirs to their parent in the same way. Empty space is told as row and
  // column -1.
  const QPoint client = viewport()->mapTo(parentWidget(), viewport_point);
  const int row = index.isValid() ? owner_.FindShownRow(RowOf(index)) : -1;
  owner_.Notify(code, row, index.isValid() ? index.column() : -1, {client.x(), client.y()});
}

QRect ReportView::MarkupArea(const QModelIndex& index) const {
  QStyleOptionViewItem option;
  InitOption(&option, index);
  option.text.clear();
  return style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
}

bool ReportView::RouteToMarkup(const QPoint& viewport_point, bool press) {
  const QModelIndex index = indexAt(viewport_point);
  if (!alive_ || !index.isValid()) return false;
  const QRect area = MarkupArea(index);
  return owner_.RouteMarkupPointer(*RowOf(index), index.column(),
                                   Rect::FromSize(area.x(), area.y(), area.width(), area.height()),
                                   {viewport_point.x(), viewport_point.y()}, press);
}

void ReportView::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  markup_pressed_ = event->button() == Qt::LeftButton && RouteToMarkup(point, true);
  // A press the markup has taken changes no selection and is not told as a click.
  if (markup_pressed_) return;
  // A record that is not selectable takes no press: the selection and the focus stay as they are.
  const QModelIndex pressed = indexAt(point);
  // The group test has to come first, as a group row has no record to ask.
  if (pressed.isValid() && !RowOf(pressed)->IsGroupRow() && !RowOf(pressed)->record->selectable) {
    NotifyMouse(event->button() == Qt::RightButton ? rn::kRightClick : rn::kClick, point);
    return;
  }
  if (event->button() == Qt::RightButton) {
    // A right click selects the row under it first, as the user expects of a context menu.
    const QModelIndex index = indexAt(point);
    // A click on a row already selected leaves the selection alone, so that a context menu can act
    // on several rows.
    if (index.isValid() && !selectionModel()->isRowSelected(index.row(), index.parent())) {
      setCurrentIndex(index);
    }
    NotifyMouse(rn::kRightClick, point);
    return;
  }
  QTreeView::mousePressEvent(event);
  // Told after the base has handled the press, so that a handler asking for the selection or the
  // focused row gets the new one.
  if (event->button() == Qt::LeftButton) NotifyMouse(rn::kClick, point);
}

bool ReportView::viewportEvent(QEvent* event) {
  const bool handled = QTreeView::viewportEvent(event);
  // The viewport's size is watched rather than the view's, because it also changes when the
  // vertical scroll bar comes or goes, and the columns share out exactly that width.
  if (alive_ && event->type() == QEvent::Resize) owner_.FitColumns();
  return handled;
}

void ReportView::contextMenuEvent(QContextMenuEvent* event) {
  // A right click has been told at its press already.
  if (!alive_ || event->reason() != QContextMenuEvent::Keyboard) {
    event->ignore();
    return;
  }
  event->accept();
  const int row = owner_.GetFocusedRow();
  // The focused row may have been scrolled away: the menu opens on it, so it comes into view.
  if (row >= 0) scrollTo(currentIndex());
  // A menu opened by key has no pointer position, so kKeyboardMenuPoint is passed instead; without
  // a focused row both row and column are -1.
  owner_.Notify(rn::kRightClick, row, row >= 0 && currentIndex().isValid() ? currentIndex().column() : -1,
                ReportControl::kKeyboardMenuPoint);
}

void ReportView::mouseReleaseEvent(QMouseEvent* event) {
  if (markup_pressed_ && event->button() == Qt::LeftButton) {
    markup_pressed_ = false;
    RouteToMarkup(event->position().toPoint(), false);
    return;
  }
  QTreeView::mouseReleaseEvent(event);
}

void ReportView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeView::mouseDoubleClickEvent(event);
  // The base goes first, so a row that it expands or collapses on a double click has changed by
  // the time the control is told.
  if (event->button() == Qt::LeftButton) NotifyMouse(rn::kDoubleClick, event->position().toPoint());
}

void ReportView::mouseMoveEvent(QMouseEvent* event) {
  if (alive_) {
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (index.isValid()) {
      const QRect area = MarkupArea(index);
      // The hover is passed on at every move, with a null row over empty space, so that markup
      // left behind does not stay highlighted.
      owner_.HoverMarkup(RowOf(index), index.column(), Rect::FromSize(area.x(), area.y(), area.width(), area.height()),
                         {at.x(), at.y()});
    } else {
      owner_.HoverMarkup(nullptr, -1, {}, {});
    }
  }
  // Movement with a button or a modifier key held is not reported, which keeps drags and selecting
  // out of it.
  if (alive_ && event->buttons() == Qt::NoButton && event->modifiers() == Qt::NoModifier) {
    const QPoint client = viewport()->mapTo(parentWidget(), event->position().toPoint());
    owner_.PointerMoved({client.x(), client.y()});
  }
  QTreeView::mouseMoveEvent(event);
}

void ReportView::leaveEvent(QEvent* event) {
  // No move event follows once the pointer is outside, so the hover has to be ended here.
  if (alive_) owner_.HoverMarkup(nullptr, -1, {}, {});
  QTreeView::leaveEvent(event);
}

void ReportView::keyPressEvent(QKeyEvent* event) {
  const uint32_t key = native::VirtualKeyOf(*event);
  if (alive_ && key != 0) {
    const int row = owner_.GetFocusedRow();
    // Told before the view acts, so row and column are those the key was pressed on. An answer
    // other than 0 means the key is used up, and the view does not see it.
    if (owner_.Notify(rn::kKeyDown, row, currentIndex().isValid() ? currentIndex().column() : -1, {}, key,
                      event->isAutoRepeat()) != 0) return;
  }
  const QModelIndex before = currentIndex();
  QTreeView::keyPressEvent(event);
  // The view selects what the keys reach by the rows' places in it, which a footer row kept at
  // the bottom edge has not: it is selected here.
  const ReportControl::Impl& impl = owner_.impl();
  const QModelIndex now = currentIndex();
  // Only a key that really moved the cursor onto a pinned row selects here. With Ctrl held the
  // cursor moves without selecting, and a row that is not selectable is left unselected.
  if (alive_ && impl.footer_pinned && impl.pinned && now != before && now.isValid() && !now.parent().isValid() &&
      now.row() >= impl.pinned->first && (event->modifiers() & Qt::ControlModifier) == 0 &&
      (model()->flags(now) & Qt::ItemIsSelectable) != 0) {
    selectionModel()->select(now, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
}

ReportPinnedRows::ReportPinnedRows(QWidget* parent, ReportControl& owner, ReportView& view)
    : QWidget(parent), owner_(owner), view_(view), alive_(native::CallbackContext(owner)) {
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
}

// The x of the viewport's left edge in this widget, found through the common parent, so that the
// columns line up with those above.
int ReportPinnedRows::ColumnOrigin() const { return mapFrom(parentWidget(), view_.viewport()->mapTo(parentWidget(), QPoint(0, 0))).x(); }

QRect ReportPinnedRows::RowRect(int position) const {
  if (!alive_ || view_.model() == nullptr || position < first || position >= view_.model()->rowCount()) return {};
  // A divider line above the first footer row.
  int top = 1;
  // Rows are stacked by the view's own heights below the divider at y 0: with rows 18 high and
  // `first` at 10, row 12 starts at 1 + 18 + 18 = 37.
  for (int at = first; at < position; ++at) top += view_.RowHeight(view_.model()->index(at, 0));
  return QRect(ColumnOrigin(), top, view_.viewport()->width(), view_.RowHeight(view_.model()->index(position, 0)));
}

QRect ReportPinnedRows::CellRect(const QModelIndex& index) const {
  const QRect row = RowRect(index.row());
  if (row.isEmpty()) return {};
  const QHeaderView* header = view_.header();
  // The header's viewport positions include horizontal scrolling, so the pinned cells move
  // sideways with the rows above.
  return QRect(row.x() + header->sectionViewportPosition(index.column()), row.y(), header->sectionSize(index.column()), row.height());
}

QModelIndex ReportPinnedRows::IndexAt(const QPoint& point) const {
  if (!alive_ || view_.model() == nullptr) return {};
  const int column = view_.header()->logicalIndexAt(point.x() - ColumnOrigin());
  // Right of the last column there is no cell, even if the point is level with a row.
  if (column < 0) return {};
  for (int at = first; at < view_.model()->rowCount(); ++at) {
    if (RowRect(at).contains(point)) return view_.model()->index(at, column);
  }
  return {};
}

void ReportPinnedRows::paintEvent(QPaintEvent*) {
  if (!alive_ || view_.model() == nullptr) return;
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawLine(0, 0, width(), 0);
  const QHeaderView* header = view_.header();
  const QModelIndex current = view_.currentIndex();
  for (int at = first; at < view_.model()->rowCount(); ++at) {
    const bool selected = view_.selectionModel()->isRowSelected(at, QModelIndex());
    for (int visual = 0; visual < header->count(); ++visual) {
      const int column = header->logicalIndex(visual);
      if (header->isSectionHidden(column)) continue;
      const QModelIndex index = view_.model()->index(at, column);
      QStyleOptionViewItem option;
      view_.InitOption(&option, index);
      // InitOption has set the rectangle in the view's coordinates; this painter works in the
      // widget's own, so it must be replaced.
      option.rect = CellRect(index);
      // The option from the view describes no particular row's selection or focus, so both are
      // added here; otherwise the pinned rows would look unselected.
      if (selected) option.state |= QStyle::State_Selected;
      if (current.isValid() && current.row() == at && !current.parent().isValid() && view_.hasFocus()) {
        option.state |= QStyle::State_HasFocus;
      }
      // The view's delegate paints these cells too, so grid lines, markup and disabled check boxes
      // come out as in the rows above.
      view_.delegate->paint(&painter, option, index);
    }
  }
}

void ReportPinnedRows::NotifyAt(int code, const QModelIndex& index, const QPoint& point) {
  const QPoint client = mapTo(parentWidget(), point);
  owner_.Notify(code, owner_.FindShownRow(RowOf(index)), index.column(), {client.x(), client.y()});
}

void ReportPinnedRows::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  const QModelIndex index = IndexAt(point);
  if (!index.isValid()) return;
  // The view keeps the keyboard focus for the pinned rows as well: its key handling and moveCursor
  // serve them.
  view_.setFocus(Qt::MouseFocusReason);
  const bool right = event->button() == Qt::RightButton;
  // Rows from `first` on are footer records, which BuildReportRows puts outside every group, so a
  // record is there without a group test.
  if (RowOf(index)->record->selectable) {
    QItemSelectionModel* selection = view_.selectionModel();
    // Ctrl toggles only where several rows may be selected; in other modes the click simply
    // replaces the selection.
    const bool toggle = view_.selectionMode() == QAbstractItemView::ExtendedSelection &&
                        (event->modifiers() & Qt::ControlModifier) != 0 && !right;
    // A right click keeps a selection the row is part of, as in the rows above.
    if (toggle) {
      selection->setCurrentIndex(index, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    } else if (!right || !selection->isRowSelected(index.row(), QModelIndex())) {
      selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
  }
  // Selection and focus are painted by this widget itself, outside the view's viewport, so it asks
  // for its own repaint.
  update();
  if (right || event->button() == Qt::LeftButton) NotifyAt(right ? rn::kRightClick : rn::kClick, index, point);
}

void ReportPinnedRows::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  const QModelIndex index = IndexAt(point);
  if (index.isValid() && event->button() == Qt::LeftButton) NotifyAt(rn::kDoubleClick, index, point);
}

ReportFooter::ReportFooter(QWidget* parent, ReportControl& owner, QHeaderView& header)
    : QWidget(parent), owner_(owner), header_(header) {
  setAutoFillBackground(true);
}

// Width 0 asks for no width; the height is one line of text and 8 pixels, 22 for a font 14 high.
QSize ReportFooter::sizeHint() const { return {0, fontMetrics().height() + 8}; }

void ReportFooter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawLine(0, 0, width(), 0);
  painter.setPen(palette().color(QPalette::Text));
  // The header's x in the common parent is used directly as an x in this widget, which fits as
  // long as the footer begins at the parent's left edge.
  const int offset = header_.mapTo(parentWidget(), QPoint(0, 0)).x();
  for (int column = 0; column < owner_.GetColumnCount(); ++column) {
    if (header_.isSectionHidden(column)) continue;
    const ReportColumn& info = *owner_.GetColumn(column);
    // Taken from the header at each paint, so moved, resized or scrolled columns keep their footer
    // text below them.
    const QRect cell(offset + header_.sectionViewportPosition(column), 0, header_.sectionSize(column), height());
    const Qt::Alignment align = info.align == ReportAlign::kRight    ? Qt::AlignRight
                                : info.align == ReportAlign::kCenter ? Qt::AlignHCenter
                                                                     : Qt::AlignLeft;
    painter.drawText(cell.adjusted(4, 0, -4, 0), align | Qt::AlignVCenter, QString::fromStdString(info.footer_text));
  }
}

}  // namespace ui
