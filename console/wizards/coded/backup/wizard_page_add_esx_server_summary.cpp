#include "console/wizards/coded/backup/wizard_page_add_esx_server_summary.h"

#include <memory>

#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/esx_host_resolver.h"
#include "console/backup/model/esx_server.h"
#include "console/controller/backup_actions.h"
#include "console/controller/console_front_controller.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/backup/wizard_add_esx_server.h"
#include "console/wizards/coded/backup/wizard_page_command_info_finish.h"
#include "console/wizards/coded/machine/coded_wizard_templates.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_page_control.h"

namespace {

struct EsxChoice {
  std::string address;
  std::string user;
  std::string password;
  std::string backupServer;
};

EsxChoice EsxChoiceOf(const WizardExecutionContext& context) {
  return {context.GetParameterValue("ESXAddress"), context.GetParameterValue("UserName"),
          context.GetParameterValue("Password"), context.GetParameterValue("storageServerName")};
}

// The ESX server the registration would send, or empty when the host text cannot be one.
SharedPtr<ESXServer> EsxRecord(const EsxChoice& choice, const BackupServer& server) {
  if (choice.address.empty() || choice.address.size() > WizardPageAddESXServerSummary::kMaxEsxAddress) return {};
  SharedPtr<ESXServer> esx(new ESXServer());
  esx->SetBackupServerHostID(server.GetHostID());
  esx->SetCredentials(choice.user, choice.password);
  // The host as entered: a name keeps its name beside the address it resolves to.
  esx->SetHostID(ResolveEsxHostID(choice.address));
  esx->SetPasswordSaved(true);
  return esx;
}

}  // namespace

WizardPageAddESXServerSummary::WizardPageAddESXServerSummary()
    : WizardResultPage(coded_wizard_template::kSummary, Kind::kSummary) {
  RegisterCodedWizardTemplates();
}

bool WizardPageAddESXServerSummary::OnInitDialog() {
  if (!WizardResultPage::OnInitDialog()) return false;
  PlaceFooterBelowDetails();
  return true;
}

void WizardPageAddESXServerSummary::Localize(const ILanguageDataProvider*) {
  const LocalizationManager& texts = GetLocalizationManager();
  SetItemText(target_wizard_id::kTitle, texts.GetText("IDS_WIZARD_ADD_ESX_SETTINGS"));
  SetItemText(coded_wizard_id::kSummaryLabel, "");
  SetItemText(coded_wizard_id::kSummaryDetailsCaption, texts.GetText("IDS_WIZARD_ADD_EXS_SPECIFIED_SETTINGS"));
  SetItemText(target_wizard_id::kFooter, texts.GetText("IDS_WIZARD_ADD_ESX_SUMMARY_FOOTER"));
}

std::string WizardPageAddESXServerSummary::SummaryText(const WizardExecutionContext& context) {
  const LocalizationManager& texts = GetLocalizationManager();
  const EsxChoice choice = EsxChoiceOf(context);
  std::string text;
  const std::pair<const char*, const std::string*> lines[] = {
      {"IDS_WIZARD_ADD_ESX_SUMMARY_ESX_HOST_PARAM", &choice.address},
      {"IDS_WIZARD_ADD_ESX_SUMMARY_ESX_USERNAME_PARAM", &choice.user},
      {"IDS_WIZARD_ADD_ESX_SUMMARY_ESX_PASSWORD_PARAM", nullptr},
      {"IDS_WIZARD_ADD_ESX_SUMMARY_STOR_SERVER_PARAM", &choice.backupServer}};
  for (const auto& [key, value] : lines) {
    text.append(texts.GetText(key)).append(": ").append(value != nullptr ? ShownValue(*value) : kHiddenPassword).append("\r\n");
  }
  return text;
}

void WizardPageAddESXServerSummary::RefreshControls() {
  FitPicture();
  if (WizardExecutionContext* context = GetContext()) {
    if (const std::string text = SummaryText(*context); !text.empty()) SetItemText(target_wizard_id::kDetails, text);
  }
  WizardPageTemplate::RefreshControls();
}

WizardStepResult WizardPageAddESXServerSummary::GetNextStep() {
  WizardExecutionContext* context = GetContext();
  if (context == nullptr) return WizardStepResult::Success();
  const LocalizationManager& texts = GetLocalizationManager();
  const EsxChoice choice = EsxChoiceOf(*context);
  std::string result = texts.GetText("IDS_WIZARD_ADD_ESX_FINISH_RESULT_STOR_SERVER_NOT_FOUND");
  if (const SharedPtr<BackupServer> server = GetBackupServersStorage().FindServerByAddress(choice.backupServer);
      server.Get() != nullptr) {
    const SharedPtr<ESXServer> esx = EsxRecord(choice, *server);
    ConsoleFrontController* controller = GetFrontController();
    const bool attached = esx.Get() != nullptr && controller != nullptr &&
                          controller->GetBackupActions().Operations()->AttachESXToStorageServer(server, esx);
    if (attached) {
      result = texts.GetText("IDS_WIZARD_ADD_ESX_FINISH_RESULT_SUCCESS");
      WizardAddESXServer::SetCreatedESXServer(*context, esx);
    } else {
      result = texts.GetText("IDS_WIZARD_ADD_ESX_FINISH_RESULT_FAILED");
    }
  }
  context->SetParameterValue(WizardPageCommandInfoFinish::kReportParameter, result);
  return WizardStepResult::Success();
}
