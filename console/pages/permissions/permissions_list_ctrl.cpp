/*
 * Turns permissions into report rows, and clicks and keys on those rows into command numbers for
 * the page. AddPermission and AddTargetPermission both end in AddRow, which picks the icon, masks
 * the secrets, colours the row and stores its group as the sort rank. The mouse and key handlers
 * that Create registers meet in SendCommand, which drops the number when no command target is set.
 * AddRow reads the colours and the lock once, so they must be set before the rows are added; the
 * context menu reads the lock again at each click.
 */
#include "console/pages/permissions/permissions_list_ctrl.h"

#include <memory>
#include <string>

#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/model/group.h"
#include "console/model/target.h"
#include "console/pages/controls/iconsole_context_menu_controller.h"
#include "console/pages/controls/list_key_commands.h"
#include "console/pages/controls/object_record.h"
#include "console/services/localization/localization_manager.h"
#include "console/tree/item_menus.h"
#include "foundation/text/unicode_text.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/menu/popup_menu.h"

namespace {

struct PermissionColumn {
  const char* caption;
  int width;
};

// The captions the list starts with; LocalizeColumns puts the current language's in their place.
constexpr PermissionColumn kColumns[] = {
    {"Target CHAP Name", 170},
    {"Targer Secret", 110},
    {"Initiator CHAP Name", 170},
    {"Initiator Secret", 110},
};

constexpr uint32_t kTargetIcon = 265;
constexpr uint32_t kTargetMutualIcon = 267;
constexpr uint32_t kServerWideIcon = 266;
constexpr uint32_t kServerWideMutualIcon = 280;

using PermissionRecord = ObjectRecord<Permission>;

// A secret as the lists show it: one "*" per character, never the text.
std::string Masked(const std::string& secret) { return std::string(Utf8CharacterCount(secret), '*'); }

// A default-constructed colour stands for "not given", so a colour equal to ui::Color{} cannot be
// chosen for the rows.
bool IsSet(ui::Color color) { return color != ui::Color{}; }

}  // namespace

PermissionsListCtrl::PermissionsListCtrl() {
  int index = 0;
  for (const PermissionColumn& column : kColumns) {
    ui::ReportColumn shown;
    // Indexes run from 0 in the order of kColumns. AddRow adds its cells and LocalizeColumns its
    // captions in the same order, so a column moved in one place must move in all three.
    shown.item_index = index++;
    shown.caption = column.caption;
    shown.width = column.width;
    shown.align = ui::ReportAlign::kLeft;
    AddColumn(shown);
  }
  SetImageManager(&icons_);
}

// The window goes before the icons it draws.
PermissionsListCtrl::~PermissionsListCtrl() { Destroy(); }

bool PermissionsListCtrl::Create(ui::Window* parent, int id, const ui::Rect& rect) {
  if (!ui::ReportControl::Create(parent, id, "", rect)) return false;
  const auto notice = [](ui::NotifyHeader& header) -> const ui::NotifyReport& {
    return reinterpret_cast<const ui::NotifyReport&>(header);
  };
  // The id range covers this one control, so a sibling's notifications do not arrive here. The
  // lambdas capture this, so the list must live as long as the parent can still send notifications
  // with this id.
  parent->OnNotifyRange(id, id, ui::rn::kRightClick,
                        [this, notice](ui::NotifyHeader& header) { return OnRightClick(notice(header)); });
  parent->OnNotifyRange(id, id, ui::rn::kKeyDown,
                        [this, notice](ui::NotifyHeader& header) { return OnKeyDown(notice(header)); });
  // A double click, like the keys, sends its command without looking at the selection or the lock;
  // the command target has to decide whether it applies.
  parent->OnNotifyRange(id, id, ui::rn::kDoubleClick, [this](ui::NotifyHeader&) -> intptr_t {
    SendCommand(kEditPermissionCommand);
    return 0;
  });
  return true;
}

void PermissionsListCtrl::LocalizeColumns() {
  static constexpr const char* kColumnKeys[] = {
      "IDS_CONSOLE_PAGE_AUTH_COLUMN_TRG_CHAP_NAME", "IDS_CONSOLE_PAGE_AUTH_COLUMN_TRG_SECRET",
      "IDS_CONSOLE_PAGE_AUTH_COLUMN_INIT_CHAP_NAME", "IDS_CONSOLE_PAGE_AUTH_COLUMN_INIT_SECRET"};
  int column = 0;
  for (const char* key : kColumnKeys) SetColumnCaption(column++, GetLocalizationManager().GetText(key));
}

void PermissionsListCtrl::Clear() {
  records().RemoveAll();
  Populate();
}

