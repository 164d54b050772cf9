/*
 * Shows a table of rows on a QTreeWidget whose top-level items are the rows, and lets the parent
 * refuse changes of their state. Selection, focus and check marks, whether changed by the user or
 * by the program, go through ChangeItemState: it asks the parent, has ApplyState write the result
 * into Qt, and then reports it. applying_ marks the writes that come from the view itself, so that
 * a row stores them and does not take them for a click. selection_mark_ is a row index and is
 * corrected whenever rows are inserted, deleted or sorted.
 */
#include "platform/ui/controls/list_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>

#include "platform/ui/app/qt_text.h"
#include "platform/ui/controls/header_look.h"
#include "platform/ui/controls/item_data.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/images/native.h"
#include "platform/ui/window/native.h"
#include "platform/ui/window/virtual_keys.h"

namespace ui {

namespace {
// These roles follow kItemDataRole, which is Qt::UserRole + 1; a new role needs a number of its
// own, or it overwrites another value of the cell.
constexpr int kOwnColorsRole = Qt::UserRole + 2;
constexpr int kImageRole = Qt::UserRole + 3;
constexpr int kProgressRole = Qt::UserRole + 4;  // 0 to 100 in a cell drawn as a bar

// Cells with a progress draw it as a bar over the cell, its text the percentage; the others as
// the style draws them.
class ProgressCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Draws in two layers: first the cell without its text, which keeps the selection and row
  // colours visible around the bar, then the bar, 2 pixels in from each edge. The cell's own text
  // stays stored and shows again once the progress is removed.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QVariant progress = index.data(kProgressRole);
    if (!progress.isValid()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);
    QStyleOptionProgressBar bar;
    bar.rect = option.rect.adjusted(2, 2, -2, -2);
    bar.minimum = 0;
    bar.maximum = 100;
    bar.progress = progress.toInt();
    bar.text = QStringLiteral("%1 %").arg(bar.progress);
    bar.textVisible = true;
    bar.textAlignment = Qt::AlignCenter;
    // Styles read the bar's direction from this flag.
    bar.state = option.state | QStyle::State_Horizontal;
    QApplication::style()->drawControl(QStyle::CE_ProgressBar, &bar, painter, option.widget);
  }
};
}  // namespace

// A row. The user's click on its check box arrives here and is turned into a state change
// that the parent may refuse.
class ListViewRow : public QTreeWidgetItem {
 public:
  explicit ListViewRow(ListView& owner) : owner_(owner), alive_(native::CallbackContext(owner)) {}
  // A click is not stored here. ChangeItemState asks the parent, and if it agrees, ApplyState sets
  // the check state with applying_ on, which comes back through this method and reaches the base
  // call. If the parent refuses, nothing has been written and the box keeps its mark.
  void setData(int column, int role, const QVariant& value) override {
    if (role == Qt::CheckStateRole && alive_ && !owner_.applying_) {
      // A row outside the tree gives -1, which ChangeItemState rejects; a check state for such a
      // row therefore needs applying_ set, as in InsertItem.
      const int row = treeWidget() == nullptr ? -1 : treeWidget()->indexOfTopLevelItem(this);
      const bool checked = value.toInt() == Qt::Checked;
      owner_.ChangeItemState(row, checked ? lvis::kChecked : lvis::kUnchecked, lvis::kStateImageMask);
      return;
    }
    QTreeWidgetItem::setData(column, role, value);
  }
  // A cell is aligned as its column.
  QVariant data(int column, int role) const override {
    // Since alignment is read from the header, inserting or deleting a column has to move only the
    // header's alignments and not those of the cells.
    if (role == Qt::TextAlignmentRole && treeWidget() != nullptr) return treeWidget()->headerItem()->data(column, role);
    // The row stores just the image number and the icon is looked up at each read, so a new image
    // list or size takes effect with a repaint.
    if (role == Qt::DecorationRole && column == 0 && alive_) return owner_.IconOf(QTreeWidgetItem::data(0, kImageRole));
    return QTreeWidgetItem::data(column, role);
  }

 private:
  ListView& owner_;
  QPointer<QObject> alive_;
};

