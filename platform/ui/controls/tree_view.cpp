/*
 * Tree items live in a Qt tree widget, and callers name them by handles that are the item
 * addresses turned into integers. A method given a handle first fetches the widget and searches it
 * for that address, and returns false, 0 or an empty value if either step fails. Text, icon and
 * the program's number are stored in column 0 of the item under separate roles. Qt's signals for a
 * changed current item and a double click are passed on to the parent window as notices.
 */
#include "platform/ui/controls/tree_view.h"

#include <QPixmap>
#include <QTreeWidget>

#include "platform/ui/app/qt_text.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/images/native.h"
#include "platform/ui/window/native.h"

namespace ui {
namespace {

// Lies in the range Qt leaves to applications, so the number cannot collide with the item's text
// or icon.
constexpr int kTreeDataRole = Qt::UserRole + 1;

// Converts without any check: call Holds before dereferencing the result. Handle 0 becomes a null
// pointer, and HandleOf turns null back into 0.
QTreeWidgetItem* ItemOf(uintptr_t handle) { return reinterpret_cast<QTreeWidgetItem*>(handle); }
uintptr_t HandleOf(QTreeWidgetItem* item) { return reinterpret_cast<uintptr_t>(item); }

}  // namespace

class TreeViewWidget : public QTreeWidget {
 public:
  TreeViewWidget(QWidget* parent, TreeView& owner) : QTreeWidget(parent), owner_(owner) {}
  TreeView& owner() const { return owner_; }
  // Whether `item` is an item of this tree (handles of deleted items are refused).
  bool Holds(QTreeWidgetItem* item) const {
    if (item == nullptr) return false;
    // The iterator takes a non-const tree; the loop itself only reads.
    for (QTreeWidgetItemIterator it(const_cast<TreeViewWidget*>(this)); *it != nullptr; ++it) {
      if (*it == item) return true;
    }
    return false;
  }

