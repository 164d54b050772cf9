/*
 * Shows a rule filter's two masks as controls and turns the controls back into masks. Attach
 * stores the filter and creates the page, ShowMasks checks one of three event type buttons and the
 * listed sources, and Apply writes the masks into the same filter object. The All Sources box is
 * never stored: it mirrors the list, with clicks on it going to the items and changes of items
 * coming back through OnNotify.
 */
#include "console/dialogs/events/rule_dialogs/event_rule_filter_dialog.h"

#include "console/dialogs/events/rule_dialogs/event_rule_dialog_templates.h"
#include "console/model/events/rules/server_event_rule_filter.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/notifications.h"

namespace {

// A source's position here is its list item and the number given to SourceBit, so reordering the
// keys would put captions on the wrong mask bits.
constexpr const char* kSourceKeys[EventRuleFilterDialog::kSourceCount] = {
    "IDS_EVENT_RULE_FILTER_SYSTEM_CODE",  "IDS_EVENT_RULE_FILTER_IMAGE_PLUGIN",
    "IDS_EVENT_RULE_FILTER_HA_PLUGIN",    "IDS_EVENT_RULE_FILTER_MIRROR_PLUGIN",
    "IDS_EVENT_RULE_FILTER_CDP_PLUGIN",   "IDS_EVENT_RULE_FILTER_DDDISK_EX_PLUGIN",
    "IDS_EVENT_RULE_FILTER_REPLICATION_PLUGIN"};

// Bits of the severity mask. The page writes three sums of them: 0x08 for errors, 0x0C with
// warnings, 0x0E for all events.
constexpr uint8_t kInformation = 0x02;
constexpr uint8_t kWarning = 0x04;
constexpr uint8_t kError = 0x08;
constexpr int kSourceColumnInset = 20;

std::string FilterText(const char* key) { return GetLocalizationManager().GetText(key); }

}  // namespace

EventRuleFilterDialog::EventRuleFilterDialog() : ui::Dialog(kTemplate) { RegisterEventRuleDialogTemplates(); }

bool EventRuleFilterDialog::Attach(const SharedPtr<ServerEventRuleFilter>& filter, ui::Window* parent,
                                   bool setMode) {
  // Stored before the window is created, since OnInitDialog reads both.
  filter_ = filter;
  setMode_ = setMode;
  return CreateAsChild(parent, {});
}

bool EventRuleFilterDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  if (auto* list = GetControl<ui::ListView>(kSourcesList)) {
    list->DeleteAllItems();
    // The template gives the list no header, so this title is not seen; the column is there to
    // hold the captions.
    if (list->GetColumnCount() == 0) list->InsertColumn(0, "Sources", list->GetClientSize().width - kSourceColumnInset);
    for (int item = 0; item < kSourceCount; ++item) list->InsertItem(item, FilterText(kSourceKeys[item]));
  }
  // Needs the items in place, as it sets their checks by position.
  ShowMasks();
  if (setMode_) {
    // The hidden list keeps its checks, and Validate and Apply still read them, so the filter's
    // sources carry through a dialog that does not show them.
    for (int id : {kSourcesGroup, kAllSources, kSourcesList}) ShowDlgItem(id, false);
    EnableDlgItem(kErrorsAndWarnings, false);
    EnableDlgItem(kErrors, false);
  }
  Localize();
  return true;
}

void EventRuleFilterDialog::ShowMasks() {
  auto* list = GetControl<ui::ListView>(kSourcesList);
  if (filter_.Get() != nullptr && filter_->IsDefined()) {
    const uint8_t severity = filter_->GetMaskSeverity();
    int checked = 0;
    // The buttons all include errors, so a mask without that bit, such as 0x04, checks none of
    // them. 0x08 gives Errors, 0x0C Errors and Warnings, and 0x0E All Events.
    if ((severity & kError) != 0) {
      if ((severity & kWarning) == 0) {
        checked = kErrors;
      } else {
        checked = (severity & kInformation) != 0 ? kAllEvents : kErrorsAndWarnings;
      }
    }
    for (int id : {kAllEvents, kErrorsAndWarnings, kErrors}) CheckDlgButton(id, id == checked ? 1 : 0);
    for (int item = 0; list != nullptr && item < kSourceCount; ++item) {
      list->SetCheck(item, (filter_->GetMaskCode() & SourceBit(item)) != 0);
    }
    UpdateAllSourcesCheck();
    return;
  }
  // A missing or undefined filter starts as the widest one: all events from all sources.
  CheckDlgButton(kAllEvents, 1);
  CheckAllSources(true);
  CheckDlgButton(kAllSources, 1);
}

