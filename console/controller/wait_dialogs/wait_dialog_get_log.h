#pragma once

#include <memory>
#include <string>

#include "console/controller/wait_dialogs/realtime_wait_dialog.h"

class CLVWaitForGetLog;
class HostID;

// Downloads a server's current log (CLVWaitForGetLog) with its progress; Cancel asks the
// download to cancel. UI thread.
class CWaitDialogGetLog : public RealtimeWaitDialog {
 public:
  // `logsFolder` empty: the console's logs folder.
  CWaitDialogGetLog(ui::Window* parent, const HostID& host, const std::string& logsFolder = {});
  ~CWaitDialogGetLog() override;

  int GetProgress() const;
  // Where the log was written.
  std::string LocalPath() const;

 protected:
  // The bar shows 0 to 99 while the download runs and never moves back.
  void ShowRunning(int progress) override;

 private:
  std::unique_ptr<CLVWaitForGetLog> wait_;
  int highestShown_ = 0;
};
