/*
 * Searches captured output for whole log lines of the provider; the yes-or-no question is the
 * count compared with zero.
 */
#include "shadow_provider/tests/log_lines.h"

#include <regex>

namespace snapwright_test {

int CountLogLines(const std::string& output, const std::string& text) {
  const std::string line = "prov: " + text + (text.ends_with('\n') ? "" : "\r\n");
  static const std::regex kTime(R"([ 1]\d/[ 1-3]\d [ 12]\d:[0-5]\d:[0-5]\d )");
  int count = 0;
  for (std::size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1)) {
    // The tag must stand exactly 15 characters into its line: at 15 in the first line, or with a
    // newline at `at - 16` in a later one. The debugger copy, which starts with the tag, is
    // skipped this way.
    if (at < 15 || (at > 15 && output[at - 16] != '\n')) continue;
    if (std::regex_match(output.substr(at - 15, 15), kTime)) ++count;
  }
  return count;
}

bool HasLogLine(const std::string& output, const std::string& text) { return CountLogLines(output, text) > 0; }

}  // namespace snapwright_test
