#pragma once

#include <string>

#include "console/pages/server/tree_item_list_view.h"
#include "console/shell/panes/custom_page_manager.h"
#include "platform/ui/docking/docking_pane.h"
#include "platform/ui/window/window.h"

// The base of the details-view pages with a list on top and one docked pane below it (storage
// pools, hypervisors, virtual machines): the page window, made hidden with its page id as its
// window id; the list as the page's main view, filling what the pane leaves; the pane at the
// bottom (not closable, hideable or floatable, no caption). Each time the pane is about to show,
// its height goes into the view options, so the next such page starts with the same split
// (unless the window is too small for the list and the pane together: then the window squeezed
// it, the user did not choose it). The
// page never hides its tab unless a subclass says so, needs 300 x 300, and refreshes itself when
// its tab is chosen. UI thread; the details view owns it through SharedPtr.
class DockedListPage : public CustomPageManager<ui::Window> {
 public:
  static constexpr int kPaneId = 1;
  static constexpr uint32_t kPaneOptions = ui::pane_option::kNoCloseable | ui::pane_option::kNoHideable |
                                           ui::pane_option::kNoFloatable | ui::pane_option::kNoCaption;
  // The main view's id, as a frame's first pane.
  static constexpr int kListId = 59648;

  ~DockedListPage() override;

  // IConsoleSnapInView: what the three pages answer alike.
  ui::Window* GetPageWindow() override { return this; }
  void OnPageActivate() override { UpdateItem({}); }
  void OnPageDeactivate() override {}
  std::string GetPageTitle() const override { return caption_; }
  ui::Size GetMinimumSize() const override { return {300, 300}; }
  bool IsPageHidden() const override { return false; }
  ILocalizable* GetLocalizable() override { return this; }
  int GetPageId() const override { return pageId_; }
  // The item of the list's chosen row; empty when none.
  SharedPtr<SnapinItem> GetSelectedItem() const override;
  SharedPtr<IConsoleSnapInView> GetChildView() const override { return {}; }
  SharedPtr<ItemList> GetSelectedItems() const override { return {}; }

  ui::DockingPane* pane() const { return pane_; }
  const ui::DockingPaneManager& panes() const { return panes_; }

 protected:
  explicit DockedListPage(int pageId);

  // Makes the page's window as a child of `parent` with its docking site and `list` as its main
  // view; false when the window cannot be made. The subclass then makes the pane and its
  // content in pane().
  bool CreatePage(ui::Window* parent, std::string_view className, TreeItemListView& list);
  // The list made again from the shown item's children, its sort kept, and the row chosen
  // before chosen again (the first row when it has gone).
  void RelistKeepingChoice();
  // The bottom pane, `height` pixels high until the user drags it.
  ui::DockingPane* CreateBottomPane(int height);

  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

  std::string caption_;

 private:
  // The pane is about to show: its height into the options, the list over the rest.
  void RecalcLayout();

  const int pageId_;
  TreeItemListView* list_ = nullptr;
  ui::DockingPaneManager panes_;
  ui::DockingPane* pane_ = nullptr;
};
