#include "foundation/logging/text_message_builder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/os/clock.h"

namespace {

using namespace std::chrono;

// Lines stamped at 2026-12-16 23:05:09 UTC, with the local zone set to UTC so that the stamp is
// known byte for byte.
class TextMessageBuilderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("TZ", "UTC0", 1);
    tzset();
  }

  os::ManualClock clock_{1000, os::UtcTime{sys_days{year{2026} / 12 / 16} + 23h + 5min + 9s}};
  os::ScopedClockOverride useClock_{clock_};
};

TEST_F(TextMessageBuilderTest, ConsoleLinesLayOutStampPrefixCodeAndCrLf) {
  struct Case {
    LogLevel level;
    uint32_t code;
    const char* context;
    const char* message;
    const char* expected;
  };
  const Case cases[] = {
      {LogLevel::kInfo, 0, "", "m", "16-12  23:05:09  INFO   : m\r\n"},
      {LogLevel::kError, 87, "", "x", "16-12  23:05:09  ERROR  : code [ 57 ]x\r\n"},
      {LogLevel::kError, 0x80040005, "", "", "16-12  23:05:09  ERROR  : code [ 80040005 ]\r\n"},
      {LogLevel::kError, 5, "ctx", "!", "16-12  23:05:09  ERROR  : code [ 5 ] - < ctx >!\r\n"},
      {LogLevel::kWarning, 0, "ctx", "", "16-12  23:05:09  WARNING:  < ctx >\r\n"},
      {LogLevel::kDetail, 0, "", "d", "16-12  23:05:09         > d\r\n"},
      {LogLevel::kEnter, 0, "", "in", "16-12  23:05:09  ------>> in\r\n"},
      {LogLevel::kLeave, 0, "", "out", "16-12  23:05:09  <<------ out\r\n"},
      {LogLevel{4}, 0, "", "?", "16-12  23:05:09         : ?\r\n"},
      {LogLevel::kFunction, 0, "", "f", "16-12  23:05:09         : f\r\n"},
  };
  for (const Case& c : cases) {
    TextMessageBuilder line(Profile::kConsole, c.level, c.code, c.context);
    line.Append(c.message);
    EXPECT_EQ(line.GetText(), c.expected);
  }
}

TEST_F(TextMessageBuilderTest, EveryPrefixIsNineCharacters) {
  for (Profile profile : {Profile::kConsole, Profile::kAutomation}) {
    for (int level = 0; level <= 9; ++level) {
      EXPECT_EQ(TextMessageBuilder::LevelPrefix(profile, LogLevel{level}).size(), 9u) << level;
    }
  }
}

TEST_F(TextMessageBuilderTest, AutomationFormHasTheFunctionLevelAndEndsWithLineFeeds) {
  TextMessageBuilder line(Profile::kAutomation, LogLevel::kFunction, 0, "");
  line.Append('*').Append(">>> Connect").Append('*');
  EXPECT_EQ(line.GetText(), "16-12  23:05:09  FUNC   : *>>> Connect*\n");
  EXPECT_EQ(line.GetText(), "16-12  23:05:09  FUNC   : *>>> Connect*\n\n");
}

TEST_F(TextMessageBuilderTest, AppendersAddRepeatedCharactersRulesAndLineFeeds) {
  const std::string stamp = "16-12  23:05:09  INFO   : ";
  const std::string rule = std::string(74, '*').append("\n");
  struct Case {
    const char* what;
    void (*append)(TextMessageBuilder&);
    std::string expected;  // after the stamp and prefix, before GetText's line end
  } cases[] = {
      {"a character three times", [](TextMessageBuilder& b) { b.Append('=', 3); }, "==="},
      {"a character no times", [](TextMessageBuilder& b) { b.Append('=', 0); }, ""},
      {"the asterisk line", [](TextMessageBuilder& b) { b.AppendAsteriskLine(); }, rule},
      {"a line feed", [](TextMessageBuilder& b) { b.AppendLineFeed(); }, "\n"},
      {"a text and a line feed", [](TextMessageBuilder& b) { b.AppendLine("first"); }, "first\n"},
      {"an empty text and a line feed", [](TextMessageBuilder& b) { b.AppendLine(""); }, "\n"},
      {"a framed entry",
       [](TextMessageBuilder& b) { b.AppendLineFeed().AppendAsteriskLine().AppendLine("body").Append('*', 2); },
       std::string("\n").append(rule).append("body\n**")},
  };
  for (const Case& c : cases) {
    for (Profile profile : {Profile::kAutomation, Profile::kConsole}) {
      TextMessageBuilder line(profile, LogLevel::kInfo, 0, "");
      c.append(line);
      // A line feed of its own is one byte in either profile; GetText ends the line as the
      // profile does.
      EXPECT_EQ(line.GetText(),
                std::string(stamp).append(c.expected).append(profile == Profile::kAutomation ? "\n" : "\r\n"))
          << c.what;
    }
  }
}

TEST_F(TextMessageBuilderTest, StampPadsDayAndMonthAndFollowsTheClock) {
  clock_.SetUtc(os::UtcTime{sys_days{year{2027} / 1 / 2} + 3h + 4min + 5s});
  TextMessageBuilder line(Profile::kConsole, LogLevel::kInfo, 0, "");
  EXPECT_EQ(line.GetText(), "02-01  03:04:05  INFO   : \r\n");
}

}  // namespace
