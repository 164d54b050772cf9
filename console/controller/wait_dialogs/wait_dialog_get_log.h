#pragma once

#include <memory>
#include <string>

#include "console/controller/wait_dialogs/realtime_wait_dialog.h"

class CLVWaitForGetLog;
class HostID;

// Downloads a server's current log (CLVWaitForGetLog) with its progress; closing it asks the
// download to cancel. UI thread.
class CWaitDialogGetLog : public RealtimeWaitDialog {
 public:
  // `logsFolder` empty: the console's logs folder.
  CWaitDialogGetLog(ui::Window* parent, const HostID& host, const std::string& logsFolder = {});
  ~CWaitDialogGetLog() override;

  int GetProgress() const;
  // Where the log was written.
  std::string LocalPath() const;

 private:
  std::unique_ptr<CLVWaitForGetLog> wait_;
};