// The widget: selection by the user goes through the owner instead of Qt's selection model.
class ListViewWidget : public QTreeWidget {
 public:
  ListViewWidget(QWidget* parent, ListView& owner)
      : QTreeWidget(parent), owner_(owner), alive_(native::CallbackContext(owner)) {}

 protected:
  // Qt asks here what a press or key should do to the selection. The answer is NoUpdate, so Qt
  // changes nothing itself, and UserSelect makes the change in a way the parent can refuse. Calls
  // without an event, or for mouse moves and releases, select nothing.
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override {
    const bool press = alive_ && event != nullptr && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress);
    if (press) {
      bool toggle = false;
      if (event->type() == QEvent::MouseButtonPress) {
        toggle = (static_cast<const QMouseEvent*>(event)->modifiers() & Qt::ControlModifier) != 0;
      }
      // A press on the empty area gives -1, which clears the selection. Keys never toggle; they
      // select the row they lead to.
      owner_.UserSelect(index.isValid() ? index.row() : -1, toggle);
    }
    return QItemSelectionModel::NoUpdate;
  }
  void mousePressEvent(QMouseEvent* event) override {
    // The base call selects the pressed row first, so a menu the parent opens on the right click
    // applies to that row.
    QTreeWidget::mousePressEvent(event);
    if (alive_ && event->button() == Qt::RightButton) {
      // The event counts from the viewport, while HitTest expects a point in the whole widget.
      // Under a header 24 pixels high, with no frame, y 10 becomes 34.
      const QPoint client = viewport()->mapTo(this, event->position().toPoint());
      owner_.NotifyRightClick({client.x(), client.y()});
    }
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Qt handles the key first, so the parent sees the selection as it is after an arrow key.
    QTreeWidget::keyPressEvent(event);
    if (!alive_) return;
    const uint32_t key = native::VirtualKeyOf(*event);
    if (key == 0) return;
    // The menu key has no mouse position; -1 tells NotifyRightClick to use the selected row. The
    // key itself is reported as well.
    if (key == vk::kApps) owner_.NotifyRightClick({-1, -1});
    owner_.NotifyKeyDown(key, event->isAutoRepeat());
  }

 private:
  ListView& owner_;
  QPointer<QObject> alive_;
};

namespace {
// ListViewWidget has no Q_OBJECT macro, which qobject_cast would need. Null when there is no
// widget.
ListViewWidget* Widget(const ListView& view) { return dynamic_cast<ListViewWidget*>(native::WidgetOf(view)); }
}  // namespace

// Offers each left press on the header to the view's press handler first.
class HeaderPressFilter : public QObject {
 public:
  HeaderPressFilter(QObject* parent, ListView& owner)
      : QObject(parent), owner_(owner), alive_(native::CallbackContext(owner)) {}

 protected:
  // True swallows the press, so the header neither starts a resize nor reports a click on the
  // column. Without a handler, or for another button, the header works as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!alive_ || event->type() != QEvent::MouseButtonPress || !owner_.header_press_) {
      return QObject::eventFilter(watched, event);
    }
    const auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() != Qt::LeftButton) return false;
    const QPoint p = press->position().toPoint();
    return owner_.header_press_({p.x(), p.y()});
  }

 private:
  ListView& owner_;
  QPointer<QObject> alive_;
};

// Builds the tree to look like a flat table and connects it to the owner. The callback context is
// the receiver of the connections, so they end with it.
QWidget* ListView::CreateWidget(QWidget* parent, std::string_view, uint32_t style) {
  auto* tree = new ListViewWidget(parent, *this);
  tree->setRootIsDecorated(false);
  tree->setUniformRowHeights(true);
  tree->setItemsExpandable(false);
  // A new QTreeWidget has one column; without this the first InsertColumn would leave two.
  tree->setColumnCount(0);
  tree->setHeaderHidden((style & cs::kNoHeader) != 0);
  tree->setSelectionMode((style & cs::kMultiSelect) != 0 ? QAbstractItemView::MultiSelection
                                                         : QAbstractItemView::SingleSelection);
  tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree->setItemDelegate(new ProgressCellDelegate(tree));
  tree->header()->setSectionsClickable(true);
  // Otherwise Qt would widen the last column to fill the view and the width given for it would not
  // hold.
  tree->header()->setStretchLastSection(false);
  QObject::connect(tree->header(), &QHeaderView::sectionClicked, native::CallbackContext(*this), [this](int column) { ClickHeader(column); });
  // Mouse events of the header arrive at its viewport, so the filter has to sit there.
  tree->header()->viewport()->installEventFilter(new HeaderPressFilter(tree->header(), *this));
  // SetHeaderStyle may have been called before there was a widget; the style it kept is applied
  // now.
  ApplyHeaderStyle(*tree->header(), header_style_);
  QObject::connect(tree, &QTreeWidget::itemDoubleClicked, native::CallbackContext(*this), [this](QTreeWidgetItem* item) {
    NotifyListView notice;
    notice.item = Widget(*this)->indexOfTopLevelItem(item);
    NotifyParent(notice.header, nm::kDoubleClick);
  });
  return tree;
}

