#pragma once

// The console program's version as its start banner shows it: the file version of the program's
// version resource as four comma-separated numbers ("0,0,0,0" for a program without one), and
// the date ("Mmm dd yyyy") and time ("hh:mm:ss") of the build. Any thread.
struct ConsoleVersion {
  const char* fileVersion;
  const char* buildDate;
  const char* buildTime;
};

ConsoleVersion GetConsoleVersion();
