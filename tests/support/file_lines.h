// Lines of text files that programs under test write, read as they grow.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// The lines of `text`, each without its line end (LF or CR LF).
std::vector<std::string> LinesOf(const std::string& text);

// The file's length in bytes, 0 when it does not exist yet: where a wait for the lines a
// program is about to write begins.
std::size_t FileLength(const std::string& path);

// What the file holds from byte `from` on; empty when it does not exist or is no longer.
std::string FileTextFrom(const std::string& path, std::size_t from);

// The first line that begins with `prefix` in the file at or after byte `from`, waiting for
// the file to grow up to `timeout_ms` (inotify on its folder, no sleeping).
std::optional<std::string> WaitForLineInFile(const std::string& path, const std::string& prefix, std::size_t from,
                                             int timeout_ms);

// A whole line of a file and the byte offset just past its line end.
struct FoundLine {
  std::string line;
  std::size_t end = 0;
};

// The first whole line that holds `text` in the file at or after byte `from`, waiting as
// WaitForLineInFile does.
std::optional<FoundLine> WaitForTextInFile(const std::string& path, const std::string& text, std::size_t from,
                                           int timeout_ms);

}  // namespace test_support