 private:
  TreeView& owner_;
};

namespace {
// Null when the view's widget is not a TreeViewWidget, which is why each caller tests the result.
TreeViewWidget* TreeWidgetOf(const TreeView& view) { return dynamic_cast<TreeViewWidget*>(native::WidgetOf(view)); }
}  // namespace

QWidget* TreeView::CreateWidget(QWidget* parent, std::string_view, uint32_t) {
  auto* tree = new TreeViewWidget(parent, *this);
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  // Qt emits this for the user's clicks and for setCurrentItem alike, so SelectItem sends no
  // notice itself. When nothing is current any more, the notice carries item 0. The context object
  // ends the connection when it is destroyed.
  QObject::connect(tree, &QTreeWidget::currentItemChanged, native::CallbackContext(*this),
                   [this](QTreeWidgetItem* current) { NotifyItem(nm::kTreeSelChanged, HandleOf(current)); });
  QObject::connect(tree, &QTreeWidget::itemDoubleClicked, native::CallbackContext(*this),
                   [this](QTreeWidgetItem* item) { NotifyItem(nm::kDoubleClick, HandleOf(item)); });
  return tree;
}

// The notice lives on the stack for the length of the call, so a parent that wants to keep it must
// copy it.
void TreeView::NotifyItem(int code, uintptr_t item) {
  NotifyTreeView notice;
  notice.item = item;
  NotifyParent(notice.header, code);
}

QVariant TreeView::IconOf(int image) const {
  // kNoImage must be caught here: cast to uint32_t, -1 would become 4294967295. An empty variant
  // leaves the item without an icon.
  if (images_ == nullptr || image == kNoImage) return {};
  const Image picture = images_->Get(static_cast<uint32_t>(image), image_size_);
  if (picture.IsNull()) return {};
  return QPixmap::fromImage(native::PixelsOf(picture));
}

uintptr_t TreeView::InsertItem(uintptr_t parent, std::string_view text, int image) {
  TreeViewWidget* tree = TreeWidgetOf(*this);
  // kRoot is let through before Holds, which refuses the null pointer that 0 stands for.
  if (tree == nullptr || (parent != kRoot && !tree->Holds(ItemOf(parent)))) return 0;
  auto* item = new QTreeWidgetItem(QStringList{ToQt(text)});
  // The picture is fetched once, at insertion; items already in the tree keep theirs when
  // SetImageList is called later.
  item->setData(0, Qt::DecorationRole, IconOf(image));
  if (parent == kRoot) {
    tree->addTopLevelItem(item);
  } else {
    ItemOf(parent)->addChild(item);
  }
  return HandleOf(item);
}

bool TreeView::DeleteItem(uintptr_t item) {
  TreeViewWidget* tree = TreeWidgetOf(*this);
  if (tree == nullptr) return false;
  if (item == kRoot) {
    tree->clear();
    return true;
  }
  if (!tree->Holds(ItemOf(item))) return false;
  // The item's destructor takes it out of its parent or tree and deletes its children too.
  delete ItemOf(item);
  return true;
}

bool TreeView::DeleteChildren(uintptr_t item) {
  TreeViewWidget* tree = TreeWidgetOf(*this);
  if (tree == nullptr) return false;
  if (item == kRoot) return DeleteItem(kRoot);
  if (!tree->Holds(ItemOf(item))) return false;
  // takeChildren only detaches the children and hands over their ownership, so they have to be
  // deleted here.
  qDeleteAll(ItemOf(item)->takeChildren());
  return true;
}

std::string TreeView::GetItemText(uintptr_t item) const {
  TreeViewWidget* tree = TreeWidgetOf(*this);
  if (tree == nullptr || !tree->Holds(ItemOf(item))) return {};
  return ItemOf(item)->text(0).toStdString();
}

bool TreeView::SetItemData(uintptr_t item, uintptr_t data) {
  TreeViewWidget* tree = TreeWidgetOf(*this);
  if (tree == nullptr || !tree->Holds(ItemOf(item))) return false;
  // Stored as qulonglong, a type QVariant knows and wide enough for a uintptr_t.
  ItemOf(item)->setData(0, kTreeDataRole, QVariant::fromValue<qulonglong>(data));
  return true;
}

uintptr_t TreeView::GetItemData(uintptr_t item) const {
  TreeViewWidget* tree = TreeWidgetOf(*this);
  if (tree == nullptr || !tree->Holds(ItemOf(item))) return 0;
  // An item that was never given a number yields 0, the same as an unknown handle.
  return static_cast<uintptr_t>(ItemOf(item)->data(0, kTreeDataRole).toULongLong());
}

uintptr_t TreeView::GetParentItem(uintptr_t item) const {
  TreeViewWidget* tree = TreeWidgetOf(*this);
  if (tree == nullptr || !tree->Holds(ItemOf(item))) return 0;
  return HandleOf(ItemOf(item)->parent());
}

std::vector<uintptr_t> TreeView::GetChildren(uintptr_t parent) const {
  std::vector<uintptr_t> children;
  TreeViewWidget* tree = TreeWidgetOf(*this);
  if (tree == nullptr) return children;
  if (parent == kRoot) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i) children.push_back(HandleOf(tree->topLevelItem(i)));
  } else if (tree->Holds(ItemOf(parent))) {
    for (int i = 0; i < ItemOf(parent)->childCount(); ++i) children.push_back(HandleOf(ItemOf(parent)->child(i)));
  }
  return children;
}

bool TreeView::Expand(uintptr_t item, bool expand) {
  TreeViewWidget* tree = TreeWidgetOf(*this);
  if (tree == nullptr || !tree->Holds(ItemOf(item))) return false;
  ItemOf(item)->setExpanded(expand);
  return true;
}

bool TreeView::IsExpanded(uintptr_t item) const {
  TreeViewWidget* tree = TreeWidgetOf(*this);
  return tree != nullptr && tree->Holds(ItemOf(item)) && ItemOf(item)->isExpanded();
}

bool TreeView::SelectItem(uintptr_t item) {
  TreeViewWidget* tree = TreeWidgetOf(*this);
  if (tree == nullptr || (item != 0 && !tree->Holds(ItemOf(item)))) return false;
  // Item 0 gives a null pointer, which leaves the tree with no current item.
  tree->setCurrentItem(ItemOf(item));
  return true;
}

uintptr_t TreeView::GetSelectedItem() const {
  TreeViewWidget* tree = TreeWidgetOf(*this);
  return tree == nullptr ? 0 : HandleOf(tree->currentItem());
}

// Keeps the pointer, not a copy. The size serves both for the pictures requested in IconOf and for
// the space the widget draws them in.
void TreeView::SetImageList(const ImageManager* images, int size) {
  images_ = images;
  image_size_ = size;
  if (TreeViewWidget* tree = TreeWidgetOf(*this)) tree->setIconSize(QSize(size, size));
}

}  // namespace ui
