/*
 * Turns the event rules held by a server's connection into rows of markup cells, and turns mouse
 * and keyboard input on those rows into command numbers for the page. SetServerItem drops the old
 * records, makes one per rule, has Localize fill their cells and then calls Populate to show them.
 * The row height hook asks the record, which consults the same action plugin that writes the
 * settings cell. Input arrives through notices hooked on the parent window in Create, and the
 * handlers pass their commands on through SendCommand. No rule is edited here, so a changed rule
 * shows after the next SetServerItem.
 */
#include "console/dialogs/events/rule_list/server_events_config_list_ctrl.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "console/controller/snapin_item.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/events/rules/server_event_rules.h"
#include "console/pages/controls/iconsole_context_menu_controller.h"
#include "console/pages/controls/list_key_commands.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "console/tree/item_menus.h"
#include "foundation/text/format_text.h"
#include "platform/ui/markup/escape.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/menu/popup_menu.h"

namespace {

struct RuleColumn {
  const char* caption;
  const char* captionKey;
  int width;
};

// The order must match ServerEventsConfigListRecord::Column, since a column's place in this table
// becomes its item_index. `caption` shows until the first Localize replaces it with the text of
// `captionKey`; the second column goes from "Action" to "Action Type" that way.
constexpr RuleColumn kColumns[] = {
    {"Filter", "IDS_CONSOLE_PAGE_HOST_EVENTS_CFG_COLUMN_FILTER_CAPTION", 380},
    {"Action", "IDS_CONSOLE_PAGE_HOST_EVENTS_CFG_COLUMN_ACTION_TYPE_CAPTION", 180},
    {"Settings", "IDS_CONSOLE_PAGE_HOST_EVENTS_CFG_COLUMN_ACTION_SETTINGS_CAPTION", 500},
};

constexpr const char* kNoItemsText = "There are no items to show.";

// The code groups a rule may name one by one, by their mask bit and base code.
struct CodeGroup {
  int32_t bit;
  int32_t baseCode;
};
// CodeText names the groups in this table's order. Bit 0x01 has no entry: alone it yields no name,
// and it counts just as part of the low three bits.
constexpr CodeGroup kCodeGroups[] = {{0x02, 256},   {0x04, 512},   {0x08, 768},  {0x10, 1024},
                                     {0x20, 1280},  {0x40, 1536},  {0x80, 1792}};
constexpr int32_t kAllCodesGroup = 4095;
constexpr int32_t kLowThreeBits = 0x07;

struct SeverityIcon {
  uint8_t bit;
  uint32_t icon;
};
// The table order is the order of the icons in the cell.
constexpr SeverityIcon kSeverityIcons[] = {{0x08, ServerEventsConfigListCtrl::kErrorIcon},
                                           {0x04, ServerEventsConfigListCtrl::kWarningIcon},
                                           {0x02, ServerEventsConfigListCtrl::kInformationIcon}};

std::string Text(const char* key) { return GetLocalizationManager().GetText(key); }

// A mask with its low three bits all set reads as all codes, whatever the higher bits are; 0x07
// and 4095 both do. Otherwise the names are joined: 0x12 is 0x10 plus 0x02, so the groups of base
// codes 256 and 1024 are named, in that order. 0xFE lacks bit 0x01 and so lists all seven groups.
// A mask of 0 gives an empty text.
std::string CodeText(int32_t maskCode) {
  if ((maskCode & kLowThreeBits) == kLowThreeBits) {
    return ServerEventRuleFilter::GetCodeGroupName(kAllCodesGroup, nullptr);
  }
  std::string text;
  for (const CodeGroup& group : kCodeGroups) {
    if ((maskCode & group.bit) == 0) continue;
    if (!text.empty()) text.append(", ");
    text.append(ServerEventRuleFilter::GetCodeGroupName(group.baseCode, nullptr));
  }
  return text;
}

// A missing action becomes an empty pointer, so callers need to test the plugin alone.
SharedPtr<ServerEventRuleActionPlugin> PluginOf(const ServerEventRuleAction* action) {
  return action != nullptr ? action->GetPlugin() : SharedPtr<ServerEventRuleActionPlugin>();
}

// The name comes back unescaped: ActionTypeMarkup escapes it for the cell, while Localize uses it
// as it is for the plain text.
std::string KindName(const ServerEventRuleActionPlugin& plugin) {
  return plugin.IsDisplayNameKey() ? Text(plugin.GetDisplayName().c_str()) : plugin.GetDisplayName();
}

}  // namespace

