#include "mirror_plugin/e2e/tests/stop_at_log_line.h"
#include "tests/support/freeze.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace duplane::e2e {

StopAtLogLine::StopAtLogLine(const std::string& log_path, std::string line, pid_t pid, std::chrono::seconds limit)
    : line_(std::move(line)) {
  // The log's end is taken here, before anything the test does next can write the line.
  log_ = ::open(log_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (log_ >= 0) ::lseek(log_, 0, SEEK_END);
  changes_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (changes_ >= 0) ::inotify_add_watch(changes_, log_path.c_str(), IN_MODIFY);
  if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
  if (log_ >= 0 && changes_ >= 0 && wake_[0] >= 0) thread_ = std::thread([this, pid, limit] { Watch(pid, limit); });
}

StopAtLogLine::~StopAtLogLine() {
  if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
  if (thread_.joinable()) thread_.join();
  for (int fd : {log_, changes_, wake_[0], wake_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

bool StopAtLogLine::Stopped() {
  if (thread_.joinable()) thread_.join();
  return stopped_.load();
}

void StopAtLogLine::Watch(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string text;  // what was read and not yet searched, and the end of what was
  char chunk[65536];
  while (true) {
    for (ssize_t got; (got = ::read(log_, chunk, sizeof chunk)) > 0;) text.append(chunk, size_t(got));
    if (text.find(line_) != std::string::npos) {
      stopped_ = test_support::FreezeChild(pid);
      return;
    }
    // A line written in two pieces is found once its second arrives.
    text.erase(0, text.size() - std::min(text.size(), line_.size()));
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd waits[2] = {{changes_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(waits, 2, int(std::min<long long>(left.count(), 1000))) < 0) return;
    if (waits[1].revents != 0) return;
    while (::read(changes_, chunk, sizeof chunk) > 0) {
    }
  }
}

}  // namespace duplane::e2e
