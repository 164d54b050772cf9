#include "console/pages/server/targets_access_rights_page.h"

#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/snapin_item.h"
#include "console/model/acl_rule.h"
#include "console/model/acl_rules.h"
#include "console/model/connection.h"
#include "console/model/initiator.h"
#include "console/model/network_interface.h"
#include "console/model/server_network_interfaces.h"
#include "console/model/target.h"
#include "console/pages/access_rules/acl_rule_properties_dialog.h"
#include "console/pages/access_rules/acl_rules_order_dialog.h"
#include "console/pages/server/server_tab_rule.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "foundation/text/phrase_format.h"
#include "platform/ui/window/messages.h"

namespace {

constexpr std::size_t kLongestQuestion = 4096;

// `phrase` with its one text placeholder filled; the phrase itself when it does not take one.
std::string Filled(const std::string& phrase, const std::string& value) {
  const PhraseArgument arguments[] = {PhraseArgument(value)};
  return FormatPhrase(phrase, arguments, kLongestQuestion).value_or(phrase);
}

}  // namespace

TargetsAccessRightsPage::TargetsAccessRightsPage() { Localize(); }

TargetsAccessRightsPage::~TargetsAccessRightsPage() { Destroy(); }

bool TargetsAccessRightsPage::Create(ui::Window* parent) {
  if (!ui::Window::Create(parent, kPageId, "TargetsACLPage", "", ui::Rect{}, 0)) return false;
  if (!list_.Create(this, kListId, ui::Rect::FromSize(0, 0, 10, 10))) return false;
  list_.SetCommandTarget(this);
  return true;
}

void TargetsAccessRightsPage::SetItem(const SharedPtr<SnapinItem>& item, const SharedPtr<SnapinItem>&, bool force) {
  const bool refill = force || item_.Get() == nullptr || item.Get() == nullptr ||
                      (!item->IsEqual(item_) && !item->GetHostID().IsEqual(item_->GetHostID()));
  item_ = item;
  if (refill) Fill();
}

void TargetsAccessRightsPage::UpdateItem(const SharedPtr<SnapinItem>& item) {
  if (item.Get() != nullptr) item_ = item;
  if (IsVisible()) Fill();
}

bool TargetsAccessRightsPage::IsPageHidden() const { return IsServerTabHidden(item_.Get()); }

void TargetsAccessRightsPage::Localize() {
  LocalizationManager& texts = GetLocalizationManager();
  caption_ = texts.GetText("IDS_CONSOLE_PAGE_TARGETS_ACL_CAPTION");
  list_.Localize();
  deletionTitle_ = texts.GetText("IDS_CONSOLE_PAGE_TARGETS_ACL_RULE_DELETION_DLG_TITLE");
  singleDeletionQuestion_ = texts.GetText("IDS_CONSOLE_PAGE_TARGETS_ACL_RULE_DELETION_DLG_MESSAGE");
  multipleDeletionQuestion_ = texts.GetText("IDS_CONSOLE_PAGE_TARGETS_ACL_RULES_DELETION_DLG_MESSAGE");
}

void TargetsAccessRightsPage::OnContextMenuCommand(int command) {
  switch (command) {
    case AccessRightsListCtrl::kAddRuleCommand: AddRule(); break;
    case AccessRightsListCtrl::kModifyRuleCommand:
      if (!ModifyRule()) return;
      break;
    case AccessRightsListCtrl::kRemoveRuleCommand: RemoveRules(); break;
    case AccessRightsListCtrl::kArrangeRulesCommand: ArrangeRules(); break;
    default: return;
  }
  if (list_.IsCreated()) list_.SetFocus();
}

void TargetsAccessRightsPage::Fill() {
  list_.BeginUpdate();
  try {
    list_.Clear();
    const SharedPtr<Connection> connection = item_.Get() != nullptr ? item_->GetConnection() : SharedPtr<Connection>();
    const SharedPtr<ACLRules> rules =
        connection.Get() != nullptr && connection->GetState() == Connection::kConnected ? connection->GetACLRules()
                                                                                        : SharedPtr<ACLRules>();
    if (rules.Get() != nullptr) {
      for (int i = 0; i < rules->GetCount(); ++i) list_.AddRule(rules->GetRule(i));
    }
    // The bottom row goes with the model: a server without rules shows none.
    list_.SetDefaultRule(rules.Get() != nullptr ? rules->GetDefaultRule() : SharedPtr<ACLRule>());
    list_.Refresh();
  } catch (...) {
    // A model that cannot be read leaves what was listed so far; the list is ended below.
  }
  list_.EndUpdate();
  list_.Localize();
}

