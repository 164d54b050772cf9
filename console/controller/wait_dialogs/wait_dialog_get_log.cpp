#include "console/controller/wait_dialogs/wait_dialog_get_log.h"

#include "control_client/logs/wait_for_get_log.h"

CWaitDialogGetLog::CWaitDialogGetLog(ui::Window* parent, const HostID& host,
                                     const std::string& logsFolder)
    : RealtimeWaitDialog(parent),
      wait_(logsFolder.empty() ? new CLVWaitForGetLog(host, this)
                               : new CLVWaitForGetLog(host, this, logsFolder)) {
  wait_->SetState(kWaitRunning);
  SetWait(wait_.get());
}

CWaitDialogGetLog::~CWaitDialogGetLog() = default;

int CWaitDialogGetLog::GetProgress() const { return wait_->GetProgress(); }

std::string CWaitDialogGetLog::LocalPath() const { return wait_->LocalPath(); }
