/*
 * Reads text files whole and picks lines out of them, at once or while another program still
 * appends. Both waits share one template that takes the test for a line as a callable, watches the
 * file's folder with inotify, rereads the file after a wake-up and gives up at a steady-clock
 * deadline. An offset taken with FileLength before the output is triggered keeps earlier lines
 * from matching.
 */
#include "tests/support/file_lines.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace test_support {

namespace {
std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}
}  // namespace

std::size_t FileLength(const std::string& path) {
  std::error_code missing;
  const std::uintmax_t size = std::filesystem::file_size(path, missing);
  return missing ? 0 : static_cast<std::size_t>(size);
}

std::string FileTextFrom(const std::string& path, std::size_t from) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string whole = text.str();
  // substr throws for an offset past the end, as when the file shrank since the offset was taken;
  // the comparison makes that an empty result.
  return from < whole.size() ? whole.substr(from) : "";
}

// The text "a\r\n\nb\n" gives "a", "" and "b": blank lines count, but the final line end adds no
// empty line.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

namespace {

// The first line at or after byte `from` that `matches`, with the offset just past its line end,
// waiting for the file to grow up to `timeout_ms`; a last line without its line end counts only
// when `partial` says so.
template <class Matches>
std::optional<FoundLine> WaitForMatchInFile(const std::string& path, std::size_t from, int timeout_ms, bool partial,
                                            const Matches& matches) {
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch < 0) return std::nullopt;
  // The watch is on the folder because the file may not exist yet. It is set before the first
  // read, so a write that lands between a read and the poll leaves an event queued and the poll
  // returns at once.
  inotify_add_watch(watch, std::filesystem::path(path).parent_path().c_str(), IN_MODIFY | IN_CREATE | IN_CLOSE_WRITE);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::optional<FoundLine> found;
  while (!found) {
    const std::string text = ReadWhole(path);
    for (std::size_t at = from; at < text.size() && !found;) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) {
        if (!partial) break;
        end = text.size();
      }
      std::string line = text.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // In "ab\ncd\n" read from 0, a match on "ab" gives end 3, the offset of "c", from which a
      // next wait can go on.
      if (matches(line)) found = FoundLine{line, end + 1};
      at = end + 1;
    }
    if (found) break;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Checked after the read, so a timeout of 0 still looks at the file once.
    if (left.count() <= 0) break;
    pollfd event{watch, POLLIN, 0};
    if (poll(&event, 1, static_cast<int>(left.count())) > 0) {
      char drained[4096];
      // Events left unread would make every later poll return immediately; the non-blocking
      // descriptor ends this loop once the queue is empty.
      while (read(watch, drained, sizeof drained) > 0) {
      }
    }
  }
  close(watch);
  return found;
}

}  // namespace

std::optional<std::string> WaitForLineInFile(const std::string& path, const std::string& prefix, std::size_t from,
                                             int timeout_ms) {
  auto found = WaitForMatchInFile(path, from, timeout_ms, true,
                                  [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
  if (!found) return std::nullopt;
  return found->line;
}

std::optional<FoundLine> WaitForTextInFile(const std::string& path, const std::string& text, std::size_t from,
                                           int timeout_ms) {
  return WaitForMatchInFile(path, from, timeout_ms, false,
                            [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

}  // namespace test_support
