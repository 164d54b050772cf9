#include "console/wizards/coded/target/wizard_page_select_target_name.h"

#include "console/wizards/controls/wizard_page_control.h"
#include "console/model/connection.h"
#include "console/model/target.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/model/mirrored_device.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "foundation/network/iqn_names.h"
#include "platform/ui/controls/check_box.h"
#include "platform/ui/controls/notifications.h"
#include "platform/ui/window/messages.h"

namespace {

using namespace target_wizard_id;

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

WizardPageSelectTargetName::WizardPageSelectTargetName() : WizardPageTemplate(target_wizard_template::kTargetName) {}

WizardExecutionContext* WizardPageSelectTargetName::Context() const {
  IWizardExecutionController* controller = GetExecutionController();
  return controller != nullptr ? controller->GetExecutionContext() : nullptr;
}

void WizardPageSelectTargetName::AttachToWizard(IWizardExecutionController* controller, const std::string& title,
                                                const std::string& headerTitle, const std::string& headerSubtitle) {
  WizardPageTemplate::AttachToWizard(controller, title, headerTitle, headerSubtitle);
  if (WizardExecutionContext* context = Context(); context != nullptr && context->GetConnection().Get() != nullptr) {
    serverPart_ = context->GetConnection()->GetHostID().GetIPAddressText();
  }
}

bool WizardPageSelectTargetName::OnInitDialog() {
  if (!WizardPageTemplate::OnInitDialog()) return true;
  if (ui::Window* name = GetDlgItem(kName)) name->Enable(false);
  if (auto* clustered = dynamic_cast<ui::CheckBox*>(GetDlgItem(kClustered))) clustered->SetCheck(0);
  return true;
}

void WizardPageSelectTargetName::Localize(const ILanguageDataProvider*) {
  const std::pair<int, const char*> captions[] = {{kManualName, "IDS_WIZARD_SELECT_TARGET_NAME"},
                                                  {kAliasCaption, "IDS_WIZARD_SELECT_TARGET_ALIAS"},
                                                  {kClustered, "IDS_WIZARD_SELECT_TARGET_CLUSTER"}};
  for (const auto& [id, key] : captions) {
    if (ui::Window* item = GetDlgItem(id)) item->SetText(GetLocalizationManager().GetText(key));
  }
}

std::string WizardPageSelectTargetName::ItemText(int id) const {
  ui::Window* item = GetDlgItem(id);
  return item != nullptr ? item->GetText() : std::string();
}

bool WizardPageSelectTargetName::IsManualName() const {
  auto* manual = dynamic_cast<ui::CheckBox*>(GetDlgItem(kManualName));
  return manual != nullptr && manual->GetCheck() != 0;
}

void WizardPageSelectTargetName::OnAliasChanged() {
  if (IsManualName()) return;
  const std::string alias = Trimmed(ItemText(kAlias));
  if (ui::Window* name = GetDlgItem(kName)) name->SetText(alias.empty() ? std::string() : MakeIqn(alias, serverPart_));
}

bool WizardPageSelectTargetName::OnCommand(int id, int code, ui::Window* control) {
  if (id == kAlias && code == ui::cmd::kEditChange) {
    OnAliasChanged();
    return true;
  }
  if (id == kManualName && code == ui::cmd::kButtonClicked) {
    if (ui::Window* name = GetDlgItem(kName)) name->Enable(IsManualName());
    OnAliasChanged();
    return true;
  }
  if (id == kClustered && code == ui::cmd::kButtonClicked) {
    auto* clustered = dynamic_cast<ui::CheckBox*>(GetDlgItem(kClustered));
    if (WizardExecutionContext* context = Context(); context != nullptr && clustered != nullptr) {
      context->SetParameterValue("clustered", clustered->GetCheck() != 0 ? "yes" : "no");
    }
    return true;
  }
  return WizardPageTemplate::OnCommand(id, code, control);
}

void WizardPageSelectTargetName::RefreshControls() {
  WizardExecutionContext* context = Context();
  // A page a plug-in built was attached without the server part: the server it works on.
  if (context != nullptr && serverPart_.empty() && !context->GetHostID().IsEmpty()) {
    serverPart_ = context->GetHostID().GetIPAddressText();
  }
  if (context != nullptr && IsManualName()) {
    if (ui::Window* name = GetDlgItem(kName)) name->SetText(context->GetParameterValue("TargetName"));
  } else {
    OnAliasChanged();
  }
  WizardPageTemplate::RefreshControls();
}

WizardStepResult WizardPageSelectTargetName::Refuse(const std::string& text) {
  GetNotificationManager().ShowError("", text, nullptr);
  return WizardStepResult::Failure(text, "", WizardStepResult::kStay);
}

WizardStepResult WizardPageSelectTargetName::ValidateControls() {
  const std::string alias = Trimmed(ItemText(kAlias));
  if (ui::Window* aliasEdit = GetDlgItem(kAlias); aliasEdit != nullptr && aliasEdit->GetText() != alias) {
    aliasEdit->SetText(alias);
    OnAliasChanged();
  }
  LocalizationManager& texts = GetLocalizationManager();
  if (alias.empty()) return Refuse(GetLocalizationManager().GetText("IDS_MSG_ERR_ALIAS_IS_EMPTY"));
  if (!IsValidIqnText(alias)) return Refuse(texts.FormatText("IDS_MSG_ERR_ALIAS_IS_INCORECT", alias));
  const std::string name = ItemText(kName);
  if (name.empty()) return Refuse(GetLocalizationManager().GetText("IDS_MSG_ERR_TARGET_NAME_IS_EMPTY"));
  if (!IsValidIqn(name)) return Refuse(GetLocalizationManager().GetText("IDS_MSG_ERR_TARGET_HAS_INVALID_FORMAT"));
  WizardExecutionContext* context = Context();
  const SharedPtr<Connection> connection = context != nullptr ? context->GetConnection() : SharedPtr<Connection>();
  if (connection.Get() == nullptr || !connection->HasTarget(name)) return WizardStepResult::Success();
  if (!allowExisting_) {
    return Refuse(texts.FormatText("IDS_WIZARD_SELECT_TARGET_ERROR_TARGET_NAME_ALREADY_USED", name));
  }
  const SharedPtr<Target> target = connection->FindTarget(name);
  if (target.Get() != nullptr && HoldsMirroredDevice(*target)) {
    return Refuse(GetLocalizationManager().GetText("IDS_WIZARD_SELECT_TARGET_ERROR_CANT_ADD_TO_HA_TARGET"));
  }
  if (target.Get() != nullptr && target->GetDeviceCount() >= kMaxTargetLuns) {
    return Refuse(GetLocalizationManager().GetText("IDS_MSG_ERR_TARGET_CONTAINS_LIMIT_LUN"));
  }
  const std::string question = texts.FormatText("IDS_WIZARD_SELECT_TARGET_WARNING_TARGET_NAME_ALREADY_USED", name);
  if (GetNotificationManager().AskYesNo("", question, nullptr) != ui::id::kYes) {
    return WizardStepResult::Failure(question, "", WizardStepResult::kStay);
  }
  return WizardStepResult::Success();
}

WizardStepResult WizardPageSelectTargetName::GetNextStep() {
  if (WizardExecutionContext* context = Context()) {
    auto* clustered = dynamic_cast<ui::CheckBox*>(GetDlgItem(kClustered));
    context->SetParameterValue("TargetName", ItemText(kName));
    context->SetParameterValue("TargetAlias", Trimmed(ItemText(kAlias)));
    context->SetParameterValue("clustered", clustered != nullptr && clustered->GetCheck() != 0 ? "Yes" : "No");
  }
  return WizardStepResult::Success();
}
