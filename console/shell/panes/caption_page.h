#pragma once

#include <string>

#include "console/shell/panes/console_header_pane.h"
#include "console/shell/panes/custom_page_manager.h"
#include "platform/ui/window/window.h"

// A details-view page that shows its caption and the selected item's name in a header: the
// base of the pages whose own content is still to come. It keeps the item it is given, has no
// list (no selection) and no embedded page, and is never hidden unless a subclass says so. UI
// thread; the details view owns it.
class CaptionPage : public CustomPageManager<ui::Window> {
 public:
  CaptionPage(int pageId, std::string captionKey, ui::Size minimumSize = {0, 0});
  ~CaptionPage() override;

  // Creates the page's window (hidden, the page id as its window id) as a child of `parent`
  // with its header; false when the window cannot be made. `mode` says what the page serves
  // where one class serves several (a hypervisor's or a backup server's log).
  bool Create(ui::Window* parent, int mode = 0);
  int mode() const { return mode_; }

  // IConsoleSnapInView.
  ui::Window* GetPageWindow() override { return this; }
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>& item) override;
  void OnPageActivate() override {}
  void OnPageDeactivate() override {}
  std::string GetPageTitle() const override { return caption_; }
  ui::Size GetMinimumSize() const override { return minimumSize_; }
  bool IsPageHidden() const override { return false; }
  ILocalizable* GetLocalizable() override { return this; }
  int GetPageId() const override { return pageId_; }
  SharedPtr<SnapinItem> GetSelectedItem() const override { return {}; }
  SharedPtr<IConsoleSnapInView> GetChildView() const override { return {}; }
  SharedPtr<ItemList> GetSelectedItems() const override { return {}; }

  // ILocalizable: the caption and the header in the current language.
  void Localize() override;

  // The item the page shows; empty before the first SetItem.
  const SharedPtr<SnapinItem>& item() const { return item_; }
  const ConsoleHeaderPane& header() const { return header_; }

 protected:
  void OnSize(int width, int height) override;

 private:
  void ShowHeader();

  const int pageId_;
  const std::string captionKey_;
  const ui::Size minimumSize_;
  std::string caption_;
  int mode_ = 0;
  SharedPtr<SnapinItem> item_;
  ConsoleHeaderPane header_;
};
