#pragma once

#include <string>

#include "console/pages/controls/iconsole_context_menu_controller.h"
#include "console/pages/permissions/permissions_list_ctrl.h"
#include "console/shell/panes/plain_page.h"
#include "platform/ui/window/window.h"

// The server's "CHAP Permissions" tab (page 1150): the CHAP permissions the server keeps, in
// one list that fills the page, secrets only masked. Its list's commands add, edit and delete a
// permission through the console controller, which reports its own failures; after a success
// the server's permissions are read again and the list refilled. The tab shows only for a
// connected server that is no appliance. UI thread; the details view owns it.
class TargetsAuthenticationPage : public PlainPage<ui::Window>, public IConsoleContextMenuController {
 public:
  static constexpr int kPageId = 1150;
  static constexpr int kListId = 2008;

  TargetsAuthenticationPage();
  ~TargetsAuthenticationPage() override;

  // Creates the page's window (hidden, id 1150) with its list; false when a window cannot be
  // made.
  bool Create(ui::Window* parent);

  // IConsoleSnapInView.
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>& item) override;
  void OnPageActivate() override { Refresh(); }
  std::string GetPageTitle() const override { return caption_; }
  bool IsPageHidden() const override;
  int GetPageId() const override { return kPageId; }

  // ILocalizable: the caption and the column captions.
  void Localize() override;
  // IConsoleContextMenuController: 32854 add, 32855 edit, 32857 delete; others are ignored.
  void OnContextMenuCommand(int command) override;

  // Refills the list from the shown server's permissions.
  void Refresh();

  PermissionsListCtrl& list() { return list_; }
  const SharedPtr<SnapinItem>& item() const { return item_; }

 protected:
  void OnSize(int width, int height) override;

 private:
  void AddPermission();
  void EditPermission();
  void DeletePermission();

  std::string caption_;
  PermissionsListCtrl list_;
  SharedPtr<SnapinItem> item_;
};
