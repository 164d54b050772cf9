#include "platform/storage_service/control/commands/event_log.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/os/clock.h"
#include "platform/os/time.h"
#include "platform/storage_service/control/commands/control_store.h"
#include "platform/storage_service/control/commands/event_actions.h"
#include "platform/storage_service/control/commands/handler_support.h"
#include "platform/storage_service/control/commands/service_commands.h"

namespace storage_service::control {
namespace {

constexpr char kEvents[] = "events";  // rows: uid, unix seconds, code, severity, parameters
enum Column { kUid, kSeconds, kCode, kSeverity, kParameters, kColumns };

// Local calendar fields as the wire writes them: year-month-day_hour:minute:second.
std::string WireTime(const os::CalendarTime& time) {
  char text[64];
  std::snprintf(text, sizeof text, "%d-%d-%d_%d:%d:%d", time.year, time.month, time.day, time.hour,
                time.minute, time.second);
  return text;
}

os::CalendarTime LocalTime(int64_t unixSeconds) {
  return os::ToLocalCalendar(os::FromUnixSeconds(unixSeconds)).value_or(os::CalendarTime{});
}

// The furthest day back a query of one day may ask for (about a hundred years).
constexpr long kMostDaysBack = 36525;

// The local calendar day `daysBack` days before today, as the unix seconds of its first and last
// second: from midnight to midnight, so a day of a daylight-saving change is 23 or 25 hours long
// and the days back are counted on the calendar, not in 24-hour steps.
std::optional<std::pair<int64_t, int64_t>> LocalDay(int daysBack) {
  os::CalendarTime today = LocalTime(os::ToUnixSeconds(os::CurrentClock().UtcNow()));
  today.hour = today.minute = today.second = today.milliseconds = 0;
  // The date alone, stepped back on a calendar without a zone.
  const auto date = os::FromUtcCalendar(today);
  if (!date) return std::nullopt;
  const auto start = os::FromLocalCalendar(os::ToUtcCalendar(*date - std::chrono::days(daysBack)));
  const auto next = os::FromLocalCalendar(os::ToUtcCalendar(*date - std::chrono::days(daysBack - 1)));
  if (!start || !next) return std::nullopt;
  return std::make_pair(os::ToUnixSeconds(*start), os::ToUnixSeconds(*next) - 1);
}

// One event as the list and the text-file actions write it.
std::string EventLine(const std::string& uid, int64_t seconds, const std::string& code,
                      const std::string& severity, const std::string& parameters) {
  return "UID=" + uid + ";code=" + code + ";sev=" + severity + ";time=" +
         WireTime(LocalTime(seconds)) + ";msg=" + parameters;
}

}  // namespace

void RecordEvent(CommandServices& services, EventCode code, EventSeverity severity,
                 std::string parameters) {
  // One line per event on the wire: line breaks in a parameter would split it.
  for (char& c : parameters) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  const int64_t now = os::ToUnixSeconds(os::CurrentClock().UtcNow());
  std::string error;
  const std::string uid = services.store.AppendNumbered(
      kEvents, kEvents,
      {std::to_string(now), std::to_string(uint32_t(code)), std::to_string(uint32_t(severity)),
       parameters},
      kMaxEvents, &error);
  if (uid.empty()) return;
  RunEventActions(services, uint32_t(code), uint32_t(severity),
                  EventLine(uid, now, std::to_string(uint32_t(code)),
                            std::to_string(uint32_t(severity)), parameters));
}

ControlReply ListEvents(CommandServices& services, const CommandLine& line) {
  const std::string asked = OptionText(line, "eventUID");
  std::optional<std::pair<int64_t, int64_t>> day;
  unsigned long long first = 0;
  if (asked.empty() || asked[0] == '-') {
    // Empty: today; "-N": the day N days back, as the console's events page steps through them.
    int daysBack = 0;
    if (!asked.empty()) {
      char* end = nullptr;
      const long back = std::strtol(asked.c_str() + 1, &end, 10);
      if (end == asked.c_str() + 1 || *end != '\0' || back < 1 || back > kMostDaysBack) {
        return ErrorReply(kStatusParameterError, "the event day '" + asked + "' is no day back");
      }
      daysBack = static_cast<int>(back);
    }
    day = LocalDay(daysBack);
    if (!day) return ErrorReply(kStatusFailed, "the local time zone gives no start of the day");
  } else if (asked != "0xffffffff" && asked != "4294967295") {
    char* end = nullptr;
    first = std::strtoull(asked.c_str(), &end, 10);
    if (end == asked.c_str() || *end != '\0') {
      return ErrorReply(kStatusParameterError, "the event UID '" + asked + "' is no number");
    }
  }
  std::string lines;
  for (auto row : services.store.Rows(kEvents)) {
    row.resize(kColumns);
    const int64_t seconds = std::strtoll(row[kSeconds].c_str(), nullptr, 10);
    if (std::strtoull(row[kUid].c_str(), nullptr, 10) < first) continue;
    if (day && (seconds < day->first || seconds > day->second)) continue;
    lines += EventLine(row[kUid], seconds, row[kCode], row[kSeverity], row[kParameters]) + "\r\n";
  }
  if (day) {
    lines += "IntervalBegin=" + WireTime(LocalTime(day->first)) +
             ";IntervalEnd=" + WireTime(LocalTime(day->second)) + "\r\n";
  }
  ControlReply reply;
  reply.payload = lines + "\r\n";
  return reply;
}

}  // namespace storage_service::control
