#include "console/pages/server/format_log_name.h"

#include <cctype>
#include <ctime>
#include <optional>
#include <vector>

#include "foundation/text/format_text.h"
#include "platform/os/clock.h"
#include "platform/os/time.h"

namespace {

// The characters [first, first + count) of `part` read as a decimal number; 0 when they do not
// start with one or the number is negative.
int ReadField(const std::string& part, std::size_t first, std::size_t count) {
  if (first >= part.size()) return 0;
  const std::string field = part.substr(first, count);
  std::size_t i = 0;
  bool negative = false;
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
  int value = 0;
  for (; i < field.size() && std::isdigit(static_cast<unsigned char>(field[i])) != 0; ++i) value = value * 10 + (field[i] - '0');
  return negative ? 0 : value;
}

std::vector<std::string> SplitAtDashes(const std::string& text) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == '-') parts.emplace_back();
    else parts.back().push_back(c);
  }
  return parts;
}

}  // namespace

std::string FormatLogName(const std::string& fileName) {
  if (fileName.empty()) return fileName;
  const std::vector<std::string> parts = SplitAtDashes(fileName);
  if (parts.size() != 3) return fileName;
  std::tm when{};
  when.tm_hour = ReadField(parts[2], 0, 2);
  when.tm_min = ReadField(parts[2], 2, 2);
  when.tm_sec = ReadField(parts[2], 4, 2);
  const int year = ReadField(parts[1], 0, 4);
  const int month = ReadField(parts[1], 4, 2);
  when.tm_mday = ReadField(parts[1], 6, 2);
  // A month past December has no name to show.
  if (month <= 0 || month > 12 || year <= 0) return fileName;
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  char text[64];
  if (std::strftime(text, sizeof text, "%d %B %Y - %H:%M:%S", &when) == 0) return fileName;
  return parts[0] + " - " + text;
}

std::string SuggestedAgentLogName(const os::Clock& clock) {
  const std::optional<os::CalendarTime> local = os::ToLocalCalendar(clock.UtcNow());
  const os::CalendarTime at = local ? *local : os::ToUtcCalendar(clock.UtcNow());
  return FormatText("Log.%04d%02d%02d.%02d%02d", at.year, at.month, at.day, at.hour, at.minute);
}
