/*
 * Shows one server's network interfaces as rows and turns a double click or a menu choice into a
 * change of their listen state. A row's record carries a number that indexes two parallel vectors,
 * the interfaces and their kinds, so the link holds in whatever order the rows stand.
 * SetServerItem empties and refills the records and both vectors together from the connection's
 * model; the selection, menu and dialog code then reads through that number. A change made in the
 * dialog goes to the front controller, after which the rows are built anew from the model.
 */
#include "console/pages/storage/lumivane_network_list_ctrl.h"

#include <memory>

#include "console/controller/console_front_controller.h"
#include "console/controller/snapin_item.h"
#include "console/dialogs/server/network_interface_dialog.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/network_interface.h"
#include "console/model/server_network_interfaces.h"
#include "console/pages/controls/iconsole_context_menu_controller.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "console/tree/item_menus.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/images/icon_resources.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/menu/popup_menu.h"
#include "platform/ui/window/messages.h"

namespace {

// A column's caption at construction and the text key that Localize later replaces it with. The
// order of the table is the order of the items AddRow puts into a record.
struct InterfaceColumn {
  const char* createdCaption;
  const char* captionKey;
};

constexpr InterfaceColumn kInterfaceColumns[] = {
    {"Interface IP Address", "IDS_DLG_EDIT_NETWORK_INTERFACE_COLUMN_IP_ADDRESS"},
    {"Interface Port Number", "IDS_DLG_EDIT_NETWORK_INTERFACE_COLUMN_PORT_NUMBER"},
};
constexpr int kInterfaceColumnWidth = 240;

}  // namespace

LumivaneNetworkListCtrl::LumivaneNetworkListCtrl() {
  int index = 0;
  for (const InterfaceColumn& column : kInterfaceColumns) {
    ui::ReportColumn shown;
    shown.item_index = index++;
    shown.caption = column.createdCaption;
    shown.width = kInterfaceColumnWidth;
    AddColumn(shown);
  }
  SetImageManager(&images_);
  // The console's list base wears the themed header; the flat option leaves the kit's own.
  SetHeaderStyle(GetConfigurationManager().GetViewOptions().IsColumnStyleFlat() ? ui::HeaderStyle::kFlat
                                                                                : ui::HeaderStyle::kThemed);
}

// The window goes while the image list and the vectors still exist, since members are destroyed
// after this body.
LumivaneNetworkListCtrl::~LumivaneNetworkListCtrl() { Destroy(); }

bool LumivaneNetworkListCtrl::Create(ui::Window* parent, const ui::Rect& rect) {
  if (!ui::ReportControl::Create(parent, kControlId, "", rect, ui::cs::kHidden | ui::cs::kTabStop)) return false;
  for (const uint32_t icon : {kActiveIcon, kNoListenIcon, kListenIcon}) images_.SetIcon(icon, ui::ResourceIcons().Get(icon, 16));
  // Both handlers are registered with the parent and capture this list, so the list must be alive
  // whenever the parent passes such a notice on.
  parent->OnNotifyRange(kControlId, kControlId, ui::rn::kRightClick, [this](ui::NotifyHeader& header) {
    return OnRightClick(reinterpret_cast<const ui::NotifyReport&>(header));
  });
  parent->OnNotifyRange(kControlId, kControlId, ui::rn::kDoubleClick, [this](ui::NotifyHeader& header) {
    // A double click below the rows opens nothing, whatever row stays selected.
    if (HitTest(reinterpret_cast<const ui::NotifyReport&>(header).point).area == ui::ReportHitArea::kRow) {
      OnLButtonDblClk();
    }
    return intptr_t{0};
  });
  return true;
}

// Null and empty entries get no row, so what the vectors hold can be used without a null check.
void LumivaneNetworkListCtrl::AddRow(const SharedPtr<LumivaneNetworkInterface>& entry, ControlInterfaceType type) {
  if (entry.Get() == nullptr || entry->IsEmpty()) return;
  auto record = std::make_unique<ui::ReportRecord>();
  record->AddItem(entry->GetAddress().GetValueText()).icon =
      type == ActiveInterface ? kActiveIcon : type == NoListenInterface ? kNoListenIcon : kListenIcon;
  record->AddItem(entry->GetPort().GetValueText());
  // Taken before the push, the size is the index the entry is about to get: after two active rows
  // the next one stores 2 and finds itself at interfaces_[2] and kinds_[2]. Both vectors must grow
  // together for this to hold.
  record->data = interfaces_.size();
  interfaces_.push_back(entry);
  kinds_.push_back(type);
  AddRecord(std::move(record));
}

