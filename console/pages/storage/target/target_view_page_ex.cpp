/*
 * Builds a target's page in one pass and repeats that pass whenever something changes. Create
 * makes the windows and wires their notifications; after that SetItem, UpdateItem, Localize and
 * the panel toggles all end in ShowItem. It fills the header and properties, then the devices,
 * initiators and permissions panels from top to bottom, because the height of each list decides
 * where the next panel stands. LayoutPanels turns the measured heights and collapse flags into the
 * shared layout_, from which the builders take their positions. SaveFocus and RestoreFocus bracket
 * the rebuild so that the user's row survives it.
 */
#include "console/pages/storage/target/target_view_page_ex.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "console/controller/snapin_item.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/device.h"
#include "console/model/group.h"
#include "console/model/initiator.h"
#include "console/model/permission.h"
#include "console/model/target.h"
#include "console/pages/controls/no_items_markup.h"
#include "console/pages/storage/devices_list_record.h"
#include "console/pages/storage/initiator_icon.h"
#include "console/pages/storage/initiators_list_record.h"
#include "console/pages/storage/permissions_list_record.h"
#include "console/pages/storage/target/target_page_panels.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/report/report_notifications.h"

namespace {

constexpr ui::Rect kHeaderRect{10, 20, 410, 70};
// Only the left and top of this rectangle last: LayoutPanels replaces the width and height with
// the measured ones, and stacks all the panels from the top, 73.
constexpr ui::Rect kPropertiesRect{40, 73, 990, 223};
constexpr int kPanelLeft = 10;
constexpr int kPanelWidth = 840;
constexpr int kDevicesPanelHeight = 56;
constexpr int kOtherPanelHeight = 58;
constexpr int kListLeft = 53;
constexpr int kListWidth = 752;
constexpr int kPanelGap = 10;
constexpr int kEmptyListHeight = 25;
// Stands in for the height of the devices and initiators lists until they are filled, and is the
// least height of the permissions list.
constexpr int kInitialListHeight = 24;
constexpr int kScrollWidth = 840;
constexpr int kScrollBottomMargin = 20;
constexpr int kHeaderIconSize = 32;
constexpr int kRowIconSize = 16;
constexpr int kRowHeight = 25;
// The list's frame around its rows.
constexpr int kListFrame = 4;
// The row icons of the devices list take numbers from here in the lists' image manager.
constexpr uint32_t kDeviceIconBase = 40000;

std::string PageText(const char* key) { return GetLocalizationManager().GetText(key); }


}  // namespace

TargetViewPageEx::TargetViewPageEx() { SetPageTitle(PageText("IDS_CONSOLE_PAGE_HOST_GENERAL_CAPTION")); }

// The window goes while the lists, panels and image manager are still alive; members are destroyed
// only after this body has run.
TargetViewPageEx::~TargetViewPageEx() { Destroy(); }

// The list gets an empty rectangle here and its real place from its builder. The handlers keep a
// reference to `list`, so it must live as long as the page, as the member lists do. An empty
// `kind` marks a list whose rows show no links when the selection changes.
bool TargetViewPageEx::CreateList(TargetListItems& list, int id, const char* kind, bool multiple) {
  if (!list.Create(this, id, ui::Rect{})) return false;
  list.SetKind(kind);
  list.FollowPointer(false);
  list.SetMultipleSelection(multiple);
  list.ShowHeader(false);
  list.SetImageManager(&listImages_);
  list.SetRowHeight(kRowHeight);
  OnNotifyRange(id, id, ui::rn::kClick, [this, &list](ui::NotifyHeader& header) {
    return OnListClick(list, reinterpret_cast<const ui::NotifyReport&>(header));
  });
  // A row chosen by a click or by the arrow keys shows its links.
  OnNotifyRange(id, id, ui::rn::kSelectionChanged, [&list](ui::NotifyHeader&) -> intptr_t {
    // With several rows selected, the first one counts; with none, -1 is passed on.
    const std::vector<int> selected = list.GetSelectedRows();
    if (!list.kind().empty()) list.ShowLinksOf(selected.empty() ? -1 : selected.front());
    return 0;
  });
  OnNotifyRange(id, id, ui::rn::kKeyDown, [this, &list](ui::NotifyHeader& header) {
    return OnListKey(list, reinterpret_cast<const ui::NotifyReport&>(header));
  });
  list.markup_context().AddHandler(ui::markup::MarkupEvent::kHyperlinkClick,
                                   [this](ui::markup::Element& sender, ui::markup::EventArgs&) { OnHyperlinkClick(sender); });
  return true;
}

