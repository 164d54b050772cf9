#pragma once

#include <memory>
#include <string>

#include "console/controller/wait_dialogs/realtime_wait_dialog.h"

class CLVResponse;
class CLVWaitForComplete;
class HostID;

// Follows a server-side asynchronous operation (CLVWaitForComplete, which asks the plug-in with
// "GetOperationState" and cancels with "OperationCancel") with its live progress; after DoModal
// it gives the wait's final state (also when the run was ended from outside), the exception
// number the server reported and the last reply. Cancel asks the wait to cancel. UI thread.
class CWaitDialogRealtime : public RealtimeWaitDialog {
 public:
  CWaitDialogRealtime(ui::Window* parent, const HostID& host, const std::string& pluginName,
                      const std::string& operation, const std::string& moduleId,
                      unsigned channel);
  ~CWaitDialogRealtime() override;

  int GetExceptionNumber() const;
  int GetProgress() const;
  const CLVResponse& GetResponse() const;

 private:
  std::unique_ptr<CLVWaitForComplete> wait_;
};
