/*
 * Builds the wait for a server-side operation, gives it to the base dialog to run, and answers the
 * getters straight from that wait.
 */
#include "console/controller/wait_dialogs/wait_dialog_realtime.h"

#include "control_client/logs/wait_for_complete.h"

CWaitDialogRealtime::CWaitDialogRealtime(ui::Window* parent, const HostID& host,
                                         const std::string& pluginName,
                                         const std::string& operation,
                                         const std::string& moduleId, unsigned channel)
    : RealtimeWaitDialog(parent),
      wait_(new CLVWaitForComplete(host, pluginName, operation, moduleId, this, channel)) {
  SetWait(wait_.get());
}

// Defaulted here because unique_ptr needs the complete CLVWaitForComplete to delete it, and the
// header only declares that class.
CWaitDialogRealtime::~CWaitDialogRealtime() = default;

int CWaitDialogRealtime::GetExceptionNumber() const { return wait_->GetExceptionNumber(); }

int CWaitDialogRealtime::GetProgress() const { return wait_->GetProgress(); }

const CLVResponse& CWaitDialogRealtime::GetResponse() const { return wait_->GetReply(); }
