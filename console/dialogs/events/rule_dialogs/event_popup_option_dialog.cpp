/*
 * Lets the user edit one server's pop-up flags, held in the check boxes until OK writes them to
 * the notification options. OnInitDialog fills the boxes from the stored flags, and OnCommand
 * keeps them consistent: the show box governs the type boxes, and the "all" box and the three
 * kinds follow each other. OnOK relies on that consistency when it looks for at least one kind.
 */
#include "console/dialogs/events/rule_dialogs/event_popup_option_dialog.h"

#include "console/dialogs/events/manager/events_manager.h"
#include "console/dialogs/events/rule_dialogs/event_rule_dialog_templates.h"
#include "console/model/configuration_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/services/options/options_notification.h"
#include "platform/ui/controls/notifications.h"

namespace {

// The "all" box belongs to this list, so it is cleared and disabled together with the three kinds;
// the show box does not, as it must stay usable.
constexpr int kTypeBoxes[] = {EventPopupOptionDialog::kAll, EventPopupOptionDialog::kInfo,
                              EventPopupOptionDialog::kWarnings, EventPopupOptionDialog::kErrors};

struct ControlText {
  int id;
  const char* key;
};
constexpr ControlText kTexts[] = {
    {EventPopupOptionDialog::kOptionsGroup, "IDS_HOST_CFG_PAGE_CLIENT_GRP_OPTIONS"},
    {EventPopupOptionDialog::kShow, "IDS_HOST_CFG_PAGE_EVENT_POPUP_CONFIG_SHOW"},
    {EventPopupOptionDialog::kTypeGroup, "IDS_HOST_CFG_PAGE_CLIENT_GRP_TYPE"},
    {EventPopupOptionDialog::kAll, "IDS_HOST_CFG_PAGE_EVENT_POPUP_CONFIG_ALL"},
    {EventPopupOptionDialog::kInfo, "IDS_HOST_CFG_PAGE_EVENT_POPUP_CONFIG_INFO"},
    {EventPopupOptionDialog::kWarnings, "IDS_HOST_CFG_PAGE_EVENT_POPUP_CONFIG_WARNING"},
    {EventPopupOptionDialog::kErrors, "IDS_HOST_CFG_PAGE_EVENT_POPUP_CONFIG_ERROR"},
    {ui::id::kOk, "IDS_HOST_CFG_PAGE_EVENT_POPUP_BTN_OK"},
    {ui::id::kCancel, "IDS_HOST_CFG_PAGE_EVENT_POPUP_BTN_CANCEL"},
};

std::string PopupText(const std::string& key) { return GetLocalizationManager().GetText(key); }

}  // namespace

EventPopupOptionDialog::EventPopupOptionDialog(const HostID& server, std::string captionKey, ui::Window* parent)
    : ui::Dialog(kTemplate, parent),
      server_(server),
      captionKey_(std::move(captionKey)),
      serverKey_(EventsManager::ServerKey(server)),
      options_(GetConfigurationManager().GetNotificationOptions()) {
  RegisterEventRuleDialogTemplates();
}

bool EventPopupOptionDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  Localize();
  const OptionsNotification::PopupSettings settings = options_.GetPopupSettings(serverKey_);
  // With pop-ups off, the stored kinds are not shown: the type boxes are only disabled.
  if (settings.show == 0) {
    EnableTypeChecks(false);
    return true;
  }
  CheckDlgButton(kShow, 1);
  if (settings.allevent == 1) {
    CheckDlgButton(kAll, 1);
    // Copies the "all" state to the three kinds, so they appear checked even if their own stored
    // flags are 0.
    OnAllClicked();
  } else if (settings.allevent == 0) {
    CheckDlgButton(kInfo, settings.info == 1 ? 1 : 0);
    CheckDlgButton(kWarnings, settings.warning == 1 ? 1 : 0);
    CheckDlgButton(kErrors, settings.error == 1 ? 1 : 0);
  }
  return true;
}

void EventPopupOptionDialog::Localize() {
  // The caption's key comes from the caller, unlike the fixed keys of the table.
  SetText(PopupText(captionKey_));
  for (const ControlText& text : kTexts) SetDlgItemText(text.id, PopupText(text.key));
}

void EventPopupOptionDialog::EnableTypeChecks(bool enable) {
  for (int id : kTypeBoxes) EnableDlgItem(id, enable);
}

void EventPopupOptionDialog::OnShowClicked() {
  if (IsDlgButtonChecked(kShow) == 0) {
    for (int id : kTypeBoxes) CheckDlgButton(id, 0);
    EnableTypeChecks(false);
    return;
  }
  EnableTypeChecks(true);
  // Turning pop-ups on preselects errors, so OK finds a kind without a further click.
  CheckDlgButton(kErrors, 1);
}

void EventPopupOptionDialog::OnAllClicked() {
  // Works in both directions: clearing "all" clears the three kinds too.
  const int state = IsDlgButtonChecked(kAll);
  for (int id : {kInfo, kWarnings, kErrors}) CheckDlgButton(id, state);
}

bool EventPopupOptionDialog::OnCommand(int id, int code, ui::Window* control) {
  if (code == ui::cmd::kButtonClicked) {
    switch (id) {
      case kShow: OnShowClicked(); return true;
      case kAll: OnAllClicked(); return true;
      case kInfo:
      case kWarnings:
      case kErrors:
        // Clearing one kind ends "all" but leaves the other two: from all checked, clearing
        // warnings stores 0 for all, then 1, 0, 1. Checking the three by hand does not set "all".
        if (IsDlgButtonChecked(id) == 0) CheckDlgButton(kAll, 0);
        return true;
      default: break;
    }
  }
  return ui::Dialog::OnCommand(id, code, control);
}

void EventPopupOptionDialog::OnOK() {
  const auto checked = [this](int id) { return IsDlgButtonChecked(id) != 0 ? 1 : 0; };
  // "All" needs no test of its own, because checking it also checks the three kinds.
  if (checked(kShow) == 1 && checked(kInfo) == 0 && checked(kWarnings) == 0 && checked(kErrors) == 0) {
    GetNotificationManager().ShowError("", PopupText("IDS_MSG_ERR_EVENT_NOTIFICATION_NOT_SPECIFIED"), this);
    // Returning before the base class's OnOK keeps the dialog open and stores nothing.
    return;
  }
  options_.SetPopupSettings(serverKey_, checked(kShow), checked(kAll), checked(kInfo), checked(kWarnings),
                            checked(kErrors));
  ui::Dialog::OnOK();
}
