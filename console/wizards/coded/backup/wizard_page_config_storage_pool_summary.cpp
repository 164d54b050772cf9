#include "console/wizards/coded/backup/wizard_page_config_storage_pool_summary.h"

#include <optional>

#include "console/backup/client/quarlen_response.h"
#include "console/backup/model/storage_pool_info.h"
#include "console/backup/model/storage_pool_records.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/wizards/coded/backup/backup_task_session.h"
#include "console/wizards/coded/backup/backup_wizard_server.h"
#include "console/wizards/coded/machine/coded_wizard_templates.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/values/host_id/host_id.h"

WizardPageConfigStoragePoolSummary::WizardPageConfigStoragePoolSummary()
    : WizardResultPage(coded_wizard_template::kSummary, Kind::kSummary) {
  RegisterCodedWizardTemplates();
}

void WizardPageConfigStoragePoolSummary::Localize(const ILanguageDataProvider*) {
  const LocalizationManager& texts = GetLocalizationManager();
  SetItemText(target_wizard_id::kTitle, texts.GetText("IDS_WIZARD_CONF_STOR_POOL_SUMMARY_HEADER"));
  SetItemText(coded_wizard_id::kSummaryLabel, "");
  SetItemText(coded_wizard_id::kSummaryDetailsCaption, texts.GetText("IDS_WIZARD_CONF_STOR_POOL_SUMMARY_SETTINGS"));
  SetItemText(target_wizard_id::kFooter, texts.GetText("IDS_WIZARD_CONF_STOR_POOL_SUMMARY_FOOTER"));
}

std::string WizardPageConfigStoragePoolSummary::SummaryText(const WizardExecutionContext& context) {
  const LocalizationManager& texts = GetLocalizationManager();
  std::string text;
  for (const auto& [key, parameter] : {std::pair{"IDS_WIZARD_CONF_STOR_POOL_SUMMARY_NAME", "storagePoolName"},
                                       std::pair{"IDS_WIZARD_CONF_STOR_POOL_SUMMARY_LOCATION", "storagePoolPath"},
                                       std::pair{"IDS_WIZARD_CONF_STOR_POOL_SUMMARY_KEEP_COUNT", "keepLastCount"},
                                       std::pair{"IDS_WIZARD_CONF_STOR_POOL_SUMMARY_DESCRIPTION", "storagePoolComment"}}) {
    text.append(texts.GetText(key)).append(": ").append(ShownValue(context.GetParameterValue(parameter))).append("\r\n");
  }
  return text;
}

void WizardPageConfigStoragePoolSummary::RefreshControls() {
  FitPicture();
  if (WizardExecutionContext* context = GetContext()) SetItemText(target_wizard_id::kDetails, SummaryText(*context));
  WizardPageTemplate::RefreshControls();
}

WizardStepResult WizardPageConfigStoragePoolSummary::GetNextStep() {
  WizardExecutionContext* context = GetContext();
  if (context == nullptr) return WizardStepResult::Success();
  const LocalizationManager& texts = GetLocalizationManager();
  const SharedPtr<StoragePoolInfo> pool = GetWizardStoragePool(*context);
  if (pool.Get() == nullptr) return Refuse(texts.GetText("IDS_MSG_ERR_STORAGE_POOL_NOT_FOUND"));
  // The record is made whole before anything is sent: a text is never cut to fit.
  const std::optional<uint32_t> keepCount = _ROOTINFO::ParseKeepCount(context->GetParameterValue("keepLastCount"));
  if (!keepCount) return Refuse(texts.GetText("IDS_MSG_ERR_STORAGE_POOL_KEEP_COUNT_TOO_LARGE"));
  _ROOTINFO record;
  std::string refusal;
  if (!record.SetForCreation(context->GetParameterValue("storagePoolName"), context->GetParameterValue("storagePoolPath"),
                             context->GetParameterValue("storagePoolComment"), *keepCount, &refusal)) {
    return Refuse(refusal);
  }
  const SharedPtr<QuarlenResponse> response(new QuarlenResponse());
  IWizardExecutionController* controller = GetExecutionController();
  if (!RunBackupTask(CreateStoragePoolTask(pool, record, response),
                     controller != nullptr ? controller->GetSheet() : nullptr)) {
    return Refuse(texts.GetText("IDS_MSG_ERR_BACKUP_TASK_BUSY"));
  }
  LogManager& log = GetLogManager();
  const QuarlenResponse::Snapshot answer = response->Read();
  std::string error;
  if (answer.status == QuarlenResponse::kStatusNotSent) {
    ReportLostBackupServer(HostID(context->GetParameterValue(WizardExecutionContext::kHostId)));
    return WizardStepResult::Failure(texts.GetText("IDS_MSG_ERR_STORAGE_SERVER_LOSE_CONNECTION"), "",
                                     WizardStepResult::kStay);
  }
  if (answer.status == QuarlenResponse::kStatusTimedOut) {
    error = texts.GetText("IDS_ERR_MSG_QUARLEN_RESPONSE_TIMEOUT");
    log.LogInfo("%s", error.c_str());
  } else if (answer.status != QuarlenResponse::kStatusAnswered && answer.status != QuarlenResponse::kStatusNotSucceeded) {
    error = "Failed to configure the storage pool";
    log.LogInfo("%s", error.c_str());
  } else if (answer.result == QuarlenResponse::kResultSuccess) {
    log.LogInfo("Storage pool successfully configured!");
  } else {
    // Every answer but success is a failure: the finish page's success text would hide it.
    error = "Failed to configure the storage pool '" + answer.message + "'";
    log.LogError(0, "%s", error.c_str());
  }
  context->SetParameterValue(kErrorParameter, error);
  return WizardStepResult::Success();
}
