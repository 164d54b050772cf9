/*
 * Fills a one-column report with the initiators of an item's target and opens a context menu on
 * its rows. LoadInitiators stores the item and rebuilds the rows, and the count and the menu check
 * later go back to that stored item for its target. Row numbers are resolved through the records,
 * so selection and menu work after a sort. The chosen command goes to the controller as a bare
 * number, and GetSelectedInitiator tells which initiator is selected.
 */
#include "console/pages/storage/initiators_list_ctrl.h"

#include <memory>

#include "console/controller/snapin_item.h"
#include "console/model/initiator.h"
#include "console/model/target.h"
#include "console/pages/controls/iconsole_context_menu_controller.h"
#include "console/pages/controls/object_record.h"
#include "console/pages/storage/initiator_icon.h"
#include "console/services/localization/localization_manager.h"
#include "console/tree/item_menus.h"
#include "platform/ui/images/icon_resources.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/menu/popup_menu.h"

namespace {

constexpr int kColumnWidth = 400;
constexpr int kIconSize = 16;

using InitiatorRecord = ObjectRecord<Initiator>;

}  // namespace

// The English caption stands until Localize replaces it. The report is given a pointer to icons_,
// so pictures added later by LoadInitiators are found by their number.
InitiatorsListCtrl::InitiatorsListCtrl() {
  ui::ReportColumn column;
  column.caption = "Initiator name";
  column.width = kColumnWidth;
  column.align = ui::ReportAlign::kLeft;
  AddColumn(column);
  SetImageManager(&icons_);
}

// The window goes before the icons it draws.
InitiatorsListCtrl::~InitiatorsListCtrl() { Destroy(); }

bool InitiatorsListCtrl::Create(ui::Window* parent, int id, const ui::Rect& rect) {
  if (!ui::ReportControl::Create(parent, id, "", rect)) return false;
  // The range from id to id limits the handler to this list. It captures a plain this pointer, so
  // the list must stay at its address while the parent can still deliver notifications.
  parent->OnNotifyRange(id, id, ui::rn::kRightClick, [this](ui::NotifyHeader& header) {
    return OnRightClick(reinterpret_cast<const ui::NotifyReport&>(header));
  });
  return true;
}

void InitiatorsListCtrl::LoadInitiators(const SharedPtr<SnapinItem>& item) {
  item_ = item;
  // The old rows are removed even when the item or its target is missing, which leaves an empty
  // list rather than the previous target's initiators.
  BeginUpdate();
  records().RemoveAll();
  const SharedPtr<Target> target = item_.Get() != nullptr ? item_->GetTarget() : SharedPtr<Target>();
  if (target.Get() != nullptr) {
    for (const SharedPtr<Initiator>& initiator : *target->GetInitiators()) {
      if (initiator.Get() == nullptr) continue;
      const uint32_t icon = InitiatorIconId(initiator->GetName(), IsMirrorPartnerOf(*target, initiator->GetName()));
      // The picture is loaded once per icon number and kept across reloads; several rows share it.
      if (!icons_.Contains(icon)) icons_.SetIcon(icon, ui::ResourceIcons().Get(icon, kIconSize));
      auto record = std::make_unique<InitiatorRecord>(initiator);
      record->AddItem(initiator->GetName()).icon = icon;
      AddRecord(std::move(record));
    }
  }
  // The rows come in the header's sort order, when the user chose one.
  Populate();
  EndUpdate();
}

SharedPtr<Initiator> InitiatorsListCtrl::InitiatorOfRow(int row) const { return InitiatorRecord::OfRow(*this, row); }

SharedPtr<Initiator> InitiatorsListCtrl::GetSelectedInitiator() const {
  const std::vector<int> selected = GetSelectedRows();
  return selected.empty() ? SharedPtr<Initiator>() : InitiatorOfRow(selected.front());
}

// Null entries in the model's list are counted here although LoadInitiators skips them, so the
// number can exceed the rows.
int InitiatorsListCtrl::GetInitiatorCount() const {
  const SharedPtr<Target> target = item_.Get() != nullptr ? item_->GetTarget() : SharedPtr<Target>();
  return target.Get() != nullptr ? static_cast<int>(target->GetInitiators()->size()) : 0;
}

void InitiatorsListCtrl::NotifyContextMenuCommand(int command) const {
  if (menuController_ != nullptr) menuController_->OnContextMenuCommand(command);
}

void InitiatorsListCtrl::Localize() {
  SetColumnCaption(0, GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_INITIATORS_COLUMN_NAME"));
}

// The partner check runs against the target's devices at the time of the call, whereas the row's
// icon dates from the last load. With an initiator but no target, the menu is offered.
bool InitiatorsListCtrl::OffersMenu(int row) const {
  const SharedPtr<Initiator> initiator = InitiatorOfRow(row);
  if (initiator.Get() == nullptr) return false;
  const SharedPtr<Target> target = item_.Get() != nullptr ? item_->GetTarget() : SharedPtr<Target>();
  return target.Get() == nullptr || !IsMirrorPartnerOf(*target, initiator->GetName());
}

intptr_t InitiatorsListCtrl::OnRightClick(const ui::NotifyReport& notice) {
  const ui::ReportHitInfo hit = HitTest(notice.point);
  // Only a row's own cell opens the menu; empty space below the rows, the header and a partner
  // node's row open none, and the click counts as handled.
  if (hit.area != ui::ReportHitArea::kRow || !OffersMenu(hit.row)) return 1;
  ui::Menu menu;
  if (!LoadItemMenu(kContextMenu, menu)) return 1;
  // The hit test takes the notification's point as it is, but the popup needs screen coordinates.
  // The result is 0 when nothing was chosen, and no command is sent then.
  const int command = ui::PopupMenu(*menu.GetSubMenu(0), this).Track(ClientToScreen(notice.point));
  if (command != 0) NotifyContextMenuCommand(command);
  return 0;
}