// An index out of range appends the column. Returns the index used, or -1 without a widget.
int ListView::InsertColumn(int index, std::string_view text, int width, Align align) {
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr) return -1;
  const int count = tree->columnCount();
  if (index < 0 || index > count) index = count;
  tree->setColumnCount(count + 1);
  QTreeWidgetItem* header = tree->headerItem();
  // Shift texts and alignments right of the new column (Qt appends columns at the end).
  for (int c = count; c > index; --c) {
    header->setText(c, header->text(c - 1));
    header->setTextAlignment(c, Qt::Alignment(header->textAlignment(c - 1)));
  }
  for (int row = 0; row < tree->topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = tree->topLevelItem(row);
    // Goes from the right, so a cell is read before it is overwritten. Inserting X at 1 into A, B
    // first copies B to 2 and then puts X at 1, giving A, X, B.
    for (int c = count; c > index; --c) {
      item->setText(c, item->text(c - 1));
      item->setData(c, kProgressRole, item->data(c - 1, kProgressRole));
    }
    // The shift leaves the old content in this cell too, so it is emptied for the new column.
    item->setText(index, QString());
    item->setData(index, kProgressRole, QVariant());
  }
  header->setText(index, ToQt(text));
  const Qt::Alignment alignment = align == Align::kCenter ? Qt::AlignHCenter
                                  : align == Align::kRight ? Qt::AlignRight
                                                           : Qt::AlignLeft;
  header->setTextAlignment(index, alignment | Qt::AlignVCenter);
  tree->setColumnWidth(index, width);
  return index;
}

// The reverse of InsertColumn: later columns move one to the left and the last, now a duplicate,
// is dropped. Deleting 1 from A, B, C copies C to 1 and cuts the count to 2, giving A, C.
bool ListView::DeleteColumn(int index) {
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr || index < 0 || index >= tree->columnCount()) return false;
  const int count = tree->columnCount();
  QTreeWidgetItem* header = tree->headerItem();
  for (int c = index; c + 1 < count; ++c) {
    header->setText(c, header->text(c + 1));
    header->setTextAlignment(c, Qt::Alignment(header->textAlignment(c + 1)));
  }
  for (int row = 0; row < tree->topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = tree->topLevelItem(row);
    for (int c = index; c + 1 < count; ++c) {
      item->setText(c, item->text(c + 1));
      item->setData(c, kProgressRole, item->data(c + 1, kProgressRole));
    }
  }
  tree->setColumnCount(count - 1);
  return true;
}

int ListView::GetColumnCount() const {
  ListViewWidget* tree = Widget(*this);
  return tree == nullptr ? 0 : tree->columnCount();
}

bool ListView::SetColumnWidth(int index, int width) {
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr || index < 0 || index >= tree->columnCount()) return false;
  tree->setColumnWidth(index, width);
  return true;
}

bool ListView::SetColumnFixedWidth(int index, bool fixed) {
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr || index < 0 || index >= tree->columnCount()) return false;
  // Fixed stops the user from dragging the edge; SetColumnWidth still changes the width.
  tree->header()->setSectionResizeMode(index, fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
  return true;
}

bool ListView::IsColumnFixedWidth(int index) const {
  ListViewWidget* tree = Widget(*this);
  return tree != nullptr && index >= 0 && index < tree->columnCount() &&
         tree->header()->sectionResizeMode(index) == QHeaderView::Fixed;
}

