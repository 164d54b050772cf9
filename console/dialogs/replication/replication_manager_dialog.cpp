// The replication manager's window: its layout, tool bar, context menu, keys, command states,
// opening checks, closing and help. The node model's queries, the reading of the device
// information, the refresh, the rows and the removal of partners have files of their own.
#include "console/dialogs/replication/replication_manager_dialog.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/selected_product_help.h"
#include "console/controller/window_manager.h"
#include "console/dialogs/replication/control_list_record.h"
#include "console/dialogs/replication/mirror_wizard_nodes.h"
#include "console/dialogs/replication/partner_refresh.h"
#include "console/dialogs/replication/replication_dialog_templates.h"
#include "console/dialogs/replication/replication_list_ctrl.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/device_interfaces.h"
#include "console/model/target.h"
#include "console/pages/controls/console_context_help_btn.h"
#include "console/pages/controls/dialog_tool_bar.h"
#include "console/pages/controls/markup_static.h"
#include "console/services/branding/resource_module.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/images/window_icon.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/desktop/help.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/menu/popup_menu.h"
#include "platform/ui/report/report_notifications.h"

namespace {

std::string ManagerText(const char* key) { return GetLocalizationManager().GetText(key); }

// Shared by CreateToolBar and UpdateToolBar, so a button added here is both created and kept up to
// date. Its command also needs a case in OnUpdateCommand, ExecuteCommand and OnCommand.
constexpr DialogToolBarButton kToolBarButtons[] = {
    {ReplicationManagerDialog::kRefreshCommand, 226, "IDS_REFRESH_BUTTON"},
    {ReplicationManagerDialog::kAddReplicaCommand, 33951, "IDS_ADD_BUTTON"},
    {ReplicationManagerDialog::kRemoveReplicaCommand, 222, "IDS_REMOVE_BUTTON"},
};
constexpr int kToolBarHeight = kDialogToolBarHeight;
constexpr int kListHeight = 239;

// The device kinds a replica turns into a mirrored device.
bool IsPlainDeviceType(const std::string& type) {
  return EqualsIgnoringCase(type, "lsfs") || EqualsIgnoringCase(type, "Vorlanset") ||
         EqualsIgnoringCase(type, "RamDrive");
}

}  // namespace

// The comma expression registers the templates before the base class gets the template id. The
// device is kept as a plain pointer that the dialog does not own. A null device is only logged
// here: the name in the caption then stays empty.
ReplicationManagerDialog::ReplicationManagerDialog(const HostID& server, const IDevice* device, ui::Window* parent)
    : ui::ResizeDialog((RegisterReplicationDialogTemplates(), kReplicationManagerTemplate), parent),
      server_(server),
      iDevice_(device),
      toolImages_(std::make_unique<ui::ImageManager>()),
      helpButton_(std::make_unique<ConsoleContextHelpBtn>(kHelpButton, true)),
      refresh_(std::make_unique<PartnerRefresh>(server)) {
  if (device == nullptr) {
    GetLogManager().LogError(0, "%s", "ReplicationManagerDialog>> m_iDevice = null!");
  } else {
    deviceName_ = device->GetDeviceName();
  }
}

ReplicationManagerDialog::~ReplicationManagerDialog() {
  // The window goes first, so that its destruction stops the refresh before the members go.
  Destroy();
  // The list's click handler captures this, so it is removed before the members are destroyed.
  if (list_ != nullptr) list_->markup_context().RemoveHandlers();
}

// The order matters. The controls exist before they get their anchors, the pane is drawn once
// before any data is read, and the periodic part starts only after the first RefreshNow.
// CheckOpening comes last because it tests device_ and may end the dialog.
bool ReplicationManagerDialog::OnInitDialog() {
  ui::SetWindowIcon(*this, ui::WindowIconSize::kSmall, LoadAppIcon(kWindowIcon, 16, 16));
  ui::ResizeDialog::OnInitDialog();
  GetWindowManager().RegisterWindow(this);
  CreateToolBar();
  SetText(GetLocalizationManager().FormatText("IDS_HA_MANAGER_WINDOW_CAPTION", deviceName_));
  SetDlgItemText(kCloseButton, ManagerText("IDS_SNAPSHOT_CLOSE"));
  SetDlgItemText(kHelpButton, ManagerText("IDS_SNAPSHOT_HELP"));
  CreatePartnerList();
  SetResize(kPartnerList, ui::kAnchorStretch);
  SetResize(kPropertiesPane, {0, 1, 1, 1});
  SetResize(kHelpButton, ui::kAnchorBottomRight);
  SetResize(kCloseButton, ui::kAnchorBottomRight);
  // Null properties and no rows yet: this draws the table's labels so that the pane is not blank
  // while the data is read.
  ShowNodeProperties({});
  RefreshNow();
  refresh_->Start(handle(), kRefreshReadyMessage);
  helpButton_->Install(*this);
  CheckOpening();
  return false;
}

