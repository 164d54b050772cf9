#pragma once

#include <map>
#include <memory>
#include <vector>

#include "console/controller/console_views.h"
#include "console/services/localization/localizable.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/window/window.h"

class IConsoleSnapInView;
namespace ui {
class TabControl;
}

// The main window's right-hand view: the pages of the item selected in the navigation tree, as
// the tabs of a tab control (1134). Every page is created once, with the view's window, and
// grouped into page sets by item kind; SelectItem puts the set of the item's kind into the tabs
// (an item of the same kind keeps the tabs and the selected tab) and hands the item to every
// page of the set. A set of one page shows no tab strip; a page that answers IsPageHidden has
// its tab hidden (checked again on UpdatePages), and when that tab was selected the tab before it
// takes the selection. Pages live as long as the view, also when their windows are gone. UI
// thread only; the main window owns it.
class ConsoleSnapinDetailsView : public ui::Window,
                                 public IConsoleSnapInsViewController,
                                 public ILocalizable {
 public:
  static constexpr int kWindowId = 59648;
  static constexpr int kTabControlId = 1134;
  // Pages the view addresses by identifier.
  static constexpr int kTargetsListPageId = 1148;
  static constexpr int kDevicesListPageId = 2250;

  using PageSet = std::vector<SharedPtr<IConsoleSnapInView>>;

  ConsoleSnapinDetailsView();
  ~ConsoleSnapinDetailsView() override;

  // Creates the window as a child of `parent`, the tab control and every page set; false when
  // the window or the tab control cannot be made.
  bool Create(ui::Window* parent, const ui::Rect& rect);

  // IConsoleSnapInsViewController.
  void SelectItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& targetItem,
                  bool force) override;
  SharedPtr<IConsoleSnapInView> SelectPage(int pageId) override;
  void UpdatePages() override;
  SharedPtr<SnapinItem> GetSelectedDeviceItem() const override;
  SharedPtr<SnapinItem> GetSelectedTargetItem() const override;
  SharedPtr<SnapinItem> GetSelectedTargetChildItem() const override;
  SharedPtr<Connection> GetCurrentConnection() const override;
  ui::Size GetLargestServerPageSize() const override { return largestServerPageSize_; }
  SharedPtr<IConsoleSnapInView> FindPage(int pageId) const override;
  SharedPtr<IConsoleSnapInView> GetCurrentPage() const override;
  SharedPtr<ItemList> GetSelectedItems(bool useChildView) const override;
  SharedPtr<SnapinItem> GetShownItem() const override;

  // The language changed: every page translates itself, then the tabs take the pages' new
  // captions.
  void Localize() override;

  // The page set of `kind`; null when the kind has none.
  const PageSet* GetPageSet(int kind) const;
  ui::TabControl* tabs() const { return tabs_.get(); }

 protected:
  bool OnNotify(ui::NotifyHeader& header, intptr_t& result) override;
  void OnSize(int width, int height) override;

 private:
  void BuildPageSets();
  void AddPageSet(std::initializer_list<int> kinds, PageSet pages);
  void RebuildTabs(const PageSet* pages);
  void ShowOrHideTabs(const PageSet& pages);
  const PageSet* CurrentSet() const;
  SharedPtr<IConsoleSnapInView> CurrentSetPage(int pageId) const;

  bool updating_ = false;
  SharedPtr<SnapinItem> currentItem_;
  ui::Size largestServerPageSize_{0, 0};
  std::map<unsigned, SharedPtr<PageSet>> pageSets_;
  std::unique_ptr<ui::TabControl> tabs_;
};
