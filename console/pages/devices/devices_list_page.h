#pragma once

#include <string>

#include "console/pages/controls/iconsole_context_menu_controller.h"
#include "console/pages/devices/devices_list_view.h"
#include "console/shell/panes/console_controls_view_controller.h"
#include "console/shell/panes/plain_page.h"
#include "platform/ui/docking/splitter.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/window/window.h"

// The details view's page of a server's "Devices" item (page 2250): the "Devices Filter" bar
// with its three filter buttons over the device list, and an empty pane at the bottom whose
// height the console keeps in its view options (written each time the page is shown and each
// time the user drags the bar between list and pane). The filter lives as long as the page and
// holds across refreshes. UI thread; the details view owns it.
class DevicesListPage : public PlainPage<ui::Window>,
                        public IConsoleContextMenuController,
                        public IConsoleControlsViewController {
 public:
  static constexpr int kPageId = 2250;
  static constexpr int kToolBarId = 33718;
  static constexpr int kListId = 0xE900;
  static constexpr int kPaneId = 1;
  static constexpr int kShowAllCommand = 33721;
  static constexpr int kShowAttachedCommand = 33719;
  static constexpr int kShowNonAttachedCommand = 33720;

  DevicesListPage();
  ~DevicesListPage() override;

  // Creates the page's window (hidden, id 2250) with its bar, list and pane as children of
  // `parent`; false when the page's window cannot be made.
  bool Create(ui::Window* parent);

  // IConsoleSnapInView. SetItem keeps the item and fills the list; UpdateItem refills it
  // with the page's filter, keeping the focused position (the argument is not read).
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>& item) override;
  void OnPageActivate() override {}
  std::string GetPageTitle() const override { return caption_; }
  ui::Size GetMinimumSize() const override { return {300, 300}; }
  int GetPageId() const override { return kPageId; }
  SharedPtr<SnapinItem> GetSelectedItem() const override { return list_.GetSelectedItem(); }
  SharedPtr<ItemList> GetSelectedItems() const override { return list_.GetSelectedItems(); }

  // The caption, the filter buttons and the list in the current language.
  void Localize() override;
  // The list's commands have nothing to run on this page.
  void OnContextMenuCommand(int commandId) override { (void)commandId; }
  // The list's selection changes need nothing of the page.
  void OnControlEvent(int code, const SharedPtr<SnapinItem>& item) override {
    (void)code;
    (void)item;
  }

  // Shows the rows of `filter` (DeviceListFilter), rebuilding the list.
  void ApplyFilter(int filter);
  int filter() const { return filter_; }
  CDevicesListView& list() { return list_; }
  const ui::ToolBar& filter_bar() const { return toolBar_; }
  const ui::Window& pane() const { return pane_; }
  // The bar between list and pane.
  ui::Splitter& splitter() { return splitter_; }

 protected:
  bool OnCommand(int id, int code, ui::Window* control) override;
  void OnUpdateCommand(ui::CommandUpdate& update) override;
  void OnSize(int width, int height) override;
  void OnShowWindow(bool shown) override;

 private:
  void UpdateFilterButtons();

  SharedPtr<SnapinItem> item_;
  std::string caption_;
  ui::ToolBar toolBar_;
  CDevicesListView list_;
  ui::Splitter splitter_;
  ui::Window pane_;
  int paneHeight_ = 0;
  int filter_ = All;
};
