#pragma once

// The console program's version as its start banner shows it: the file version as four
// comma-separated numbers, and the date ("Mmm dd yyyy") and time ("hh:mm:ss") of the build.
struct ConsoleVersion {
  const char* fileVersion;
  const char* buildDate;
  const char* buildTime;
};

ConsoleVersion GetConsoleVersion();
