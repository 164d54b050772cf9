/*
 * Runs a child whose two output streams go to separate memory files, waits for it or kills it at
 * the time limit, and only then reads both files into the result. Failures before the start return
 * early with just the error text, while a killed program still yields what it had written.
 */
#include "tests/support/program_streams.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <memory>

#include "platform/os/clock.h"
#include "platform/os/error.h"
#include "platform/os/process.h"

namespace test_support {
namespace {

// A file in memory that the child writes one stream to; read back after its end, so that no
// pipe fills while the test waits.
class MemoryFile {
 public:
  explicit MemoryFile(const char* name) : fd_(memfd_create(name, MFD_CLOEXEC)) {}
  ~MemoryFile() {
    if (fd_ >= 0) close(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  int fd() const { return fd_; }
  // Reads at explicit offsets, because the file position is shared with the child and stands where
  // its writes left it. For 5000 bytes the reads give 4096, 904 and then 0, which ends the loop; a
  // read error ends it too, with the text so far.
  std::string Contents() const {
    std::string text;
    char chunk[4096];
    for (off_t at = 0;;) {
      const ssize_t got = pread(fd_, chunk, sizeof chunk, at);
      if (got <= 0) return text;
      text.append(chunk, size_t(got));
      at += got;
    }
  }

 private:
  int fd_;
};

}  // namespace

ProgramStreams RunKeepingStreamsApart(const std::string& program, const std::vector<std::string>& arguments,
                                      std::optional<std::vector<std::string>> environment, uint32_t timeout_ms) {
  ProgramStreams result;
  MemoryFile output("stdout"), errors("stderr");
  const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (output.fd() < 0 || errors.fd() < 0 || input < 0) {
    if (input >= 0) close(input);
    result.error = "cannot make the files of the streams";
    return result;
  }
  os::ProcessOptions options;
  options.program = program;
  options.arguments = arguments;
  options.standard_input = input;
  options.standard_output = output.fd();
  options.standard_error = errors.fd();
  options.environment = std::move(environment);
  options.killed_with_starter = true;
  std::unique_ptr<os::Process> process;
  const os::ErrorCode started = os::Process::Start(options, &process);
  // Closed before the result is checked, so that the failed and the successful start both release
  // it.
  close(input);
  if (started != os::kErrorSuccess) {
    result.error = "cannot start '" + program + "': " + os::ErrorText(started);
    return result;
  }
  int status = -1;
  if (process->Wait(timeout_ms, &status) != os::kErrorSuccess) {
    process->Signal(SIGKILL);
    // Waits again after SIGKILL, so that the child is gone and its output final before the files
    // are read.
    process->Wait(os::kInfinite);
    result.error = "'" + program + "' still ran after " + std::to_string(timeout_ms) + " ms and was killed";
  } else {
    result.exit_status = status;
  }
  result.standard_output = output.Contents();
  result.standard_error = errors.Contents();
  return result;
}

}  // namespace test_support
