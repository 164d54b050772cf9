#pragma once

#include <cstdint>
#include <string>

#include "control_client/connection/custom_command_receiver.h"
#include "control_client/logs/local_log_names.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/file.h"

class LVLog;

// The receiver of a streamed log download ("getlog", "getVSALogFile"): writes the payload to
// the entry's local copy "<address>-<port>-<kind>-<name>" in the logs folder (names made safe,
// local_log_names.h) and sets the entry's local path. When the disk holding the folder has less
// free space than the bytes announced, it sets the entry's not-enough-space flag and discards
// the payload. Used on the thread that sends the command.
class ServerLogsReceiver : public ICustomCommandReceiver {
 public:
  // `logsFolder` ends with '/'; `flag` is the controller's value, passed through.
  ServerLogsReceiver(const HostID& host, SharedPtr<LVLog> log, bool flag, std::string logsFolder,
                     logs::LogKind kind);
  ~ServerLogsReceiver() override;
  ServerLogsReceiver(const ServerLogsReceiver&) = delete;
  ServerLogsReceiver& operator=(const ServerLogsReceiver&) = delete;

  bool OnData(const std::uint8_t* bytes, std::size_t count) override;
  // Takes the announced size ("LogSize") from the header.
  bool OnReply(const std::string& xmlText) override;
  bool IsComplete() override { return received_ >= expected_; }
  // Opens the local copy; false when the entry's name gives no safe path or it cannot be
  // created.
  bool IsReady() override;
  void Finish() override { file_.Close(); }

  std::uint64_t Received() const { return received_; }
  bool Flag() const { return flag_; }

 private:
  HostID host_;
  SharedPtr<LVLog> log_;
  bool flag_;
  std::string logsFolder_;
  logs::LogKind kind_;
  os::File file_;
  std::uint64_t expected_ = 0;
  std::uint64_t received_ = 0;
};

// The receiver of a storage service log into `logsFolder` (the console's: its configuration
// manager's logs folder; ends with '/').
SharedPtr<ServerLogsReceiver> CreateServerLogsReceiver(const HostID& host, SharedPtr<LVLog> log,
                                                       bool flag, std::string logsFolder);
