#include "console/dialogs/server/create_group_dialog.h"

#include <utility>

#include "console/controller/console_front_controller.h"
#include "console/dialogs/server/dialog_text.h"
#include "console/dialogs/server/server_dialog_templates.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/group.h"
#include "console/pages/controls/console_edit_tool_tip.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/notifications.h"

namespace {

constexpr int kGroupNameLabel = 3368;
constexpr int kGroupDescriptionLabel = 3351;

struct ModeTexts {
  const char* title;
  const char* ok;
};

constexpr ModeTexts kModeTexts[] = {
    {"IDS_RENAME_GROUP_DIALOG_CAPTION", "IDS_ADD_GROUP_DIALOG_BUTTON_OK"},
    {"IDS_CREATE_GROUP_DIALOG_CAPTION", "IDS_ADD_GROUP_DIALOG_BUTTON_CREATE"},
    {"IDS_ADD_GROUP_DIALOG_CAPTION", "IDS_ADD_GROUP_DIALOG_BUTTON_OK"},
};


}  // namespace

CreateGroupDialog::CreateGroupDialog(bool serverGroup, int mode, const HostID& server, std::string name,
                                     std::string description, ui::Window* parent)
    : ui::Dialog((RegisterServerDialogTemplates(), kTemplateId), parent),
      serverGroup_(serverGroup),
      mode_(mode),
      server_(server),
      name_(std::move(name)),
      description_(std::move(description)),
      initialName_(name_) {}

CreateGroupDialog::~CreateGroupDialog() = default;

bool CreateGroupDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  ArrangeControls();
  Localize();
  SetDlgItemText(kNameEdit, name_);
  SetDlgItemText(kDescriptionEdit, description_);
  return true;
}

void CreateGroupDialog::ArrangeControls() {
  const bool adding = mode_ == kAdd;
  ShowDlgItem(kGroupCombo, adding);
  ShowDlgItem(kNameEdit, !adding);
  for (const int id : {kNameEdit, kDescriptionEdit}) {
    auto* edit = GetControl<ConsoleEditToolTip>(id);
    if (edit == nullptr) continue;
    // Any character may be typed (OK refuses control characters, which the configuration file
    // cannot hold); a text that would pass the limit is explained in the balloon.
    edit->SetValidationEnabled(false);
    edit->SetLimitText(kMaxText);
    edit->SetMaxLength(kMaxText, GetLocalizationManager().FormatText("IDS_MAX_GROUP_TEXT_LENG", kMaxText));
  }
  if (!adding) return;
  if (auto* description = GetControl<ui::Edit>(kDescriptionEdit)) description->SetReadOnly(true);
  FillGroupList();
}

void CreateGroupDialog::FillGroupList() {
  auto* groups = GetControl<ui::ComboBox>(kGroupCombo);
  if (groups == nullptr) return;
  groups->ResetContent();
  groupsByName_.clear();
  const SharedPtr<ConnectionsGroupsManager::Groups> targetGroups =
      GetConnectionsGroupsManager().GetTargetGroups(server_.GetValueText());
  for (const SharedPtr<Group>& group : *targetGroups) {
    if (group->IsGeneral()) continue;
    groupsByName_[group->GetName()] = group;
    groups->AddString(group->GetName());
  }
  groups->AddString(DialogText("IDS_GROUP_MANAGER_CAPTION_IN_COMBO_BOX"));
}

void CreateGroupDialog::Localize() {
  const ModeTexts& texts = kModeTexts[mode_ >= kRename && mode_ <= kAdd ? mode_ : kRename];
  SetText(DialogText(texts.title));
  SetDlgItemText(ui::id::kOk, DialogText(texts.ok));
  SetDlgItemText(kGroupNameLabel, DialogText("IDS_ADD_GROUP_DIALOG_GROUP_CAPTION"));
  SetDlgItemText(kGroupDescriptionLabel, DialogText("IDS_ADD_GROUP_DIALOG_GROUP_DESCRIPTION"));
  SetDlgItemText(ui::id::kCancel, DialogText("IDS_ADD_GROUP_DIALOG_BUTTON_CANCEL"));
}

bool CreateGroupDialog::OnCommand(int id, int code, ui::Window* control) {
  if (id == kGroupCombo && code == ui::cmd::kComboSelChange) {
    OnGroupSelected();
    return true;
  }
  return ui::Dialog::OnCommand(id, code, control);
}

void CreateGroupDialog::OnGroupSelected() {
  const std::string chosen = GetDlgItemText(kGroupCombo);
  if (chosen == DialogText("IDS_GROUP_MANAGER_CAPTION_IN_COMBO_BOX")) {
    if (ConsoleFrontController* controller = GetFrontController()) controller->ManageGroups(1, HostID());
    FillGroupList();
    return;
  }
  const auto found = groupsByName_.find(chosen);
  if (found == groupsByName_.end()) return;
  description_ = found->second->GetDescription();
  SetDlgItemText(kDescriptionEdit, description_);
}

bool CreateGroupDialog::Refuse(const char* messageKey) {
  GetNotificationManager().ShowError(DialogText("IDS_APP_TITLE"), DialogText(messageKey), nullptr);
  return false;
}

bool CreateGroupDialog::Validate() {
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  if (mode_ == kAdd) {
    if (auto* combo = GetControl<ui::ComboBox>(kGroupCombo); combo == nullptr || combo->GetCurSel() < 0) {
      return Refuse("IDS_ERR_MSG_GROUP_NAME_EMPTY");
    }
    if (!serverGroup_) return true;
  } else {
    if (name_.empty()) return Refuse("IDS_ERR_MSG_GROUP_NAME_EMPTY");
    // The configuration file's XML cannot hold one: the next start would read none of the file.
    if (HoldsControlCharacter(name_) || HoldsControlCharacter(description_)) {
      return Refuse("IDS_ERR_MSG_GROUP_HAS_CONTROL_CHARACTER");
    }
    if (name_ == initialName_) return true;
  }
  if (ConnectionsGroupsManager::IsReservedGroupName(name_)) return Refuse("IDS_ERR_MSG_GROUP_NAME_RESERVED");
  if (groups.HasServerGroupName(name_)) return Refuse("IDS_ERR_MSG_GROUP_ALREADY_EXISTS");
  if (!serverGroup_ && groups.HasTargetGroup(server_.GetValueText(), name_)) {
    return Refuse("IDS_ERR_MSG_GROUP_ALREADY_EXISTS");
  }
  return true;
}

void CreateGroupDialog::OnOK() {
  name_ = mode_ == kAdd ? GetDlgItemText(kGroupCombo) : GetDlgItemText(kNameEdit);
  description_ = GetDlgItemText(kDescriptionEdit);
  if (!Validate()) return;
  if (mode_ == kCreate) {
    ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
    if (serverGroup_) {
      groups.CreateServerGroup(name_, description_);
    } else {
      groups.AddTargetGroup(server_.GetValueText(), name_, description_);
    }
  }
  ui::Dialog::OnOK();
}
