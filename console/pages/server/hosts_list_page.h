#pragma once

#include <string>

#include "console/pages/server/hosts_list_ctrl.h"
#include "console/shell/panes/plain_page.h"
#include "platform/ui/window/window.h"

// The details view's page of a server group (page 3371): the group's servers in a report list
// (control 3370). A double click selects a connected server in the tree or connects one that is
// not; a right click opens the server item's own context menu. The page keeps the group's item
// and asks it for its servers at every fill. UI thread; the details view owns it.
class HostsListPage : public PlainPage<ui::Window> {
 public:
  static constexpr int kPageId = 3371;
  static constexpr int kListId = 3370;

  HostsListPage();
  ~HostsListPage() override;

  // Creates the page's window (hidden, id 3371) and its list as children of `parent`; false
  // when the page's window cannot be made.
  bool Create(ui::Window* parent);

  // IConsoleSnapInView. SetItem refills the list when the page has no item yet, when `force`
  // asks for it, or when the new item is empty or stands for another server; activating the
  // page refills it always, so a change between two groups shows there.
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  // Refills the list while the page is shown; `item` is not read.
  void UpdateItem(const SharedPtr<SnapinItem>& item) override;
  void OnPageActivate() override { FillList(); }
  std::string GetPageTitle() const override { return caption_; }
  int GetPageId() const override { return kPageId; }

  // The caption, the list's headers and its rows in the current language.
  void Localize() override;

  HostsListCtrl& list() { return list_; }

 protected:
  void OnSize(int width, int height) override;
  bool OnNotify(ui::NotifyHeader& header, intptr_t& result) override;

 private:
  void FillList();
  void OnDoubleClick(int column);
  void OnRightClick(int row, ui::Point point);

  std::string caption_;
  HostsListCtrl list_;
  SharedPtr<SnapinItem> item_;
};
