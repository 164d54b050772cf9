#pragma once

#include <string>

#include "console/pages/controls/iconsole_context_menu_controller.h"
#include "console/pages/controls/lv_tab_ctrl_ex.h"
#include "console/pages/controls/markup_static.h"
#include "console/pages/permissions/permissions_list_ctrl.h"
#include "console/pages/storage/devices_view_page.h"
#include "console/pages/storage/initiators_list_ctrl.h"
#include "console/services/localization/localizable.h"
#include "console/shell/panes/console_controls_view_controller.h"
#include "console/shell/panes/console_snap_in_view.h"
#include "platform/ui/window/window.h"

// The page of one target below a server's targets list (page 4003): a header line with the
// target's name and three tabs, the target's devices over the selected device's properties,
// the initiators logged in to it ("iSCSI Sessions (n)") and the CHAP permissions (the server's
// own greyed above the target's). From them the user adds, edits and deletes a permission and
// disconnects and bans an initiator, each through the console controller; every ShowItem
// rebuilds the three tabs from the model. UI thread; the targets list page owns it.
class TargetViewPage : public ui::Window,
                       public IConsoleContextMenuController,
                       public IConsoleControlsViewController,
                       public ILocalizable,
                       public IConsoleSnapInView {
 public:
  static constexpr int kPageId = 4003;
  static constexpr int kHeaderId = 1191;
  static constexpr int kTabsId = 1182;
  static constexpr int kInitiatorsListId = 2016;
  static constexpr int kPermissionsListId = 2007;
  static constexpr int kHeaderHeight = 30;
  // The header's picture: the program's icon resource of that number.
  static constexpr uint32_t kHeaderIcon = 133;
  enum Tab { kDevicesTab, kInitiatorsTab, kPermissionsTab };

  TargetViewPage();
  ~TargetViewPage() override;

  // Creates the page's window (visible, id 4003) with its header and tabs as a child of
  // `parent`; false when a window cannot be made. The host sizes it.
  bool Create(ui::Window* parent);

  // IConsoleSnapInView: SetItem and UpdateItem show the item (UpdateItem keeps the shown one
  // for none).
  ui::Window* GetPageWindow() override { return this; }
  void SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>& context, bool force) override;
  void UpdateItem(const SharedPtr<SnapinItem>& item) override;
  void OnPageActivate() override {}
  void OnPageDeactivate() override {}
  std::string GetPageTitle() const override { return {}; }
  ui::Size GetMinimumSize() const override { return {0, 0}; }
  bool IsPageHidden() const override { return false; }
  ILocalizable* GetLocalizable() override { return nullptr; }
  int GetPageId() const override { return kPageId; }
  SharedPtr<SnapinItem> GetSelectedItem() const override;
  SharedPtr<IConsoleSnapInView> GetChildView() const override { return {}; }
  SharedPtr<ItemList> GetSelectedItems() const override;

  // Takes `item` (may be empty) and rebuilds the header and the three tabs.
  void ShowItem(const SharedPtr<SnapinItem>& item);

  // ILocalizable: the tab captions, the lists' columns and the properties view.
  void Localize() override;
  // IConsoleContextMenuController: 32854 add, 32855 edit, 32857 delete a permission, 33790
  // ban the selected initiator; others are ignored.
  void OnContextMenuCommand(int command) override;
  // IConsoleControlsViewController: code 1 of the devices list shows the selected device's
  // properties.
  void OnControlEvent(int code, const SharedPtr<SnapinItem>& item) override;

  // The header's markup for `name` (escaped: a name is text, never markup).
  static std::string HeaderMarkup(const std::string& name);
  // The initiators tab's caption for `count` initiators: the caption alone for none.
  static std::string InitiatorsCaption(const std::string& caption, int count);

  const SharedPtr<SnapinItem>& item() const { return item_; }
  MarkupStatic& header() { return header_; }
  ui::TabControl& tabs() { return tabs_; }
  DevicesViewPage& devices_page() { return devicesPage_; }
  InitiatorsListCtrl& initiators() { return initiators_; }
  PermissionsListCtrl& permissions() { return permissions_; }

 protected:
  void OnSize(int width, int height) override;

 private:
  void RefreshDevices();
  void RefreshInitiators();
  void RefreshPermissions();
  void UpdateInitiatorsCaption(int count);
  void BanInitiator();
  void AddPermission();
  void EditPermission();
  void RemovePermission();
  // The selected permission when it is the target's own; the server's rows are locked here.
  SharedPtr<Permission> SelectedTargetPermission() const;

  MarkupStatic header_;
  CLVTabCtrlEx tabs_;
  DevicesViewPage devicesPage_;
  InitiatorsListCtrl initiators_;
  PermissionsListCtrl permissions_;
  SharedPtr<SnapinItem> item_;
  std::string initiatorsCaption_ = "Connected Initiators";
};