void TargetsAccessRightsPage::OfferChoices(ACLRulePropertiesDialog& dialog) const {
  const SharedPtr<Connection>& connection = item_->GetConnection();
  if (connection.Get() == nullptr) return;
  std::vector<std::string> targets;
  if (const SharedPtr<Connection::Targets> listed = connection->GetTargets(); listed.Get() != nullptr) {
    for (const SharedPtr<Target>& target : *listed) {
      if (target.Get() != nullptr) targets.push_back(target->GetName());
    }
  }
  dialog.SetTargets(std::move(targets));
  if (const SharedPtr<LumivaneServerNetworkInterfaces> interfaces = connection->GetNetworkInterfaces();
      interfaces.Get() != nullptr) {
    std::vector<std::string> addresses;
    for (int i = 0; i < interfaces->GetInterfaceCount(); ++i) addresses.push_back(interfaces->GetInterface(i)->GetText());
    dialog.SetInterfaces(std::move(addresses));
  }
  std::vector<std::string> initiators;
  for (const SharedPtr<Initiator>& initiator : connection->GetAllInitiators(true)) {
    if (initiator.Get() != nullptr) initiators.push_back(initiator->GetName());
  }
  dialog.SetInitiators(std::move(initiators));
}

void TargetsAccessRightsPage::AddRule() {
  ConsoleFrontController* controller = GetFrontController();
  if (item_.Get() == nullptr || controller == nullptr) return;
  ACLRulePropertiesDialog dialog(item_->GetHostID(), ACLRulePropertiesDialog::kNewRule);
  OfferChoices(dialog);
  if (dialog.DoModal() != ui::id::kOk || dialog.GetRule().Get() == nullptr) return;
  if (controller->AddACLRule(item_->GetHostID(), *dialog.GetRule())) Fill();
}

bool TargetsAccessRightsPage::ModifyRule() {
  const SharedPtr<ACLRule> rule = list_.GetFocusedRule();
  ConsoleFrontController* controller = GetFrontController();
  if (rule.Get() == nullptr) return false;
  if (item_.Get() == nullptr || controller == nullptr) return true;
  // The dialog changes a copy: Cancel leaves the listed rule as it was.
  ACLRulePropertiesDialog dialog(item_->GetHostID(), rule->Clone(true),
                                 rule->IsDefault() ? ACLRulePropertiesDialog::kDefaultRule
                                                   : ACLRulePropertiesDialog::kExistingRule);
  OfferChoices(dialog);
  if (dialog.DoModal() != ui::id::kOk || dialog.GetRule().Get() == nullptr) return true;
  if (controller->UpdateACLRule(item_->GetHostID(), *dialog.GetRule())) Fill();
  return true;
}

void TargetsAccessRightsPage::RemoveRules() {
  ConsoleFrontController* controller = GetFrontController();
  if (item_.Get() == nullptr || controller == nullptr) return;
  // The default rule is no rule of the server's list: it cannot go.
  std::vector<SharedPtr<ACLRule>> rules;
  for (const SharedPtr<ACLRule>& rule : list_.GetSelectedRules()) {
    if (!rule->IsDefault()) rules.push_back(rule);
  }
  if (rules.empty()) return;
  const HostID server = item_->GetHostID();
  NotificationManager& notifications = GetNotificationManager();
  if (rules.size() == 1) {
    if (notifications.AskYesNo(deletionTitle_, Filled(singleDeletionQuestion_, rules.front()->GetName()), nullptr) != ui::id::kYes) {
      return;
    }
    if (controller->RemoveACLRule(server, rules.front())) Fill();
    return;
  }
  if (notifications.AskYesNo(deletionTitle_, Filled(multipleDeletionQuestion_, std::to_string(rules.size())), nullptr) !=
      ui::id::kYes) {
    return;
  }
  for (const SharedPtr<ACLRule>& rule : rules) controller->RemoveACLRule(server, rule);
  Fill();
}

void TargetsAccessRightsPage::ArrangeRules() {
  ConsoleFrontController* controller = GetFrontController();
  if (item_.Get() == nullptr || controller == nullptr) return;
  ACLRulesOrderDialog dialog(item_->GetConnection());
  if (dialog.DoModal() != ui::id::kOk) return;
  if (controller->ReorderACLRules(item_->GetHostID(), dialog.GetOrderedRules())) Fill();
}

void TargetsAccessRightsPage::OnSize(int width, int height) {
  if (width > 0 && height > 0) list_.Move(ui::Rect::FromSize(0, 0, width, height));
}