void ReplicationManagerDialog::CreateToolBar() {
  toolBar_ = CreateDialogToolBar(*this, kToolBar, kToolBarButtons, *toolImages_);
  SetResize(kToolBar, {0, 0, 1, 0});
}

// Creates the list and the properties pane in code, as the template holds only a placeholder for
// the pane. The placeholder's rectangle also gives the list its width, so it is read before either
// control is created.
void ReplicationManagerDialog::CreatePartnerList() {
  ui::Rect pane;
  if (ui::Window* placeholder = GetDlgItem(kPropertiesPlaceholder)) {
    pane = placeholder->GetRect();
    placeholder->Show(false);
  }
  list_ = std::make_unique<ReplicationListCtrl>();
  list_->Create(this, kPartnerList, "", ui::Rect::FromSize(2, kToolBarHeight, pane.Width() - 1, kListHeight),
                ui::cs::kTabStop);
  ui::ReportColumn column;
  column.caption = ManagerText("IDS_HA_ROOT_TREE_NODE_CAPTION");
  // The single column spans the list and cannot be sorted, since each row is drawn as one piece of
  // markup.
  column.width = GetClientSize().width - 5;
  column.fills_width = true;
  column.sortable = false;
  list_->AddColumn(column);
  list_->markup_context().AddHandler(ui::markup::MarkupEvent::kHyperlinkClick,
                                     [this](ui::markup::Element& sender, ui::markup::EventArgs& args) {
                                       if (sender.type_name() != "Hyperlink") return;
                                       args.handled = true;
                                       // Run from the message loop, not inside the list's click.
                                       if (StrToInt(sender.tag(), 0) == 1) {
                                         Post(ui::msg::kCommand, ui::MakeParam(kAddReplicaCommand, 0));
                                       }
                                     });
  properties_ = std::make_unique<MarkupStatic>();
  properties_->Create(this, kPropertiesPane, pane);
}

void ReplicationManagerDialog::UpdateToolBar() {
  if (toolBar_ == nullptr) return;
  // Asks OnUpdateCommand about each button, which keeps the rule for enabling a command in one
  // place.
  UpdateDialogToolBar(*toolBar_, kToolBarButtons, [this](ui::CommandUpdate& update) { OnUpdateCommand(update); });
}

// Adding and refreshing are offered at all times, while removing depends on the selection.
// UpdateToolBar therefore has to run after each change of selection.
void ReplicationManagerDialog::OnUpdateCommand(ui::CommandUpdate& update) {
  switch (update.id()) {
    case kRefreshCommand:
    case kAddReplicaCommand: update.Enable(true); return;
    case kRemoveReplicaCommand: update.Enable(HasSelectedPartner()); return;
    default: ui::ResizeDialog::OnUpdateCommand(update);
  }
}

// Checks whether the manager can stay open for this device. False means that EndDialog has been
// called already; true may still follow a warning to the user.
bool ReplicationManagerDialog::CheckOpening() {
  ConsoleFrontController* controller = GetFrontController();
  // No device was read: the user is told, the dialog ends, and the host is refreshed in the
  // console so that its tree does not go on showing old data.
  if (device_.Get() == nullptr) {
    GetNotificationManager().ShowError("", ManagerText("IDS_ERR_MSG_COULD_NOT_FOUND_DEVICE"), nullptr);
    EndDialog(ui::id::kCancel);
    if (controller != nullptr) {
      controller->RefreshHost(server_, true);
      controller->UpdateHostInTree(server_);
    }
    return false;
  }
  // The session check below concerns only plain devices; for other kinds opening is complete here.
  if (!IsPlainDeviceType(device_->GetDeviceType())) return true;
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server_);
  const SharedPtr<Target> target =
      connection.Get() != nullptr ? connection->FindTarget(device_->GetTargetName()) : SharedPtr<Target>();
  // Without a target or a controller the sessions cannot be asked for, and the dialog stays open
  // without a warning.
  if (target.Get() == nullptr || controller == nullptr) return true;
  // Fetches the target's current statistics before the initiators are read below. If that fails,
  // the dialog closes with an entry in the log and no message to the user.
  if (!controller->RefreshTargetStatistic(server_, *target)) {
    GetLogManager().LogError(0, "%s", "Function InitiateRefreshTargetInitiators failed! Replication manager will be closed");
    EndDialog(ui::id::kCancel);
    return false;
  }
  // Connected initiators do not prevent the opening; the user is only warned about the open
  // sessions.
  if (target->GetInitiators().Get() != nullptr && !target->GetInitiators()->empty()) {
    GetNotificationManager().ShowWarning("", ManagerText("IDS_MSG_WARNING_DEVICE_HAS_OPENED_SESSIONS_IT_WILL_CLOSE"), "");
  }
  return true;
}

