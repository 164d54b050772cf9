#include "foundation/logging/text_message_builder.h"

#include <cstdio>

#include "foundation/text/time_text.h"
#include "platform/os/clock.h"

namespace {

std::string Stamp() {
  // Date and time come from one reading, so a line written at midnight never pairs one day's
  // date with the next day's time.
  const os::CalendarTime time = LocalCalendarOf(os::UtcNow());
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d-%02d  %02d:%02d:%02d  ", time.day, time.month,
                time.hour, time.minute, time.second);
  return stamp;
}

}  // namespace

TextMessageBuilder::TextMessageBuilder(Profile profile, LogLevel level, uint32_t code,
                                       std::string_view text)
    : profile_(profile), line_(Stamp()) {
  line_ += LevelPrefix(profile, level);
  if (code != 0) {
    char codePart[24];
    std::snprintf(codePart, sizeof codePart, "code [ %X ]", static_cast<unsigned>(code));
    line_ += codePart;
    if (!text.empty()) line_ += " -";
  }
  if (!text.empty()) {
    line_ += " < ";
    line_ += text;
    line_ += " >";
  }
}

TextMessageBuilder& TextMessageBuilder::Append(std::string_view text) {
  line_ += text;
  return *this;
}

TextMessageBuilder& TextMessageBuilder::Append(char character) {
  line_ += character;
  return *this;
}

TextMessageBuilder& TextMessageBuilder::Append(char character, std::size_t count) {
  line_.append(count, character);
  return *this;
}

TextMessageBuilder& TextMessageBuilder::AppendAsteriskLine() {
  line_.append(kAsteriskLineLength, '*');
  return AppendLineFeed();
}

TextMessageBuilder& TextMessageBuilder::AppendLineFeed() { return Append('\n'); }

TextMessageBuilder& TextMessageBuilder::AppendLine(std::string_view text) { return Append(text).AppendLineFeed(); }

std::string TextMessageBuilder::GetText() {
  line_ += profile_ == Profile::kAutomation ? "\n" : "\r\n";
  return line_;
}

std::string_view TextMessageBuilder::LevelPrefix(Profile profile, LogLevel level) {
  switch (level) {
    case LogLevel::kError:
      return "ERROR  : ";
    case LogLevel::kWarning:
      return "WARNING: ";
    case LogLevel::kInfo:
      return "INFO   : ";
    case LogLevel::kDetail:
      return "       > ";
    case LogLevel::kEnter:
      return "------>> ";
    case LogLevel::kLeave:
      return "<<------ ";
    case LogLevel::kFunction:
      if (profile == Profile::kAutomation) return "FUNC   : ";
      break;
  }
  return "       : ";
}
