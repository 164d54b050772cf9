#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "control_client/connection/custom_command_receiver.h"
#include "control_client/logs/local_log_names.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/file.h"

class LVLog;

// The receiver of a streamed log download ("getlog", "getVSALogFile"): appends the payload to the
// entry's local copy "<address>-<port>-<kind>-<name>" in the logs folder (local_log_names.h),
// so a download from the copy's size on continues it (unless told to replace it). The reply's header
// gives the entry its fields (its first `log` element, or the `response` itself) and the bytes
// to come (`Length`; none without one); the server's `LogFilename` is the copy's last name part,
// and a name with a path in it is refused: the payload is then read and dropped, nothing is
// written, and the entry gets no local path. When the disk holding the folder has less free
// space than the bytes announced, the entry is marked not-enough-space and the payload dropped.
// A copy that cannot be opened, or a write to it that fails, drops the payload (read to its
// end) and marks the receiver Failed: the entry gets no local path and the download fails.
//
// Serves one download, on the thread that sends the command (a task session's worker); its
// progress goes to the report it is given. No lock.
class ServerLogsReceiver : public ICustomCommandReceiver {
 public:
  // Percent of the announced bytes received, reported after each piece but the last.
  using ProgressReport = std::function<void(int percent)>;

  // `logsFolder` ends with '/'; `flag` is the controller's value, passed through.
  ServerLogsReceiver(const HostID& host, SharedPtr<LVLog> log, bool flag, std::string logsFolder,
                     logs::LogKind kind);
  ~ServerLogsReceiver() override;
  ServerLogsReceiver(const ServerLogsReceiver&) = delete;
  ServerLogsReceiver& operator=(const ServerLogsReceiver&) = delete;

  void SetProgressReport(ProgressReport report) { progress_ = std::move(report); }
  // The size of the entry's local copy as it stands before the download (0 when there is none,
  // or the server's name is refused): where a download that continues the copy starts.
  std::uint64_t CopySize() const;
  // The download brings the file from its start: the copy is begun anew instead of continued.
  void ReplaceCopy() { replace_ = true; }

  bool OnData(const std::uint8_t* bytes, std::size_t count) override;
  bool OnReply(const std::string& xmlText) override;
  bool IsComplete() override { return completed_; }
  // Opens the local copy for appending; when it cannot be opened, Failed.
  bool IsReady() override;
  // Closes the copy and gives the entry its local path (once every announced byte was
  // written); the entry's size is then at least the copy's, which the server's file holds.
  void Finish() override;

  // The server's name for the log had a path in it: nothing was written.
  bool Refused() const { return refused_; }
  // The local copy could not be opened or written (a full disk): the rest was dropped, and the
  // entry got no local path.
  bool Failed() const { return failed_; }
  bool Flag() const { return flag_; }

 private:
  HostID host_;
  SharedPtr<LVLog> log_;
  bool flag_;
  std::string logsFolder_;
  logs::LogKind kind_;
  ProgressReport progress_;
  bool headerSeen_ = false;
  bool completed_ = false;
  bool refused_ = false;
  bool failed_ = false;  // the copy failed to open or to take a write: later pieces are dropped
  bool replace_ = false;
  std::uint64_t remaining_ = 0;
  std::uint64_t total_ = 0;
  std::string localPath_;
  os::File file_;
  std::uint64_t end_ = 0;  // where the next bytes go in the copy
};

// The receiver of a storage service log into `logsFolder` (the console's: its configuration
// manager's logs folder; ends with '/').
SharedPtr<ServerLogsReceiver> CreateServerLogsReceiver(const HostID& host, SharedPtr<LVLog> log,
                                                       bool flag, std::string logsFolder);
