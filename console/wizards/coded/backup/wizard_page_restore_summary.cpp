#include "console/wizards/coded/backup/wizard_page_restore_summary.h"

#include "console/backup/client/facade/job_parameters.h"
#include "console/backup/client/quarlen_response.h"
#include "console/backup/model/archive.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/virtual_host_info.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/wizards/coded/backup/backup_task_session.h"
#include "console/wizards/coded/backup/backup_wizard_server.h"
#include "console/wizards/coded/backup/wizard_page_command_info_finish.h"
#include "console/wizards/coded/machine/coded_wizard_templates.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/controls/wizard_page_control.h"

namespace {

// What the plug-in's pages chose.
struct RestoreChoice {
  std::string machineKey;  // "MachineGUID" before its first "#"; empty without one
  std::string archiveKey;
  std::string place;
};

RestoreChoice RestoreChoiceOf(const WizardExecutionContext& context) {
  RestoreChoice choice;
  const std::string machine = context.GetParameterValue("MachineGUID");
  if (const std::size_t hash = machine.find('#'); hash != std::string::npos) choice.machineKey = machine.substr(0, hash);
  choice.archiveKey = context.GetParameterValue("ArchiveGUID");
  choice.place = context.GetParameterValue("RestorePlaceType");
  if (choice.place.empty()) choice.place = context.GetParameterValue("RestorePlaceTypeESX");
  return choice;
}

bool IsRestorePlace(const std::string& place) { return place == "1" || place == "2" || place == "3"; }

// The restore's three names: the archive's machine, the archive and the machine restored to.
std::string Described(const char* key, const Archive& archive, const VirtualHostInfo& machine, bool named) {
  return GetLocalizationManager().FormatText(key, named ? archive.GetMachineName() : std::string(),
                                             archive.GetName(), named ? machine.GetName() : std::string());
}

}  // namespace

WizardPageRestoreSummary::WizardPageRestoreSummary()
    : WizardResultPage(coded_wizard_template::kSummary, Kind::kSummary) {
  RegisterCodedWizardTemplates();
}

void WizardPageRestoreSummary::Localize(const ILanguageDataProvider*) {
  const LocalizationManager& texts = GetLocalizationManager();
  SetItemText(target_wizard_id::kTitle, texts.GetText("IDS_WIZARD_RESTORE_SETTINGS"));
  SetItemText(coded_wizard_id::kSummaryLabel, "");
  SetItemText(coded_wizard_id::kSummaryDetailsCaption, texts.GetText("IDS_WIZARD_ADD_DEVICE_SUMMARY_PARAMS_LABEL"));
  SetItemText(target_wizard_id::kFooter, texts.GetText("IDS_WIZARD_RESTORE_SUMMARY_FOOTER"));
}

std::string WizardPageRestoreSummary::SummaryText(const WizardExecutionContext& context) {
  const RestoreChoice choice = RestoreChoiceOf(context);
  const SharedPtr<BackupServer> server = GetWizardBackupServer(context);
  const SharedPtr<VirtualHostInfo> machine =
      server.Get() != nullptr ? server->FindVirtualMachine(choice.machineKey) : SharedPtr<VirtualHostInfo>();
  std::string missing;
  SharedPtr<Archive> archive;
  if (machine.Get() == nullptr) {
    missing = "An unexpected error occurred. Machine was not found";
  } else if (archive = server->FindImage(choice.archiveKey); archive.Get() == nullptr) {
    missing = "An unexpected error occurred. Archive was not found";
  }
  if (!missing.empty()) {
    GetLogManager().LogError(0, "%s", missing.c_str());
    return missing;
  }
  return ShownValue(Described("IDS_WIZARD_RESTORE_SELECTED_MACHINES", *archive, *machine, IsRestorePlace(choice.place)));
}

void WizardPageRestoreSummary::RefreshControls() {
  FitPicture();
  if (WizardExecutionContext* context = GetContext()) {
    if (const std::string text = SummaryText(*context); !text.empty()) SetItemText(target_wizard_id::kDetails, text);
  }
  WizardPageTemplate::RefreshControls();
}

WizardStepResult WizardPageRestoreSummary::GetNextStep() {
  WizardExecutionContext* context = GetContext();
  if (context == nullptr) return WizardStepResult::Success();
  const RestoreChoice choice = RestoreChoiceOf(*context);
  const SharedPtr<BackupServer> server = GetWizardBackupServer(*context);
  if (server.Get() == nullptr) return Refuse("Failed! Backup server = NULL");
  const SharedPtr<Archive> archive = server->FindImage(choice.archiveKey);
  if (archive.Get() == nullptr) return Refuse("Failed! Archive was not found");
  const SharedPtr<VirtualHostInfo> machine = server->FindVirtualMachine(choice.machineKey);
  if (machine.Get() == nullptr) return Refuse("Failed! Machine was not found");
  // The record is made whole before anything is sent: a text too long for its field, or a
  // server without the pool whose paths the job needs, sends nothing.
  const backup_jobs::BuiltJob job = backup_jobs::Restore(*server, *machine, *archive, choice.place);
  if (!job.record) return Refuse(job.error);
  const SharedPtr<QuarlenResponse> response(new QuarlenResponse());
  IWizardExecutionController* controller = GetExecutionController();
  const LocalizationManager& texts = GetLocalizationManager();
  if (!RunBackupTask(StartJobTask(server, *job.record, job.agent, response),
                     controller != nullptr ? controller->GetSheet() : nullptr)) {
    return Refuse(texts.GetText("IDS_MSG_ERR_BACKUP_TASK_BUSY"));
  }
  LogManager& log = GetLogManager();
  const QuarlenResponse::Snapshot answer = response->Read();
  std::string report;
  if (answer.status == QuarlenResponse::kStatusNotSent) {
    ReportLostBackupServer(server->GetHostID());
    return WizardStepResult::Failure(texts.GetText("IDS_MSG_ERR_STORAGE_SERVER_LOSE_CONNECTION"), "",
                                     WizardStepResult::kStay);
  }
  if (answer.status != QuarlenResponse::kStatusAnswered) {
    log.LogInfo("%s", texts.GetText("IDS_ERR_MSG_QUARLEN_RESPONSE_TIMEOUT").c_str());
    report = "Error: Timeout during get response from server\r\n";
  } else if (answer.result == QuarlenResponse::kResultSuccess) {
    log.LogInfo("Restore successfully started!");
    report = Described("IDS_WIZARD_RESTORE_RESULT_SUCCESS", *archive, *machine, true);
  } else {
    // Every answer but success is a failure, with the server's reason.
    log.LogError(0, "Error during start restore job %s", answer.message.c_str());
    report = Described("IDS_WIZARD_RESTORE_RESULT_FAILED", *archive, *machine, true);
    report.append("\r\nError: ").append(ShownValue(answer.message, kMaxShownMessage)).append("\r\n");
  }
  context->SetParameterValue(WizardPageCommandInfoFinish::kReportParameter, report);
  return WizardStepResult::Success();
}
