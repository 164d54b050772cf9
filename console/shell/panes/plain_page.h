#pragma once

// The answers that a details-view page without a list, embedded page or minimum size gives to
// the page interface, for the pages that are nothing more: its own window, never hidden,
// translated through itself, nothing selected. UI thread, as every page.

#include "console/shell/panes/custom_page_manager.h"

template <class WindowBase>
class PlainPage : public CustomPageManager<WindowBase> {
 public:
  ui::Window* GetPageWindow() override { return this; }
  void OnPageDeactivate() override {}
  ui::Size GetMinimumSize() const override { return {0, 0}; }
  bool IsPageHidden() const override { return false; }
  ILocalizable* GetLocalizable() override { return this; }
  SharedPtr<SnapinItem> GetSelectedItem() const override { return {}; }
  SharedPtr<IConsoleSnapInView> GetChildView() const override { return {}; }
  SharedPtr<IConsoleSnapInView::ItemList> GetSelectedItems() const override { return {}; }
};
