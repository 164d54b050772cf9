/*
 * Fills a list with the names of the connection's ordinary rules, lets two buttons move the
 * selected row, and on OK turns the rows back into rules. Each row carries in its item data the
 * index its rule has in the connection's rule collection, so rows can move while the collection
 * stays untouched. Selection drives the buttons: filling and moving both select a row, and the
 * list's notification then sets the buttons for that row's place. OK looks the indexes up again,
 * so they count on the collection keeping its order while the dialog is open.
 */
#include "console/pages/access_rules/acl_rules_order_dialog.h"

#include "console/model/acl_rules.h"
#include "console/model/connection.h"
#include "console/pages/access_rules/access_rule_dialog_templates.h"
#include "console/services/branding/resource_module.h"
#include "console/services/localization/localization_manager.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/notifications.h"

namespace {

constexpr uint32_t kSelectedAndFocused = ui::lvis::kSelected | ui::lvis::kFocused;

}  // namespace

// The comma expression registers the templates before the base constructor receives the template
// number.
ACLRulesOrderDialog::ACLRulesOrderDialog(const SharedPtr<Connection>& connection, ui::Window* parent)
    : ui::Dialog((RegisterAccessRuleDialogTemplates(), kTemplate), parent), connection_(connection) {}

ACLRulesOrderDialog::~ACLRulesOrderDialog() = default;

ui::ListView* ACLRulesOrderDialog::List() const { return GetControl<ui::ListView>(kList); }

bool ACLRulesOrderDialog::OnInitDialog() {
  if (!ui::Dialog::OnInitDialog()) return false;
  if (ui::ListView* list = List()) list->InsertColumn(0, "", list->GetRect().Width() - 4);
  Localize();
  FillList();
  for (const auto& [button, icon] : {std::pair{kUp, kUpIcon}, std::pair{kDown, kDownIcon}}) {
    if (auto* control = GetControl<ui::Button>(button)) control->SetIcon(LoadAppIcon(icon, 16, 16));
  }
  return true;
}

void ACLRulesOrderDialog::Localize() {
  const LocalizationManager& texts = GetLocalizationManager();
  SetText(texts.GetText("IDS_DLG_CHANGE_ACL_RULES_ORDER_TITLE"));
  SetDlgItemText(kLabel, texts.GetText("IDS_DLG_CHANGE_ACL_RULES_ORDER_LIST_CAPTION"));
}

void ACLRulesOrderDialog::FillList() {
  ui::ListView* list = List();
  if (list == nullptr) return;
  list->DeleteAllItems();
  // With no rule nothing can move; the buttons stay off until a row is selected.
  EnableDlgItem(kUp, false);
  EnableDlgItem(kDown, false);
  const SharedPtr<ACLRules> rules = connection_.Get() != nullptr ? connection_->GetACLRules() : SharedPtr<ACLRules>();
  if (rules.Get() == nullptr) return;
  for (int i = 0; i < rules->GetCount(); ++i) {
    const SharedPtr<ACLRule> rule = rules->GetRule(i);
    if (rule->IsDefault()) continue;
    const int row = list->InsertItem(list->GetItemCount(), rule->GetName());
    // The data is the index in the collection, not the row: if the default rule stood at index 1
    // of three, rows 0 and 1 would carry 0 and 2.
    list->SetItemData(row, static_cast<uintptr_t>(i));
  }
  if (list->GetItemCount() > 0) list->SetItemState(0, kSelectedAndFocused, kSelectedAndFocused);
}

void ACLRulesOrderDialog::MoveSelected(int step) {
  ui::ListView* list = List();
  const int row = list != nullptr ? list->GetNextSelectedItem(-1) : -1;
  const int target = row + step;
  // A missing list leaves row at -1, so the first test also keeps the null list from being used in
  // the last one.
  if (row < 0 || target < 0 || target >= list->GetItemCount()) return;
  const std::string text = list->GetItemText(row, 0);
  const uintptr_t data = list->GetItemData(row);
  list->DeleteItem(row);
  // The target still fits after the deletion: moving row 0 of three down leaves two rows, and
  // inserting at 1 puts it between them.
  const int moved = list->InsertItem(target, text);
  list->SetItemData(moved, data);
  // The inserted row is a new item without selection. Selecting it lets a button be pressed again
  // and makes OnNotify set both buttons for the new place.
  list->SetItemState(moved, kSelectedAndFocused, kSelectedAndFocused);
  list->EnsureVisible(moved);
}

bool ACLRulesOrderDialog::OnCommand(int id, int code, ui::Window* control) {
  if ((id == kUp || id == kDown) && code == ui::cmd::kButtonClicked) {
    MoveSelected(id == kUp ? -1 : 1);
    return true;
  }
  return ui::Dialog::OnCommand(id, code, control);
}

bool ACLRulesOrderDialog::OnNotify(ui::NotifyHeader& header, intptr_t& result) {
  if (header.id_from != kList || header.code != ui::nm::kListItemChanged) return ui::Dialog::OnNotify(header, result);
  const auto& notice = reinterpret_cast<const ui::NotifyListView&>(header);
  const ui::ListView* list = List();
  // Only the row that becomes the selected one places the buttons: the one losing the selection
  // notifies too, and must not leave them set for its own place.
  if ((notice.new_state & ui::lvis::kSelected) == 0 || list == nullptr) return true;
  EnableDlgItem(kUp, notice.item > 0);
  // With three rows, item 2 gives 3 < 3 and turns Down off; a single row turns both buttons off.
  EnableDlgItem(kDown, notice.item + 1 < list->GetItemCount());
  return true;
}

void ACLRulesOrderDialog::OnOK() {
  orderedRules_.clear();
  const ui::ListView* list = List();
  const SharedPtr<ACLRules> rules = connection_.Get() != nullptr ? connection_->GetACLRules() : SharedPtr<ACLRules>();
  for (int row = 0; list != nullptr && rules.Get() != nullptr && row < list->GetItemCount(); ++row) {
    const SharedPtr<ACLRule> rule = rules->GetRule(static_cast<int>(list->GetItemData(row)));
    if (rule.Get() != nullptr) orderedRules_.push_back(rule);
  }
  ui::Dialog::OnOK();
}
