/*
 * Shows access rules as report rows whose cells are built from each rule's entries, and turns
 * mouse and keyboard input into command ids for the page. Every row's record holds its rule, and
 * selection, focus, menu and row height all find the rule through that record. To refill the list,
 * call Clear, then AddRule in server order, then SetDefaultRule, then Refresh to build the rows. A
 * change of language rewrites the cells of the existing records instead.
 */
#include "console/pages/access_rules/access_rights_list_ctrl.h"

#include <algorithm>
#include <memory>
#include <string>

#include "console/model/acl_rule.h"
#include "console/model/configuration_manager.h"
#include "console/pages/controls/iconsole_context_menu_controller.h"
#include "console/pages/controls/list_key_commands.h"
#include "console/services/branding/resource_module.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_view.h"
#include "platform/ui/markup/escape.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/menu/popup_menu.h"

namespace {

struct RuleColumn {
  const char* caption;
  int width;
  ui::ReportAlign align;
};

// By AccessRightsListCtrl::Column.
constexpr RuleColumn kRuleColumns[] = {
    {"IDS_CONSOLE_PAGE_TARGETS_ACL_COLUMN_RULE_NN_CAPTION", 30, ui::ReportAlign::kCenter},
    {"IDS_CONSOLE_PAGE_TARGETS_ACL_COLUMN_RULE_NAME_CAPTION", 150, ui::ReportAlign::kLeft},
    {"IDS_CONSOLE_PAGE_TARGETS_ACL_COLUMN_RULE_FROM_CAPTION", 320, ui::ReportAlign::kLeft},
    {"IDS_CONSOLE_PAGE_TARGETS_ACL_COLUMN_RULE_TO_CAPTION", 320, ui::ReportAlign::kLeft},
    {"IDS_CONSOLE_PAGE_TARGETS_ACL_COLUMN_RULE_INTERFACE_CAPTION", 122, ui::ReportAlign::kLeft},
    {"IDS_CONSOLE_PAGE_TARGETS_ACL_COLUMN_RULE_ACTION_CAPTION", 75, ui::ReportAlign::kCenter},
};

// The constructor loads these under the same numbers that the markup names as image sources, so an
// icon used in a cell has to be listed here too.
constexpr int kIcons[] = {AccessRightsListCtrl::kAddressIcon,   AccessRightsListCtrl::kDnsNameIcon,
                          AccessRightsListCtrl::kIqnIcon,       AccessRightsListCtrl::kTargetIcon,
                          AccessRightsListCtrl::kInterfaceIcon, AccessRightsListCtrl::kAllowIcon,
                          AccessRightsListCtrl::kDenyIcon};
// Every rule row's height per line of entries.
constexpr int kEntryLineHeight = 16;
// The default rule's footer row.
constexpr int kDefaultRuleRowHeight = 40;

std::string ListText(const char* key) { return GetLocalizationManager().GetText(key); }

// One entry: its icon and its text, escaped.
std::string EntryLine(int icon, const std::string& text) {
  // The fixed height of 16 must agree with kEntryLineHeight, from which the row height is
  // computed. The text is escaped because a rule's value containing '<' or '&' would otherwise be
  // read as markup.
  return "<StackPanel Orientation='Horizontal' Height ='16'><Image Source='" + std::to_string(icon) +
         "'/><TextBlock Margin = '3, 0, 0, 0' VerticalAlignment='Center'>" + ui::markup::EscapeText(text) +
         "</TextBlock></StackPanel>";
}

// The result is never empty, even without lines. Fill tells "no entries" by an empty string, so
// callers check for entries before they build a cell.
std::string CellOf(const std::string& lines) {
  return "<StackPanel VerticalAlignment='Top' HorizontalAlignment='Left'>" + lines + "</StackPanel>";
}

// Addresses first, then host names, then IQNs, each in the rule's order.
std::string SourceMarkup(const ACLRule& rule) {
  // Collecting one string per kind groups the entries in a single pass. For the sources IQN a,
  // address b, address c the cell reads b, c, a.
  std::string byKind[3];
  constexpr int kIconOfKind[] = {AccessRightsListCtrl::kAddressIcon, AccessRightsListCtrl::kDnsNameIcon,
                                 AccessRightsListCtrl::kIqnIcon};
  for (const SharedPtr<ACLRuleDescriptorFROM>& source : *rule.GetSources()) {
    const int kind = source->GetKind();
    // The kind is an index into both arrays, so a value outside 0 to 2 must be skipped here.
    if (kind >= 0 && kind < 3) byKind[kind] += EntryLine(kIconOfKind[kind], source->GetValue());
  }
  return CellOf(byKind[0] + byKind[1] + byKind[2]);
}

template <typename Entry>
std::string LinesMarkup(const std::vector<SharedPtr<Entry>>& entries, int icon) {
  std::string lines;
  for (const SharedPtr<Entry>& entry : entries) {
    // Entries of a kind other than 0 get no line.
    if (entry->GetKind() == 0) lines += EntryLine(icon, entry->GetValue());
  }
  return CellOf(lines);
}

// Returns an empty string for an action that is neither allow nor deny; UpdateItems relies on that
// to blank the cell's text as well.
std::string ActionMarkup(int action) {
  if (action != ACLRule::kAllow && action != ACLRule::kDeny) return {};
  const bool allow = action == ACLRule::kAllow;
  return "<StackPanel Orientation='Horizontal' Height ='16'><Image Source='" +
         std::to_string(allow ? AccessRightsListCtrl::kAllowIcon : AccessRightsListCtrl::kDenyIcon) +
         "'/><TextBlock VerticalAlignment='Center' Margin = '3, 0, 0, 0'>" +
         ui::markup::EscapeText(ListText(allow ? "IDS_CONSOLE_PAGE_TARGETS_ACL_ALLOW_CAPTION"
                                               : "IDS_CONSOLE_PAGE_TARGETS_ACL_DENY_CAPTION")) +
         "</TextBlock></StackPanel>";
}

// A row's record keeps its rule, so a row and its rule stay together.
class AccessRightsListRecord : public ui::ReportRecord {
 public:
  explicit AccessRightsListRecord(const SharedPtr<ACLRule>& rule) : rule_(rule) {
    // One item per column has to exist before UpdateItems runs, because it addresses them by
    // column index.
    for (int i = 0; i < static_cast<int>(std::size(kRuleColumns)); ++i) AddItem();
    UpdateItems();
  }
  const SharedPtr<ACLRule>& rule() const { return rule_; }