int ListView::GetColumnWidth(int index) const {
  ListViewWidget* tree = Widget(*this);
  return tree == nullptr ? 0 : tree->columnWidth(index);
}

std::string ListView::GetColumnText(int index) const {
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr || index < 0 || index >= tree->columnCount()) return {};
  return tree->headerItem()->text(index).toStdString();
}

bool ListView::SetColumnText(int index, std::string_view text) {
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr || index < 0 || index >= tree->columnCount()) return false;
  // The length is passed along because a string_view need not end with a null character.
  tree->headerItem()->setText(index, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  return true;
}

// Called by ListViewRow::data whenever Qt wants the icon of a row's first cell. Without an image
// list the answer is empty and no room is kept for icons.
QVariant ListView::IconOf(const QVariant& image) const {
  if (images_ == nullptr) return {};
  const Image picture = !image.isValid() || image.toInt() == kNoImage
                            ? Image()
                            : images_->Get(static_cast<uint32_t>(image.toInt()), image_size_);
  if (!picture.IsNull()) return QPixmap::fromImage(native::PixelsOf(picture));
  // A row without a picture keeps the icon's place, so every row is as high and its text
  // starts where the others' do.
  QPixmap blank(image_size_, image_size_);
  // A new QPixmap has undefined pixels, so it must be filled before it is shown.
  blank.fill(Qt::transparent);
  return blank;
}

// Keeps the pointer and reads through it at later paints, so the image manager must outlive its
// use here or be replaced first; null removes the icons. A size of 0 or less becomes 16.
void ListView::SetImageList(const ImageManager* images, int size) {
  images_ = images;
  image_size_ = size > 0 ? size : 16;
  if (ListViewWidget* tree = Widget(*this)) {
    tree->setIconSize(QSize(image_size_, image_size_));
    tree->viewport()->update();
  }
}

// Stores the number without checking that the image list has such an image.
bool ListView::SetItemImage(int item, int image) {
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr || item < 0 || item >= tree->topLevelItemCount()) return false;
  tree->topLevelItem(item)->setData(0, kImageRole, image);
  return true;
}

int ListView::GetItemImage(int item) const {
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr || item < 0 || item >= tree->topLevelItemCount()) return kNoImage;
  const QVariant image = tree->topLevelItem(item)->data(0, kImageRole);
  return image.isValid() ? image.toInt() : kNoImage;
}

// Inserts a row with data 0 and, in a list with check boxes, an unchecked box. An index out of
// range appends; the index used is returned.
int ListView::InsertItem(int index, std::string_view text, int image) {
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr) return -1;
  // Without a column Qt would have no place to show the text.
  if (tree->columnCount() == 0) tree->setColumnCount(1);
  const int count = tree->topLevelItemCount();
  if (index < 0 || index > count) index = count;
  auto* row = new ListViewRow(*this);
  row->setText(0, ToQt(text));
  row->setData(0, kItemDataRole, QVariant::fromValue<qulonglong>(0));
  row->setData(0, kImageRole, image);
  // The row is not in the tree yet, so without this flag its first check state would be taken for
  // a click on row -1 and lost, and the box would not appear.
  applying_ = true;
  if ((control_style() & cs::kCheckBoxes) != 0) row->setCheckState(0, Qt::Unchecked);
  row->setFlags((row->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsAutoTristate);
  tree->insertTopLevelItem(index, row);
  applying_ = false;
  // The mark stays with its row: with the mark on 2, an insertion at 1 or 2 moves it to 3 and one
  // at 3 leaves it. No mark (-1) is below any index and stays.
  if (selection_mark_ >= index) ++selection_mark_;
  return index;
}

bool ListView::SetItemText(int item, int sub_item, std::string_view text) {
  ListViewWidget* tree = Widget(*this);
  // Column 0 is accepted even when DeleteColumn has removed the last column.
  if (tree == nullptr || item < 0 || item >= tree->topLevelItemCount() || sub_item < 0 ||
      sub_item >= std::max(1, tree->columnCount())) {
    return false;
  }
  tree->topLevelItem(item)->setText(sub_item, ToQt(text));
  return true;
}

