/*
 * Shows one of a rule's three entry lists as a tab page and edits it in place. The page kind given
 * to the constructor selects the list, the icons and the texts in each method. Add, Modify and
 * Remove share one path: find the entry, ask the user through the entry dialog or a question,
 * change the rule's list, then refill the view. The view is rebuilt from the rule each time, so
 * the rule's list stays the one source of what is shown. Opening a page needs both a window and a
 * rule, which may arrive in either order.
 */
#include "console/pages/access_rules/acl_rule_descriptors_page.h"

#include "console/model/acl_rule.h"
#include "console/pages/access_rules/access_rule_dialog_templates.h"
#include "console/pages/access_rules/acl_rule_descriptor_dialog.h"
#include "console/services/branding/resource_module.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/menu/popup_menu.h"

namespace {

// Both page templates use the same control numbers, so one set of constants serves either of them.
constexpr int kSourceAndInterfaceTemplate = 1248;
constexpr int kDestinationTemplate = 1162;
constexpr int kNoEntry = -1;

using Page = ACLRuleDescriptorsPropertiesDialog;
using EntryDialog = ACLRuleDescriptorDialog;

// What a source entry of each kind looks like on the page: the entry dialog that edits it, its
// icon's place in the page's image list and the question before it is removed.
struct SourceForm {
  int dialogKind;
  // Follows the order in which OnInitDialog loads the source icons: address 0, IQN 1, DNS name 2.
  // Reordering the icons there means changing these numbers.
  int image;
  const char* removeQuestion;
};

// By ACLRuleDescriptorFROM's kind.
constexpr SourceForm kSourceForms[] = {
    {EntryDialog::kIpAddress, 0, "IDS_MSG_Q_ACL_RULE_ACTIVE_DESCRIPTOR_REMOVE_IP"},
    {EntryDialog::kDnsName, 2, "IDS_MSG_Q_ACL_RULE_ACTIVE_DESCRIPTOR_REMOVE_DNS"},
    {EntryDialog::kIqn, 1, "IDS_MSG_Q_ACL_RULE_ACTIVE_DESCRIPTOR_REMOVE_IQN"},
};

// Null for a kind outside the table, so each caller needs a fallback: the list then shows no icon,
// while Modify and Remove treat the entry as a DNS name.
const SourceForm* SourceFormOf(int kind) {
  return kind >= 0 && kind < static_cast<int>(std::size(kSourceForms)) ? &kSourceForms[kind] : nullptr;
}

std::string Text(const char* key) { return GetLocalizationManager().GetText(key); }

// The index must lie inside the list, as it is used without a test.
template <typename Entry>
std::string TextAt(const std::vector<SharedPtr<Entry>>& entries, int index) {
  return entries[static_cast<std::size_t>(index)]->GetValue();
}

// Writes into the existing entry object instead of putting in a new one, so the entry keeps its
// place in the list.
template <typename Entry>
void SetTextAt(std::vector<SharedPtr<Entry>>& entries, int index, std::string text) {
  entries[static_cast<std::size_t>(index)]->SetValue(std::move(text));
}

}  // namespace

// The Destination page is built from a template of its own; the others share one.
ACLRuleDescriptorsPropertiesDialog::ACLRuleDescriptorsPropertiesDialog(int kind)
    : ui::Dialog((RegisterAccessRuleDialogTemplates(), kind == kDestinations ? kDestinationTemplate
                                                                              : kSourceAndInterfaceTemplate),
                 nullptr),
      kind_(kind) {}

// Destroys the window while the members still exist. The list control was given the address of
// images_, and members are gone by the time a base class destructor runs.
ACLRuleDescriptorsPropertiesDialog::~ACLRuleDescriptorsPropertiesDialog() { Destroy(); }

bool ACLRuleDescriptorsPropertiesDialog::Create(ui::Window* parent, ui::Point origin) {
  return CreateAsChild(parent, origin);
}

ui::ListView* ACLRuleDescriptorsPropertiesDialog::List() const { return GetControl<ui::ListView>(kList); }

bool ACLRuleDescriptorsPropertiesDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  Localize();
  // The place in this vector becomes the image number. Destination and interface pages have a
  // single icon at 0, which is the number FillList starts from.
  const std::vector<int> icons = kind_ == kSources        ? std::vector<int>{kAddressIcon, kIqnIcon, kDnsNameIcon}
                                 : kind_ == kDestinations ? std::vector<int>{kTargetIcon}
                                                          : std::vector<int>{kInterfaceIcon};
  for (std::size_t i = 0; i < icons.size(); ++i) {
    images_.SetIcon(static_cast<uint32_t>(i), LoadAppIcon(static_cast<uint32_t>(icons[i]), 16, 16));
  }
  if (ui::ListView* list = List()) {
    // The templates give the list no header, so its one column needs no title. The width is taken
    // from the control, less 4: a list 300 wide gets a column of 296.
    list->InsertColumn(0, "", list->GetRect().Width() - 4);
    list->SetImageList(&images_, 16);
  }
  FillList();
  return true;
}

void ACLRuleDescriptorsPropertiesDialog::Localize() {
  SetDlgItemText(kAdd, Text("IDS_DLG_ACL_DESCRIPTORS_BTN_ADD"));
  SetDlgItemText(kModify, Text("IDS_DLG_ACL_DESCRIPTORS_BTN_MODIFY"));
  SetDlgItemText(kRemove, Text("IDS_DLG_ACL_DESCRIPTORS_BTN_REMOVE"));
  // The All line is a translated text stored in the list, so a change of language needs a refill
  // as well as new button texts.
  if (IsCreated()) FillList();
}

// A rule given before the window exists is only kept; OnInitDialog fills the list from it later.
void ACLRuleDescriptorsPropertiesDialog::SetRule(const SharedPtr<ACLRule>& rule) {
  rule_ = rule;
  if (IsCreated()) FillList();
}

int ACLRuleDescriptorsPropertiesDialog::EntryCount() const {
  if (rule_.Get() == nullptr) return 0;
  switch (kind_) {
    case kSources: return static_cast<int>(rule_->GetSources()->size());
    case kDestinations: return static_cast<int>(rule_->GetDestinations()->size());
    default: return static_cast<int>(rule_->GetInterfaces()->size());
  }
}

// Needs a rule and an index below EntryCount. The button handlers get their index from
// SelectedEntry, which returns none when there is no rule.
std::string ACLRuleDescriptorsPropertiesDialog::EntryText(int index) const {
  switch (kind_) {
    case kSources: return TextAt(*rule_->GetSources(), index);
    case kDestinations: return TextAt(*rule_->GetDestinations(), index);
    default: return TextAt(*rule_->GetInterfaces(), index);
  }
}

int ACLRuleDescriptorsPropertiesDialog::DialogKindOf(int index) const {
  switch (kind_) {
    case kSources: {
      const SourceForm* form = SourceFormOf((*rule_->GetSources())[static_cast<std::size_t>(index)]->GetKind());
      return form != nullptr ? form->dialogKind : EntryDialog::kDnsName;
    }
    case kDestinations: return EntryDialog::kTargetName;
    default: return EntryDialog::kInterfaceAddress;
  }
}

