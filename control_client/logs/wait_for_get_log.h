#pragma once

#include <mutex>
#include <string>
#include <thread>

#include "console/model/host_id.h"

class IDialogRealtime;

// Downloads the server's current log ("getlog" on channel 0) into the logs folder as
// "host_<key>.log", the key's unsafe characters made safe (local_log_names.h), and reports
// progress and the final state to the dialog's callback. Each receive is one exchange of the
// connection table, so other servers' commands get their turn between chunks.
//
// Created and owned by its dialog, started once; the accessors and RequestCancel may be called
// from any thread while Run works on its own. The destructor waits for the worker.
class CLVWaitForGetLog {
 public:
  // `logsFolder` ends with '/' and is created when missing.
  CLVWaitForGetLog(const HostID& host, IDialogRealtime* callback, std::string logsFolder);
  // The console's logs folder (ConfigurationManager).
  CLVWaitForGetLog(const HostID& host, IDialogRealtime* callback);
  virtual ~CLVWaitForGetLog();
  CLVWaitForGetLog(const CLVWaitForGetLog&) = delete;
  CLVWaitForGetLog& operator=(const CLVWaitForGetLog&) = delete;

  // As CLVWaitForComplete::Start.
  bool Start(bool async);
  void RequestCancel();
  int GetProgress() const;
  int GetState() const;
  void SetState(int state);
  // The dialog's ready flag and value; the download reads neither.
  void SetDialogReady(bool ready, int value);
  // Where the download is written; "" when the server's key gives no safe file name.
  std::string LocalPath() const;

  void Run();

 private:
  void Report(int progress, int state);
  bool CancelRequested() const;

  HostID host_;
  std::string logsFolder_;
  mutable std::mutex lock_;  // guards progress_, state_, cancel_ and the dialog's values
  int progress_ = 0;
  int state_ = 0;
  bool cancel_ = false;
  bool dialogReady_ = false;
  int dialogValue_ = 0;
  std::thread worker_;
  IDialogRealtime* callback_;
};