// A negative percent removes the bar, and values above 100 are cut, so 130 is stored as 100.
bool ListView::SetItemProgress(int item, int sub_item, int percent) {
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr || item < 0 || item >= tree->topLevelItemCount() || sub_item < 0 ||
      sub_item >= std::max(1, tree->columnCount())) {
    return false;
  }
  tree->topLevelItem(item)->setData(sub_item, kProgressRole,
                                    percent < 0 ? QVariant() : QVariant(std::min(percent, 100)));
  return true;
}

int ListView::GetItemProgress(int item, int sub_item) const {
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr || item < 0 || item >= tree->topLevelItemCount()) return -1;
  const QVariant progress = tree->topLevelItem(item)->data(sub_item, kProgressRole);
  return progress.isValid() ? progress.toInt() : -1;
}

std::string ListView::GetItemText(int item, int sub_item) const {
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr || item < 0 || item >= tree->topLevelItemCount()) return {};
  return tree->topLevelItem(item)->text(sub_item).toStdString();
}

// Sends the parent no notice of the removal.
bool ListView::DeleteItem(int item) {
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr || item < 0 || item >= tree->topLevelItemCount()) return false;
  // takeTopLevelItem gives up ownership of the row, so it is deleted here.
  delete tree->takeTopLevelItem(item);
  // The mark goes with its row or follows it up: with the mark on 4, deleting row 4 clears it and
  // deleting row 2 makes it 3.
  if (selection_mark_ == item) {
    selection_mark_ = -1;
  } else if (selection_mark_ > item) {
    --selection_mark_;
  }
  return true;
}

void ListView::DeleteAllItems() {
  if (ListViewWidget* tree = Widget(*this)) tree->clear();
  selection_mark_ = -1;
}

int ListView::GetItemCount() const {
  ListViewWidget* tree = Widget(*this);
  return tree == nullptr ? 0 : tree->topLevelItemCount();
}

bool ListView::SetItemData(int item, uintptr_t data) {
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr || item < 0 || item >= tree->topLevelItemCount()) return false;
  tree->topLevelItem(item)->setData(0, kItemDataRole, QVariant::fromValue<qulonglong>(data));
  return true;
}

uintptr_t ListView::GetItemData(int item) const {
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr || item < 0 || item >= tree->topLevelItemCount()) return 0;
  return static_cast<uintptr_t>(tree->topLevelItem(item)->data(0, kItemDataRole).toULongLong());
}

// Puts the state together from Qt at each call; no second copy is kept that could disagree. Focus
// is the tree's current item. Without cs::kCheckBoxes the check bits stay 0, so neither
// lvis::kChecked nor lvis::kUnchecked is reported.
uint32_t ListView::GetItemState(int item, uint32_t mask) const {
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr || item < 0 || item >= tree->topLevelItemCount()) return 0;
  QTreeWidgetItem* row = tree->topLevelItem(item);
  uint32_t state = 0;
  if (row->isSelected()) state |= lvis::kSelected;
  if (tree->currentItem() == row) state |= lvis::kFocused;
  if ((control_style() & cs::kCheckBoxes) != 0) {
    state |= row->checkState(0) == Qt::Checked ? lvis::kChecked : lvis::kUnchecked;
  }
  return state & mask;
}

bool ListView::SetItemState(int item, uint32_t state, uint32_t mask) {
  if (item == -1) {
    bool all = true;
    // The call stands before "&& all", so the remaining rows are still changed after one is
    // refused; the result is false if any refused. The count is read again each time, as the
    // parent's handlers may remove rows.
    for (int row = 0; row < GetItemCount(); ++row) all = ChangeItemState(row, state, mask) && all;
    return all;
  }
  return ChangeItemState(item, state, mask);
}

bool ListView::GetCheck(int item) const { return GetItemState(item, lvis::kStateImageMask) == lvis::kChecked; }

// False when the parent refuses. In a list without check boxes nothing changes and the result is
// true for an existing row.
bool ListView::SetCheck(int item, bool checked) {
  return SetItemState(item, checked ? lvis::kChecked : lvis::kUnchecked, lvis::kStateImageMask);
}