void PermissionsListCtrl::SetServerWideRowColors(ui::Color text, ui::Color background) {
  serverWideText_ = text;
  serverWideBackground_ = background;
}

void PermissionsListCtrl::AddPermission(const SharedPtr<Permission>& permission) {
  AddRow(permission, kServerWideGroup);
}

void PermissionsListCtrl::AddTargetPermission(const SharedPtr<Permission>& permission) {
  AddRow(permission, kTargetGroup);
}

// Reads the permission without a null check, which AddRow makes before calling it. A server-wide
// mutual permission gives 280, a plain one of a target 265.
uint32_t PermissionsListCtrl::GetIconId(const SharedPtr<Permission>& permission) {
  const bool mutual = permission->GetAuthenticationType() == Permission::kTypeMutualChap;
  if (permission->IsServerWide()) return mutual ? kServerWideMutualIcon : kServerWideIcon;
  return mutual ? kTargetMutualIcon : kTargetIcon;
}

void PermissionsListCtrl::AddRow(const SharedPtr<Permission>& permission, int group) {
  if (permission.Get() == nullptr) return;
  const uint32_t icon = GetIconId(permission);
  // An icon is loaded by the first row that needs it and found again by later rows, so at most
  // four are ever loaded.
  if (!icons_.Contains(icon)) icons_.LoadIconResource(icon);
  auto record = std::make_unique<PermissionRecord>(permission);
  const CHAPAuthenticationDescriptor& chap = permission->GetData();
  record->AddItem(chap.GetLocalName()).icon = icon;
  record->AddItem(Masked(chap.GetLocalSecret()));
  record->AddItem(chap.GetPeerName());
  record->AddItem(Masked(chap.GetPeerSecret()));
  // The group tells which method added the row, not what the permission says of itself. Both
  // colours are needed: with only the text colour set, the row keeps its normal look.
  if (group == kServerWideGroup && serverWideRowsLocked_ && IsSet(serverWideText_) && IsSet(serverWideBackground_)) {
    record->text_color = serverWideText_;
    record->background = serverWideBackground_;
  }
  record->data = static_cast<uintptr_t>(group);
  // The server's rows stand first in either direction of every column.
  record->sort_rank = group;
  AddRecord(std::move(record));
}

SharedPtr<Permission> PermissionsListCtrl::PermissionOfRow(int row) const { return PermissionRecord::OfRow(*this, row); }

SharedPtr<Permission> PermissionsListCtrl::GetSelectedPermission() const {
  const std::vector<int> selected = GetSelectedRows();
  return selected.empty() ? SharedPtr<Permission>() : PermissionOfRow(selected.front());
}

intptr_t PermissionsListCtrl::OnRightClick(const ui::NotifyReport& notice) {
  if (ownerItem_.Get() == nullptr) return 0;
  const ui::ReportHitInfo hit = HitTest(notice.point);
  // Empty space counts as a valid place, because a permission can be added from there; hits
  // outside the rows, such as on the column header, open no menu.
  if (hit.area != ui::ReportHitArea::kNone && hit.area != ui::ReportHitArea::kRow &&
      hit.area != ui::ReportHitArea::kCheckBox) {
    return 0;
  }
  // The row number is used only when a row was hit. Empty space gives an empty pointer, which
  // disables edit and delete below.
  const SharedPtr<Permission> permission = hit.area == ui::ReportHitArea::kNone ? SharedPtr<Permission>()
                                                                                : PermissionOfRow(hit.row);
  ui::Menu menu;
  if (!LoadItemMenu(kContextMenu, menu)) return 0;
  // The popup belongs to the loaded menu, so that menu must stay alive until Track returns.
  ui::Menu& popup = *menu.GetSubMenu(0);
  if (permission.Get() == nullptr) {
    popup.EnableById(kEditPermissionCommand, false);
    popup.EnableById(kDeletePermissionCommand, false);
  } else if (permission->IsServerWide() && serverWideRowsLocked_) {
    return 0;
  }
  // The notification's point is in client coordinates while Track takes screen ones. A result of 0
  // means that no entry was chosen.
  const int command = ui::PopupMenu(popup, this).Track(ClientToScreen(notice.point));
  if (command != 0) SendCommand(command);
  return 0;
}

intptr_t PermissionsListCtrl::OnKeyDown(const ui::NotifyReport& notice) {
  if (const int command = CommandOfListKey(notice, {kAddPermissionCommand, kEditPermissionCommand, kDeletePermissionCommand}); command != 0) {
    SendCommand(command);
  }
  return 0;
}

void PermissionsListCtrl::SendCommand(int commandId) const {
  if (commandTarget_ != nullptr) commandTarget_->OnContextMenuCommand(commandId);
}
