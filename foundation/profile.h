#pragma once

// The program a shared foundation class is working for. The management console and the
// automation library carry the same classes from one code base; where their forms differ (log
// line endings and levels, XML node kinds), the class takes the profile it serves.
enum class Profile {
  kConsole,     // the management console
  kAutomation,  // the automation library
};
