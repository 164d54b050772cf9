/*
 * Runs the small dialog that enters or changes one entry of an access rule, with one class serving
 * five kinds of entry. A table row picked by the kind supplies the template, the control numbers
 * and the message keys, so the code branches only where the kinds differ in control or check. On
 * OK the typed text goes through the checks; the first that fails shows its message and leaves the
 * dialog open, otherwise the text replaces the starting one for the caller to fetch.
 */
#include "console/pages/access_rules/acl_rule_descriptor_dialog.h"

#include <algorithm>

#include "console/model/acl_rule.h"
#include "console/pages/access_rules/access_rule_dialog_templates.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "foundation/network/address_text.h"
#include "foundation/network/iqn_names.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/ip_address.h"

namespace {

// The kind's number is the row's index, so rows must keep the order of the Kind values: a target
// name is kind 3 and takes the fourth row, template 1171 with input 1223.
struct EntryForm {
  int templateId;
  int input;
  int label;
  // True where the input is a combo box, which gets the length limit and the suggestions when the
  // dialog opens.
  bool combo;
  const char* addTitle;
  const char* modifyTitle;
  const char* caption;
  const char* emptyMessage;
  const char* invalidMessage;  // null: any text of the kind is taken
  const char* duplicateMessage;
};

// By ACLRuleDescriptorDialog::Kind.
constexpr EntryForm kEntryForms[] = {
    {322, 1219, 1221, false, "IDS_DLG_ACL_RULE_DESCRIPTOR_ADD_NEW_IP_TITLE", "IDS_DLG_ACL_RULE_DESCRIPTOR_MODIFY_IP_TITLE",
     "IDS_DLG_ACL_RULE_DESCRIPTOR_CTRL_IP_CAPTION", "IDS_MSG_ERR_ACL_RULE_IP_DESCRIPTOR_IS_EMPTY", nullptr,
     "IDS_MSG_ERR_ACL_RULE_IP_DESCRIPTOR_NOT_UNIQUE"},
    {1168, 1117, 1218, true, "IDS_DLG_ACL_RULE_DESCRIPTOR_ADD_NEW_IQN_TITLE", "IDS_DLG_ACL_RULE_DESCRIPTOR_MODIFY_IQN_TITLE",
     "IDS_DLG_ACL_RULE_DESCRIPTOR_CTRL_IQN_CAPTION", "IDS_MSG_ERR_ACL_RULE_IQN_DESCRIPTOR_IS_EMPTY",
     "IDS_MSG_ERR_ACL_RULE_IQN_DESCRIPTOR_IS_INVALID", "IDS_MSG_ERR_ACL_RULE_IQN_DESCRIPTOR_NOT_UNIQUE"},
    {1165, 1118, 1220, false, "IDS_DLG_ACL_RULE_DESCRIPTOR_ADD_NEW_DNS_TITLE", "IDS_DLG_ACL_RULE_DESCRIPTOR_MODIFY_DNS_TITLE",
     "IDS_DLG_ACL_RULE_DESCRIPTOR_CTRL_DNS_CAPTION", "IDS_MSG_ERR_ACL_RULE_DNS_DESCRIPTOR_IS_EMPTY", nullptr,
     "IDS_MSG_ERR_ACL_RULE_DNS_DESCRIPTOR_NOT_UNIQUE"},
    {1171, 1223, 1222, true, "IDS_DLG_ACL_RULE_DESCRIPTOR_ADD_NEW_TARGET_TITLE",
     "IDS_DLG_ACL_RULE_DESCRIPTOR_MODIFY_TARGET_TITLE", "IDS_DLG_ACL_RULE_DESCRIPTOR_CTRL_TARGET_CAPTION",
     "IDS_MSG_ERR_ACL_RULE_TARGET_DESCRIPTOR_IS_EMPTY", nullptr, "IDS_MSG_ERR_ACL_RULE_TARGET_DESCRIPTOR_NOT_UNIQUE"},
    {1181, 1233, 1231, true, "IDS_DLG_ACL_RULE_DESCRIPTOR_ADD_NEW_INTERFACE_TITLE",
     "IDS_DLG_ACL_RULE_DESCRIPTOR_MODIFY_INTERFACE_TITLE", "IDS_DLG_ACL_RULE_DESCRIPTOR_CTRL_INTERFACE_CAPTION",
     "IDS_MSG_ERR_ACL_RULE_INTERFACE_ADDRESS_IS_EMPTY", "IDS_MSG_ERR_ACL_RULE_INTERFACE_ADDRESS_INVALID",
     "IDS_MSG_ERR_ACL_RULE_INTERFACE_NOT_UNIQUE"},
};

// Clamping keeps the index inside the table for any number: -1 gives the IP address row and 9 the
// interface row. The constructor clamps its stored kind the same way, so the template and the
// later checks agree.
const EntryForm& FormOf(int kind) {
  return kEntryForms[std::clamp(kind, 0, static_cast<int>(std::size(kEntryForms)) - 1)];
}

// The server joins a list's entries with '|' and splits them there again: such a character would
// make one entry several.
bool BreaksTheList(const std::string& text) {
  return text.find('|') != std::string::npos || BreaksTheCommandLine(text);
}

}  // namespace

