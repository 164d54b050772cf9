#include "console/wizards/coded/backup/wizard_page_install_package_summary.h"

#include "console/services/localization/localization_manager.h"
#include "console/wizards/coded/machine/coded_wizard_templates.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "platform/ui/app/wait_cursor.h"

WizardPagePackageInstallationSummary::WizardPagePackageInstallationSummary(const Texts& texts,
                                                                           backup_installation::Flavour flavour)
    : WizardResultPage(coded_wizard_template::kSummary, Kind::kSummary), texts_(texts), flavour_(flavour) {
  RegisterCodedWizardTemplates();
}

void WizardPagePackageInstallationSummary::Localize(const ILanguageDataProvider*) {
  const LocalizationManager& texts = GetLocalizationManager();
  SetItemText(target_wizard_id::kTitle, texts.GetText(texts_.titleKey));
  SetItemText(coded_wizard_id::kSummaryLabel, "");
  SetItemText(coded_wizard_id::kSummaryDetailsCaption, texts.GetText(texts_.detailsCaptionKey));
  SetItemText(target_wizard_id::kFooter, texts.GetText(texts_.footerKey));
}

void WizardPagePackageInstallationSummary::RefreshControls() {
  FitPicture();
  if (WizardExecutionContext* context = GetContext()) {
    SetItemText(target_wizard_id::kDetails, backup_installation::SummaryText(*context));
  }
  WizardPageTemplate::RefreshControls();
}

WizardStepResult WizardPagePackageInstallationSummary::GetNextStep() {
  WizardExecutionContext* context = GetContext();
  if (context == nullptr) return WizardStepResult::Success();
  const std::string refusal = backup_installation::Refusal(*context);
  if (!refusal.empty()) return Refuse(refusal);
  const ui::WaitCursor wait;
  backup_installation::Record(*context, backup_installation::Install(*context, flavour_));
  return WizardStepResult::Success();
}

WizardPageInstallPackageSummary::WizardPageInstallPackageSummary()
    : WizardPagePackageInstallationSummary({"IDS_WIZARD_BACKUP_INSTALLATION_SETTINGS",
                                            "IDS_WIZARD_BACKUP_INSTALLATION_SPECIFIED_SETTINGS",
                                            "IDS_WIZARD_BACKUP_INSTALLATION_SUMMARY_FOOTER"},
                                           backup_installation::Flavour::kPackage) {}

WizardPageAddHyperVSummary::WizardPageAddHyperVSummary()
    : WizardPagePackageInstallationSummary({"IDS_WIZARD_ADD_HYPERV_SETTINGS", "IDS_WIZARD_ADD_HYPERV_SPECIFIED_SETTINGS",
                                            "IDS_WIZARD_ADD_HYPERV_SUMMARY_FOOTER"},
                                           backup_installation::Flavour::kHyperV) {}