bool TargetViewPageEx::Create(ui::Window* parent) {
  if (!ui::Window::Create(parent, kPageId, "TargetViewPageEx", "", ui::Rect{}, 0)) return false;
  // Holds until the first ShowItem with a target, which sets the scrolled height from the real
  // layout.
  SetScrollSizes({840, 550});
  if (!header_.Create(this, kHeaderId, kHeaderRect) || !properties_.Create(this, kPropertiesId, kPropertiesRect)) {
    return false;
  }
  properties_.SetScrollable(true);
  properties_.SetShowBorder(false);
  // The table is gone when Create returns. The handlers set from it capture only `this`, so none
  // of them refers to it later.
  const struct {
    MarkupStatic& panel;
    int id;
    const char* toggleHandler;
  } panels[] = {{devicesPanel_, kDevicesPanelId, "OnDrawDevicePanel"},
                {initiatorsPanel_, kInitiatorsPanelId, "OnDrawInitiatorPanel"},
                {permissionsPanel_, kPermissionsPanelId, "OnDrawCHAPPanel"}};
  for (const auto& each : panels) {
    if (!each.panel.Create(this, each.id, ui::Rect{})) return false;
    each.panel.context().AddHandler(ui::markup::MarkupEvent::kHyperlinkClick,
                                    [this](ui::markup::Element& sender, ui::markup::EventArgs&) { OnHyperlinkClick(sender); });
    // The three toggles share one handler, which tells them apart by the sender's tag.
    each.panel.context().SetNamedHandler(
        each.toggleHandler, [this](ui::markup::Element& sender, ui::markup::EventArgs&) { OnPanelClick(sender); });
  }
  // The creation stops at the first list that fails. Devices and initiators allow several selected
  // rows, permissions a single one.
  if (!CreateList(devicesList_, kDevicesListId, "", true) || !CreateList(initiatorsList_, kInitiatorsListId, "initiator", true) ||
      !CreateList(permissionsList_, kPermissionsListId, "permission", false)) {
    return false;
  }
  const char* captions[] = {"DeviceName", "LUN", "Type", "State", "Size"};
  // The widths add up to the list's own: 200 + 4 * 138 = 752, which is kListWidth. Change them
  // together.
  const int widths[] = {200, 138, 138, 138, 138};
  for (int column = 0; column < 5; ++column) {
    ui::ReportColumn shown;
    shown.item_index = column;
    shown.caption = captions[column];
    shown.width = widths[column];
    shown.fills_width = column == 4;
    devicesList_.AddColumn(shown);
  }
  // These two lists have a single column over the whole width.
  for (TargetListItems* list : {&initiatorsList_, &permissionsList_}) {
    ui::ReportColumn shown;
    shown.caption = list == &permissionsList_ ? "Name" : "";
    shown.width = kListWidth;
    shown.fills_width = true;
    list->AddColumn(shown);
  }
  OnNotifyRange(kDevicesListId, kDevicesListId, ui::rn::kDoubleClick, [this](ui::NotifyHeader& header) {
    return OnDevicesDoubleClick(reinterpret_cast<const ui::NotifyReport&>(header));
  });
  OnNotifyRange(kDevicesListId, kDevicesListId, ui::rn::kRightClick, [this](ui::NotifyHeader& header) {
    return OnDevicesRightClick(reinterpret_cast<const ui::NotifyReport&>(header));
  });
  // Comes last because it may show an item: one set before the window existed was only kept by
  // ShowItem, and appears now.
  Localize();
  return true;
}

void TargetViewPageEx::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool) { ShowItem(item); }

SharedPtr<SnapinItem> TargetViewPageEx::GetSelectedItem() const { return item_; }

