#pragma once

// The interfaces every page of the details view speaks. The details view creates each page
// once, puts its window into a tab, hands it the selected tree item and asks it for its caption,
// size, visibility and selection; everything here runs on the user-interface thread.

#include <vector>

#include "foundation/memory/shared_ptr.h"
#include "platform/ui/window/geometry.h"

class ILocalizable;
class SnapinItem;
namespace ui {
class Window;
}

// Something that can be poked from outside without further arguments.
class INotifyEvent {
 public:
  virtual ~INotifyEvent() = default;
  // The default does nothing.
  virtual void Notify() {}
};

// One page of the details view. The details view calls, in this order: SetItem on every page
// of the shown set (then IsPageHidden to show or hide its tab), OnPageActivate on the page of
// the selected tab; OnPageDeactivate before its tab is left or the item kind changes; UpdateItem
// on a refresh. A page keeps only the item it was given. Pages are held through SharedPtr and
// outlive their windows.
class IConsoleSnapInView : public INotifyEvent {
 public:
  using ItemList = std::vector<SharedPtr<SnapinItem>>;

  // The window the details view puts into the page's tab.
  virtual ui::Window* GetPageWindow() = 0;
  // Gives the page the selected item and the caller's context item (either may be empty);
  // `force` asks for a reload even when the page already shows the same object.
  virtual void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context,
                       bool force) = 0;
  // Refills the page from `item`, or from the kept item when `item` is empty.
  virtual void UpdateItem(const SharedPtr<SnapinItem>& item) = 0;
  virtual void OnPageActivate() = 0;
  virtual void OnPageDeactivate() = 0;
  // The caption of the page's tab, in the current language.
  virtual std::string GetPageTitle() const = 0;
  // The smallest size in which the page shows its content.
  virtual ui::Size GetMinimumSize() const = 0;
  // True: the details view hides the page's tab while the current item is shown.
  virtual bool IsPageHidden() const = 0;
  // What translates the page on a language change; null for nothing.
  virtual ILocalizable* GetLocalizable() = 0;
  // The fixed identifier of the page's class.
  virtual int GetPageId() const = 0;
  // The item selected in the page's list; empty when none.
  virtual SharedPtr<SnapinItem> GetSelectedItem() const = 0;
  // A page embedded in this one; empty when none.
  virtual SharedPtr<IConsoleSnapInView> GetChildView() const = 0;
  // The items selected in the page's list; empty when the page has no list.
  virtual SharedPtr<ItemList> GetSelectedItems() const = 0;
};
