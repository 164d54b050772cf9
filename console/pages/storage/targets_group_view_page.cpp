#include "console/pages/storage/targets_group_view_page.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/group.h"
#include "console/model/target.h"
#include "console/pages/controls/no_items_markup.h"
#include "console/pages/controls/selection_colors.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "console/tree/snapin_target.h"
#include "foundation/text/format_text.h"
#include "foundation/text/number_text.h"
#include "platform/ui/images/icon_resources.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/markup/escape.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/menu/popup_menu.h"
#include "platform/ui/report/report_notifications.h"

namespace {

const ui::Rect kHeaderRect = ui::Rect::FromSize(10, 20, 400, 50);
const ui::Rect kActionsRect = ui::Rect::FromSize(40, 73, 700, 50);
constexpr int kPageWidth = 800;
constexpr int kPanelHeight = 56;
constexpr int kMinimumPaneWidth = 100;
constexpr int kListLeft = 53;
constexpr int kListBelowActions = 66;
constexpr int kListHeaderHeight = 40;
constexpr int kGroupRowTextWidth = 700;
constexpr int kToggleTag = 1;
constexpr int kTitleColumnWidth = 795;
constexpr int kToggleWidth = 40;
constexpr int kRowIconSize = 24;
constexpr int kHeaderIconSize = 32;

// The group's name as the header shows it: its ASCII letters in capitals.
std::string GroupTitle(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return name;
}

bool IsMoveToGroup(unsigned command) {
  return command == SnapinTarget::kMoveToGeneralGroupCommand ||
         (command >= SnapinTarget::kMoveToGroupFirstCommand && command <= SnapinTarget::kMoveToGroupLastCommand);
}

}  // namespace

TargetsGroupViewPage::TargetsGroupViewPage() { Localize(); }

TargetsGroupViewPage::~TargetsGroupViewPage() { Destroy(); }

bool TargetsGroupViewPage::Create(ui::Window* parent) {
  if (!ui::ScrollView::Create(parent, kPageId, "TargetsGroupViewPage", "", ui::Rect{}, 0)) return false;
  SetScrollSizes({kPageWidth, 550});
  if (!header_.Create(this, kHeaderId, kHeaderRect) || !actions_.Create(this, kActionsId, kActionsRect) ||
      !panel_.Create(this, kPanelId, ui::Rect{}) || !list_.Create(this, kListId, "", ui::Rect{}) ||
      !measurer_.Create(this, 0xFFFF, ui::Rect{})) {
    return false;
  }
  measurer_.Show(false);
  header_.SetIcon(ui::ResourceIcons().Get(kHeaderIcon, kHeaderIconSize));
  header_.SetIconNumber(ConsoleHeaderPane::kIconNumber);
  ui::ReportColumn column;
  column.caption = "Targets";
  column.width = TargetsListCtrl::kRowWidth;
  list_.AddColumn(column);
  list_.SetAutoColumnSizing(true);
  list_.SetImageManager(&images_);
  list_.SetMultipleSelection(true);
  UseLightSelectionColors(list_);
  list_.SetRowHeightHook([](const ui::ReportRow& row) {
    const auto* record = dynamic_cast<const TargetsGroupListRecord*>(row.record);
    return record != nullptr && record->row_height > 0 ? record->row_height : 0;
  });
  list_.SetNoItemsText(NoItemsMarkup(GetLocalizationManager().GetText("IDS_TARGET_PANE_TARGETS_LIST_NOTEMS_TO_SHOW")));
  panel_.context().SetNamedHandler(kPanelHandler, [this](ui::markup::Element& element, ui::markup::EventArgs& args) {
    args.handled = true;
    OnTargetPanelClick(element);
  });
  ui::ImageManager& panelImages = panel_.context().OwnImageManager();
  for (const uint32_t icon : {kCollapseIcon, kExpandIcon, kPanelIcon}) {
    if (!panelImages.Contains(icon)) panelImages.SetIcon(icon, ui::ResourceIcons().Get(icon));
  }
  OnNotifyRange(kListId, kListId, ui::rn::kRightClick, [this](ui::NotifyHeader& header) {
    return OnRightClick(reinterpret_cast<const ui::NotifyReport&>(header));
  });
  OnNotifyRange(kListId, kListId, ui::rn::kDoubleClick, [this](ui::NotifyHeader& header) {
    return OnDoubleClick(reinterpret_cast<const ui::NotifyReport&>(header));
  });
  OnNotifyRange(kListId, kListId, ui::rn::kKeyDown, [this](ui::NotifyHeader& header) -> intptr_t {
    if (reinterpret_cast<const ui::NotifyReport&>(header).key != ui::vk::kDelete) return 0;
    RemoveSelectedTargets();
    return 1;
  });
  return true;
}

