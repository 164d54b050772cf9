#include "console/wizards/coded/backup/wizard_page_install_package_summary.h"

#include "console/model/configuration_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/backup/wizard_page_command_info_finish.h"
#include "console/wizards/coded/machine/coded_wizard_templates.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_page_control.h"

WizardPageInstallPackageSummary::WizardPageInstallPackageSummary()
    : WizardResultPage(coded_wizard_template::kSummary, Kind::kSummary) {
  RegisterCodedWizardTemplates();
}

void WizardPageInstallPackageSummary::Localize(const ILanguageDataProvider*) {
  const LocalizationManager& texts = GetLocalizationManager();
  SetItemText(target_wizard_id::kTitle, texts.GetText("IDS_WIZARD_BACKUP_INSTALLATION_SETTINGS"));
  SetItemText(coded_wizard_id::kSummaryLabel, "");
  SetItemText(coded_wizard_id::kSummaryDetailsCaption, texts.GetText("IDS_WIZARD_BACKUP_INSTALLATION_SPECIFIED_SETTINGS"));
  SetItemText(target_wizard_id::kFooter, texts.GetText("IDS_WIZARD_BACKUP_INSTALLATION_SUMMARY_FOOTER"));
}

WizardPageInstallPackageSummary::Account WizardPageInstallPackageSummary::SplitAccount(const std::string& name) {
  if (const std::size_t at = name.find('@'); at != std::string::npos) return {name.substr(0, at), name.substr(at + 1)};
  if (const std::size_t slash = name.find('\\'); slash != std::string::npos) {
    return {name.substr(slash + 1), name.substr(0, slash)};
  }
  return {name, ""};
}

std::string WizardPageInstallPackageSummary::SummaryText(const WizardExecutionContext& context) {
  const Account account = SplitAccount(context.GetParameterValue("paramUsername"));
  // The package the console carries is the one shown, the 64-bit one first.
  const ConfigurationManager& configuration = GetConfigurationManager();
  std::string package = context.GetParameterValue("packageFile");
  if (configuration.IsOrbenilInstallerExist(false)) {
    package = configuration.GetBackupInstallerPath(false);
  } else if (configuration.IsOrbenilInstallerExist(true)) {
    package = configuration.GetBackupInstallerPath(true);
  }
  std::string text = "HostName: ";
  text.append(ShownValue(context.GetParameterValue("paramRemoteHost"))).append("\r\nUsername: ");
  text.append(ShownValue(account.user)).append("\r\nDomain: ").append(ShownValue(account.domain));
  text.append("\r\nInstallation package path: ").append(ShownValue(package));
  return text;
}

void WizardPageInstallPackageSummary::RefreshControls() {
  FitPicture();
  if (WizardExecutionContext* context = GetContext()) SetItemText(target_wizard_id::kDetails, SummaryText(*context));
  WizardPageTemplate::RefreshControls();
}

WizardStepResult WizardPageInstallPackageSummary::GetNextStep() {
  if (WizardExecutionContext* context = GetContext()) {
    std::string report = "Installation failed. ";
    report.append(GetLocalizationManager().GetText("IDS_WIZARD_BACKUP_INSTALLATION_NOT_AVAILABLE"));
    context->SetParameterValue(WizardPageCommandInfoFinish::kReportParameter, report);
  }
  return WizardStepResult::Success();
}
