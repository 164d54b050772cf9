/*
 * Decides whether a statement is wanted, builds its text and hands it to the logger as one string.
 * WriteLog only gathers its variable arguments for WriteLogV, which asks LogEnabled first, so a
 * disabled statement is never formatted. The message is built in a stack buffer, then
 * FormatLogLine joins it to prefix and source and runs CutStrings over the result. Nothing is kept
 * between calls.
 */
#include "platform/storage_service/plugin_api/log_writer.h"

#include <cstdio>
#include <cstring>

#include "platform/os/clock.h"
#include "platform/os/thread.h"
#include "platform/os/time.h"

namespace ssc {

bool LogEnabled(const LoggerObject* logger, int severity, int category) {
  if (logger == nullptr) return false;
  if (severity == kLogAlways) return true;
  // The range check must precede the shift, since shifting by a negative count or by 32 is
  // undefined.
  return logger->Level >= severity && category >= 0 && category < 32 &&
         (logger->CategoryMask & (1u << category)) != 0;
}

void CutStrings(std::string& line, const char* const* texts, uint32_t count) {
  if (texts == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) {
    // An empty text is found at every position and erases nothing, so the loop below would never
    // end.
    if (texts[i] == nullptr || texts[i][0] == '\0') continue;
    const size_t length = std::strlen(texts[i]);
    for (size_t at = line.find(texts[i]); at != std::string::npos; at = line.find(texts[i], at)) {
      line.erase(at, length);
    }
  }
}

std::string FormatLogLine(LoggerObject& logger, int category, std::string_view source,
                          std::string_view message) {
  const auto local = os::ToLocalCalendar(os::CurrentClock().UtcNow()).value_or(os::CalendarTime{});
  const char* category_text = logger.GetCategoryText(category);
  char prefix[96];
  std::snprintf(prefix, sizeof prefix, "%d/%d %d:%02d:%02d.%03d %x %s", local.month, local.day,
                local.hour, local.minute, local.second, local.milliseconds,
                os::CurrentThreadId(), category_text != nullptr ? category_text : "");
  std::string line(prefix);
  line.append(source).append(": ").append(message);
  // The count first: a logger's list only grows, so it never exceeds the array read after it.
  const uint32_t cut_count = logger.GetCutStringCount();
  // Runs on the joined line, so prefix and source are covered too, and before the line break
  // check, since a cut may take the final break.
  CutStrings(line, logger.GetCutStrings(), cut_count);
  if (line.empty() || line.back() != '\n') line.push_back('\n');
  return line;
}

void WriteLogV(LoggerObject* logger, int severity, int category, std::string_view source,
               const char* format, va_list arguments) {
  if (!LogEnabled(logger, severity, category)) return;
  char message[2048];
  std::vsnprintf(message, sizeof message, format, arguments);
  logger->WriteLine(FormatLogLine(*logger, category, source, message).c_str());
}

void WriteLog(LoggerObject* logger, int severity, int category, std::string_view source,
              const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  WriteLogV(logger, severity, category, source, format, arguments);
  va_end(arguments);
}

}  // namespace ssc
