#pragma once

#include <string>

// The text the log selector shows for a server's log file named "<name>-YYYYMMDD-hhmmss...":
// "<name> - DD Month YYYY - hh:mm:ss". Any other name (not three parts between "-", a year or
// month that does not read as one) is shown as it stands.
std::string FormatLogName(const std::string& fileName);

namespace os {
class Clock;
}

// The name a saved agent log is offered under: "Log.YYYYMMDD.hhmm" of the clock's local time.
std::string SuggestedAgentLogName(const os::Clock& clock);
