// The storage daemon as a child process of a test: started with its arguments, its standard
// output and error read line by line (so a test waits for the ready line instead of sleeping),
// stopped with SIGTERM or killed with SIGKILL. One owner; the destructor kills a daemon still running.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace storage_service::e2e {

// The daemon program of the build tree.
std::string DaemonPath();

class DaemonProcess {
 public:
  DaemonProcess() = default;
  ~DaemonProcess();
  DaemonProcess(const DaemonProcess&) = delete;
  DaemonProcess& operator=(const DaemonProcess&) = delete;

  // Starts the daemon; false with `error` when it cannot be spawned.
  bool Start(const std::vector<std::string>& arguments, std::string* error);

  // Reads lines until one begins with `prefix` and returns it; "" when the daemon's output
  // ends first (it exited).
  std::string WaitForLine(std::string_view prefix);

  // Starts with `arguments` and waits for the ready line; the iSCSI port, or 0 when the daemon
  // did not get ready (then `error` holds what it printed).
  uint16_t StartReady(const std::vector<std::string>& arguments, std::string* error);

  // Sends `signal`, then the exit status (-1 when the signal ended it).
  int Stop(int signal);
  // Stop(SIGTERM).
  int Terminate();
  // SIGKILL and reap.
  void Kill();
  // Waits for the daemon to end by itself; its exit status.
  int Wait();

  // The daemon's process id while it runs, else -1.
  pid_t pid() const { return pid_; }

  // Everything read from the daemon's output so far.
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int stdout_fd_ = -1;
  std::string pending_;  // read but not yet handed out
  std::string output_;
};

// The control port that the daemon's last ready line names; 0 when it printed none.
uint16_t ControlPortOf(const DaemonProcess& daemon);

// A temporary folder removed with everything in it at destruction.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Sets a node's data folder up before its first start: a sparse image of `megabytes` MiB at
// C:\<image>, and the configuration files with the given records (record_file.h's form).
void PrepareDataFolder(const std::string& data, const std::string& image, unsigned megabytes,
                       const std::string& devices_conf, const std::string& targets_conf);

// How often `part` stands in `text` (a log's lines, a report).
size_t Occurrences(const std::string& text, const std::string& part);

// The daemon's arguments for a node on loopback with ephemeral ports in `data`.
std::vector<std::string> LoopbackArguments(const std::string& data,
                                           std::vector<std::string> more = {});

}  // namespace storage_service::e2e
