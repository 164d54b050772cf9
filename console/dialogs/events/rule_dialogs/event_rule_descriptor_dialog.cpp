/*
 * Runs the rule dialog over clones of the rule's filter and action, so the caller's rule stays as
 * it was whatever happens here. The constructor makes the clones, OnInitDialog hands them to the
 * two pages inside a tab control, and OnOK has both pages checked before either writes. Afterwards
 * GetFilter returns the clone itself, while GetAction asks the action page first, because a change
 * of kind there puts a new action in place of the clone.
 */
#include "console/dialogs/events/rule_dialogs/event_rule_descriptor_dialog.h"

#include "console/dialogs/events/rule_dialogs/event_rule_dialog_templates.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/events/rules/server_event_rule_descriptor.h"
#include "console/services/localization/localization_manager.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/tabs/tab_control.h"

namespace {

constexpr int kTabMargin = 11;
// Height left free below the tabs for the OK and Cancel buttons: a client 420 pixels high ends the
// tab control at 381.
constexpr int kButtonStrip = 39;

// Indexed by Mode, so the order must follow kAddRule, kModifyRule, kSetRule.
constexpr const char* kTitleKeys[] = {"IDS_DLG_ADD_EVENT_RULE_TITLE", "IDS_DLG_MODIFY_EVENT_RULE_TITLE",
                                      "IDS_DLG_SET_EVENT_RULE_TITLE"};

std::string RuleText(const char* key) { return GetLocalizationManager().GetText(key); }

}  // namespace

EventRuleDescriptorDialog::EventRuleDescriptorDialog(int mode, const SharedPtr<ServerEventRuleDescriptor>& rule,
                                                     const HostID& server, ui::Window* parent)
    : ui::Dialog(kTemplate, parent), mode_(mode), server_(server) {
  RegisterEventRuleDialogTemplates();
  if (rule.Get() != nullptr) {
    if (rule->GetAction().Get() != nullptr) action_.Reset(rule->GetAction()->Clone());
    if (rule->GetFilter().Get() != nullptr) filter_.Reset(rule->GetFilter()->Clone());
  }
  // An action without a kind yet still needs the server's storage, from which the page takes the
  // kinds' descriptions for new actions. With no connection it gets an empty pointer.
  if (action_.Get() == nullptr) {
    const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
    action_.Reset(new ServerEventRuleAction(connection.Get() != nullptr ? connection->GetEventActionsStorage()
                                                                        : SharedPtr<ServerEventRuleActionsStorage>()));
  }
  if (filter_.Get() == nullptr) filter_.Reset(new ServerEventRuleFilter());
}

// Defined here because the header only declares TabControl, and deleting it through the unique_ptr
// needs the full type.
EventRuleDescriptorDialog::~EventRuleDescriptorDialog() = default;

SharedPtr<ServerEventRuleAction> EventRuleDescriptorDialog::GetAction() const {
  const SharedPtr<ServerEventRuleAction> edited = actionPage_.GetAction();
  // Before the page has opened it has no working action, and the clone is the answer.
  return edited.Get() != nullptr ? edited : action_;
}

bool EventRuleDescriptorDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  const ui::Size client = GetClientSize();
  tabs_ = std::make_unique<ui::TabControl>();
  // Made before the pages, which become its child windows.
  tabs_->Create(this, kTabControl, "",
                ui::Rect{kTabMargin, kTabMargin, client.width - kTabMargin, client.height - kButtonStrip},
                ui::cs::kTabStop);
  const bool setMode = mode_ == kSetRule;
  actionPage_.Create(action_, server_, setMode, tabs_.get());
  filterPage_.Attach(filter_, tabs_.get(), setMode);
  // Filter is item 0 and Action item 1; Localize captions them by these numbers.
  tabs_->InsertItem(0, "", &filterPage_);
  tabs_->InsertItem(1, "", &actionPage_);
  tabs_->SetCurSel(0);
  // Both pages fill the tab control's page area.
  const ui::Rect page = tabs_->GetPageRect();
  for (ui::Window* shown : {static_cast<ui::Window*>(&filterPage_), static_cast<ui::Window*>(&actionPage_)}) {
    shown->Move(page);
  }
  Localize();
  return true;
}

void EventRuleDescriptorDialog::Localize() {
  // A mode outside the three, such as 7, gets the title for adding a rule instead of reading past
  // the array.
  SetText(RuleText(kTitleKeys[mode_ >= kAddRule && mode_ <= kSetRule ? mode_ : kAddRule]));
  if (tabs_ != nullptr) {
    tabs_->SetItemText(0, RuleText("IDS_DLG_EVENT_RULE_PAGE_FILTER_CAPTION"));
    tabs_->SetItemText(1, RuleText("IDS_DLG_EVENT_RULE_PAGE_ACTION_CAPTION"));
  }
  SetDlgItemText(ui::id::kOk, RuleText("IDS_HOST_CFG_PAGE_EVENT_POPUP_BTN_OK"));
  SetDlgItemText(ui::id::kCancel, RuleText("IDS_HOST_CFG_PAGE_EVENT_POPUP_BTN_CANCEL"));
  filterPage_.Localize();
  actionPage_.Localize();
}

void EventRuleDescriptorDialog::OnOK() {
  // The action page is not asked when the filter page refuses, so the user sees one message at a
  // time.
  if (!filterPage_.Validate() || !actionPage_.Validate()) return;
  actionPage_.Apply();
  filterPage_.Apply();
  // Comes last: Apply reads the pages' controls, which must still exist.
  ui::Dialog::OnOK();
}

void EventRuleDescriptorDialog::OnDestroy() {
  // The pages go with their windows, before the tab control that holds them.
  actionPage_.Destroy();
  filterPage_.Destroy();
  ui::Dialog::OnDestroy();
}