// Without a rule or a list control the page is left as it is. Otherwise the rows, their item data
// and the state of the buttons are all renewed together, so call this after every change to the
// rule's entries.
void ACLRuleDescriptorsPropertiesDialog::FillList() {
  ui::ListView* list = List();
  if (rule_.Get() == nullptr || list == nullptr) return;
  list->DeleteAllItems();
  const bool isDefault = rule_->IsDefault();
  // The default rule counts as empty whatever its lists hold, so it takes the same path as a rule
  // without entries.
  const int count = isDefault ? 0 : EntryCount();
  if (count == 0) {
    const char* all = kind_ == kSources        ? "IDS_DLG_ACL_DESCRIPTORS_ALL_CONNECTIONS_STRING"
                      : kind_ == kDestinations ? "IDS_DLG_ACL_DESCRIPTORS_ALL_TARGETS_STRING"
                                               : "IDS_DLG_ACL_DESCRIPTORS_ALL_INTERFACES_STRING";
    list->InsertItem(0, Text(all));
  }
  for (int i = 0; i < count; ++i) {
    int image = 0;
    if (kind_ == kSources) {
      const SourceForm* form = SourceFormOf((*rule_->GetSources())[static_cast<std::size_t>(i)]->GetKind());
      image = form != nullptr ? form->image : ui::ListView::kNoImage;
    }
    const int row = list->InsertItem(i, EntryText(i), image);
    // The row carries its entry's index, and SelectedEntry reads that back rather than trusting
    // the row number. The All line gets no such index, as no entry stands behind it.
    list->SetItemData(row, static_cast<uintptr_t>(i));
  }
  // The default rule has no entries to edit; the All line alone leaves only Add to press.
  Enable(!isDefault);
  EnableDlgItem(kAdd, !isDefault);
  EnableDlgItem(kList, count > 0);
  EnableDlgItem(kModify, count > 0);
  EnableDlgItem(kRemove, count > 0);
}

bool ACLRuleDescriptorsPropertiesDialog::OnCommand(int id, int code, ui::Window* control) {
  if (code == ui::cmd::kButtonClicked) {
    switch (id) {
      case kAdd: OnAdd(); return true;
      case kModify: OnModify(); return true;
      case kRemove: OnRemove(); return true;
      default: break;
    }
  }
  return ui::Dialog::OnCommand(id, code, control);
}

// The dialog works on its own copy of the text, so the caller's string is untouched unless the
// user presses OK. The rule goes along for the duplicate check.
bool ACLRuleDescriptorsPropertiesDialog::RunEntryDialog(int dialogKind, int mode, std::string& text) {
  EntryDialog dialog(dialogKind, text, rule_, mode, this);
  // Only the IQN, target and interface inputs offer the server's texts.
  if (dialogKind == EntryDialog::kIqn || dialogKind == EntryDialog::kTargetName ||
      dialogKind == EntryDialog::kInterfaceAddress) {
    dialog.GetSuggestions() = suggestions_;
  }
  if (dialog.DoModal() != ui::id::kOk) return false;
  text = dialog.GetEntryText();
  return true;
}

// The entry dialog has already checked the text against the rule, so it is added here without
// further tests. Each cancelled step returns before the lists are touched.
void ACLRuleDescriptorsPropertiesDialog::OnAdd() {
  if (rule_.Get() == nullptr) return;
  std::string text;
  if (kind_ == kDestinations) {
    if (!RunEntryDialog(EntryDialog::kTargetName, EntryDialog::kAdd, text)) return;
    rule_->GetDestinations()->push_back(SharedPtr<ACLRuleDescriptorTO>(new ACLRuleDescriptorTO(0, text)));
  } else if (kind_ == kInterfaces) {
    if (!RunEntryDialog(EntryDialog::kInterfaceAddress, EntryDialog::kAdd, text)) return;
    rule_->GetInterfaces()->push_back(
        SharedPtr<ACLRuleDescriptorInterface>(new ACLRuleDescriptorInterface(0, text)));
  } else {
    // A source can be of three kinds, so Add first asks for one with a menu; the other pages have
    // a single kind and open the entry dialog directly.
    ui::Menu menu;
    menu.AppendCommand(kAddIpAddress, Text("IDS_CTX_MENU_ADD_IP_ADDRESS"));
    menu.AppendCommand(kAddDnsName, Text("IDS_CTX_MENU_ADD_DNS_NAME"));
    menu.AppendCommand(kAddIqn, Text("IDS_CTX_MENU_ADD_IQN_NAME"));
    ui::Window* button = GetDlgItem(kAdd);
    const ui::Rect at = button != nullptr ? button->GetScreenRect() : ui::Rect();
    const ui::Point corner{at.left, at.top};
    const int chosen = ui::PopupMenu(menu, this).Track(corner);
    // The source's kind is the one the user chose, not one guessed from the text.
    int sourceKind = 0;
    // Two numbers are needed because the enumerations are separate: sourceKind is stored in the
    // entry, while dialogKind selects the form to open.
    int dialogKind = 0;
    switch (chosen) {
      case kAddIpAddress: sourceKind = ACLRuleDescriptorFROM::kAddress; dialogKind = EntryDialog::kIpAddress; break;
      case kAddDnsName: sourceKind = ACLRuleDescriptorFROM::kOther; dialogKind = EntryDialog::kDnsName; break;
      case kAddIqn: sourceKind = ACLRuleDescriptorFROM::kIqn; dialogKind = EntryDialog::kIqn; break;
      // A menu closed without a choice ends here and adds nothing.
      default: return;
    }
    if (!RunEntryDialog(dialogKind, EntryDialog::kAdd, text)) return;
    rule_->GetSources()->push_back(SharedPtr<ACLRuleDescriptorFROM>(new ACLRuleDescriptorFROM(sourceKind, text)));
  }
  FillList();
}

