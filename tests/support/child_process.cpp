#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/os/error.h"
#include "platform/os/folders.h"
#include "platform/os/process.h"

namespace test_support {

std::string ProgramFolder() { return os::ExecutableFolder() + "/../bin"; }

std::string ChildProcess::FindProgram(std::string_view name) { return os::FindProgram(name); }

ChildProcess::ChildProcess() = default;

ChildProcess::~ChildProcess() {
  if (IsRunning()) Stop(SIGKILL);
  CloseInput();
  reader_.Join(os::kInfinite);
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                         std::string* error, Input input) {
  if (IsRunning()) {
    *error = "'" + program + "' is started already";
    return false;
  }
  if (process_ != nullptr) Finish();
  reader_.Join(os::kInfinite);  // the previous run's output is read to its end
  CloseInput();
  int output_pipe[2], input_pipe[2] = {-1, -1};
  if (pipe2(output_pipe, O_CLOEXEC) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  const int null = input == Input::kEmpty ? open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;
  if (input == Input::kPipe && pipe2(input_pipe, O_CLOEXEC) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    close(output_pipe[0]);
    close(output_pipe[1]);
    return false;
  }
  os::ProcessOptions options;
  options.program = program;
  options.arguments = arguments;
  options.standard_input = input == Input::kPipe ? input_pipe[0] : null;
  options.standard_output = output_pipe[1];
  options.standard_error = output_pipe[1];
  // A test or program killed with SIGKILL must leave no node on the shared addresses.
  options.killed_with_starter = true;
  // A session of its own: a node a test froze (SIGSTOP) is then no stopped job of the test's
  // group, whose orphaning (the shell that started the test ends first) would have the kernel
  // hang up and continue that whole group, ending the frozen node with SIGHUP.
  options.new_session = true;
  const os::ErrorCode started = os::Process::Start(options, &process_);
  close(output_pipe[1]);
  if (null >= 0) close(null);
  if (input_pipe[0] >= 0) close(input_pipe[0]);
  if (started != os::kErrorSuccess) {
    close(output_pipe[0]);
    if (input_pipe[1] >= 0) close(input_pipe[1]);
    *error = "cannot start '" + program + "': " + os::ErrorText(started);
    return false;
  }
  input_fd_ = input_pipe[1];
  {
    std::lock_guard<std::mutex> lock(lock_);
    consumed_ = output_.size();
    closed_ = false;
  }
  const int fd = output_pipe[0];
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

bool ChildProcess::WriteInput(std::string_view text) {
  if (input_fd_ < 0) return false;
  // A child that has closed its input raises SIGPIPE: held back in this thread and taken away,
  // so the write fails with EPIPE instead of ending the test.
  sigset_t pipe_signal, previous;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  bool written = true;
  for (size_t done = 0; done < text.size();) {
    const ssize_t wrote = write(input_fd_, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      written = false;
      if (errno == EPIPE) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
        }
      }
      break;
    }
    done += size_t(wrote);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return written;
}

void ChildProcess::CloseInput() {
  if (input_fd_ >= 0) close(input_fd_);
  input_fd_ = -1;
}

std::string ChildProcess::output() const {
  std::lock_guard<std::mutex> lock(lock_);
  return output_;
}

bool ChildProcess::IsRunning() const { return process_ != nullptr && !process_->HasEnded(); }

bool ChildProcess::IsStarted() const { return process_ != nullptr; }

pid_t ChildProcess::pid() const { return IsRunning() ? process_->id() : -1; }

int ChildProcess::Finish() {
  const int status = process_->ExitStatus().value_or(-1);
  process_.reset();
  reader_.Join(os::kInfinite);  // what it wrote before it ended stays in output()
  return status;
}

std::optional<int> ChildProcess::WaitForExit(uint32_t timeout_ms) {
  if (process_ == nullptr || process_->Wait(timeout_ms) != os::kErrorSuccess) return std::nullopt;
  return Finish();
}

int ChildProcess::Stop(int signal) {
  if (process_ == nullptr) return -1;
  process_->Signal(signal);
  process_->Wait(os::kInfinite);
  return Finish();
}

bool ChildProcess::Signal(int signal) const {
  return IsRunning() && process_->Signal(signal) == os::kErrorSuccess;
}

bool ChildProcess::Queue(int signal, int value) const {
  return IsRunning() && process_->Queue(signal, value) == os::kErrorSuccess;
}

ChildProcess::RunResult ChildProcess::Run(const std::string& program, const std::vector<std::string>& arguments,
                                          std::string_view input, uint32_t timeout_ms) {
  RunResult result;
  ChildProcess child;
  if (!child.Start(program, arguments, &result.error, Input::kPipe)) return result;
  // Written beside the wait, so that the time limit holds for a child that reads no input.
  std::thread writer([&child, input] {
    child.WriteInput(input);
    child.CloseInput();
  });
  if (const std::optional<int> status = child.WaitForExit(timeout_ms)) {
    result.exit_status = *status;
  } else {
    result.exit_status = child.Stop(SIGKILL);
    result.error = "'" + program + "' still ran after " + std::to_string(timeout_ms) + " ms and was killed";
  }
  writer.join();  // the child's end broke its pipe
  result.output = child.output();
  return result;
}

}  // namespace test_support
