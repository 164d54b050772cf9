/*
 * Hands a log download to the base dialog as its wait, choosing the console's logs folder when the
 * caller gave none, and filters the progress shown on the bar.
 */
#include "console/controller/wait_dialogs/wait_dialog_get_log.h"

#include "console/model/configuration_manager.h"
#include "control_client/logs/wait_for_get_log.h"

CWaitDialogGetLog::CWaitDialogGetLog(ui::Window* parent, const HostID& host,
                                     const std::string& logsFolder)
    : RealtimeWaitDialog(parent),
      wait_(new CLVWaitForGetLog(host, this,
                                 logsFolder.empty() ? GetConfigurationManager().GetLogsFolder()
                                                    : logsFolder)) {
  wait_->SetState(kWaitRunning);
  SetWait(wait_.get());
}

CWaitDialogGetLog::~CWaitDialogGetLog() = default;

int CWaitDialogGetLog::GetProgress() const { return wait_->GetProgress(); }

std::string CWaitDialogGetLog::LocalPath() const { return wait_->LocalPath(); }

void CWaitDialogGetLog::ShowRunning(int progress) {
  // Equal values are dropped too: after 40, a report of 35 or 40 changes nothing, 41 moves the
  // bar, and 100 is out of range.
  if (progress < 0 || progress > 99 || progress <= highestShown_) return;
  highestShown_ = progress;
  SetBar(progress);
}
