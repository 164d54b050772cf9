#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/profile.h"

// Levels of a log line; each has a nine-character prefix. Values outside this list are allowed
// and get the blank prefix "       : ".
enum class LogLevel : int {
  kError = 1,     // "ERROR  : "
  kWarning = 2,   // "WARNING: "
  kInfo = 3,      // "INFO   : "
  kDetail = 5,    // "       > "
  kEnter = 6,     // "------>> "
  kLeave = 7,     // "<<------ "
  kFunction = 8,  // "FUNC   : " in the automation library; the blank prefix in the console
};

// Builds one log line: the local date "%d-%m", two blanks, the local time "%H:%M:%S", two
// blanks, the level prefix, then "code [ %X ]" for a non-zero code (followed by " -" when a
// context text is given too) and " < text >" for a non-empty context text. The caller appends
// the message and takes the finished line with GetText, which ends it with the profile's line
// end: CR LF in the console, LF in the automation library.
//
// The stamp is one reading of the operating-system layer's current clock in local time. A
// builder is a local object of one thread.
class TextMessageBuilder {
 public:
  TextMessageBuilder(Profile profile, LogLevel level, uint32_t code, std::string_view text);
  TextMessageBuilder(const TextMessageBuilder&) = delete;
  TextMessageBuilder& operator=(const TextMessageBuilder&) = delete;

  TextMessageBuilder& Append(std::string_view text);
  TextMessageBuilder& Append(char character);
  // `character` `count` times (none for 0).
  TextMessageBuilder& Append(char character, std::size_t count);
  // kAsteriskLineLength asterisks and a line feed: the rule between parts of a long entry.
  TextMessageBuilder& AppendAsteriskLine();
  // One line feed ("\n", whatever the profile's line end).
  TextMessageBuilder& AppendLineFeed();
  // `text`, then a line feed.
  TextMessageBuilder& AppendLine(std::string_view text);

  // Appends the line end and returns the whole line; each call appends one more line end.
  std::string GetText();

  static constexpr std::size_t kAsteriskLineLength = 74;

  // The nine-character prefix of `level` in `profile`.
  static std::string_view LevelPrefix(Profile profile, LogLevel level);

 private:
  Profile profile_;
  std::string line_;
};