ServerEventsConfigListRecord::ServerEventsConfigListRecord(const SharedPtr<ServerEventRuleDescriptor>& rule)
    : rule_(rule) {
  // Localize writes into existing items and skips missing ones, so the three cells must be added
  // here, still empty, before the first fill.
  for (int column = kFilterColumn; column <= kActionColumn; ++column) AddItem();
}

std::string ServerEventsConfigListRecord::FilterMarkup(const ServerEventRuleFilter* filter) {
  if (filter == nullptr) return {};
  // A severity mask of 14 is 8, 4 and 2 and gives the error, warning and information icons; a mask
  // with none of these bits leaves the label without icons.
  std::string icons;
  for (const SeverityIcon& severity : kSeverityIcons) {
    if ((filter->GetMaskSeverity() & severity.bit) == 0) continue;
    icons.append(FormatText("<Image VerticalAlignment='Center' Margin = '4, 6, 0, 0' Height='16' Source='res://#%u'/>",
                            severity.icon));
  }
  // The texts are escaped one by one, but `icons` goes in as it is because it is markup built
  // above. The strings behind c_str() are temporaries that last until the whole FormatText call is
  // done.
  return FormatText(
      "<StackPanel Orientation='Vertical' VerticalAlignment='Center' ><TextBlock Margin = '6, 0, 0, 0'><Bold>%s : "
      "</Bold> %s</TextBlock><StackPanel Orientation='Horizontal' VerticalAlignment='Center' ><TextBlock Margin = "
      "'6, 10, 0, 0'><Bold>%s :</Bold></TextBlock>%s</StackPanel></StackPanel>",
      ui::markup::EscapeText(Text("IDS_CONSOLE_PAGE_HOST_EVENTS_CFG_FILTER_BY_CODE_TYPE")).c_str(),
      ui::markup::EscapeText(CodeText(filter->GetMaskCode())).c_str(),
      ui::markup::EscapeText(Text("IDS_CONSOLE_PAGE_HOST_EVENTS_CFG_FILTER_BY_SEVERITY")).c_str(), icons.c_str());
}

std::string ServerEventsConfigListRecord::ActionTypeMarkup(const ServerEventRuleAction* action) {
  const SharedPtr<ServerEventRuleActionPlugin> plugin = PluginOf(action);
  if (plugin.Get() == nullptr) return {};
  const std::string name = KindName(*plugin);
  return FormatText(
      "<StackPanel Orientation='Horizontal' VerticalAlignment='Center'><Image Height='16' Source='res://#%u'/>"
      "<TextBlock Margin = '3, 0, 0, 0' VerticalAlignment='Center'><Bold>%s</Bold></TextBlock></StackPanel>",
      static_cast<unsigned>(plugin->GetIconId()), ui::markup::EscapeText(name).c_str());
}

std::string ServerEventsConfigListRecord::ActionMarkup(const ServerEventRuleAction* action) {
  const SharedPtr<ServerEventRuleActionPlugin> plugin = PluginOf(action);
  std::string markup;
  // The `true` here belongs with the `true` GetHeight passes to GetDescriptionHeight: both must
  // ask for the same form of the summary, or the row height would not fit the cell.
  if (plugin.Get() != nullptr) plugin->GetDescriptionMarkup(markup, nullptr, true);
  return markup;
}

// This is also the first fill of a new record, reached from SetServerItem through the list's own
// Localize. The settings cell gets markup but an empty plain text.
void ServerEventsConfigListRecord::Localize() {
  if (rule_.Get() == nullptr) return;
  const SharedPtr<ServerEventRuleFilter> filter = rule_->GetFilter();
  const SharedPtr<ServerEventRuleAction> action = rule_->GetAction();
  const SharedPtr<ServerEventRuleActionPlugin> plugin = PluginOf(action.Get());
  // The plain texts sort and copy a row; the markup is what shows.
  const std::string cells[][2] = {
      {FilterMarkup(filter.Get()), filter.Get() != nullptr ? CodeText(filter->GetMaskCode()) : std::string()},
      {ActionTypeMarkup(action.Get()), plugin.Get() != nullptr ? KindName(*plugin) : std::string()},
      {ActionMarkup(action.Get()), std::string()}};
  // `cells` is indexed by the column number, so its rows must stay in the order of the Column
  // enum.
  for (int column = kFilterColumn; column <= kActionColumn; ++column) {
    ui::ReportRecordItem* item = GetItem(column);
    if (item == nullptr) continue;
    item->markup = cells[column][0];
    item->text = cells[column][1];
  }
}