void LumivaneNetworkListCtrl::SetServerItem(const SharedPtr<SnapinItem>& item) {
  item_ = item;
  BeginUpdate();
  // Records and vectors are emptied together, as a record left over would index into the new
  // server's lists.
  records().RemoveAll();
  interfaces_.clear();
  kinds_.clear();
  const SharedPtr<Connection> connection = item.Get() != nullptr ? item->GetConnection() : SharedPtr<Connection>();
  if (connection.Get() != nullptr && connection->GetState() == Connection::kConnected &&
      connection->GetNetworkInterfaces().Get() != nullptr) {
    const LumivaneServerNetworkInterfaces& lists = *connection->GetNetworkInterfaces();
    for (int i = 0; i < lists.GetActivePortCount(); ++i) AddRow(lists.GetActivePort(i), ActiveInterface);
    for (int i = 0; i < lists.GetNoListenPortCount(); ++i) AddRow(lists.GetNoListenPort(i), NoListenInterface);
    // A listen entry shows only when neither list above holds it.
    for (int i = 0; i < lists.GetListenPortCount(); ++i) {
      const SharedPtr<LumivaneNetworkInterface> entry = lists.GetListenPort(i);
      // With A active, B not listening and A, B and C in the listen list, C alone passes this
      // test.
      if (entry.Get() == nullptr || lists.HasActivePort(*entry) || lists.HasNoListenPort(*entry)) continue;
      AddRow(entry, ListenInterface);
    }
  }
  // Runs without a connection too, so that the former server's rows leave the screen.
  Populate();
  EndUpdate();
}

// The index into interfaces_ and kinds_, not the row's position; the first selected row counts. A
// row without a record gives -1, as does no selection.
int LumivaneNetworkListCtrl::SelectedIndex() const {
  const std::vector<int> selected = GetSelectedRows();
  const ui::ReportRow* row = selected.empty() ? nullptr : GetRow(selected.front());
  if (row == nullptr || row->record == nullptr || row->record->data >= interfaces_.size()) return -1;
  return static_cast<int>(row->record->data);
}

// The result is never null, so a caller tests IsEmpty instead.
SharedPtr<LumivaneNetworkInterface> LumivaneNetworkListCtrl::GetSelectedInterface() const {
  const int index = SelectedIndex();
  return index >= 0 ? interfaces_[index] : SharedPtr<LumivaneNetworkInterface>(new LumivaneNetworkInterface());
}

LumivaneNetworkListCtrl::ControlInterfaceType LumivaneNetworkListCtrl::GetSelectedInterfaceType() const {
  const int index = SelectedIndex();
  return index >= 0 ? kinds_[index] : NoInterface;
}

// Goes from the position on the screen through the record to the kind: after a sort row 0 may well
// hold the record numbered 5.
LumivaneNetworkListCtrl::ControlInterfaceType LumivaneNetworkListCtrl::GetRowType(int row) const {
  const ui::ReportRow* shown = GetRow(row);
  if (shown == nullptr || shown->record == nullptr || shown->record->data >= kinds_.size()) return NoInterface;
  return kinds_[shown->record->data];
}

void LumivaneNetworkListCtrl::Localize() {
  const LocalizationManager& texts = GetLocalizationManager();
  int index = 0;
  for (const InterfaceColumn& column : kInterfaceColumns) SetColumnCaption(index++, texts.GetText(column.captionKey));
}

// The point is in the list's client coordinates, as the hit test needs it, and is converted to the
// screen's for the menu. The kind comes from the row that was hit, not from the selection.
intptr_t LumivaneNetworkListCtrl::OnRightClick(const ui::NotifyReport& notice) {
  const ui::Point at = GetContextMenuPoint(notice);
  const ui::ReportHitInfo hit = HitTest(at);
  if (hit.area != ui::ReportHitArea::kRow) return 0;
  SetFocusedRow(hit.row);
  const ControlInterfaceType type = GetRowType(hit.row);
  if (type == ListenInterface || type == NoInterface) return 0;
  ui::Menu menu;
  if (!LoadItemMenu(type == ActiveInterface ? kActiveMenu : kNoListenMenu, menu)) return 0;
  const int command = ui::PopupMenu(*menu.GetSubMenu(0), this).Track(ClientToScreen(at));
  // Zero means that the menu was closed without a choice.
  if (command != 0 && controller_ != nullptr) controller_->OnContextMenuCommand(command);
  return 0;
}

// Reads everything it needs from the selection and the item before the dialog opens, then acts on
// those copies.
void LumivaneNetworkListCtrl::OnLButtonDblClk() {
  const SharedPtr<LumivaneNetworkInterface> entry = GetSelectedInterface();
  if (entry->IsEmpty() || item_.Get() == nullptr) return;
  const SharedPtr<Connection> connection = item_->GetConnection();
  if (connection.Get() == nullptr || connection->GetNetworkInterfaces().Get() == nullptr) return;
  // The dialog's modal loop may let the list show another server: the change is this one's.
  const HostID server = item_->GetHostID();
  // The switch starts on for whatever is not in the no-listen list, so active and listen rows both
  // open as enabled.
  const bool enabled = !connection->GetNetworkInterfaces()->HasNoListenPort(*entry);
  NetworkInterfaceDialog dialog(server, "IDS_DLG_EDIT_NETWORK_INTERFACE_MODIFY_TITLE", entry, enabled,
                                GetSelectedInterfaceType() == ListenInterface, parent());
  // Cancel, or OK with the switch as it was, sends nothing and leaves the rows alone.
  if (dialog.DoModal() != ui::id::kOk || dialog.IsInterfaceEnabled() == enabled) return;
  if (ConsoleFrontController* controller = GetFrontController()) {
    controller->SetListenInterface(
        dialog.IsInterfaceEnabled() ? ConsoleFrontController::kStopExcluding : ConsoleFrontController::kDoNotListen,
        server, dialog.GetAddress(), dialog.GetPort());
  }
  // Reads item_ afresh, so the rows rebuilt belong to the server shown now, even if that is no
  // longer the one changed.
  SetServerItem(item_);
}
