#include "console/wizards/coded/backup/wizard_page_backup_summary.h"

#include <cstdlib>
#include <vector>

#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/wizards/coded/backup/backup_job_start.h"
#include "console/wizards/coded/backup/backup_wizard_server.h"
#include "console/wizards/coded/backup/wizard_page_command_info_finish.h"
#include "console/wizards/coded/machine/coded_wizard_templates.h"
#include "console/wizards/coded/target/target_wizard_templates.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/text/text_lists.h"

namespace {

// The machine name of a list value: the text before its first "#".
std::string MachineKey(const std::string& value) { return value.substr(0, value.find('#')); }

std::vector<std::string> MachineValues(const WizardExecutionContext& context) {
  std::vector<std::string> values;
  SplitString(context.GetParameterValue("MachineName"), values, "|");
  return values;
}

backup_jobs::BackupChoice ChoiceOf(const WizardExecutionContext& context) {
  backup_jobs::BackupChoice choice;
  choice.type = context.GetParameterValue("type");
  choice.runEveryMinutes = context.GetParameterValue("runEveryMinutes");
  choice.jobRunType = context.GetParameterValue("JobRunType");
  choice.jobRunDate = context.GetParameterValue("jobRunDate");
  choice.jobRunTime = context.GetParameterValue("jobRunTime");
  choice.autoTestAfterBackup = context.GetParameterValue("AutoTestAfterBackup");
  choice.archiveType = context.GetParameterValue("archiveType");
  choice.comment = context.GetParameterValue("backupMachineComment");
  return choice;
}

std::string ScheduleText(const WizardExecutionContext& context, const LocalizationManager& texts) {
  const std::string type = context.GetParameterValue("type");
  if (type == "1") return texts.GetText("IDS_WIZARD_BACKUP_BACKUP_TYPE_ONCE");
  if (type == "2") return texts.GetText("IDS_WIZARD_BACKUP_BACKUP_TYPE_DAILY");
  if (type == "3") return texts.GetText("IDS_WIZARD_BACKUP_BACKUP_TYPE_WEEKLY");
  if (type == "4") return texts.GetText("IDS_WIZARD_BACKUP_BACKUP_TYPE_MONTHLY");
  if (type == "5") {
    std::string text = texts.GetText("IDS_WIZARD_BACKUP_BACKUP_TYPE_RUN_EVERY");
    text.append(" ")
        .append(std::to_string(std::atoi(context.GetParameterValue("runEveryMinutes").c_str())))
        .append(" minutes");
    return text;
  }
  return type;
}

}  // namespace

WizardPageBackupSummary::WizardPageBackupSummary(int templateId) : WizardResultPage(templateId, Kind::kSummary) {
  RegisterCodedWizardTemplates();
}

void WizardPageBackupSummary::Localize(const ILanguageDataProvider*) {
  const LocalizationManager& texts = GetLocalizationManager();
  SetItemText(coded_wizard_id::kSummaryDetailsCaption, texts.GetText("IDS_WIZARD_BACKUP_SPECIFIED_SETTINGS"));
  SetItemText(target_wizard_id::kTitle, texts.GetText("IDS_WIZARD_BACKUP_SETTINGS"));
  SetItemText(coded_wizard_id::kSummaryLabel, "");
  SetItemText(target_wizard_id::kFooter, texts.GetText("IDS_WIZARD_BACKUP_SUMMARY_FOOTER"));
}