int ServerEventsConfigListRecord::GetHeight() const {
  // Starts at 48, the larger of 20 and 48, and an action can raise it but not lower it: a summary
  // of 80 pixels gives 80, one of 40 leaves 48.
  int height = std::max(ServerEventsConfigListCtrl::kPlainRowHeight, ServerEventsConfigListCtrl::kFilterCellHeight);
  const SharedPtr<ServerEventRuleAction> action =
      rule_.Get() != nullptr ? rule_->GetAction() : SharedPtr<ServerEventRuleAction>();
  const SharedPtr<ServerEventRuleActionPlugin> plugin = PluginOf(action.Get());
  if (GetItem(kActionColumn) != nullptr && plugin.Get() != nullptr) {
    height = std::max(height, static_cast<int>(plugin->GetDescriptionHeight(true)));
  }
  return height;
}

ServerEventsConfigListCtrl::ServerEventsConfigListCtrl() {
  int index = 0;
  for (const RuleColumn& column : kColumns) {
    ui::ReportColumn shown;
    shown.item_index = index++;
    shown.caption = column.caption;
    shown.width = column.width;
    shown.align = ui::ReportAlign::kLeft;
    shown.sortable = false;  // the rules keep the server's order
    AddColumn(shown);
  }
  // A row whose record is of another type falls back to the plain height.
  SetRowHeightHook([](const ui::ReportRow& row) {
    const auto* record = dynamic_cast<const ServerEventsConfigListRecord*>(row.record);
    return record != nullptr ? record->GetHeight() : kPlainRowHeight;
  });
  // The view options are read once, here, so a list that already exists keeps its colour and
  // header style when the options change later.
  SetBackgroundColor(FromColorRef(GetConfigurationManager().GetViewOptions().GetListBackgroundColor()));
  SetHeaderStyle(GetConfigurationManager().GetViewOptions().GetReportHeaderStyle());
  SetHeaderHeight(kHeaderHeight);
  SetNoItemsText(kNoItemsText);
}

ServerEventsConfigListCtrl::~ServerEventsConfigListCtrl() { Destroy(); }

bool ServerEventsConfigListCtrl::Create(ui::Window* parent, ui::Point origin) {
  // Equal corners give the zero size. On failure nothing has been hooked on the parent yet.
  if (!ui::ReportControl::Create(parent, kControlId, "", ui::Rect{origin.x, origin.y, origin.x, origin.y})) {
    return false;
  }
  // The cast relies on the header being the start of a NotifyReport for the three codes hooked
  // below. The explicit return type keeps the result a reference instead of a copy.
  const auto notice = [](ui::NotifyHeader& header) -> const ui::NotifyReport& {
    return reinterpret_cast<const ui::NotifyReport&>(header);
  };
  // The three handlers hold a plain `this`, so the list must be alive whenever the parent passes
  // on one of its notices.
  parent->OnNotifyRange(kControlId, kControlId, ui::rn::kRightClick,
                        [this, notice](ui::NotifyHeader& header) { return OnRightClick(notice(header)); });
  parent->OnNotifyRange(kControlId, kControlId, ui::rn::kKeyDown,
                        [this, notice](ui::NotifyHeader& header) { return OnKeyDown(notice(header)); });
  parent->OnNotifyRange(kControlId, kControlId, ui::rn::kDoubleClick,
                        [this, notice](ui::NotifyHeader& header) { return OnDoubleClick(notice(header)); });
  return true;
}