void EventRuleFilterDialog::Localize() {
  SetDlgItemText(kTypesGroup, FilterText("IDS_EVENT_RULE_FILTER_GROUP_EVENTS_TYPE"));
  SetDlgItemText(kAllEvents, FilterText("IDS_EVENT_RULE_FILTER_ALL_EVENTS"));
  // Set mode has captions of its own for these two buttons.
  SetDlgItemText(kErrorsAndWarnings,
                 FilterText(setMode_ ? "IDS_EVENT_RULE_FILTER_ONLY_EVENTS" : "IDS_EVENT_RULE_FILTER_ERRORS_AND_WARNING"));
  SetDlgItemText(kErrors, FilterText(setMode_ ? "IDS_EVENT_RULE_FILTER_ONLY_ERRORS" : "IDS_EVENT_RULE_FILTER_ERRORS"));
  SetDlgItemText(kSourcesGroup, FilterText("IDS_EVENT_RULE_FILTER_GROUP_EVENTS_SOURCES"));
  SetDlgItemText(kAllSources, FilterText("IDS_EVENT_RULE_FILTER_ALL_SOURCES"));
  if (auto* list = GetControl<ui::ListView>(kSourcesList)) {
    for (int item = 0; item < list->GetItemCount() && item < kSourceCount; ++item) {
      list->SetItemText(item, 0, FilterText(kSourceKeys[item]));
    }
  }
}

bool EventRuleFilterDialog::AllSourcesChecked() const {
  const auto* list = GetControl<ui::ListView>(kSourcesList);
  if (list == nullptr) return false;
  for (int item = 0; item < kSourceCount; ++item) {
    if (!list->GetCheck(item)) return false;
  }
  return true;
}

void EventRuleFilterDialog::CheckAllSources(bool checked) {
  auto* list = GetControl<ui::ListView>(kSourcesList);
  for (int item = 0; list != nullptr && item < kSourceCount; ++item) list->SetCheck(item, checked);
}

void EventRuleFilterDialog::UpdateAllSourcesCheck() {
  // Cleared first, so the box ends up checked only if each source is.
  CheckDlgButton(kAllSources, 0);
  if (AllSourcesChecked()) CheckDlgButton(kAllSources, 1);
}

// The box is read once, before the items change. Notices from those changes may alter the box
// meanwhile without affecting the loop.
void EventRuleFilterDialog::OnAllSourcesClicked() { CheckAllSources(IsDlgButtonChecked(kAllSources) != 0); }

bool EventRuleFilterDialog::OnCommand(int id, int code, ui::Window* control) {
  if (id == kAllSources && code == ui::cmd::kButtonClicked) {
    OnAllSourcesClicked();
    return true;
  }
  return ui::Dialog::OnCommand(id, code, control);
}

bool EventRuleFilterDialog::OnNotify(ui::NotifyHeader& header, intptr_t& result) {
  // The cast below holds only for this notice from this list, so anything else leaves first.
  if (header.id_from != kSourcesList || header.code != ui::nm::kListItemChanged) {
    return ui::Dialog::OnNotify(header, result);
  }
  const auto& notice = reinterpret_cast<const ui::NotifyListView&>(header);
  const uint32_t before = notice.old_state & ui::lvis::kStateImageMask;
  const uint32_t after = notice.new_state & ui::lvis::kStateImageMask;
  // Selecting or focusing an item also changes its state; comparing just the check image bits
  // leaves such changes out.
  if ((notice.changed & ui::kListChangedState) != 0 && after != before) {
    if (after == ui::lvis::kChecked) {
      UpdateAllSourcesCheck();
    } else {
      // One unchecked source is enough to clear the box, so the others need no look. A newly
      // checked one needs the full scan above.
      CheckDlgButton(kAllSources, 0);
    }
  }
  return true;
}

int32_t EventRuleFilterDialog::CheckedCodeMask() const {
  const auto* list = GetControl<ui::ListView>(kSourcesList);
  int32_t mask = 0;
  for (int item = 0; list != nullptr && item < kSourceCount; ++item) {
    if (list->GetCheck(item)) mask |= SourceBit(item);
  }
  return mask;
}

int32_t EventRuleFilterDialog::CheckedSeverityMask() const {
  // Errors are part of each choice, so the mask is never 0, even with no button checked.
  int32_t mask = kError;
  if (IsDlgButtonChecked(kErrorsAndWarnings) != 0) {
    mask |= kWarning;
  } else if (IsDlgButtonChecked(kAllEvents) != 0) {
    mask |= kWarning | kInformation;
  }
  return mask;
}

bool EventRuleFilterDialog::Validate() {
  // At least one source must be checked; a filter with no source bits would match no source.
  if (CheckedCodeMask() != 0) return true;
  GetNotificationManager().ShowError("", FilterText("IDS_MSG_ERR_EVENT_SOURCE_NOT_SPECIFIED"), nullptr);
  return false;
}

void EventRuleFilterDialog::Apply() {
  // Writes into the object given to Attach, which is how the rule dialog's GetFilter comes to
  // return the edited masks.
  if (filter_.Get() != nullptr) filter_->SetMasks(CheckedCodeMask(), CheckedSeverityMask());
}