// An empty item is ignored here, whereas SetItem hands it on and ShowItem then keeps it as the
// current one.
void TargetViewPageEx::UpdateItem(const SharedPtr<SnapinItem>& item) {
  if (item.Get() != nullptr) ShowItem(item);
}

void TargetViewPageEx::Localize() {
  SetPageTitle(PageText("IDS_CONSOLE_PAGE_HOST_GENERAL_CAPTION"));
  properties_.Localize();
  header_.Localize();
  devicesList_.SetNoItemsText(NoItemsMarkup(PageText("IDS_TARGET_PANE_DEVICES_LIST_NOTEMS_TO_SHOW")));
  initiatorsList_.SetNoItemsText(NoItemsMarkup(PageText("IDS_TARGET_PANE_INITIATORS_LIST_NOTEMS_TO_SHOW")));
  permissionsList_.SetNoItemsText(NoItemsMarkup(PageText("IDS_TARGET_PANE_PERMISSIONS_LIST_NOTEMS_TO_SHOW")));
  // The property captions and values are translated only while ShowItem builds them, so a change
  // of language needs a full rebuild.
  if (item_.Get() != nullptr) ShowItem(item_);
}

// Computes every top from the properties' bottom edge downwards; apart from the properties pane it
// moves no window, so the builders must place theirs afterwards. With properties 60 high and lists
// of 24, the devices panel is at 73 + 60 = 133, its list at 189, the initiators panel at 189 + 24
// + 10 = 223, its list at 281, the permissions panel at 315 and its list at 373.
void TargetViewPageEx::LayoutPanels() {
  const int width = std::max(GetClientSize().width, kPanelWidth);
  const ui::Rect at = properties_.GetRect();
  const int height = properties_.MeasureContent(width, MarkupStatic::kUnlimited).height;
  properties_.Move(ui::Rect::FromSize(at.left, at.top, width, height));
  layout_.devicesPanelTop = at.top + height;
  layout_.devicesListTop = layout_.devicesPanelTop + kDevicesPanelHeight;
  // A collapsed list takes neither its height nor the gap: in the example above the initiators
  // panel moves up from 223 to 133 + 56 = 189.
  layout_.initiatorsPanelTop = devicesCollapsed_ ? layout_.devicesPanelTop + kDevicesPanelHeight
                                                 : layout_.devicesListTop + layout_.devicesListHeight + kPanelGap;
  layout_.initiatorsListTop = layout_.initiatorsPanelTop + kOtherPanelHeight;
  layout_.permissionsPanelTop = initiatorsCollapsed_ ? layout_.initiatorsPanelTop + kOtherPanelHeight
                                                     : layout_.initiatorsListTop + layout_.initiatorsListHeight + kPanelGap;
  layout_.permissionsListTop = layout_.permissionsPanelTop + kOtherPanelHeight;
}

// Looks the target up by name on each call. The result is empty only when there is no item or the
// item has no target.
SharedPtr<Target> TargetViewPageEx::CurrentTarget() const {
  if (item_.Get() == nullptr || item_->GetTarget().Get() == nullptr) return {};
  const SharedPtr<Connection>& connection = item_->GetConnection();
  SharedPtr<Target> current =
      connection.Get() != nullptr ? connection->FindTarget(item_->GetTarget()->GetName()) : SharedPtr<Target>();
  return current.Get() != nullptr ? current : item_->GetTarget();
}

