#pragma once

#include <string>

#include "console/shell/panes/custom_page_manager.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/painting/painted_window.h"

// A details-view page that only paints a fixed text, "Stub :)", centred across the rectangle
// (200, 200)-(300, 250) of its client area, with its caption in a tab of its own: the page of
// an item kind that has nothing to show yet. It keeps the server of the item it was last shown
// for, has no list and no embedded page, and is never hidden. UI thread; the details view owns
// it.
class StubTextPage : public CustomPageManager<ui::PaintedWindow> {
 public:
  static constexpr const char* kText = "Stub :)";
  static constexpr int kTextLeft = 200;
  static constexpr int kTextTop = 200;
  static constexpr int kTextRight = 300;

  // `windowId` and `pageId` may differ; `captionKey` is translated at each Localize.
  StubTextPage(int pageId, int windowId, std::string windowName, std::string captionKey);

  // Makes the page's window, hidden, as a child of `parent`; false when it cannot be made.
  bool Create(ui::Window* parent);

  // IConsoleSnapInView.
  ui::Window* GetPageWindow() override { return this; }
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>&) override {}
  void OnPageActivate() override {}
  void OnPageDeactivate() override {}
  std::string GetPageTitle() const override { return caption_; }
  ui::Size GetMinimumSize() const override { return {0, 0}; }
  bool IsPageHidden() const override { return false; }
  ILocalizable* GetLocalizable() override { return this; }
  int GetPageId() const override { return pageId_; }
  SharedPtr<SnapinItem> GetSelectedItem() const override { return {}; }
  SharedPtr<IConsoleSnapInView> GetChildView() const override { return {}; }
  SharedPtr<ItemList> GetSelectedItems() const override { return {}; }

  void Localize() override;

  // The server of the item shown last; empty before the first.
  const HostID& host() const { return host_; }

 protected:
  void OnPaint(ui::Painter& painter) override;

 private:
  const int pageId_;
  const int windowId_;
  const std::string windowName_;
  const std::string captionKey_;
  std::string caption_;
  HostID host_;
};
