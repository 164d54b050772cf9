/*
 * Runs the dialog that creates or changes an access rule: its name, its allow box and three tabs
 * with its entries. The dialog and its pages share one rule object. The pages write entries into
 * it while the user edits, whereas the name and action are written only on OK, after the checks
 * have passed. The mode decides the title, whether the fields are filled from the rule, and
 * whether the name can be changed and is checked.
 */
#include "console/pages/access_rules/acl_rule_properties_dialog.h"

#include "console/model/acl_rule.h"
#include "console/model/acl_rules.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/pages/access_rules/access_rule_dialog_templates.h"
#include "console/pages/access_rules/acl_rule_descriptor_dialog.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/controls/notifications.h"

namespace {

// Where the tab control sits, in dialog units.
constexpr ui::DluRect kTabsArea{7, 28, 275, 150};

struct TabText {
  // Serves both as the page's kind and as its tab position, so the table must run 0, 1, 2 for the
  // tabs to be inserted in order.
  int kind;
  const char* key;
};

constexpr TabText kTabTexts[] = {
    {ACLRuleDescriptorsPropertiesDialog::kSources, "IDS_DLG_MODIFY_ACL_RULE_PAGE_FROM_CAPTION"},
    {ACLRuleDescriptorsPropertiesDialog::kDestinations, "IDS_DLG_MODIFY_ACL_RULE_PAGE_TO_CAPTION"},
    {ACLRuleDescriptorsPropertiesDialog::kInterfaces, "IDS_DLG_MODIFY_ACL_RULE_PAGE_INTERFACE_CAPTION"},
};

std::string RuleText(const char* key) { return GetLocalizationManager().GetText(key); }

}  // namespace

ACLRulePropertiesDialog::ACLRulePropertiesDialog(HostID server, int mode, ui::Window* parent)
    : ACLRulePropertiesDialog(std::move(server), SharedPtr<ACLRule>(new ACLRule()), mode, parent) {}

// A null rule is replaced by a fresh one, so the other methods can use rule_ without testing it.
ACLRulePropertiesDialog::ACLRulePropertiesDialog(HostID server, const SharedPtr<ACLRule>& rule, int mode,
                                                 ui::Window* parent)
    : ui::ResizeDialog((RegisterAccessRuleDialogTemplates(), kTemplate), parent),
      mode_(mode),
      rule_(rule.Get() != nullptr ? rule : SharedPtr<ACLRule>(new ACLRule())),
      server_(std::move(server)) {}

ACLRulePropertiesDialog::~ACLRulePropertiesDialog() = default;

ACLRuleDescriptorsPropertiesDialog& ACLRulePropertiesDialog::GetPage(int kind) {
  switch (kind) {
    case ACLRuleDescriptorsPropertiesDialog::kSources: return sources_;
    case ACLRuleDescriptorsPropertiesDialog::kDestinations: return destinations_;
    default: return interfaces_;
  }
}

bool ACLRulePropertiesDialog::OnInitDialog() {
  ui::ResizeDialog::OnInitDialog();
  // The tab control is created in code, in the gap the template leaves: the area runs from 28 to
  // 178 down, below the name field that ends at 21 and above the check box at 184.
  tabs_.Create(this, kTabs, "", MapDialogRect(kTabsArea), ui::cs::kTabStop);
  SetResize(kName, {0, 0, 1, 0});
  SetResize(kTabs, ui::kAnchorStretch);
  SetResize(kAllow, {0, 1, 0, 1});
  SetResize(ui::id::kOk, ui::kAnchorBottomRight);
  SetResize(ui::id::kCancel, ui::kAnchorBottomRight);
  const ui::Rect pageArea = tabs_.GetPageRect();
  for (const TabText& tab : kTabTexts) {
    ACLRuleDescriptorsPropertiesDialog& page = GetPage(tab.kind);
    page.Create(&tabs_, ui::Point{pageArea.left, pageArea.top});
    tabs_.InsertItem(tab.kind, "", &page);
  }
  tabs_.SetCurSel(0);
  // Has to follow the loop above, which inserts the tabs with empty texts for this call to fill.
  Localize();
  if (mode_ != kNewRule) {
    SetDlgItemText(kName, rule_->GetName());
    // With any other action the box stays as the template made it.
    if (rule_->GetAction() == ACLRule::kAllow || rule_->GetAction() == ACLRule::kDeny) {
      CheckDlgButton(kAllow, rule_->GetAction() == ACLRule::kAllow ? 1 : 0);
    }
  }
  // The page windows exist by now, so each page fills its list at once.
  for (const TabText& tab : kTabTexts) GetPage(tab.kind).SetRule(rule_);
  // The default policy's name is the server's.
  EnableDlgItem(kName, mode_ != kDefaultRule);
  return true;
}

