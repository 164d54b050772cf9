#include "console/services/console_version.h"

ConsoleVersion GetConsoleVersion() { return {LUMIVANE_CONSOLE_FILE_VERSION, __DATE__, __TIME__}; }
