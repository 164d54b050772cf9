/*
 * Runs the daemon as a child whose standard output and error share one pipe, read with blocking
 * calls. What is read goes both to pending_, from which WaitForLine cuts lines, and to output_,
 * which keeps the full text for messages and searches. Start comes before the waiting calls; Stop
 * and Kill end in Wait, which reaps the child and reads the pipe to its end.
 */
#include "platform/storage_service/e2e/tests/daemon_process.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "build_tree_paths.h"

extern char** environ;

namespace storage_service::e2e {

std::string DaemonPath() { return std::string(LUMIVANE_BINARY_DIR "/bin/lumivane-storage-service"); }

DaemonProcess::~DaemonProcess() {
  // Kill goes through Wait, which still reads the pipe, so the descriptor is closed only
  // afterwards.
  if (pid_ > 0) Kill();
  if (stdout_fd_ >= 0) close(stdout_fd_);
}

bool DaemonProcess::Start(const std::vector<std::string>& arguments, std::string* error) {
  int pipe_fds[2];
  // Close-on-exec keeps both pipe ends out of the child; the copies dup2 makes for its output do
  // not carry the flag.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  const std::string program = DaemonPath();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this write end, read would never report the end of output after the
  // daemon exits.
  close(pipe_fds[1]);
  // posix_spawn returns the error number, and pid_ is not reliable after a failure.
  if (spawned != 0) {
    close(pipe_fds[0]);
    pid_ = -1;
    *error = "cannot start '" + program + "': " + std::strerror(spawned);
    return false;
  }
  stdout_fd_ = pipe_fds[0];
  return true;
}

std::string DaemonProcess::WaitForLine(std::string_view prefix) {
  for (;;) {
    const size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      // A line that does not match leaves pending_ for good, so lines have to be awaited in the
      // order they are printed.
      if (line.compare(0, prefix.size(), prefix) == 0) return line;
      continue;
    }
    char chunk[4096];
    const ssize_t got = stdout_fd_ >= 0 ? read(stdout_fd_, chunk, sizeof chunk) : 0;
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return {};
    pending_.append(chunk, size_t(got));
    output_.append(chunk, size_t(got));
  }
}

uint16_t DaemonProcess::StartReady(const std::vector<std::string>& arguments, std::string* error) {
  if (!Start(arguments, error)) return 0;
  const std::string ready = WaitForLine("ready ");
  // In "ready control=4001 service=4002 iscsi=4003" the number starts 6 characters after the match
  // and gives 4003; the empty string returned at the end of output takes the error path.
  const size_t at = ready.find("iscsi=");
  if (at == std::string::npos) {
    *error = "the daemon did not get ready; it printed: " + output_;
    return 0;
  }
  return uint16_t(std::stoul(ready.substr(at + 6)));
}

int DaemonProcess::Wait() {
  if (pid_ <= 0) return -1;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // Once reaped, the id may pass to another process, so nothing may signal it again.
  pid_ = -1;
  // Drain what the daemon wrote before it ended.
  while (!WaitForLine("\x01").empty()) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int DaemonProcess::Stop(int signal) {
  // kill with -1 would signal every process the test may reach.
  if (pid_ <= 0) return -1;
  kill(pid_, signal);
  return Wait();
}

int DaemonProcess::Terminate() { return Stop(SIGTERM); }

void DaemonProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  Wait();
}

TemporaryFolder::TemporaryFolder() {
  char folder[] = "/tmp/storage-e2e-XXXXXX";
  if (mkdtemp(folder) != nullptr) path_ = folder;
}

TemporaryFolder::~TemporaryFolder() {
  if (!path_.empty()) std::filesystem::remove_all(path_);
}

void PrepareDataFolder(const std::string& data, const std::string& image, unsigned megabytes,
                       const std::string& devices_conf, const std::string& targets_conf) {
  namespace fs = std::filesystem;
  const fs::path root = data;
  fs::create_directories(root / "config");
  fs::create_directories(root / "volumes" / "C");
  // resize_file needs an existing file, so one byte creates it; widening before the shift keeps
  // 4096 MiB and more from overflowing 32 bits.
  std::ofstream(root / "volumes" / "C" / image).put('\0');
  fs::resize_file(root / "volumes" / "C" / image, uintmax_t(megabytes) << 20);
  std::ofstream(root / "config" / "devices.conf") << devices_conf;
  std::ofstream(root / "config" / "targets.conf") << targets_conf;
}

uint16_t ControlPortOf(const DaemonProcess& daemon) {
  const std::string& output = daemon.output();
  const std::size_t control = output.rfind("ready control=");
  if (control == std::string::npos) return 0;
  return static_cast<uint16_t>(std::strtoul(output.c_str() + control + 14, nullptr, 10));
}

std::vector<std::string> LoopbackArguments(const std::string& data, std::vector<std::string> more) {
  std::vector<std::string> arguments = {"--data", data, "--listen", "127.0.0.1",
                                        "--control-port", "0", "--service-port", "0",
                                        "--iscsi-port", "0", "--system-log", data + "/system-log.sock"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  // Moving on by one character counts overlapping matches: "aa" stands twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace storage_service::e2e