void TargetViewPageEx::ShowItem(const SharedPtr<SnapinItem>& item) {
  item_ = item;
  // This pointer keeps the target alive for the whole rebuild, since the builders receive only a
  // reference to it.
  const SharedPtr<Target> target = CurrentTarget();
  if (target.Get() == nullptr || !IsCreated()) return;
  // Reset on each rebuild, or one target with a lone mirrored device would block adding for the
  // targets shown after it. It must be settled before BuildDevicesPanel, which puts it into the
  // panel's markup.
  canAddDevices_ = true;
  // Must run before the builders throw the old records away, as the selected row is read from the
  // list itself.
  SaveFocus();
  // Drops the heights left by the previous target, so the first layout doesn't start from its
  // lists.
  layout_.devicesListHeight = kInitialListHeight;
  layout_.initiatorsListHeight = kInitialListHeight;
  LayoutPanels();
  ShowProperties(*target);
  // The alias, or the target's name when it has none (as the tree names it).
  header_.SetHeaderText(item_->GetDisplayName(), "");
  ui::Image icon;
  item_->GetImage(icon);
  // An item without a picture of its own gets the target icon from the resources.
  header_.SetIcon(!icon.IsNull() ? icon : ui::ResourceIcons().Get(kTargetIcon, kHeaderIconSize));
  header_.Render();
  properties_.Render();
  // The filled properties decide where the panels begin.
  LayoutPanels();
  // A lone mirrored device takes no further device on its target.
  if (target->GetDeviceCount() == 1) {
    const SharedPtr<Device>& only = target->GetDevices()->front();
    if (only.Get() != nullptr && EqualsIgnoringCase(only->GetTypeSymName(), "Duplane")) canAddDevices_ = false;
  }
  BuildDevicesPanel(*target);
  BuildInitiatorsPanel(*target);
  BuildPermissionsPanel(*target);
  RestoreFocus();
  // Must follow the builders, which settle the last list's top and height. With that list at 373
  // and 24 high, the scrolled height is 373 + 24 + 20 = 417.
  SetScrollSizes({kScrollWidth, layout_.permissionsListTop + layout_.permissionsListHeight + kScrollBottomMargin});
}

// Reads item_ as well as `target`, so it may run only while an item is set; ShowItem makes sure of
// that.
void TargetViewPageEx::ShowProperties(const Target& target) {
  properties_.RemoveAllProperties();
  std::string group;
  const SharedPtr<Connection>& connection = item_->GetConnection();
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  const std::string server = item_->GetHostID().GetValueText();
  const SharedPtr<ConnectionsGroupsManager::Groups> all =
      connection.Get() != nullptr ? groups.GetTargetGroups(connection->GetHostID().GetValueText())
                                  : SharedPtr<ConnectionsGroupsManager::Groups>();
  if (all.Get() != nullptr) {
    // The loop doesn't stop at a match, so for a target in several groups the last one in the list
    // is shown. The text stays empty without a connection or a matching group.
    for (const SharedPtr<Group>& each : *all) {
      if (each.Get() == nullptr || !groups.IsTargetInGroup(server, each, target.GetName())) continue;
      group = each->IsGeneral() ? PageText("IDS_GROUP_MANAGER_HOST_GENERAL_CAPTION") : each->GetName();
    }
  }
  properties_.AddProperty(0, PageText("IDS_SNP_FLD_TARGET_IQN"), target.GetName(), false);
  properties_.AddProperty(1, PageText("IDS_SNP_FLD_TARGET_IS_CLUSTERED"), PageText(target.IsClustered() ? "IDS_BOOL_YES" : "IDS_BOOL_NO"),
                          false);
  properties_.AddProperty(2, PageText("IDS_SNP_FLD_TARGET_GROUP"), group, false);
}

// Only the panel is moved here. The list is placed by its builder once its rows, and so its
// height, are known.
void TargetViewPageEx::PlacePanel(MarkupStatic& panel, int top, int height, TargetListItems& list, bool collapsed) {
  panel.Move(ui::Rect::FromSize(kPanelLeft, top, kPanelWidth, height));
  list.Show(!collapsed);
}

void TargetViewPageEx::BuildDevicesPanel(const Target& target) {
  const std::string font = GetConfigurationManager().GetViewOptions().GetFontName();
  PlacePanel(devicesPanel_, layout_.devicesPanelTop, kDevicesPanelHeight, devicesList_, devicesCollapsed_);
  devicesPanel_.SetMarkupText(
      target_page::DevicesPanelMarkup(font, target.GetDevices()->size(), canAddDevices_, devicesCollapsed_));
  // The hidden list keeps its old records; expanding the panel goes through ShowItem, which fills
  // it afresh.
  if (devicesCollapsed_) {
    LayoutPanels();
    return;
  }
  devicesList_.records().RemoveAll();
  for (const SharedPtr<Device>& device : *target.GetDevices()) {
    if (device.Get() == nullptr) continue;
    auto record = std::make_unique<DevicesListRecord>(device, GetIconIndex(device->GetSmallIcon()));
    record->BuildMarkup();
    devicesList_.AddRecord(std::move(record));
  }
  devicesList_.Populate();
  if (!target.GetDevices()->empty()) {
    // Counts on rows of equal height, measured after Populate: three devices with a first row of
    // 25 give 3 * 25 + 4 = 79. The new layout then pushes the lower panels down before they are
    // placed.
    layout_.devicesListHeight =
        devicesList_.GetFirstRowHeight() * static_cast<int>(target.GetDevices()->size()) + kListFrame;
    LayoutPanels();
  } else {
    layout_.devicesListHeight = kEmptyListHeight;
  }
  devicesList_.Move(ui::Rect::FromSize(kListLeft, layout_.devicesListTop, kListWidth, layout_.devicesListHeight));
}