std::string WizardPageBackupSummary::SummaryText(const WizardExecutionContext& context) {
  const SharedPtr<BackupServer> server =
      GetBackupServersStorage().FindServerByAddress(context.GetParameterValue("currentBackupServer"));
  if (server.Get() == nullptr) return {};
  const LocalizationManager& texts = GetLocalizationManager();
  std::string machines;
  for (const std::string& value : MachineValues(context)) {
    if (const SharedPtr<VirtualHostInfo> machine = server->FindVirtualMachine(MachineKey(value)); machine.Get() != nullptr) {
      machines.append(machine->GetName()).append(", ");
    }
  }
  if (machines.size() >= 2) machines.resize(machines.size() - 2);
  const std::string run = context.GetParameterValue("JobRunType") == "1"
                              ? std::string("now")
                              : "at " + ShownValue(context.GetParameterValue("jobRunDate")) + " " +
                                    ShownValue(context.GetParameterValue("jobRunTime"));
  const std::string archive = texts.GetText(context.GetParameterValue("archiveType") == "1"
                                                ? "IDS_WIZARD_BACKUP_ARCHIVE_BASIC_CAPTION"
                                                : "IDS_WIZARD_BACKUP_ARCHIVE_INCREMENTAL_CAPTION");
  std::string text = texts.GetText("IDS_WIZARD_BACKUP_SELECTED_MACHINES");
  text.append(":\r\n").append(ShownValue(machines)).append("\r\n");
  text.append(texts.GetText("IDS_WIZARD_BACKUP_SELECTED_STORAGE_POOL")).append(" ");
  text.append(ShownValue(context.GetParameterValue("storagePoolName"))).append("\r\n");
  text.append("Backup type: ").append(ShownValue(ScheduleText(context, texts))).append("\r\n");
  text.append(texts.GetText("IDS_WIZARD_BACKUP_ARCHIVE_TYPE_TITLE")).append(": ").append(archive).append("\r\n");
  text.append("Run backup: ").append(run).append("\r\n");
  text.append("Archive autotest after backup: ").append(ShownValue(context.GetParameterValue("AutoTestAfterBackup")));
  text.append("\r\n").append(texts.GetText("IDS_WIZARD_BACKUP_DESCRIPTION_TITLE")).append(": ");
  text.append(ShownValue(context.GetParameterValue("backupMachineComment")));
  return text;
}

void WizardPageBackupSummary::RefreshControls() {
  SetItemText(target_wizard_id::kFooter, GetLocalizationManager().GetText("IDS_WIZARD_BACKUP_SUMMARY_FOOTER"));
  FitPicture();
  if (WizardExecutionContext* context = GetContext()) {
    if (const std::string text = SummaryText(*context); !text.empty()) SetItemText(target_wizard_id::kDetails, text);
  }
  WizardPageTemplate::RefreshControls();
}

WizardStepResult WizardPageBackupSummary::GetNextStep() {
  WizardExecutionContext* context = GetContext();
  if (context == nullptr) return WizardStepResult::Success();
  WizardStepResult refusal;
  const SharedPtr<BackupServer> server = FindWizardBackupServer(*context, refusal);
  if (server.Get() == nullptr) return refusal;
  GetLogManager().LogInfo("WizardPageBackupSummary::Callback machines = %s",
                          context->GetParameterValue("MachineName").c_str());
  // Every machine's record is made before the first is sent: a text the record cannot hold, or
  // a start that is no date and time, keeps the page with nothing started.
  const backup_jobs::BackupChoice choice = ChoiceOf(*context);
  std::vector<PlannedJob> planned;
  for (const std::string& value : MachineValues(*context)) {
    const SharedPtr<VirtualHostInfo> machine = server->FindVirtualMachine(MachineKey(value));
    if (machine.Get() == nullptr) continue;
    backup_jobs::BuiltJob job = backup_jobs::Backup(*server, *machine, choice);
    if (!job.record) return Refuse(job.error);
    planned.push_back({machine, std::move(job)});
  }
  const BackupJobStart::Outcome outcome = BackupJobStart(server, GetSheetWindow()).Run(planned);
  if (outcome.connectionLost) {
    return WizardStepResult::Failure(GetLocalizationManager().GetText("IDS_MSG_ERR_STORAGE_SERVER_LOSE_CONNECTION"), "",
                                     WizardStepResult::kStay);
  }
  context->SetParameterValue(WizardPageCommandInfoFinish::kReportParameter, outcome.report);
  return WizardStepResult::Success();
}

ui::Window* WizardPageBackupSummary::GetSheetWindow() const {
  IWizardExecutionController* controller = GetExecutionController();
  return controller != nullptr ? controller->GetSheet() : nullptr;
}
