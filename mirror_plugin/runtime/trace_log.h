// The standard-error trace log: a second, smaller log with a level of its own (the "loglevel"
// initialisation key and the "SetLogLevel" request set it), written straight to the process's
// standard error. A statement is a prefix "M/D h:mm:ss.mmm <thread> <marker><function>: " and its
// message, each one write; lines of different threads may interleave between the two. Any
// thread may write.
#pragma once

#include <cstdint>
#include <limits>

namespace duplane {

// Markers and the levels they are written at.
inline constexpr char kTraceLvError[] = "Lv: *** ";  // 1
inline constexpr char kTraceLvWarning[] = "Lv: *";   // 2
inline constexpr char kTraceLvInfo[] = "Lv: ";       // 3
inline constexpr char kTraceLvEnter[] = "Lv -> ";    // 3
inline constexpr char kTraceLvLeave[] = "Lv <- ";    // 3
inline constexpr char kTraceLvAssert[] = "Lv: *ASSERT* ";
inline constexpr char kTraceHaError[] = "HA: *** ";    // 1
inline constexpr char kTraceHaWarning[] = "HA: *";     // 2
inline constexpr char kTraceHaInfo[] = "HA: ";         // 1
inline constexpr char kTraceHaLeave[] = "HA <- ";      // 3
inline constexpr char kTraceSscError[] = "Ssc: *** ";  // 1
inline constexpr char kTraceSscWarning[] = "Ssc: *";   // 2
inline constexpr char kTraceSscEnter[] = "Ssc -> ";    // 3
inline constexpr char kTraceSscLeave[] = "Ssc <- ";    // 3
inline constexpr char kTraceSscAssert[] = "Ssc: *ASSERT* ";

inline constexpr int32_t kTraceErrorLevel = 1;
inline constexpr int32_t kTraceWarningLevel = 2;
inline constexpr int32_t kTraceDetailLevel = 3;
// Assertion reports are written whatever the level.
inline constexpr int32_t kTraceAlways = std::numeric_limits<int32_t>::min();

// The trace log's level: 3 when the module is loaded.
int32_t TraceLogLevel();
void SetTraceLogLevel(int32_t level);

// Writes the prefix with the local time, the thread id, `marker` and `function`.
void LvLogPrefix(const char* marker, const char* function);
// Writes the formatted message (cut at 2047 characters); a final lone line feed becomes CR LF.
void LvLogPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A whole statement of `level`: prefix and message, when the trace log level is at least it.
void LvTrace(int32_t level, const char* marker, const char* function, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

}  // namespace duplane