  // The texts of the cells in the current language, the markup of the rule's entries.
  void UpdateItems() {
    // Everything is read from the rule again, so a repeated call picks up both a new language and
    // changed rule values.
    const ACLRule& rule = *rule_;
    const bool ordinary = !rule.IsDefault();
    // Positions count from 0 and are shown from 1: position 0 reads "1". The default rule gets no
    // number.
    GetItem(AccessRightsListCtrl::kNumberColumn)->text = ordinary ? std::to_string(rule.GetPosition() + 1) : "";
    GetItem(AccessRightsListCtrl::kNameColumn)->text = rule.GetName();
    // The default rule passes empty markup whatever entries it has, so its three entry cells show
    // the All texts.
    Fill(AccessRightsListCtrl::kSourceColumn, "IDS_DLG_ACL_DESCRIPTORS_ALL_CONNECTIONS_STRING",
         ordinary && !rule.GetSources()->empty() ? SourceMarkup(rule) : "");
    Fill(AccessRightsListCtrl::kDestinationColumn, "IDS_DLG_ACL_DESCRIPTORS_ALL_TARGETS_STRING",
         ordinary && !rule.GetDestinations()->empty()
             ? LinesMarkup(*rule.GetDestinations(), AccessRightsListCtrl::kTargetIcon)
             : "");
    Fill(AccessRightsListCtrl::kInterfaceColumn, "IDS_DLG_ACL_DESCRIPTORS_ALL_INTERFACES_STRING",
         ordinary && !rule.GetInterfaces()->empty()
             ? LinesMarkup(*rule.GetInterfaces(), AccessRightsListCtrl::kInterfaceIcon)
             : "");
    ui::ReportRecordItem* action = GetItem(AccessRightsListCtrl::kActionColumn);
    action->markup = ActionMarkup(rule.GetAction());
    // Unlike the entry cells, this one carries a plain text beside its markup. It is not escaped,
    // as it is not markup.
    action->text = action->markup.empty() ? "" : ListText(rule.GetAction() == ACLRule::kAllow
                                                              ? "IDS_CONSOLE_PAGE_TARGETS_ACL_ALLOW_CAPTION"
                                                              : "IDS_CONSOLE_PAGE_TARGETS_ACL_DENY_CAPTION");
  }

 private:
  // A cell of entries: their markup, or the All text of its kind when the rule has none.
  void Fill(int column, const char* allKey, std::string markup) {
    ui::ReportRecordItem* item = GetItem(column);
    // The text is chosen before the markup is moved out; after the move, the test for empty would
    // look at a string of unspecified content.
    item->text = markup.empty() ? ListText(allKey) : "";
    item->markup = std::move(markup);
  }

