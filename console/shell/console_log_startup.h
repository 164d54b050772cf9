#pragma once

#include <string>

namespace os {
struct CalendarTime;
}

// The console log's part of the application's start-up and exit.

// The log file name for a start at the local time `start`:
// "lvconsolelog.YYYYMMDD.hhmmss.log".
std::string ConsoleLogFileName(const os::CalendarTime& start);

// Opens the process-wide console log under the name of the local time now, in the console-log
// folder of the configuration manager, keeping a same-named earlier log as its backup, and
// returns the log file's path. Called on the main thread once the command line has been read.
std::string OpenConsoleLogAtStartup();

// Closes and releases the process-wide console log at exit.
void CloseConsoleLogAtExit();
