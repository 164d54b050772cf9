#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/os/folders.h"

extern char** environ;

namespace test_support {

std::string ProgramFolder() { return os::ExecutableFolder() + "/../bin"; }

ChildProcess::~ChildProcess() {
  if (pid_ > 0) Stop(SIGKILL);
  reader_.Join(os::kInfinite);
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments, std::string* error) {
  if (pid_ > 0) {
    *error = "'" + program + "' is started already";
    return false;
  }
  reader_.Join(os::kInfinite);  // the previous run's output is read to its end
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    pid_ = -1;
    *error = "cannot start '" + program + "': " + std::strerror(spawned);
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(lock_);
    consumed_ = output_.size();
    closed_ = false;
  }
  const int fd = pipe_fds[0];
  reader_.Start([this, fd] {
    Drain(fd);
    return 0u;
  }, {"child output"});
  return true;
}

void ChildProcess::Drain(int fd) {
  char chunk[4096];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    std::lock_guard<std::mutex> lock(lock_);
    if (got <= 0) {
      closed_ = true;
      arrived_.notify_all();
      break;
    }
    output_.append(chunk, size_t(got));
    arrived_.notify_all();
  }
  close(fd);
}

std::optional<std::string> ChildProcess::WaitForLine(std::string_view prefix, uint32_t timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::unique_lock<std::mutex> lock(lock_);
  for (;;) {
    for (size_t end; (end = output_.find('\n', consumed_)) != std::string::npos;) {
      std::string line = output_.substr(consumed_, end - consumed_);
      consumed_ = end + 1;
      if (line.compare(0, prefix.size(), prefix) == 0) return line;
    }
    if (closed_) return std::nullopt;
    if (arrived_.wait_until(lock, deadline) == std::cv_status::timeout) return std::nullopt;
  }
}

std::string ChildProcess::output() const {
  std::lock_guard<std::mutex> lock(lock_);
  return output_;
}

int ChildProcess::Stop(int signal) {
  if (pid_ <= 0) return -1;
  kill(pid_, signal);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  reader_.Join(os::kInfinite);  // what it wrote before it ended stays in output()
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

}  // namespace test_support