int ListView::GetSelectedCount() const {
  ListViewWidget* tree = Widget(*this);
  return tree == nullptr ? 0 : static_cast<int>(tree->selectedItems().size());
}

// Looks strictly after the given row, so -1 starts at the first and passing each result back in
// walks through the selection.
int ListView::GetNextSelectedItem(int after) const {
  for (int row = after + 1; row < GetItemCount(); ++row) {
    if (GetItemState(row, lvis::kSelected) != 0) return row;
  }
  return -1;
}

int ListView::GetSelectionMark() const { return selection_mark_; }

// Returns the mark that was set before; an item out of range clears it.
int ListView::SetSelectionMark(int item) {
  const int previous = selection_mark_;
  selection_mark_ = item >= 0 && item < GetItemCount() ? item : -1;
  return previous;
}

bool ListView::SetRowColors(int item, Color text, Color background) {
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr || item < 0 || item >= tree->topLevelItemCount()) return false;
  QTreeWidgetItem* row = tree->topLevelItem(item);
  for (int c = 0; c < std::max(1, tree->columnCount()); ++c) {
    row->setForeground(c, QColor(text.red, text.green, text.blue));
    row->setBackground(c, QColor(background.red, background.green, background.blue));
  }
  // One flag on the first cell records that the row has its own colours, so HasRowColors need not
  // examine the cells.
  row->setData(0, kOwnColorsRole, true);
  return true;
}

bool ListView::HasRowColors(int item) const {
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr || item < 0 || item >= tree->topLevelItemCount()) return false;
  return tree->topLevelItem(item)->data(0, kOwnColorsRole).toBool();
}

void ListView::ClearRowColors(int item) {
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr || item < 0 || item >= tree->topLevelItemCount()) return;
  QTreeWidgetItem* row = tree->topLevelItem(item);
  for (int c = 0; c < std::max(1, tree->columnCount()); ++c) {
    // An empty value removes the colour, and the cell goes back to the one the view's palette
    // gives.
    row->setData(c, Qt::ForegroundRole, QVariant());
    row->setData(c, Qt::BackgroundRole, QVariant());
  }
  row->setData(0, kOwnColorsRole, QVariant());
}

bool ListView::EnsureVisible(int item) {
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr || item < 0 || item >= tree->topLevelItemCount()) return false;
  tree->scrollToItem(tree->topLevelItem(item));
  return true;
}

// The point is relative to the whole widget, header included, and is moved into the viewport
// before Qt is asked for the row.
ListView::HitInfo ListView::HitTest(Point client) const {
  HitInfo hit;
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr) return hit;
  const QPoint inside = tree->viewport()->mapFrom(tree, QPoint(client.x, client.y));
  QTreeWidgetItem* row = tree->itemAt(inside);
  if (row == nullptr) return hit;
  hit.item = tree->indexOfTopLevelItem(row);
  int width = 0;
  for (int c = 0; c < tree->columnCount(); ++c) width += tree->header()->isSectionHidden(c) ? 0 : tree->columnWidth(c);
  // The columns' widths count from the start of the table, so the scrolled distance is added. With
  // columns of 100 and 80 scrolled by 40, x 100 is really 140, which is below 180 and so on the
  // item.
  hit.on_item = inside.x() + tree->horizontalScrollBar()->value() < width;
  return hit;
}

// The rectangle is as wide as the first column, not as the whole row.
Rect ListView::GetItemRect(int item) const {
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr || item < 0 || item >= tree->topLevelItemCount()) return {};
  const QRect cell = tree->visualItemRect(tree->topLevelItem(item));
  const QPoint corner = tree->viewport()->mapTo(tree, cell.topLeft());
  const int width = tree->columnCount() > 0 ? tree->columnWidth(0) : cell.width();
  return Rect::FromSize(corner.x(), corner.y(), width, cell.height());
}