int ACLRuleDescriptorsPropertiesDialog::SelectedEntry() {
  const ui::ListView* list = List();
  const int row = list != nullptr ? list->GetNextSelectedItem(-1) : -1;
  // The count is tested as well as the row, because the All line is a row too but has no entry to
  // change.
  if (row < 0 || rule_.Get() == nullptr || EntryCount() == 0) {
    GetNotificationManager().ShowError(Text("IDS_DLG_MODIFY_ACL_RULE_ERR_DLG_TITLE"),
                                       Text("IDS_MSG_ERR_ACL_RULE_ACTIVE_DESCRIPTOR_NOT_SET"), this);
    return kNoEntry;
  }
  return static_cast<int>(list->GetItemData(row));
}

void ACLRuleDescriptorsPropertiesDialog::OnModify() {
  const int index = SelectedEntry();
  if (index == kNoEntry) return;
  std::string text = EntryText(index);
  // The dialog starts from the entry's present text, which is how its duplicate check recognises
  // the entry being changed.
  if (!RunEntryDialog(DialogKindOf(index), EntryDialog::kModify, text)) return;
  switch (kind_) {
    case kSources: SetTextAt(*rule_->GetSources(), index, text); break;
    case kDestinations: SetTextAt(*rule_->GetDestinations(), index, text); break;
    default: SetTextAt(*rule_->GetInterfaces(), index, text); break;
  }
  FillList();
}

void ACLRuleDescriptorsPropertiesDialog::OnRemove() {
  const int index = SelectedEntry();
  if (index == kNoEntry) return;
  const char* question = kind_ == kDestinations ? "IDS_MSG_Q_ACL_RULE_ACTIVE_DESCRIPTOR_REMOVE_TARGET"
                         : kind_ == kInterfaces ? "IDS_MSG_Q_ACL_RULE_ACTIVE_DESCRIPTOR_REMOVE_INTERFACE"
                                                : nullptr;
  // Still null only on the Source page, where the question depends on the kind of the chosen
  // entry.
  if (question == nullptr) {
    const SourceForm* form = SourceFormOf((*rule_->GetSources())[static_cast<std::size_t>(index)]->GetKind());
    question = form != nullptr ? form->removeQuestion : "IDS_MSG_Q_ACL_RULE_ACTIVE_DESCRIPTOR_REMOVE_DNS";
  }
  const std::string asked = GetLocalizationManager().FormatText(question, EntryText(index));
  if (GetNotificationManager().AskYesNo("", asked, this) == ui::id::kNo) return;
  // Generic because the three lists hold different types. Erasing entry 1 of three moves entry 2
  // down to 1, so the old item data is wrong until the refill below.
  const auto at = [index](auto& entries) { entries.erase(entries.begin() + index); };
  switch (kind_) {
    case kSources: at(*rule_->GetSources()); break;
    case kDestinations: at(*rule_->GetDestinations()); break;
    default: at(*rule_->GetInterfaces()); break;
  }
  FillList();
}