  SharedPtr<ACLRule> rule_;
};

}  // namespace

AccessRightsListCtrl::AccessRightsListCtrl() {
  int index = 0;
  for (const RuleColumn& column : kRuleColumns) {
    ui::ReportColumn shown;
    // Columns are numbered 0 to 5 in table order, which must stay the order of the Column enum,
    // since the records fill their cells by those values.
    shown.item_index = index++;
    shown.caption = ListText(column.caption);
    shown.width = column.width;
    shown.align = column.align;
    // The rules' order is the server's: the header sorts nothing.
    shown.sortable = false;
    AddColumn(shown);
  }
  for (const int icon : kIcons) icons_.SetIcon(static_cast<uint32_t>(icon), LoadAppIcon(static_cast<uint32_t>(icon), 16, 16));
  SetImageManager(&icons_);
  SetMultipleSelection(true);
  SetHeaderStyle(GetConfigurationManager().GetViewOptions().GetReportHeaderStyle());
  SetAutoColumnSizing(true);
}

// The window goes before the icons it draws.
AccessRightsListCtrl::~AccessRightsListCtrl() { Destroy(); }

bool AccessRightsListCtrl::Create(ui::Window* parent, int id, const ui::Rect& rect) {
  // On failure nothing has been registered with the parent yet, so the caller can simply give up.
  if (!ui::ReportControl::Create(parent, id, "", rect)) return false;
  // A row is as high as its longest list of entries.
  SetRowHeightHook([](const ui::ReportRow& row) {
    const auto* record = dynamic_cast<const AccessRightsListRecord*>(row.record);
    if (record == nullptr) return kEntryLineHeight + 4;
    if (record->rule()->IsDefault()) return kDefaultRuleRowHeight;
    const ACLRule& rule = *record->rule();
    // The cells lie side by side, so the longest list decides. Three sources, one destination and
    // no interfaces give 3 * 16 + 4 = 52 pixels. The minimum of one line leaves room for the All
    // texts when a rule has no entries: 16 + 4 = 20.
    const std::size_t lines = std::max({rule.GetSources()->size(), rule.GetDestinations()->size(),
                                        rule.GetInterfaces()->size(), std::size_t{1}});
    return static_cast<int>(lines) * kEntryLineHeight + 4;
  });
  const auto notice = [](ui::NotifyHeader& header) -> const ui::NotifyReport& {
    return reinterpret_cast<const ui::NotifyReport&>(header);
  };
  // The list's notifications go to its parent, so the handlers are registered there for this id
  // alone. They hold a plain pointer to this control, which therefore has to exist for as long as
  // the parent may deliver them.
  parent->OnNotifyRange(id, id, ui::rn::kRightClick,
                        [this, notice](ui::NotifyHeader& header) { return OnRightClick(notice(header)); });
  parent->OnNotifyRange(id, id, ui::rn::kKeyDown,
                        [this, notice](ui::NotifyHeader& header) { return OnKeyDown(notice(header)); });
  // Which row was hit is not examined: a double click sends Modify, and the page has to find out
  // which rule is meant.
  parent->OnNotifyRange(id, id, ui::rn::kDoubleClick, [this](ui::NotifyHeader&) -> intptr_t {
    SendCommand(kModifyRuleCommand);
    return 0;
  });
  return true;
}

// The default rule's row goes with the others although defaultRule_ stays set, so SetDefaultRule
// must be called again to show it.
void AccessRightsListCtrl::Clear() {
  records().RemoveAll();
  rules_.clear();
  Populate();
}

void AccessRightsListCtrl::AddRecordOf(const SharedPtr<ACLRule>& rule) {
  auto record = std::make_unique<AccessRightsListRecord>(rule);
  // The default rule's row stays under the rules, in sight while they scroll.
  record->footer = rule->IsDefault();
  AddRecord(std::move(record));
}

void AccessRightsListCtrl::AddRule(const SharedPtr<ACLRule>& rule) {
  if (rule.Get() == nullptr) return;
  // rules_ holds only what came through here, never the default rule from SetDefaultRule; MenuAt
  // counts it to decide whether there is anything to arrange.
  rules_.push_back(rule);
  AddRecordOf(rule);
}

// Adds a row but removes none, so Clear has to come first when the default rule is replaced. Null
// forgets the rule and adds no row.
void AccessRightsListCtrl::SetDefaultRule(const SharedPtr<ACLRule>& rule) {
  defaultRule_ = rule;
  if (rule.Get() != nullptr) AddRecordOf(rule);
}

