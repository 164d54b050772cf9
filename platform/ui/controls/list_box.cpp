/*
 * Runs a list box on a QListWidget and translates between Qt's items and signals and the parent's
 * window messages. An insertion stores the item's data first and then measures the item, because
 * the owner may need that data to give a height. Painting goes from the delegate through DrawItem
 * to the parent's WindowProc, and measuring and removal use the same route. While programmatic_ is
 * set, selection signals are not reported, so the parent hears of the user's changes and not of
 * the program's.
 */
#include "platform/ui/controls/list_box.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>

#include <algorithm>

#include "platform/ui/app/qt_text.h"
#include "platform/ui/controls/item_data.h"
#include "platform/ui/controls/item_search.h"
#include "platform/ui/window/mouse_messages.h"
#include "platform/ui/window/native.h"

namespace ui {

namespace {
// Null when the box has no widget or a widget of another kind; callers test for it before use.
QListWidget* Widget(const ListBox& box) { return qobject_cast<QListWidget*>(native::WidgetOf(box)); }
int DefaultItemHeight(const QListWidget& list) { return list.fontMetrics().height() + 2; }

// Draws the items of an owner-drawn list through its owner; their heights are the ones kept
// with the items.
class OwnerDrawDelegate : public QStyledItemDelegate {
 public:
  // The list is the delegate's parent and deletes it. The owner can go earlier, so alive_ follows
  // its callback context and turns null when that is destroyed.
  OwnerDrawDelegate(QListWidget* list, ListBox& owner)
      : QStyledItemDelegate(list), list_(list), owner_(owner), alive_(native::CallbackContext(owner)) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!alive_) return;
    // Paired with restore() below, so a pen, font or clipping the owner sets does not carry over
    // to the next item.
    painter->save();
    DrawSurface surface(*painter);
    DrawItemInfo item;
    item.type = OwnerDrawType::kListBox;
    item.control_id = owner_.id();
    item.control = owner_.handle();
    item.item = index.row();
    item.rect = Rect::FromSize(option.rect.x(), option.rect.y(), option.rect.width(), option.rect.height());
    item.surface = &surface;
    item.item_data = static_cast<uintptr_t>(index.data(kItemDataRole).toULongLong());
    if ((option.state & QStyle::State_Selected) != 0) item.state |= ods::kSelected;
    if ((option.state & QStyle::State_HasFocus) != 0) item.state |= ods::kFocus;
    if ((option.state & QStyle::State_Enabled) == 0) item.state |= ods::kDisabled;
    owner_.DrawItem(item);
    painter->restore();
  }
  // The width always follows the viewport, so the zero width stored by Measure and SetItemHeight
  // has no effect. The default height serves an item that Qt lays out before Measure has stored
  // one.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const QVariant kept = index.data(Qt::SizeHintRole);
    return QSize(list_->viewport()->width(), kept.isValid() ? kept.toSize().height() : DefaultItemHeight(*list_));
  }

 private:
  QListWidget* list_;
  ListBox& owner_;
  QPointer<QObject> alive_;
};

// Passes a left press on to the window procedure after the list has handled it (and so after
// the selection it makes).
class ListBoxWidget : public QListWidget {
 public:
  ListBoxWidget(QWidget* parent, ListBox& owner)
      : QListWidget(parent), owner_(owner), alive_(native::CallbackContext(owner)) {}

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    QListWidget::mousePressEvent(event);
    // Tested after the base call, since the selection signal raised there runs program code that
    // may end the owner.
    if (!alive_ || event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    owner_.WindowProc(msg::kLButtonDown, 0, static_cast<intptr_t>(MakeParam(p.x(), p.y())));
  }

 private:
  ListBox& owner_;
  QPointer<QObject> alive_;
};

}  // namespace

// The signal connections use the callback context as receiver, so Qt drops them when it is
// destroyed and the lambdas do not run on a dead box.
QWidget* ListBox::CreateWidget(QWidget* parent, std::string_view, uint32_t style) {
  auto* list = new ListBoxWidget(parent, *this);
  if ((style & (cs::kOwnerDrawFixed | cs::kOwnerDrawVariable)) != 0) {
    list->setItemDelegate(new OwnerDrawDelegate(list, *this));
    // With uniform sizes Qt would take one item's size for the whole list and the separately
    // measured heights would be lost.
    list->setUniformItemSizes(false);
  }
  list->setSelectionMode((style & cs::kMultiSelect) != 0 ? QAbstractItemView::MultiSelection
                                                         : QAbstractItemView::SingleSelection);
  QObject::connect(list, &QListWidget::itemSelectionChanged, native::CallbackContext(*this), [this] {
    if (!programmatic_) NotifyCommand(cmd::kListBoxSelChange);
  });
  QObject::connect(list, &QListWidget::itemDoubleClicked, native::CallbackContext(*this), [this] { NotifyCommand(cmd::kListBoxDoubleClick); });
  return list;
}

