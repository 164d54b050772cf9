#include "console/wizards/coded/backup/backup_job_start.h"

#include "console/backup/client/quarlen_response.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/esx_server.h"
#include "console/backup/model/virtual_host_info.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/wizards/coded/backup/backup_task_session.h"

BackupJobStart::BackupJobStart(const SharedPtr<BackupServer>& server, ui::Window* parent)
    : server_(server), parent_(parent) {
  const LocalizationManager& texts = GetLocalizationManager();
  machineCaption_ = texts.GetText("IDS_WIZARD_BACKUP_FINISH_MACHINE_CAPTION");
  succeeded_ = texts.GetText("IDS_WIZARD_BACKUP_RESULT_SUCCESS");
  failed_ = texts.GetText("IDS_WIZARD_BACKUP_RESULT_FAILED");
}

std::string BackupJobStart::Block(const VirtualHostInfo& machine, const std::string& lines) const {
  std::string block = machineCaption_;
  return block.append(":").append(machine.GetName()).append("\r\n").append(lines);
}

BackupJobStart::Outcome BackupJobStart::Run(const std::vector<PlannedJob>& jobs) {
  Outcome outcome;
  LogManager& log = GetLogManager();
  for (const PlannedJob& planned : jobs) {
    const VirtualHostInfo& machine = *planned.machine;
    log.LogInfo("Start backup machine=%s unguid=%s type=%d", machine.GetName().c_str(), machine.GetFullName().c_str(),
                static_cast<int>(machine.GetHostType()));
    if (machine.GetHostType() == PARAM_OSQ_CLIENT_VHOST_INFO::kHostEsxVersioned) {
      if (server_->FindESXServer(machine.GetHostID()).Get() != nullptr) {
        log.LogInfo("Machine=%s parent=%s", machine.GetFullName().c_str(), machine.GetHostID().GetValueText().c_str());
      }
    }
    const SharedPtr<QuarlenResponse> response(new QuarlenResponse());
    if (!RunBackupTask(StartJobTask(server_, *planned.job.record, planned.job.agent, response), parent_)) {
      // Another session holds the task manager: this machine waits for another run, and what
      // the others reported stays.
      outcome.report.append(Block(machine, std::string(failed_).append(".\r\n").append(
                                               GetLocalizationManager().GetText("IDS_WIZARD_BACKUP_JOB_NOT_STARTED_BUSY")).append("\r\n")));
      continue;
    }
    const QuarlenResponse::Snapshot answer = response->Read();
    if (answer.status == QuarlenResponse::kStatusAnswered) {
      if (answer.result == QuarlenResponse::kResultFailed) {
        const std::string message = "Error during start backup job " + answer.message;
        log.LogError(0, "%s", message.c_str());
        outcome.report.append(Block(machine, std::string(failed_).append(".\r\n").append(message).append("\r\n")));
      } else if (answer.result == QuarlenResponse::kResultSuccess) {
        log.LogInfo("Job successfully started!");
        outcome.report.append(Block(machine, std::string(succeeded_).append("\r\n")));
      }
      continue;
    }
    if (answer.status == QuarlenResponse::kStatusNotSent) {
      ReportLostBackupServer(server_->GetHostID());
      outcome.connectionLost = true;
      return outcome;
    }
    log.LogInfo("%s", GetLocalizationManager().GetText("IDS_ERR_MSG_QUARLEN_RESPONSE_TIMEOUT").c_str());
    outcome.report.append(
        Block(machine, std::string(failed_).append(". Timeout during get response from server\r\n")));
  }
  return outcome;
}