void TargetsGroupViewPage::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool) { ShowItem(item); }

void TargetsGroupViewPage::UpdateItem(const SharedPtr<SnapinItem>& item) {
  if (item.Get() != nullptr) ShowItem(item);
}

HostID TargetsGroupViewPage::Server() const {
  return item_.Get() != nullptr && item_->GetConnection().Get() != nullptr ? item_->GetConnection()->GetHostID() : HostID();
}

void TargetsGroupViewPage::ShowItem(const SharedPtr<SnapinItem>& item) {
  item_ = item;
  if (!IsCreated()) return;
  const SharedPtr<Group> group = item_.Get() != nullptr ? item_->GetGroup() : SharedPtr<Group>();
  const std::vector<int> selectedRows = list_.GetSelectedRows();
  const int selected = selectedRows.empty() ? -1 : selectedRows.front();
  header_.SetHeaderText(group.Get() != nullptr ? GroupTitle(group->GetName()) : std::string(), "");
  actions_.SetItem(item_);
  header_.Render();
  actions_.Render();
  const int width = std::max(GetClientSize().width - kActionsRect.left, kMinimumPaneWidth);
  const ui::Size actions = actions_.MeasureContent(width, MarkupStatic::kUnlimited);
  actions_.Move(ui::Rect::FromSize(kActionsRect.left, kActionsRect.top, width, actions.height));
  const int actionsBottom = kActionsRect.top + actions.height;
  targets_.clear();
  if (group.Get() != nullptr && item_->GetConnection().Get() != nullptr) {
    for (const SharedPtr<Target>& target : GetConnectionsGroupsManager().GetGroupTargets(Server().GetValueText(), group)) {
      if (target.Get() != nullptr) targets_.push_back(target);
    }
  }
  panel_.SetMarkupText(PanelMarkup(width - 10));
  // The panel grows where its texts need more than its height in the console's font.
  const int panelHeight = std::max(kPanelHeight, panel_.MeasureContent(width - 10, MarkupStatic::kUnlimited).height);
  panel_.Move(ui::Rect::FromSize(10, actionsBottom + 10, width - 10, panelHeight));
  if (collapsed_) {
    // The rows and the scroll range stay as they were.
    list_.Show(false);
    return;
  }
  list_.Show(true);
  const int listTop = actionsBottom + kListBelowActions + panelHeight - kPanelHeight;
  int height = kListHeaderHeight;
  list_.BeginUpdate();
  list_.records().RemoveAll();
  for (const SharedPtr<Target>& target : targets_) {
    const SharedPtr<SnapinItem> targetItem = GetSnapinsStorage().CreateTargetItem(item_->GetConnection(), target);
    ui::Image picture;
    const int icon = targetItem.Get() != nullptr ? targetItem->GetTreeImage(picture) : -1;
    if (icon > 0 && !images_.Contains(static_cast<uint32_t>(icon))) {
      images_.SetIcon(static_cast<uint32_t>(icon), ui::ResourceIcons().Get(static_cast<uint32_t>(icon), kRowIconSize));
    }
    auto record = std::make_unique<TargetsGroupListRecord>(target, icon > 0 ? static_cast<uint32_t>(icon) : 0);
    record->BuildMarkup();
    record->row_height = RowHeightOf(*record);
    height += record->row_height;
    list_.AddRecord(std::move(record));
  }
  list_.Populate();
  list_.EndUpdate();
  list_.Move(ui::Rect::FromSize(kListLeft, listTop, TargetsListCtrl::kRowWidth, height));
  if (selected >= 0 && list_.GetRowCount() > 0) list_.SetFocusedRow(selected < list_.GetRowCount() ? selected : 0);
  SetScrollSizes({kPageWidth, listTop + height + 20});
}