// Qt compares the cells as text, so "10" sorts before "9".
void ListView::SortItems(int column, bool ascending) {
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr || column < 0 || column >= tree->columnCount()) return;
  const int mark = selection_mark_;
  // Sorting moves the row objects without making new ones, so the marked row is remembered by
  // pointer and its new index looked up afterwards.
  QTreeWidgetItem* marked = mark >= 0 && mark < tree->topLevelItemCount() ? tree->topLevelItem(mark) : nullptr;
  applying_ = true;
  tree->sortItems(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  applying_ = false;
  if (marked != nullptr) selection_mark_ = tree->indexOfTopLevelItem(marked);
}

// A negative x stands for the menu key, and the notice then names the first selected row. In both
// cases the item is -1 when there is no such row.
void ListView::NotifyRightClick(Point client) {
  NotifyListView notice;
  notice.item = client.x < 0 ? GetNextSelectedItem(-1) : HitTest(client).item;
  notice.action = client;
  NotifyParent(notice.header, nm::kRightClick);
}

void ListView::NotifyKeyDown(uint32_t key, bool repeated) {
  NotifyListKeyDown notice;
  notice.key = key;
  notice.repeated = repeated;
  NotifyParent(notice.header, nm::kListKeyDown);
}

// Sends the same right-click notice as the real key, but not the key-down notice that follows it
// there.
void ListView::PressMenuKey() { NotifyRightClick({-1, -1}); }

void ListView::ClickRow(int item, bool toggle) { UserSelect(item, toggle); }

void ListView::ClickCheckBox(int item) {
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr || item < 0 || item >= tree->topLevelItemCount()) return;
  QTreeWidgetItem* row = tree->topLevelItem(item);
  // Written without applying_, so ListViewRow::setData treats it like the user's click and the
  // parent can refuse it.
  row->setData(0, Qt::CheckStateRole, row->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// Reports a click twice: first in the header's name, under header_id_, straight to the parent's
// WindowProc, then in the view's own name through NotifyParent.
void ListView::ClickHeader(int column) {
  NotifyHeaderClick click;
  click.item = column;
  click.header = {handle(), header_id_, nm::kHeaderItemClick};
  if (Window* target = parent()) {
    target->WindowProc(msg::kNotify, 0, reinterpret_cast<intptr_t>(&click.header));
  }
  NotifyListView notice;
  notice.sub_item = column;
  NotifyParent(notice.header, nm::kListColumnClick);
}

// Follows the order of a real press: the press handler comes first and can swallow it. The point
// is relative to the header, as it is in HeaderPressFilter.
void ListView::ClickHeaderAt(Point point) {
  if (header_press_ && header_press_(point)) return;
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr) return;
  const int column = tree->header()->logicalIndexAt(point.x);
  if (column >= 0) ClickHeader(column);
}

// Keeps the image itself beside Qt's icon, so GetColumnImage can return it. A null image removes
// both.
bool ListView::SetColumnImage(int column, const Image& image) {
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr || column < 0 || column >= tree->columnCount()) return false;
  if (image.IsNull()) {
    column_images_.erase(column);
    tree->headerItem()->setIcon(column, QIcon());
  } else {
    column_images_[column] = image;
    const QPixmap picture = QPixmap::fromImage(native::PixelsOf(image));
    // The header has one icon size for its columns, so the image set last decides it.
    tree->header()->setIconSize(picture.size());
    tree->headerItem()->setIcon(column, QIcon(picture));
  }
  return true;
}

Image ListView::GetColumnImage(int column) const {
  const auto found = column_images_.find(column);
  return found != column_images_.end() ? found->second : Image();
}

// A hidden header counts as 0, as does a view without a widget.
int ListView::GetHeaderHeight() const {
  ListViewWidget* tree = Widget(*this);
  return tree == nullptr || tree->isHeaderHidden() ? 0 : tree->header()->height();
}

void ListView::SetHeaderStyle(HeaderStyle style) {
  header_style_ = style;
  if (ListViewWidget* tree = Widget(*this)) ApplyHeaderStyle(*tree->header(), style);
}

void ListView::SetSortArrow(int column, bool ascending) {
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr) return;
  // A negative column hides the arrow, and GetSortArrowColumn then gives -1.
  tree->header()->setSortIndicatorShown(column >= 0);
  // The arrow only: the rows keep the order the program gives them.
  const QSignalBlocker quiet(tree->header());
  tree->header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

