#pragma once

#include <string>

#include "control_client/logs/wait_worker.h"
#include "foundation/values/host_id/host_id.h"

// Downloads the server's current log ("getlog" on channel 0) into the logs folder as
// "host_<key>.log", the key's unsafe characters made safe (local_log_names.h), and reports
// progress and the final state to the dialog's callback. Each receive is one exchange of the
// connection table, so other servers' commands get their turn between chunks.
//
// Created and owned by its dialog, started once (WaitWorker); the destructor waits for the
// worker.
class CLVWaitForGetLog : public WaitWorker {
 public:
  // `logsFolder` (the console's: its configuration manager's logs folder) ends with '/' and is
  // created when missing.
  CLVWaitForGetLog(const HostID& host, IDialogRealtime* callback, std::string logsFolder);
  ~CLVWaitForGetLog() override { Join(); }

  // The dialog's ready flag and value; the download reads neither.
  void SetDialogReady(bool ready, int value);
  // Where the download is written; "" when the server's key gives no safe file name.
  std::string LocalPath() const;

  void Run() override;

 private:
  HostID host_;
  std::string logsFolder_;
  bool dialogReady_ = false;  // guarded by lock_
  int dialogValue_ = 0;       // guarded by lock_
};