std::string TargetsGroupViewPage::PanelMarkup(int width) const {
  const std::string font = ui::markup::EscapeText(GetConfigurationManager().GetViewOptions().GetFontName());
  LocalizationManager& texts = GetLocalizationManager();
  std::string markup = FormatText("<StackPanel TextBlock.FontFamily='%s'>", font.c_str());
  markup.append("<Grid>");
  markup.append("<Grid.ColumnDefinitions>");
  // The title's column leaves the toggle its place inside the panel, however narrow the page.
  markup.append(FormatText("<ColumnDefinition Width='%i' />", std::clamp(width - kToggleWidth, 0, kTitleColumnWidth)));
  markup.append("<ColumnDefinition Width='Auto' />");
  markup.append("</Grid.ColumnDefinitions>");
  markup.append("<Grid.RowDefinitions>");
  markup.append("<RowDefinition Height='Auto' />");
  markup.append("</Grid.RowDefinitions>");
  markup.append("<Border Grid.Column='0'>");
  markup.append("<TextBlock Margin='0, 0, 0, 0'>");
  const std::string count = FormatText("(%u)", static_cast<unsigned>(targets_.size()));
  markup.append(FormatText("<Image Margin='8, 0, 10, 5' Source='%i'></Image><TextBlock FontSize='20'>%s <TextBlock "
                           "Margin='0, 0, 10, -2' FontSize='16' Foreground='#a1a1a1'>%s</TextBlock></TextBlock>",
                           kPanelIcon, ui::markup::EscapeText(texts.GetText("IDS_TRV_TARGETS")).c_str(), count.c_str()));
  markup.append("</TextBlock>");
  markup.append("</Border>");
  markup.append("<Border Margin='0, 15, 0, -5' Grid.Column='1'>");
  markup.append(FormatText("<Image MouseLeftButtonDown='%s' Cursor='Hand' Tag='%i' Source='%u'></Image>", kPanelHandler,
                           kToggleTag, static_cast<unsigned>(collapsed_ ? kExpandIcon : kCollapseIcon)));
  markup.append("</Border>");
  markup.append("</Grid>");
  if (collapsed_) {
    markup.append("</StackPanel>");
    return markup;
  }
  markup.append("<Grid Margin='43,0,0,0'>");
  markup.append("<Grid.ColumnDefinitions>");
  markup.append("<ColumnDefinition Width='Auto' />");
  markup.append("</Grid.ColumnDefinitions>");
  markup.append("<Grid.RowDefinitions>");
  markup.append("<RowDefinition Height='Auto' />");
  markup.append("<RowDefinition /> ");
  markup.append("</Grid.RowDefinitions>");
  markup.append("<Border Grid.Column='0' Grid.Row='0'>");
  markup.append(FormatText("<TextBlock Foreground='#a1a1a1' FontSize='14'>%s</TextBlock>",
                           ui::markup::EscapeText(texts.GetText("IDS_SNP_FLD_TARGET_IQN")).c_str()));
  markup.append("</Border >");
  markup.append("</Grid>");
  markup.append(FormatText("<Border Margin = '43,0,0,0' Height='1' Width='%i' Background='#a1a1a1' "
                           "HorizontalAlignment='Left'></Border>",
                           TargetsListCtrl::kRowWidth));
  markup.append("</StackPanel>");
  return markup;
}

int TargetsGroupViewPage::RowHeightOf(const TargetsGroupListRecord& record) {
  const std::string font = ui::markup::EscapeText(GetConfigurationManager().GetViewOptions().GetFontName());
  std::string markup = "<StackPanel>";
  for (const std::string* line : {&record.alias(), &record.name()}) {
    markup.append(FormatText("<TextBlock FontSize='14' FontFamily='%s' Width='%i' TextWrapping='Wrap'>%s</TextBlock>",
                             font.c_str(), kGroupRowTextWidth, line->c_str()));
  }
  markup.append("</StackPanel>");
  measurer_.SetMarkupText(markup);
  return measurer_.MeasureContent(kGroupRowTextWidth, MarkupStatic::kUnlimited).height;
}

void TargetsGroupViewPage::OnTargetPanelClick(const ui::markup::Element& element) {
  if (StrToInt(element.tag(), 0) == kToggleTag) collapsed_ = !collapsed_;
  ShowItem(item_);
}

void TargetsGroupViewPage::Localize() {
  LocalizationManager& texts = GetLocalizationManager();
  SetPageTitle(texts.GetText("IDS_CONSOLE_PAGE_HOST_GENERAL_CAPTION"));
  list_.SetNoItemsText(texts.GetText("IDS_TARGET_PANE_TARGETS_LIST_NOTEMS_TO_SHOW"));
  header_.Localize();
  actions_.Localize();
  if (item_.Get() != nullptr) ShowItem(item_);
}