// Gives an empty pointer for a row that does not exist or whose record is of another type, so
// callers may pass a row index unchecked, such as the focused row when there is none.
SharedPtr<ACLRule> AccessRightsListCtrl::RuleOfRow(int row) const {
  const ui::ReportRow* shown = GetRow(row);
  const auto* record = shown != nullptr ? dynamic_cast<const AccessRightsListRecord*>(shown->record) : nullptr;
  return record != nullptr ? record->rule() : SharedPtr<ACLRule>();
}

std::vector<SharedPtr<ACLRule>> AccessRightsListCtrl::GetSelectedRules() const {
  std::vector<SharedPtr<ACLRule>> selected;
  for (const int row : GetSelectedRows()) {
    // Rows without a rule are left out, so the result can be shorter than the selection.
    if (SharedPtr<ACLRule> rule = RuleOfRow(row); rule.Get() != nullptr) selected.push_back(rule);
  }
  return selected;
}

SharedPtr<ACLRule> AccessRightsListCtrl::GetFocusedRule() const { return RuleOfRow(GetFocusedRow()); }

ui::Menu AccessRightsListCtrl::MenuAt(ui::Point point) const {
  ui::Menu menu;
  // With several rules selected the point no longer matters: removal is the only command that
  // applies to them all.
  if (GetSelectedRules().size() >= 2) {
    menu.AppendCommand(kRemoveRuleCommand, ListText("IDS_CTX_MENU_REMOVE_ACL_RULES"));
    return menu;
  }
  // From here the row under the point decides, not the selection. Empty space offers Add and
  // Arrange, the default rule's row also Modify, and an ordinary rule's row also Remove.
  const ui::ReportHitInfo hit = HitTest(point);
  const SharedPtr<ACLRule> rule = hit.area == ui::ReportHitArea::kRow ? RuleOfRow(hit.row) : SharedPtr<ACLRule>();
  menu.AppendCommand(kAddRuleCommand, ListText("IDS_CTX_MENU_ADD_ACL_RULE"));
  if (rule.Get() != nullptr) menu.AppendCommand(kModifyRuleCommand, ListText("IDS_CTX_MENU_MODIFY_ACL_RULE"));
  if (rule.Get() != nullptr && !rule->IsDefault()) {
    menu.AppendCommand(kRemoveRuleCommand, ListText("IDS_CTX_MENU_REMOVE_ACL_RULE"));
  }
  menu.AppendSeparator();
  // With one ordinary rule and the default rule listed, rules_ has size 1 and Arrange is disabled.
  menu.AppendCommand(kArrangeRulesCommand, ListText("IDS_CTX_MENU_REORDER_ACL_RULES"), rules_.size() > 1);
  return menu;
}

intptr_t AccessRightsListCtrl::OnRightClick(const ui::NotifyReport& notice) {
  // A keyboard request without a focused row opens the list's menu at its corner.
  ui::Point at = GetContextMenuPoint(notice);
  if (at == kKeyboardMenuPoint) at = ui::Point{0, 0};
  // MenuAt needs the point in client pixels for its hit test, while Track needs it on the screen,
  // so it is converted only here. A result of 0 means that no command was chosen.
  const int command = ui::PopupMenu(MenuAt(at), this).Track(ClientToScreen(at));
  if (command != 0) SendCommand(command);
  return 0;
}

intptr_t AccessRightsListCtrl::OnKeyDown(const ui::NotifyReport& notice) {
  // The order in the braces tells CommandOfListKey which id to return for adding, modifying and
  // removing; 0 means the key is none of these.
  if (const int command = CommandOfListKey(notice, {kAddRuleCommand, kModifyRuleCommand, kRemoveRuleCommand}); command != 0) {
    SendCommand(command);
  }
  return 0;
}

// Only the id is passed on. The target has to ask for the rules it concerns, through
// GetSelectedRules or GetFocusedRule.
void AccessRightsListCtrl::SendCommand(int commandId) const {
  if (commandTarget_ != nullptr) commandTarget_->OnContextMenuCommand(commandId);
}

void AccessRightsListCtrl::Localize() {
  for (int i = 0; i < static_cast<int>(std::size(kRuleColumns)); ++i) SetColumnCaption(i, ListText(kRuleColumns[i].caption));
  // Goes through the records and not the rows, rewriting cells in place. Row heights depend on the
  // number of entries and not on the texts, so redrawing is enough and the rows need not be
  // rebuilt.
  for (const auto& record : records().all()) {
    if (auto* rule = dynamic_cast<AccessRightsListRecord*>(record.get())) rule->UpdateItems();
  }
  RedrawRows();
}
