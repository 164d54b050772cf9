// Writing lines to the service's logger object (logger.h) the way the service's own modules do:
// gated by the logger's Level and CategoryMask, prefixed with the local date, time and thread,
// with the logger's secret texts cut out. Safe from any thread.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/storage_service/plugin_api/logger.h"

namespace ssc {

// Severities of a statement: 0 is written whatever the level (failures), 1 is important, 3 the
// most detailed.
inline constexpr int kLogAlways = 0;
inline constexpr int kLogInfo = 1;
inline constexpr int kLogDetail = 3;

// Whether a statement of `severity` in `category` would be written.
bool LogEnabled(const LoggerObject* logger, int severity, int category);

// The line as it is handed to the logger: "M/D h:mm:ss.mmm <thread id in hex> <category text>"
// then `source`, ": " and the message, with every cut string removed and a line break at the
// end.
std::string FormatLogLine(LoggerObject& logger, int category, std::string_view source,
                          std::string_view message);

// Formats and writes a statement when LogEnabled allows it; nothing without a logger.
void WriteLog(LoggerObject* logger, int severity, int category, std::string_view source,
              const char* format, ...) __attribute__((format(printf, 5, 6)));
void WriteLogV(LoggerObject* logger, int severity, int category, std::string_view source,
               const char* format, va_list arguments);

// Removes every occurrence of each of the `count` texts from `line`.
void CutStrings(std::string& line, const char* const* texts, uint32_t count);

}  // namespace ssc