void TargetViewPageEx::BuildInitiatorsPanel(const Target& target) {
  const std::string font = GetConfigurationManager().GetViewOptions().GetFontName();
  PlacePanel(initiatorsPanel_, layout_.initiatorsPanelTop, kOtherPanelHeight, initiatorsList_, initiatorsCollapsed_);
  initiatorsPanel_.SetMarkupText(
      target_page::InitiatorsPanelMarkup(font, target.GetInitiators()->size(), initiatorsCollapsed_));
  if (initiatorsCollapsed_) {
    LayoutPanels();
    return;
  }
  layout_.initiatorsListHeight = kEmptyListHeight;
  initiatorsList_.records().RemoveAll();
  initiatorRows_.clear();
  // A copy of the list, whose pointers hold the initiators while the rows are made.
  const Target::Initiators initiators = *target.GetInitiators();
  for (std::size_t i = 0; i < initiators.size(); ++i) {
    if (initiators[i].Get() == nullptr) continue;
    const std::string& name = initiators[i]->GetName();
    const uint32_t icon = InitiatorIconId(name, IsMirrorPartnerOf(target, name));
    if (!listImages_.Contains(icon)) listImages_.SetIcon(icon, ui::ResourceIcons().Get(icon, kRowIconSize));
    // The number follows the position in the target's list, so an empty entry leaves a gap:
    // entries 0 and 2 become 3001 and 3003. initiatorRows_ is filled with the same numbers, which
    // lead from a row back to its initiator.
    const int row = kFirstInitiatorRow + static_cast<int>(i);
    auto record = std::make_unique<InitiatorsListRecord>(initiators[i], row, icon);
    record->BuildMarkup(false);
    initiatorsList_.AddRecord(std::move(record));
    initiatorRows_[row] = initiators[i];
  }
  initiatorsList_.Populate();
  layout_.initiatorsListHeight = std::max(kEmptyListHeight, initiatorsList_.GetContentHeight());
  // The list's own top and the permissions panel depend on the heights just set, so the layout
  // comes before the move.
  LayoutPanels();
  initiatorsList_.Move(ui::Rect::FromSize(kListLeft, layout_.initiatorsListTop, kListWidth, layout_.initiatorsListHeight));
}

void TargetViewPageEx::BuildPermissionsPanel(const Target& target) {
  const std::string font = GetConfigurationManager().GetViewOptions().GetFontName();
  PlacePanel(permissionsPanel_, layout_.permissionsPanelTop, kOtherPanelHeight, permissionsList_, permissionsCollapsed_);
  permissionsPanel_.SetMarkupText(
      target_page::PermissionsPanelMarkup(font, target.GetPermissions()->size(), permissionsCollapsed_));
  if (permissionsCollapsed_) {
    LayoutPanels();
    return;
  }
  permissionsList_.records().RemoveAll();
  for (const SharedPtr<Permission>& permission : *target.GetPermissions()) {
    // Lists only the rules that name this target, whatever the case of the letters. The test for
    // an empty name is needed on its own, because two empty names would compare equal.
    if (permission.Get() == nullptr || permission->GetTargetName().empty() ||
        !EqualsIgnoringCase(permission->GetTargetName(), target.GetName())) {
      continue;
    }
    auto record = std::make_unique<PermissionsListRecord>(permission, -1);
    record->BuildMarkup(false);
    permissionsList_.AddRecord(std::move(record));
  }
  permissionsList_.Populate();
  // No new layout is needed, since nothing stands below this list; ShowItem takes its height into
  // the scroll size.
  layout_.permissionsListHeight = std::max(kInitialListHeight, permissionsList_.GetContentHeight());
  permissionsList_.Move(
      ui::Rect::FromSize(kListLeft, layout_.permissionsListTop, kListWidth, layout_.permissionsListHeight));
}

