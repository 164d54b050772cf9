// The management console program: the process-wide objects with the application object, then
// its start-up, message loop and exit. "--help" prints the usage before anything starts.
#include <cstdio>
#include <string>
#include <vector>

#include "console/shell/console_command_line_info.h"
#include "console/shell/console_globals.h"
#include "console/shell/lumivane_management_console_app.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  if (AsksForConsoleUsage(arguments)) return std::fputs(kConsoleUsage, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
  ConsoleGlobals globals(std::move(arguments));
  return globals.App().Run();
}