// In a sorted list the comparison ignores case and a new text goes after its equals: adding "pear"
// to "apple", "Pear", "plum" gives index 2. The scan stops at the first item that sorts later, so
// it relies on the list being in order already; InsertString takes the caller's index and does not
// keep that order.
int ListBox::AddString(std::string_view text) {
  QListWidget* list = Widget(*this);
  if (list == nullptr) return kError;
  const QString key = ToQt(text);
  const int index = (control_style() & cs::kSort) == 0
                        ? list->count()
                        : item_search::SortedPosition(list->count(), [&](int i) {
                            return QString::compare(list->item(i)->text(), key, Qt::CaseInsensitive) <= 0;
                          });
  return InsertString(index, text);
}

// A negative index appends, an index equal to the count does too, and a larger one is refused. The
// owner of an owner-drawn list measures this item with data 0, because SetItemData can come only
// afterwards and does not measure again.
int ListBox::InsertString(int index, std::string_view text) {
  QListWidget* list = Widget(*this);
  if (list == nullptr || index > list->count()) return kError;
  if (index < 0) index = list->count();
  programmatic_ = true;
  list->insertItem(index, ToQt(text));
  list->item(index)->setData(kItemDataRole, QVariant::fromValue<qulonglong>(0));
  programmatic_ = false;
  Measure(index);
  return index;
}

int ListBox::InsertItem(int index, uintptr_t data) {
  QListWidget* list = Widget(*this);
  if (list == nullptr || index > list->count()) return kError;
  if (index < 0) index = list->count();
  programmatic_ = true;
  auto* item = new QListWidgetItem();
  // Set before the item enters the list, so that a paint or a measurement started by the insertion
  // already finds the data.
  item->setData(kItemDataRole, QVariant::fromValue<qulonglong>(data));
  list->insertItem(index, item);
  programmatic_ = false;
  Measure(index);
  return index;
}

bool ListBox::owner_drawn() const { return (control_style() & (cs::kOwnerDrawFixed | cs::kOwnerDrawVariable)) != 0; }

// A variable list asks the owner for each inserted item. A fixed list asks once and keeps the
// answer: if the owner gives 18 for the first item, later ones get 18 without a call, even after
// ResetContent, which leaves fixed_height_ alone.
void ListBox::Measure(int index) {
  QListWidget* list = Widget(*this);
  if (list == nullptr || !owner_drawn()) return;
  const bool variable = (control_style() & cs::kOwnerDrawVariable) != 0;
  if (!variable && fixed_height_ > 0) {
    list->item(index)->setSizeHint(QSize(0, fixed_height_));  // the width is the view's
    return;
  }
  MeasureItemInfo measure;
  measure.control_id = id();
  measure.item = variable ? index : 0;
  measure.width = list->viewport()->width();
  // Filled in beforehand, so an owner that leaves the record as it is gets the default height.
  measure.height = DefaultItemHeight(*list);
  measure.item_data = GetItemData(index);
  MeasureItem(measure);
  // At least 1, which also keeps fixed_height_ above 0, the value that stands for "not measured
  // yet".
  const int height = std::max(1, measure.height);
  if (!variable) fixed_height_ = height;
  list->item(index)->setSizeHint(QSize(0, height));
}

// Must run while the items are still in the list, as their data is read from them. An empty range
// reports nothing, which is what ResetContent passes for an empty list (0 to -1).
void ListBox::ReportDeleted(int first, int last) {
  if (!owner_drawn()) return;
  for (int index = first; index <= last; ++index) {
    DeleteItemInfo removed;
    removed.control_id = id();
    removed.item = index;
    removed.control = handle();
    removed.item_data = GetItemData(index);
    DeleteItem(removed);
  }
}

bool ListBox::SetItemHeight(int index, int height) {
  QListWidget* list = Widget(*this);
  if (list == nullptr || index < 0 || index >= list->count() || height < 1 || height > 255 * 255) return false;
  list->item(index)->setSizeHint(QSize(0, height));
  // The items below move with the new height, so the list is laid out again.
  list->doItemsLayout();
  return true;
}

// Prefers the stored height; an item without one, as in a list of plain text, gives the height it
// has on screen.
int ListBox::GetItemHeight(int index) const {
  QListWidget* list = Widget(*this);
  if (list == nullptr || index < 0 || index >= list->count()) return kError;
  const QVariant kept = list->item(index)->data(Qt::SizeHintRole);
  return kept.isValid() ? kept.toSize().height() : list->visualItemRect(list->item(index)).height();
}

Rect ListBox::GetItemRect(int index) const {
  QListWidget* list = Widget(*this);
  if (list == nullptr || index < 0 || index >= list->count()) return {};
  const QRect shown = list->visualItemRect(list->item(index));
  if (shown.isEmpty()) return {};
  // Qt gives the rectangle relative to the viewport. With a frame 1 pixel wide, an item at (0, 0)
  // there is at (1, 1) in the list.
  const QPoint origin = list->viewport()->mapTo(list, shown.topLeft());
  return Rect::FromSize(origin.x(), origin.y(), shown.width(), shown.height());
}

