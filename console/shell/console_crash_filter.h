#pragma once

#include <string>

// Registers the crash filter for the console: reports go to the per-user configuration folder,
// the tail of the console log at `logPath` goes into them, and the message names the co-branding
// product's support address when there is one. A crash on a worker thread shows the message as
// an error box on the UI thread; a crash on the UI thread itself, whose loop cannot run any more,
// writes it to standard error and the log. Main thread, at start-up.
void InstallConsoleCrashFilter(const std::string& logPath);
