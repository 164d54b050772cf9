#include "console/shell/console_log_startup.h"

#include <cstdio>

#include "console/model/configuration_manager.h"
#include "console/services/log_manager.h"
#include "foundation/text/time_text.h"
#include "platform/os/clock.h"
#include "platform/os/time.h"

std::string ConsoleLogFileName(const os::CalendarTime& start) {
  char name[64];
  std::snprintf(name, sizeof name, "lvconsolelog.%02u%02u%02u.%02u%02u%02u.log",
                static_cast<unsigned>(start.year), static_cast<unsigned>(start.month),
                static_cast<unsigned>(start.day), static_cast<unsigned>(start.hour),
                static_cast<unsigned>(start.minute), static_cast<unsigned>(start.second));
  return name;
}

std::string OpenConsoleLogAtStartup() {
  const std::string name = ConsoleLogFileName(LocalCalendarOf(os::UtcNow()));
  const std::string folder = GetConfigurationManager().GetConsoleLogFolder();
  GetLogManager().Open(name, folder, true);
  return folder + name;
}

void CloseConsoleLogAtExit() { ReleaseLogManager(); }