// The parent gets a pointer to the caller's record, valid only during this call, so it must not
// keep it. Without a parent nothing is drawn.
void ListBox::DrawItem(DrawItemInfo& item) {
  if (Window* target = parent()) target->WindowProc(msg::kDrawItem, static_cast<uintptr_t>(id()), reinterpret_cast<intptr_t>(&item));
}

// The parent answers by writing into the record, which Measure reads as soon as this returns.
void ListBox::MeasureItem(MeasureItemInfo& item) {
  if (Window* target = parent()) target->WindowProc(msg::kMeasureItem, static_cast<uintptr_t>(id()), reinterpret_cast<intptr_t>(&item));
}

void ListBox::DeleteItem(DeleteItemInfo& item) {
  if (Window* target = parent()) target->WindowProc(msg::kDeleteItem, static_cast<uintptr_t>(id()), reinterpret_cast<intptr_t>(&item));
}

// Returns the number of items left, so 2 after a deletion from 3. The owner is told first, while
// the item and its data still exist.
int ListBox::DeleteString(int index) {
  QListWidget* list = Widget(*this);
  if (list == nullptr || index < 0 || index >= list->count()) return kError;
  ReportDeleted(index, index);
  programmatic_ = true;
  // takeItem hands the item over to the caller, so it has to be deleted here.
  delete list->takeItem(index);
  programmatic_ = false;
  return list->count();
}

void ListBox::ResetContent() {
  if (QListWidget* list = Widget(*this)) {
    ReportDeleted(0, list->count() - 1);
    programmatic_ = true;
    list->clear();
    programmatic_ = false;
  }
}

int ListBox::GetCount() const {
  QListWidget* list = Widget(*this);
  return list == nullptr ? 0 : list->count();
}

std::string ListBox::GetItemText(int index) const {
  QListWidget* list = Widget(*this);
  if (list == nullptr || index < 0 || index >= list->count()) return {};
  return list->item(index)->text().toStdString();
}

bool ListBox::SetItemData(int index, uintptr_t data) {
  QListWidget* list = Widget(*this);
  if (list == nullptr || index < 0 || index >= list->count()) return false;
  list->item(index)->setData(kItemDataRole, QVariant::fromValue<qulonglong>(data));
  return true;
}

// A bad index and an item whose data is 0 give the same answer.
uintptr_t ListBox::GetItemData(int index) const {
  QListWidget* list = Widget(*this);
  if (list == nullptr || index < 0 || index >= list->count()) return 0;
  return static_cast<uintptr_t>(list->item(index)->data(kItemDataRole).toULongLong());
}

// Compares whole texts without regard to case. The search wraps, so the item at start_after is
// tried last and is found again when it is the only match.
int ListBox::FindStringExact(int start_after, std::string_view text) const {
  QListWidget* list = Widget(*this);
  if (list == nullptr) return kError;
  const QString key = ToQt(text);
  return item_search::FindAfter(list->count(), start_after, [&](int i) {
    return QString::compare(list->item(i)->text(), key, Qt::CaseInsensitive) == 0;
  });
}

// Reads the selection and not Qt's current row, which can remain on an item after the selection is
// cleared.
int ListBox::GetCurSel() const {
  QListWidget* list = Widget(*this);
  if (list == nullptr) return kError;
  const auto selected = list->selectedItems();
  return selected.isEmpty() ? kError : list->row(selected.front());
}

// A negative index clears the selection and still returns kError. An index past the end returns
// kError too, but leaves the selection as it was.
int ListBox::SetCurSel(int index) {
  QListWidget* list = Widget(*this);
  if (list == nullptr || index >= list->count()) return kError;
  programmatic_ = true;
  list->clearSelection();
  if (index >= 0) list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  programmatic_ = false;
  return index < 0 ? kError : index;
}

bool ListBox::GetSel(int index) const {
  QListWidget* list = Widget(*this);
  return list != nullptr && index >= 0 && index < list->count() && list->item(index)->isSelected();
}

// A negative index sets or clears the selection of all items.
bool ListBox::SetSel(int index, bool selected) {
  QListWidget* list = Widget(*this);
  if (list == nullptr || index >= list->count()) return false;
  programmatic_ = true;
  if (index < 0) {
    for (int i = 0; i < list->count(); ++i) list->item(i)->setSelected(selected);
  } else {
    list->item(index)->setSelected(selected);
  }
  programmatic_ = false;
  return true;
}

// The rows are scanned in order, so the indexes come out ascending, which selectedItems() does not
// promise.
std::vector<int> ListBox::GetSelItems() const {
  std::vector<int> items;
  QListWidget* list = Widget(*this);
  if (list == nullptr) return items;
  for (int i = 0; i < list->count(); ++i) {
    if (list->item(i)->isSelected()) items.push_back(i);
  }
  return items;
}

}  // namespace ui