// Common end of the tool bar, the menu, the keys and the placeholder's link, which all arrive here
// through OnCommand. It returns true even when a request was dropped.
bool ReplicationManagerDialog::ExecuteCommand(int id) {
  switch (id) {
    case kRemoveReplicaCommand:
    case kAddReplicaCommand:
      // A removal's questions and Add Replica's waits and wizard serve the window's messages: a
      // second request of either while one runs is dropped, rather than run over the first
      // (a removal under the wizard, or a second run taking the first one's copy of the nodes).
      if (!changingPartners_) {
        // Set before the call, because messages handled inside it can lead back here, and cleared
        // only when the removal or the wizard has returned.
        changingPartners_ = true;
        if (id == kRemoveReplicaCommand) {
          RemoveSelectedPartners();
        } else {
          RunMirrorWizard();
        }
        changingPartners_ = false;
      }
      break;
    case kRefreshCommand: {
      const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server_);
      // Without a live connection the request is dropped and the rows stay as they are.
      if (connection.Get() != nullptr && connection->GetState() == Connection::kConnected) RefreshNow();
      break;
    }
    default: break;
  }
  return true;
}

// Close and Help are handled apart from ExecuteCommand, so changingPartners_ does not hold them
// back.
bool ReplicationManagerDialog::OnCommand(int id, int code, ui::Window* control) {
  switch (id) {
    case kRemoveReplicaCommand:
    case kAddReplicaCommand:
    case kRefreshCommand: return ExecuteCommand(id);
    case kCloseButton: OnCloseButton(); return true;
    case kHelpButton: ShowHelp(); return true;
    default: return ui::ResizeDialog::OnCommand(id, code, control);
  }
}

// Leaving through the button refreshes the selected host and the tree, so the console shows
// partners added or removed here. OnCancel ends the dialog without that.
void ReplicationManagerDialog::OnCloseButton() {
  if (ConsoleFrontController* controller = GetFrontController()) {
    controller->RefreshSelectedHost();
    if (IConsoleTreeViewController* tree = controller->GetTreeViewController()) tree->RefreshTree();
  }
  EndDialog(ui::id::kOk);
}

void ReplicationManagerDialog::OnCancel() { EndDialog(ui::id::kCancel); }

void ReplicationManagerDialog::ShowHelp() {
  const std::string file = SelectedProductHelpFile();
  // An empty name means there is no help file to open, and the request is dropped.
  if (file.empty()) return;
  ui::ShowHelpTopic(GetConfigurationManager().GetHelpFolder() + file + ".chm::/replicationmanager.htm");
}

// Handles the list's notices; those of other controls go to the base class. Setting result to 1
// marks a key as used, while returning true only says that the notice was dealt with here.
bool ReplicationManagerDialog::OnNotify(ui::NotifyHeader& header, intptr_t& result) {
  if (header.id_from != kPartnerList) return ui::ResizeDialog::OnNotify(header, result);
  // Valid only after the test of id_from above: the header is then the first part of the list's
  // larger notice.
  const auto& notice = reinterpret_cast<const ui::NotifyReport&>(header);
  switch (header.code) {
    case ui::rn::kSelectionChanged:
      // The last selected row's node is the one the pane shows.
      for (int row : list_->GetSelectedRows()) {
        // With nothing selected the loop does not run and the pane keeps its last content. The
        // placeholder has no properties, so the pane falls back to the focused row.
        if (ControlListRecord* record = list_->RecordAt(row)) ShowNodeProperties(GetRecordProperties(record));
      }
      UpdateToolBar();
      return true;
    case ui::rn::kRightClick:
      ShowContextMenu(notice.row, notice.point);
      return true;
    case ui::rn::kKeyDown:
      // A key held down asks once.
      if (notice.repeated && (notice.key == ui::vk::kInsert || notice.key == ui::vk::kDelete)) {
        // Swallows the repeats, so that holding Insert or Delete does not post a row of commands.
        result = 1;
      } else if (notice.key == ui::vk::kInsert) {
        // Posted, not called, so that the list has finished its key handling before the wizard or
        // a removal opens windows or changes the rows.
        Post(ui::msg::kCommand, ui::MakeParam(kAddReplicaCommand, 0));
        result = 1;
      } else if (notice.key == ui::vk::kDelete && HasSelectedPartner()) {
        Post(ui::msg::kCommand, ui::MakeParam(kRemoveReplicaCommand, 0));
        result = 1;
      } else if (notice.key == ui::vk::kApps) {
        // The point -1, -1 tells ShowContextMenu that the menu was asked for by key and has no
        // mouse position.
        ShowContextMenu(list_->GetFocusedRow(), {-1, -1});
        result = 1;
      }
      return true;
    default:
      return ui::ResizeDialog::OnNotify(header, result);
  }
}

