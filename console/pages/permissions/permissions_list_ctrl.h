#pragma once

#include <cstdint>

#include "console/model/permission.h"
#include "foundation/memory/shared_ptr.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/report/report_control.h"

class IConsoleContextMenuController;
class SnapinItem;

// The list of CHAP permissions on the target authentication pages: the server's own (group 0)
// always above the target's (group 1), whatever column and direction the user sorts by; the
// secrets only as one "*" per character. The list changes no permission: Insert, Enter, a
// double click, Delete and its context menu hand the page the commands add, edit and delete.
// On the target page the server's rows can be locked: they are drawn in the page's grey and
// offer no menu. UI thread; the page owns it.
class PermissionsListCtrl : public ui::ReportControl {
 public:
  static constexpr int kAddPermissionCommand = 32854;
  static constexpr int kEditPermissionCommand = 32855;
  static constexpr int kDeletePermissionCommand = 32857;
  static constexpr int kContextMenu = 263;
  static constexpr int kServerWideGroup = 0;
  static constexpr int kTargetGroup = 1;

  PermissionsListCtrl();
  ~PermissionsListCtrl() override;

  // Creates the list and takes its own clicks and keys from the parent's notifications.
  bool Create(ui::Window* parent, int id, const ui::Rect& rect);
  // The page that gets the commands (not owned); none: the commands go nowhere.
  void SetCommandTarget(IConsoleContextMenuController* target) { commandTarget_ = target; }

  // Deletes every row with its permission and its colours.
  void Clear();
  // The column captions in the current language, for the pages that translate the list.
  void LocalizeColumns();
  // The page's tree item; the context menu opens only once it is set.
  void SetOwnerItem(const SharedPtr<SnapinItem>& item) { ownerItem_ = item; }
  // The look of server-wide rows added from now on while the rows are locked.
  void SetServerWideRowColors(ui::Color text, ui::Color background);
  void SetServerWideRowsLocked(bool locked) { serverWideRowsLocked_ = locked; }
  // A row of the server (group 0) or of the target (group 1) at the end; nothing for none.
  // Shown after Populate.
  void AddPermission(const SharedPtr<Permission>& permission);
  void AddTargetPermission(const SharedPtr<Permission>& permission);
  // The permission of the first selected row; empty without a selection.
  SharedPtr<Permission> GetSelectedPermission() const;
  // The row icon of a permission: 280 or 266 of the server, 267 or 265 of a target, the first
  // of each for mutual CHAP.
  static uint32_t GetIconId(const SharedPtr<Permission>& permission);

 private:
  void AddRow(const SharedPtr<Permission>& permission, int group);
  SharedPtr<Permission> PermissionOfRow(int row) const;
  intptr_t OnRightClick(const ui::NotifyReport& notice);
  intptr_t OnKeyDown(const ui::NotifyReport& notice);
  void SendCommand(int commandId) const;

  ui::ImageManager icons_;
  ui::Color serverWideText_;
  ui::Color serverWideBackground_;
  SharedPtr<SnapinItem> ownerItem_;
  bool serverWideRowsLocked_ = false;
  IConsoleContextMenuController* commandTarget_ = nullptr;
};
