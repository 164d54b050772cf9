#pragma once

#include <map>
#include <string>

#include "console/pages/controls/list_view_ex.h"
#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"

class SnapinItem;

// A list of one tree item's children, a column per displayed field of the item and a row per
// child carrying the child item itself, so that selection, menus and commands go to the tree
// items. A click on a column's header sorts the rows by its texts (a second click reverses);
// a refresh keeps that order and the focus. The row under a right click (or the selected row,
// for the menu key) shows its own menu, anywhere else the shown item's; Insert and Delete send
// the shown and the selected item their commands once per press, never for a held key. The
// page that owns the list hears of each newly selected row (TellController). UI thread.
class TreeItemListView : public CListViewEx, public ILocalizable {
 public:
  // The commands the two keys send.
  static constexpr unsigned kInsertCommand = 32869;
  static constexpr unsigned kDeleteCommand = 32870;
  // Where the menu key opens the menu, right of and below the selected row's label.
  static constexpr int kMenuOffsetX = 15;
  static constexpr int kMenuOffsetY = 8;

  ~TreeItemListView() override;

  // The item of the first selected row; empty when none.
  SharedPtr<SnapinItem> GetSelectedItem() const;
  // Shows the item's children (the columns are made from its fields the first time).
  void SetItem(const SharedPtr<SnapinItem>& item);
  const SharedPtr<SnapinItem>& GetItem() const { return item_; }
  // Rebuilds every row from the shown item's children.
  void Refill();
  // Refill keeping the sort order and the focus.
  void Refresh();
  // The first row whose item is the same as `item`; -1 when none.
  int FindItemIndex(const SharedPtr<SnapinItem>& item) const;
  // Selects, focuses and shows the row of `item` (the first row when it has none, or for an
  // empty item); with no rows the controller is told -1.
  void SelectItem(const SharedPtr<SnapinItem>& item);
  // The item a row shows (the row's data); empty for none.
  SharedPtr<SnapinItem> ItemOfRow(int row) const;

  // The columns' captions in the current language, the rows made again.
  void Localize() override;

  // The context menu at `client` (x -1: the menu key), as a right click asks for it.
  void ShowContextMenu(ui::Point client);

 protected:
  // The page's controller hears of a selected row (-1: none, or a command neither item took).
  virtual void TellController(int row) = 0;
  // Runs after SetItem has filled the rows.
  virtual void AfterSetItem() {}
  // Selects and focuses the row alone.
  void SelectRow(int row);

  bool OnReflectedNotify(ui::NotifyHeader& header, intptr_t& result) override;

 private:
  void MakeColumns();
  void OnKeyDown(uint32_t key, bool repeated);
  void OnHeaderClick(int column);

  SharedPtr<SnapinItem> item_;
  // Row data (its index when inserted) -> the child the row shows.
  std::map<uintptr_t, SharedPtr<SnapinItem>> rows_;
  // Field key -> column index, made once.
  std::map<std::string, int> columns_;
  int sortColumn_ = -1;
  bool sortAscending_ = true;
};

// The hypervisors page's controller.
class IHypervisorsPageController {
 public:
  virtual ~IHypervisorsPageController() = default;
  virtual void OnSelectionChanged(int row) = 0;
};

// The storage pools page's controller.
class IStoragePoolsListController {
 public:
  virtual ~IStoragePoolsListController() = default;
  virtual void OnSelectionChanged(int row) = 0;
};

// The virtual machines page's controller.
class IVHostListController {
 public:
  virtual ~IVHostListController() = default;
  virtual void OnSelectionChanged(int row) = 0;
};

// The Hyper-V servers of the hypervisors page.
class HypervisorsListView : public TreeItemListView {
 public:
  void SetController(IHypervisorsPageController* controller) { controller_ = controller; }

 protected:
  void TellController(int row) override;

 private:
  IHypervisorsPageController* controller_ = nullptr;
};

// The virtual machines of the virtual machines page; showing an item selects its first row.
class CVirtualHostsListView : public TreeItemListView {
 public:
  void SetController(IVHostListController* controller) { controller_ = controller; }

 protected:
  void TellController(int row) override;
  void AfterSetItem() override;

 private:
  IVHostListController* controller_ = nullptr;
};

// The storage pools of a backup server on the storage pools page; showing an item selects its
// first row, and with no rows the controller is told of the empty selection.
class StoragePoolsView : public TreeItemListView {
 public:
  void SetController(IStoragePoolsListController* controller) { controller_ = controller; }

 protected:
  void TellController(int row) override;
  void AfterSetItem() override { SelectItem({}); }

 private:
  IStoragePoolsListController* controller_ = nullptr;
};