void TargetViewPageEx::SaveFocus() {
  for (TargetListItems* list : {&devicesList_, &initiatorsList_, &permissionsList_}) {
    if (!list->HasFocus()) continue;
    focusedList_ = list;
    const std::vector<int> selected = list->GetSelectedRows();
    if (!selected.empty()) focusedRow_ = selected.front();
    return;
  }
  // Without a focused list the row is cleared, which makes RestoreFocus select nothing.
  focusedRow_ = -1;
}

// Works by row index, not by entry, so after a removal the next entry may be selected. If row 2
// was selected and only two rows are left, 2 < 2 fails and no row is chosen.
void TargetViewPageEx::RestoreFocus() {
  TargetListItems* lists[] = {&devicesList_, &initiatorsList_, &permissionsList_};
  for (TargetListItems* list : lists) {
    if (list != focusedList_ || focusedRow_ < 0) continue;
    if (focusedRow_ < list->GetRowCount()) {
      list->SelectRow(focusedRow_);
      for (TargetListItems* other : lists) {
        if (other != list) other->SetActive(false);
      }
    }
    return;
  }
  initiatorsList_.SetActive(false);
  permissionsList_.SetActive(false);
}

void TargetViewPageEx::OnPanelClick(const ui::markup::Element& toggle) {
  // A tag that isn't a number counts as 0. A tag that matches no toggle changes no flag, but the
  // page is still rebuilt.
  switch (StrToInt(toggle.tag(), 0)) {
    case target_page::kDevicesToggle: devicesCollapsed_ = !devicesCollapsed_; break;
    case target_page::kInitiatorsToggle: initiatorsCollapsed_ = !initiatorsCollapsed_; break;
    case target_page::kPermissionsToggle: permissionsCollapsed_ = !permissionsCollapsed_; break;
    default: break;
  }
  ShowItem(item_);
}

// Keeps one list active at a time: the other two are made inactive before the clicked row shows
// its links.
intptr_t TargetViewPageEx::OnListClick(TargetListItems& list, const ui::NotifyReport& notice) {
  for (TargetListItems* other : {&devicesList_, &initiatorsList_, &permissionsList_}) {
    if (other != &list) other->SetActive(false);
  }
  list.ShowLinksOf(notice.row);
  focusedList_ = &list;
  return 0;
}

// Gives an empty pointer when there is no such row or its record isn't a device's, so callers must
// check the result.
SharedPtr<Device> TargetViewPageEx::DeviceOfRow(int row) const {
  const ui::ReportRow* shown = devicesList_.GetRow(row);
  const auto* record = shown != nullptr ? dynamic_cast<const DevicesListRecord*>(shown->record) : nullptr;
  return record != nullptr ? record->GetDevice() : SharedPtr<Device>();
}

SharedPtr<Permission> TargetViewPageEx::PermissionOfRow(int row) const {
  const ui::ReportRow* shown = permissionsList_.GetRow(row);
  const auto* record = shown != nullptr ? dynamic_cast<const PermissionsListRecord*>(shown->record) : nullptr;
  return record != nullptr ? record->GetPermission() : SharedPtr<Permission>();
}

// Compares pictures by content through SameAs, one after another. Numbers are handed out in order,
// 40000 for the first picture and 40001 for the second; entries must not be removed from
// iconNumbers_, or its size would yield a number already in use.
uint32_t TargetViewPageEx::GetIconIndex(const ui::Image& icon) {
  if (icon.IsNull()) return 0;
  for (const auto& [known, number] : iconNumbers_) {
    if (known.SameAs(icon)) return number;
  }
  const uint32_t number = kDeviceIconBase + static_cast<uint32_t>(iconNumbers_.size());
  listImages_.SetIcon(number, icon);
  iconNumbers_.emplace_back(icon, number);
  return number;
}
