#include "platform/ui/controls/list_box.h"

#include <QListWidget>

#include "platform/ui/controls/item_search.h"
#include "platform/ui/window/native.h"

namespace ui {

namespace {
constexpr int kDataRole = Qt::UserRole + 1;
QListWidget* Widget(const ListBox& box) { return qobject_cast<QListWidget*>(native::WidgetOf(box)); }
QString ToQt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
}  // namespace

QWidget* ListBox::CreateWidget(QWidget* parent, std::string_view, uint32_t style) {
  auto* list = new QListWidget(parent);
  list->setSelectionMode((style & cs::kMultiSelect) != 0 ? QAbstractItemView::MultiSelection
                                                         : QAbstractItemView::SingleSelection);
  QObject::connect(list, &QListWidget::itemSelectionChanged, native::CallbackContext(*this), [this] {
    if (!programmatic_) NotifyCommand(cmd::kListBoxSelChange);
  });
  QObject::connect(list, &QListWidget::itemDoubleClicked, native::CallbackContext(*this), [this] { NotifyCommand(cmd::kListBoxDoubleClick); });
  return list;
}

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

int ListBox::InsertString(int index, std::string_view text) {
  QListWidget* list = Widget(*this);
  if (list == nullptr || index > list->count()) return kError;
  if (index < 0) index = list->count();
  programmatic_ = true;
  list->insertItem(index, ToQt(text));
  programmatic_ = false;
  return index;
}

int ListBox::DeleteString(int index) {
  QListWidget* list = Widget(*this);
  if (list == nullptr || index < 0 || index >= list->count()) return kError;
  programmatic_ = true;
  delete list->takeItem(index);
  programmatic_ = false;
  return list->count();
}

void ListBox::ResetContent() {
  if (QListWidget* list = Widget(*this)) {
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
  list->item(index)->setData(kDataRole, QVariant::fromValue<qulonglong>(data));
  return true;
}

uintptr_t ListBox::GetItemData(int index) const {
  QListWidget* list = Widget(*this);
  if (list == nullptr || index < 0 || index >= list->count()) return 0;
  return static_cast<uintptr_t>(list->item(index)->data(kDataRole).toULongLong());
}

int ListBox::FindStringExact(int start_after, std::string_view text) const {
  QListWidget* list = Widget(*this);
  if (list == nullptr) return kError;
  const QString key = ToQt(text);
  return item_search::FindAfter(list->count(), start_after, [&](int i) {
    return QString::compare(list->item(i)->text(), key, Qt::CaseInsensitive) == 0;
  });
}

int ListBox::GetCurSel() const {
  QListWidget* list = Widget(*this);
  if (list == nullptr) return kError;
  const auto selected = list->selectedItems();
  return selected.isEmpty() ? kError : list->row(selected.front());
}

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