std::vector<SharedPtr<Target>> TargetsGroupViewPage::SelectedTargets() const {
  std::vector<SharedPtr<Target>> targets;
  for (const int row : list_.GetSelectedRows()) {
    if (SharedPtr<Target> target = list_.TargetOfRow(row); target.Get() != nullptr) targets.push_back(target);
  }
  return targets;
}

void TargetsGroupViewPage::RemoveSelectedTargets() {
  ConsoleFrontController* controller = GetFrontController();
  const std::vector<SharedPtr<Target>> targets = SelectedTargets();
  if (controller == nullptr || item_.Get() == nullptr || targets.empty()) return;
  controller->RemoveTargets(Server(), &targets, true);
  // The tree keeps the group selected and sends the page nothing: it shows what is left itself.
  ShowItem(item_);
}

intptr_t TargetsGroupViewPage::OnRightClick(const ui::NotifyReport& notice) {
  const std::vector<int> selected = list_.GetSelectedRows();
  const SharedPtr<Target> first = selected.empty() ? SharedPtr<Target>() : list_.TargetOfRow(selected.front());
  if (first.Get() == nullptr || item_.Get() == nullptr) return 0;
  const SharedPtr<SnapinItem> targetItem = GetSnapinsStorage().CreateTargetItem(item_->GetConnection(), first);
  ui::Menu menu;
  if (targetItem.Get() == nullptr ||
      !targetItem->FillContextMenu(menu, selected.size() >= 2 ? SnapinTarget::kSeveralSelected : 0) ||
      menu.GetSubMenu(0) == nullptr) {
    return 0;
  }
  const int command = ui::PopupMenu(*menu.GetSubMenu(0), this).Track(list_.ClientToScreen(notice.point));
  if (command != 0) RunTargetCommand(static_cast<unsigned>(command));
  return 0;
}

void TargetsGroupViewPage::RunTargetCommand(unsigned command) {
  ConsoleFrontController* controller = GetFrontController();
  const std::vector<SharedPtr<Target>> targets = SelectedTargets();
  if (controller == nullptr || item_.Get() == nullptr || targets.empty()) return;
  const HostID server = Server();
  const bool removal = command == SnapinTarget::kRemoveCommand || command == SnapinTarget::kForceRemoveCommand;
  if (removal && targets.size() >= 2) {
    controller->RemoveTargets(server, &targets, true);
  } else if (command == SnapinTarget::kAddEmptyTargetCommand) {
    const std::string name = controller->RunAddEmptyTargetWizard(server, {});
    if (!name.empty()) {
      GetConnectionsGroupsManager().AddTargetToGroup(server.GetValueText(), item_->GetGroup(), name);
      controller->RefreshHostAndSelectTarget(server, name);
    }
  } else if (IsMoveToGroup(command)) {
    std::vector<SharedPtr<SnapinItem>> items;
    for (const SharedPtr<Target>& target : targets) {
      items.push_back(GetSnapinsStorage().CreateTargetItem(item_->GetConnection(), target));
    }
    for (const SharedPtr<SnapinItem>& targetItem : items) {
      if (targetItem.Get() != nullptr) targetItem->ExecuteCommand(command);
    }
  } else if (removal) {
    const SharedPtr<SnapinItem> targetItem = GetSnapinsStorage().CreateTargetItem(item_->GetConnection(), targets.front());
    if (targetItem.Get() != nullptr) targetItem->ExecuteCommand(command);
  } else {
    return;
  }
  // As after Delete: a target moved out or removed is gone from the group the page shows.
  ShowItem(item_);
}

intptr_t TargetsGroupViewPage::OnDoubleClick(const ui::NotifyReport& notice) {
  const ui::ReportHitInfo hit = list_.HitTest(notice.point);
  const SharedPtr<Target> target = hit.area == ui::ReportHitArea::kRow ? list_.TargetOfRow(hit.row) : SharedPtr<Target>();
  ConsoleFrontController* controller = GetFrontController();
  if (target.Get() == nullptr || controller == nullptr || item_.Get() == nullptr) return 0;
  const SharedPtr<SnapinItem> targetItem = GetSnapinsStorage().CreateTargetItem(item_->GetConnection(), target);
  IConsoleTreeViewController* tree = controller->GetTreeViewController();
  if (targetItem.Get() != nullptr && tree != nullptr) tree->SelectItem(item_->GetHostID(), targetItem);
  return 0;
}