int ListView::GetSortArrowColumn() const {
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr || !tree->header()->isSortIndicatorShown()) return -1;
  return tree->header()->sortIndicatorSection();
}

bool ListView::IsSortArrowAscending() const {
  ListViewWidget* tree = Widget(*this);
  return tree == nullptr || tree->header()->sortIndicatorOrder() == Qt::AscendingOrder;
}

void ListView::SetHeaderPressHandler(std::function<bool(Point)> handler) { header_press_ = std::move(handler); }

// A toggle in a multiple-selection list changes that one row. Otherwise the other selected rows
// are cleared first and then the item is selected; -1 just clears. Each row goes through
// ChangeItemState, so the parent can refuse them one by one.
void ListView::UserSelect(int item, bool toggle) {
  const bool multiple = (control_style() & cs::kMultiSelect) != 0;
  if (multiple && toggle && item >= 0) {
    const bool selected = GetItemState(item, lvis::kSelected) != 0;
    ChangeItemState(item, selected ? 0 : lvis::kSelected | lvis::kFocused, lvis::kSelected | lvis::kFocused);
    return;
  }
  for (int row = GetNextSelectedItem(-1); row >= 0; row = GetNextSelectedItem(row)) {
    // The clicked row is skipped so that it is not reported as deselected and selected again. With
    // 1 and 3 selected, a click on 3 clears row 1 and leaves 3 selected.
    if (row != item) ChangeItemState(row, 0, lvis::kSelected);
  }
  if (item >= 0) ChangeItemState(item, lvis::kSelected | lvis::kFocused, lvis::kSelected | lvis::kFocused);
}

// The one place where a row's state is decided. The order matters: the parent is asked before
// anything is written, and told, with OnItemStateChanged after it, once the widget shows the new
// state. Returns false for a bad row or a refusal.
bool ListView::ChangeItemState(int item, uint32_t state, uint32_t mask) {
  if (item < 0 || item >= GetItemCount()) return false;
  const uint32_t all = lvis::kSelected | lvis::kFocused | lvis::kStateImageMask;
  const uint32_t old_state = GetItemState(item, all);
  // Bits outside the mask keep their old value: clearing with state 0 and mask lvis::kSelected
  // leaves focus and check mark alone.
  uint32_t new_state = (old_state & ~mask) | (state & mask);
  // Without check boxes these bits are dropped, so a request to check a row ends as no change.
  if ((control_style() & cs::kCheckBoxes) == 0) new_state &= ~lvis::kStateImageMask;
  // Nothing to do counts as success and sends no notices.
  if (new_state == old_state) return true;
  NotifyListView notice;
  notice.item = item;
  notice.new_state = new_state;
  notice.old_state = old_state;
  notice.changed = kListChangedState;
  notice.item_data = GetItemData(item);
  if (NotifyParent(notice.header, nm::kListItemChanging) != 0) return false;
  ApplyState(item, new_state);
  // The parent gets a copy, so OnItemStateChanged sees the record as it was before this notice.
  NotifyListView changed = notice;
  NotifyParent(changed.header, nm::kListItemChanged);
  OnItemStateChanged(notice);
  return true;
}

// Writes an already accepted state into Qt without asking or reporting; the caller has checked the
// row index.
void ListView::ApplyState(int item, uint32_t state) {
  ListViewWidget* tree = Widget(*this);
  if (tree == nullptr) return;
  QTreeWidgetItem* row = tree->topLevelItem(item);
  // Without this, setCheckState would reach ListViewRow::setData as a click and start another
  // ChangeItemState instead of storing the mark.
  applying_ = true;
  row->setSelected((state & lvis::kSelected) != 0);
  if ((state & lvis::kFocused) != 0) {
    // NoUpdate moves the focus alone; making the row current in the usual way would also change
    // the selection.
    tree->selectionModel()->setCurrentIndex(tree->model()->index(item, 0), QItemSelectionModel::NoUpdate);
  }
  if ((control_style() & cs::kCheckBoxes) != 0 && (state & lvis::kStateImageMask) != 0) {
    row->setCheckState(0, (state & lvis::kStateImageMask) == lvis::kChecked ? Qt::Checked : Qt::Unchecked);
  }
  applying_ = false;
}

}  // namespace ui