void ACLRulePropertiesDialog::Localize() {
  SetText(RuleText(mode_ == kNewRule ? "IDS_DLG_CREATE_NEW_ACL_RULE_TITLE" : "IDS_DLG_MODIFY_ACL_RULE_TITLE"));
  SetDlgItemText(kNameLabel, RuleText("IDS_DLG_MODIFY_ACL_RULE_NAME_CAPTION"));
  SetDlgItemText(kAllow, RuleText("IDS_DLG_MODIFY_ACL_RULE_ALLOW"));
  SetDlgItemText(ui::id::kOk, RuleText("IDS_DLG_MODIFY_ACL_RULE_OK"));
  SetDlgItemText(ui::id::kCancel, RuleText("IDS_DLG_MODIFY_ACL_RULE_CANCEL"));
  for (const TabText& tab : kTabTexts) {
    tabs_.SetItemText(tab.kind, RuleText(tab.key));
    GetPage(tab.kind).Localize();
  }
}

// The result is false in every case, so a check can show its message and end Validate in one
// statement.
bool ACLRulePropertiesDialog::Fail(const char* messageKey) {
  GetNotificationManager().ShowError(RuleText("IDS_DLG_MODIFY_ACL_RULE_ERR_DLG_TITLE"), RuleText(messageKey), this);
  return false;
}

bool ACLRulePropertiesDialog::Validate() {
  // The name field is disabled for the default rule, and its entry lists may be empty.
  if (mode_ == kDefaultRule) return true;
  // Blanks are kept: a name of blanks is a name.
  const std::string name = GetDlgItemText(kName);
  if (name.empty()) return Fail("IDS_MSG_ERR_ACL_RULE_NAME_NOT_SET");
  if (BreaksTheCommandLine(name)) return Fail("IDS_MSG_ERR_ACL_RULE_NAME_HAS_QUOTE");
  // A server whose connection is gone has no rules to repeat: the server's answer decides then.
  SharedPtr<Connection> connection;
  const bool known = GetConnectionsStorage().GetConnection(server_, connection) && connection.Get() != nullptr;
  const SharedPtr<ACLRules> rules = known ? connection->GetACLRules() : SharedPtr<ACLRules>();
  // The rule's present name is let through in any case, so Rule1 can be saved unchanged or as
  // RULE1 without clashing with itself.
  if (rules.Get() != nullptr && !EqualsIgnoringCase(name, rule_->GetName()) && rules->IsNameUsed(name)) {
    return Fail("IDS_MSG_ERR_ACL_RULE_NAME_NOT_UNIQUE");
  }
  // One entry on any page is enough: a rule with a single target passes, and its empty Source page
  // stands for all connections.
  if (rule_->GetSources()->empty() && rule_->GetDestinations()->empty() && rule_->GetInterfaces()->empty()) {
    return Fail("IDS_MSG_ERR_ACL_RULE_DESCRIPTORS_NOT_SET");
  }
  return true;
}

void ACLRulePropertiesDialog::OnOK() {
  if (!Validate()) return;
  if (mode_ != kDefaultRule) rule_->SetName(GetDlgItemText(kName));
  // Whatever is not checked is saved as deny, so after OK the rule has one of these two actions.
  rule_->SetAction(IsDlgButtonChecked(kAllow) == 1 ? ACLRule::kAllow : ACLRule::kDeny);
  ui::ResizeDialog::OnOK();
}