bool BreaksTheCommandLine(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be -61 and count as below 0x20, so
    // accented letters would be refused without this cast.
    const auto byte = static_cast<unsigned char>(c);
    return c == '"' || byte < 0x20 || byte == 0x7F;
  });
}

// The comma expression registers the templates before the base class receives its template number.
// It reads the parameter, as kind_ is not set yet while the base is being built.
ACLRuleDescriptorDialog::ACLRuleDescriptorDialog(int kind, std::string text, const SharedPtr<ACLRule>& rule,
                                                 int mode, ui::Window* parent)
    : ui::Dialog((RegisterAccessRuleDialogTemplates(), FormOf(kind).templateId), parent),
      kind_(std::clamp(kind, 0, static_cast<int>(kInterfaceAddress))),
      mode_(mode),
      text_(std::move(text)),
      rule_(rule) {}

ACLRuleDescriptorDialog::~ACLRuleDescriptorDialog() = default;

int ACLRuleDescriptorDialog::GetInputId() const { return FormOf(kind_).input; }

bool ACLRuleDescriptorDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  Localize();
  if (FormOf(kind_).combo) {
    if (auto* combo = GetControl<ui::ComboBox>(GetInputId())) {
      combo->LimitText(kLongestComboText);
      for (const std::string& suggestion : suggestions_) combo->AddString(suggestion);
    }
  }
  SetDlgItemText(GetInputId(), text_);
  return true;
}

void ACLRuleDescriptorDialog::Localize() {
  const EntryForm& form = FormOf(kind_);
  const LocalizationManager& texts = GetLocalizationManager();
  SetText(texts.GetText(mode_ == kModify ? form.modifyTitle : form.addTitle));
  SetDlgItemText(form.label, texts.GetText(form.caption));
}

bool ACLRuleDescriptorDialog::IsUnique(const std::string& entered) const {
  // The entry being changed may keep its own text.
  if (mode_ == kModify && EqualsIgnoringCase(entered, text_)) return true;
  // Without a rule there is nothing to compare with, so the text counts as unique.
  if (rule_.Get() == nullptr) return true;
  switch (kind_) {
    case kIpAddress: return rule_->IsIpAddressUnique(entered);
    case kIqn: return rule_->IsIqnUnique(entered);
    case kDnsName: return rule_->IsDnsNameUnique(entered);
    case kTargetName: return rule_->IsTargetUnique(entered);
    default: return rule_->IsInterfaceUnique(entered);
  }
}

// The order decides which message the user sees, and the rule is searched for duplicates only once
// the text has passed the other checks. Null means accepted, so a form check added for another
// kind also needs an invalidMessage in its row; returning the null there now would let the bad
// text through.
const char* ACLRuleDescriptorDialog::Check(const std::string& entered) const {
  const EntryForm& form = FormOf(kind_);
  if (entered.empty()) return form.emptyMessage;
  if (BreaksTheList(entered)) return "IDS_MSG_ERR_ACL_RULE_DESCRIPTOR_HAS_SEPARATOR";
  if (kind_ == kIqn && !IsValidIqn(entered)) return form.invalidMessage;
  if (kind_ == kInterfaceAddress && !IsIPv4Address(entered)) return form.invalidMessage;
  if (!IsUnique(entered)) return form.duplicateMessage;
  return nullptr;
}

std::string ACLRuleDescriptorDialog::GetEnteredText() const {
  // Taken as typed: no trimming, no change of case. A blank address control reads as empty, not
  // as the 0.0.0.0 its fields show.
  const auto* address = kind_ == kIpAddress ? GetControl<ui::IpAddress>(GetInputId()) : nullptr;
  // For kinds other than the IP address the pointer is null and the control's text is taken
  // directly.
  return address != nullptr && address->IsBlank() ? std::string() : GetDlgItemText(GetInputId());
}

void ACLRuleDescriptorDialog::OnOK() {
  const std::string entered = GetEnteredText();
  if (const char* message = Check(entered)) {
    const LocalizationManager& texts = GetLocalizationManager();
    GetNotificationManager().ShowError(texts.GetText("IDS_DLG_MODIFY_ACL_DESCRIPTOR_ERR_DLG_TITLE"),
                                       texts.GetText(message), this);
    // Leaving without the base call keeps the dialog open, with the typed text still in its input.
    return;
  }
  // Stored only after the checks, so a refused or cancelled entry leaves the starting text in
  // place.
  text_ = entered;
  ui::Dialog::OnOK();
}
