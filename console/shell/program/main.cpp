// The management console program: the process-wide objects with the application object, then
// its start-up, message loop and exit.
#include <string>
#include <vector>

#include "console/shell/console_globals.h"
#include "console/shell/lumivane_management_console_app.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  ConsoleGlobals globals(std::move(arguments));
  return globals.App().Run();
}