void ServerEventsConfigListCtrl::SetServerItem(const SharedPtr<SnapinItem>& item) {
  serverItem_ = item;
  // The old rows go before the item is looked at, so an item without a connection or rules still
  // ends with an empty list.
  records().RemoveAll();
  const SharedPtr<Connection> connection = item.Get() != nullptr ? item->GetConnection() : SharedPtr<Connection>();
  const SharedPtr<ServerEventRules> rules =
      connection.Get() != nullptr ? connection->GetEventRules() : SharedPtr<ServerEventRules>();
  if (rules.Get() != nullptr) {
    for (int32_t index = 0; index < rules->GetCount(); ++index) {
      AddRecord(std::make_unique<ServerEventsConfigListRecord>(rules->GetRule(index)));
    }
  }
  // The new records have empty cells until this call, so it comes before Populate.
  Localize();
  Populate();
}

// The list owns the record, so the pointer is good until SetServerItem replaces the records;
// GetSelectedRule returns a shared pointer that can be kept longer.
ServerEventsConfigListRecord* ServerEventsConfigListCtrl::GetSelectedRecord() const {
  const std::vector<int> selected = GetSelectedRows();
  const ui::ReportRow* row = selected.empty() ? nullptr : GetRow(selected.front());
  return row != nullptr ? dynamic_cast<ServerEventsConfigListRecord*>(row->record) : nullptr;
}

SharedPtr<ServerEventRuleDescriptor> ServerEventsConfigListCtrl::GetSelectedRule() const {
  const ServerEventsConfigListRecord* record = GetSelectedRecord();
  return record != nullptr ? record->GetRule() : SharedPtr<ServerEventRuleDescriptor>();
}

void ServerEventsConfigListCtrl::Localize() {
  int index = 0;
  for (const RuleColumn& column : kColumns) SetColumnCaption(index++, Text(column.captionKey));
  for (const auto& record : records().all()) {
    if (auto* rule = dynamic_cast<ServerEventsConfigListRecord*>(record.get())) rule->Localize();
  }
  // This text has no key and stays the same in every language, unlike the captions above.
  SetNoItemsText(kNoItemsText);
  RedrawRows();
}

intptr_t ServerEventsConfigListCtrl::OnRightClick(const ui::NotifyReport& notice) {
  ui::Point at = GetContextMenuPoint(notice);
  // A menu opened from the keyboard has no mouse position, so it opens at the list's top left
  // corner.
  if (at == kKeyboardMenuPoint) at = ui::Point{0, 0};
  const ui::ReportHitInfo hit = HitTest(at);
  // Focusing the row under the pointer also selects it, and must happen before the selection is
  // tested below, or a right click on an unselected row would offer Modify and Remove disabled.
  if (hit.area == ui::ReportHitArea::kRow) SetFocusedRow(hit.row);
  ui::Menu menu;
  if (!LoadItemMenu(kContextMenu, menu)) return 0;
  ui::Menu& popup = *menu.GetSubMenu(0);
  // Add stays enabled even on an empty list.
  if (records().GetCount() == 0 || GetSelectedRows().empty()) {
    popup.EnableById(kModifyRuleCommand, false);
    popup.EnableById(kRemoveRuleCommand, false);
  }
  const int command = ui::PopupMenu(popup, this).Track(ClientToScreen(at));
  // 0 means the menu closed without a choice.
  if (command != 0) SendCommand(command);
  return 0;
}

// The selection is not tested here: Delete with no row selected still sends the remove command,
// and the page has to cope with that. Other keys and held ones give 0 and send nothing.
intptr_t ServerEventsConfigListCtrl::OnKeyDown(const ui::NotifyReport& notice) {
  if (const int command = CommandOfListKey(notice, {kAddRuleCommand, kModifyRuleCommand, kRemoveRuleCommand}); command != 0) {
    SendCommand(command);
  }
  return 0;
}

intptr_t ServerEventsConfigListCtrl::OnDoubleClick(const ui::NotifyReport& notice) {
  // The point is tested again because a double click can also land on the header or below the last
  // row.
  if (HitTest(notice.point).area == ui::ReportHitArea::kRow) SendCommand(kModifyRuleCommand);
  return 0;
}

// The handlers touch no row after this call, since the target may call SetServerItem from inside
// it and replace the records.
void ServerEventsConfigListCtrl::SendCommand(int commandId) const {
  if (commandTarget_ != nullptr) commandTarget_->OnContextMenuCommand(commandId);
}
