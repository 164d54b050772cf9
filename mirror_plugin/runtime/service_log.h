// The statements of the service log. Each tests its gate before it allocates or formats
// anything, because trace statements stand at the entry and exit of nearly every method:
//   LogWrite (severity, category, ...)  written when the logger's Level is at least the severity
//                                       and its CategoryMask has the category's bit;
//   LogError (category, ...)            written whenever a logger is set (failures);
//   LV_ASSERT (condition)               a LogError of the assertion category when the condition
//                                       is false; execution goes on.
// The shorthands LogAlways, LogInfo and LogDetail are the statements of the plug-in's own
// category (21) at the levels always, 1 and 3. Messages begin with the class-qualified method
// name, a colon and a blank. Any thread may write; nothing is written before the service has
// handed over its logger.
#pragma once

#include <cstddef>
#include <cstdint>

namespace duplane {

inline constexpr int kSeverityInfo = 1;
inline constexpr int kSeverityWarning = 2;
inline constexpr int kSeverityDetail = 3;

// Whether a LogWrite of `severity` in `category` would be written now.
bool LogEnabled(int severity, int category);

// The gate of statements whose category is held in a variable (the locks keep one): severity 3,
// and a negative category always passes the mask, one of 30 or more never does.
bool LogVariableCategoryEnabled(int category);

void LogWrite(int severity, int category, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void LogError(int category, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A severity-3 statement of a category held in a variable.
void LogWithCategory(int category, const char* format, ...) __attribute__((format(printf, 2, 3)));

void LogAlways(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogDetail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// LogDetail followed by a hex dump of `count` bytes at `data`.
void LogDetailDump(const void* data, size_t count, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Writes "assertion failed: <source>:<line> (<condition>)"; `source` is shown without folders
// and extension.
void LogAssertFailed(const char* source, int line, const char* condition);

}  // namespace duplane

#define LV_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : ::duplane::LogAssertFailed(__FILE__, __LINE__, #condition))