// The menu follows the place of the click: nothing on the placeholder, add and refresh where there
// is no row, and remove as well on a partner.
void ReplicationManagerDialog::ShowContextMenu(int row, ui::Point client) {
  const ControlListRecord* record = list_->RecordAt(row);
  if (record != nullptr && record->IsPlaceholder()) return;
  ui::Menu menu;
  menu.AppendCommand(kAddReplicaCommand, ManagerText("IDS_ADD_BUTTON"));
  if (record != nullptr) {
    menu.AppendCommand(kRemoveReplicaCommand, ManagerText("IDS_REMOVE_BUTTON"));
    menu.AppendSeparator();
  }
  menu.AppendCommand(kRefreshCommand, ManagerText("IDS_REFRESH_BUTTON"));
  ui::Point at = list_->ClientToScreen(client);
  // For a menu opened by key a point inside the row is used instead. A cell that starts at 0, 65
  // puts the menu at 15, 73 in the list, then turned into screen coordinates.
  if (record != nullptr && client.x == -1 && client.y == -1) {
    const ui::Rect item = list_->GetCellRect(row, 0);
    at = list_->ClientToScreen({item.left + 15, item.top + 8});
  }
  ui::PopupMenu(menu, this).Track(at, true);
}

intptr_t ReplicationManagerDialog::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == kRefreshReadyMessage) {
    // This is the message number given to refresh_->Start. lparam carries the address of a
    // PartnerRefreshReply, and a zero is ignored rather than dereferenced.
    if (lparam != 0) OnRefreshReady(*reinterpret_cast<PartnerRefreshReply*>(lparam));
    return 0;
  }
  if (message == ui::msg::kSetFocus) {
    // The window's focus goes on to the partner's properties, whose links the keys then reach.
    const intptr_t result = ui::ResizeDialog::WindowProc(message, wparam, lparam);
    // The base class handles the message first, then the focus moves on. The test covers a focus
    // message that comes before CreatePartnerList has made the pane.
    if (properties_ != nullptr && properties_->IsCreated()) properties_->SetFocus();
    return result;
  }
  return ui::ResizeDialog::WindowProc(message, wparam, lparam);
}

void ReplicationManagerDialog::OnDestroy() {
  GetWindowManager().UnregisterWindow(this);
  // The refresh was given this window's handle at the start, so it is stopped before the window is
  // gone and cannot go on posting to it.
  refresh_->Stop();
  ui::ResizeDialog::OnDestroy();
}

// Looks at the first selected row only. The placeholder can be a row of the list but is no
// partner, so it does not enable Remove or the Delete key.
bool ReplicationManagerDialog::HasSelectedPartner() const {
  if (list_ == nullptr) return false;
  const std::vector<int> rows = list_->GetSelectedRows();
  const ControlListRecord* first = rows.empty() ? nullptr : list_->RecordAt(rows.front());
  return first != nullptr && !first->IsPlaceholder();
}

void ReplicationManagerDialog::SetRecordProperties(const ui::ReportRecord* row,
                                                   const SharedPtr<NodeProperties>& properties) {
  recordProperties_[row] = properties;
}

SharedPtr<NodeProperties> ReplicationManagerDialog::GetRecordProperties(const ui::ReportRecord* row) {
  // operator[] adds a null entry for a row it does not know, so callers get a null pointer rather
  // than an error, and ShowNodeProperties takes that as "use the focused row".
  return recordProperties_[row];
}

// Empties the rows and all that is derived from them in one go. The two record maps are keyed by
// row addresses: if they outlived the rows, a new row at a reused address could be given the
// properties of an old node.
void ReplicationManagerDialog::ClearAll() {
  if (list_ != nullptr) list_->records().RemoveAll();
  partnerTargets_.clear();
  nodes_.Clear();
  recordProperties_.clear();
  recordNodeIds_.clear();
}
