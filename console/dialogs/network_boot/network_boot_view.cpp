#include "console/dialogs/network_boot/network_boot_view.h"

#include <cstdlib>
#include <utility>

#include "console/controller/snapin_item.h"
#include "console/dialogs/network_boot/address_text.h"
#include "console/dialogs/network_boot/dhcp_command.h"
#include "console/dialogs/network_boot/node_config_dialog.h"
#include "console/services/localization/localization_manager.h"
#include "console/shell/console_globals.h"
#include "platform/os/error.h"
#include "platform/ui/app/registered_messages.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/report/report_notifications.h"
#include "platform/ui/window/virtual_keys.h"

NetworkBootView::NetworkBootView(int listId, const char* titleKey, std::vector<Link> links,
                                 std::vector<Column> columns, bool treeList)
    : listId_(listId), titleKey_(titleKey), links_(std::move(links)), columns_(std::move(columns)), treeList_(treeList) {}

NetworkBootView::~NetworkBootView() { Destroy(); }

uint32_t NetworkBootView::EnableMessage() {
  static const uint32_t message = ui::RegisterWindowMessage(ConsoleGlobals::kEnableIscsiBootMessageName);
  return message;
}

bool NetworkBootView::Create(ui::Window* parent, int id, const ui::Rect& rect) {
  if (!ui::Window::Create(parent, id, "NetworkBootView", "", rect, ui::style::kVisible)) return false;
  const int width = GetClientSize().width;
  if (!header_.Create(this, kHeaderId, ui::Rect::FromSize(0, 0, width, kHeaderHeight))) return false;
  header_.ShiftLeftMargin(3);
  for (std::size_t i = 0; i < links_.size(); ++i) header_.AddTask(static_cast<unsigned>(i), links_[i].caption);
  header_.SetLinkClickHandler([this](ui::markup::Element& link, ui::markup::EventArgs& args) {
    if (link.type_name() != "Hyperlink") return;
    args.handled = true;
    RunAction(static_cast<int>(std::strtol(link.tag().c_str(), nullptr, 10)));
  });
  header_.Render();
  if (!list_.Create(this, listId_, "", ui::Rect::FromSize(0, kHeaderHeight, 0, 0))) return false;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    ui::ReportColumn column;
    column.item_index = static_cast<int>(i);
    column.caption = columns_[i].caption;
    column.width = columns_[i].width;
    column.tree_column = treeList_ && i == 0;
    list_.AddColumn(column);
  }
  OnSize(width, GetClientSize().height);
  return true;
}

void NetworkBootView::Localize() {
  LocalizationManager& texts = GetLocalizationManager();
  header_.SetTitle(texts.GetText(titleKey_));
  for (std::size_t i = 0; i < links_.size(); ++i) header_.SetTaskCaption(static_cast<unsigned>(i), texts.GetText(links_[i].key));
  header_.Render();
  for (std::size_t i = 0; i < columns_.size() && static_cast<int>(i) < list_.GetColumnCount(); ++i) {
    list_.SetColumnCaption(static_cast<int>(i), texts.GetText(columns_[i].key));
  }
}

void NetworkBootView::OnSize(int width, int height) {
  if (header_.IsCreated()) header_.Resize(width, kHeaderHeight);
  if (list_.IsCreated()) list_.Resize(width, height > kHeaderHeight ? height - kHeaderHeight : 0);
}

intptr_t NetworkBootView::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == EnableMessage()) {
    header_.SetAllTasksVisible(wparam == 1 ? 1 : 0);
    return 0;
  }
  return ui::Window::WindowProc(message, wparam, lparam);
}

bool NetworkBootView::OnNotify(ui::NotifyHeader& header, intptr_t& result) {
  if (header.id_from != listId_) return ui::Window::OnNotify(header, result);
  const auto& notice = reinterpret_cast<const ui::NotifyReport&>(header);
  switch (header.code) {
    case ui::rn::kDoubleClick: {
      ui::ReportHitInfo hit = list_.HitTest(notice.point);
      // A row's expand button is part of the row, not the empty space that asks for a new node.
      if (hit.area == ui::ReportHitArea::kExpandButton) hit.area = ui::ReportHitArea::kRow;
      OnDoubleClick(hit);
      return true;
    }
    case ui::rn::kKeyDown:
      if (notice.key != ui::vk::kDelete || notice.repeated) return false;
      OnDeleteKey();
      result = 1;
      return true;
    case ui::rn::kSelectionChanged:
      if (!refilling_) OnSelectionChanged();
      return true;
    default:
      return ui::Window::OnNotify(header, result);
  }
}

void NetworkBootView::Refill(const std::function<const ui::ReportRecord*(ui::ReportControl&)>& fill) {
  refilling_ = true;
  list_.BeginUpdate();
  list_.ClearSelection();
  list_.records().RemoveAll();
  const ui::ReportRecord* reselect = fill(list_);
  list_.Populate();
  list_.EndUpdate();
  list_.ExpandAll(true);
  if (reselect != nullptr) list_.SetFocusedRow(list_.FindRow(reselect));
  refilling_ = false;
}

std::uint32_t NetworkBootView::SelectedAddress(int column) const {
  const std::vector<int> selected = list_.GetSelectedRows();
  const ui::ReportRow* row = selected.empty() ? nullptr : list_.GetRow(selected.front());
  const ui::ReportRecordItem* item = row != nullptr && row->record != nullptr ? row->record->GetItem(column) : nullptr;
  return item != nullptr ? ParseAddressText(item->text).value_or(0) : 0;
}

template <NodeKind Kind>
os::ErrorCode NetworkBootView::RunNodeDialog(const SharedPtr<CDhcpCommand>& command) {
  if (command.Get() == nullptr) return os::ThreadError();
  {
    CNodeConfigDlg<Kind> dialog(command, server_, this);
    configuration_->SetEditing(true);
    dialog.DoModal();
    configuration_->SetEditing(false);
  }
  command->Reset();
  RefreshSelf();
  return 0;
}

template os::ErrorCode NetworkBootView::RunNodeDialog<NodeKind::kGlobal>(const SharedPtr<CDhcpCommand>&);
template os::ErrorCode NetworkBootView::RunNodeDialog<NodeKind::kSubnetwork>(const SharedPtr<CDhcpCommand>&);
template os::ErrorCode NetworkBootView::RunNodeDialog<NodeKind::kIpRange>(const SharedPtr<CDhcpCommand>&);
template os::ErrorCode NetworkBootView::RunNodeDialog<NodeKind::kStaticHost>(const SharedPtr<CDhcpCommand>&);
