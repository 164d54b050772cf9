// The log writer: the prefix byte for byte under a fixed clock and time zone, the line limit,
// hex dump rows, facility labels, the level rules and the log file over standard error.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "platform/os/clock.h"
#include "platform/os/thread.h"
#include "provider_config/logger.h"
#include "tests/support/stderr_capture.h"
#include "provider_config/tests/read_file.h"
#include "tests/support/temporary_folder.h"

namespace {

const char* const kTable[] = {"error: ", "func: ", "Resource: ", "Provider: ", "Configurator: ", nullptr};

using provider_config_test::ReadFile;

class LogWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    // The prefix shows local time, so the zone is fixed too; tzset() makes the C library take up
    // the changed variable.
    setenv("TZ", "UTC", 1);
    tzset();
    // 14 March, 09:05:07.042
    clock_.SetUtc(os::FromUtcCalendar({2026, 3, 6, 14, 9, 5, 7, 42}).value());
    g_activeLogger = &logger_;
  }
  // The global pointer is cleared while logger_ still exists, so it never points to a destroyed
  // fixture.
  void TearDown() override { g_activeLogger = nullptr; }

  // Builds the expected prefix for the calling thread, whose id appears in hexadecimal. Month, day
  // and hour have no leading zero, while minutes, seconds and milliseconds are padded.
  std::string Prefix(const char* label) const {
    char text[64];
    std::snprintf(text, sizeof text, "3/14 9:05:07.042 %x %s", static_cast<unsigned>(os::CurrentThreadId()), label);
    return text;
  }

  test_support::TemporaryFolder folder_{"lumivane-log-writer"};
  os::ManualClock clock_;
  // Declared after clock_, so it is built later and destroyed earlier than the clock it refers to.
  os::ScopedClockOverride override_{clock_};
  Logger logger_{1, 0x8FFFFFFFu, kTable};
};

TEST_F(LogWriter, LinesCarryTheTimeThreadAndFacilityPrefix) {
  test_support::StderrCapture captured;
  LogLine(1, kFacilityConfigurator, "Starting '%s'...", "Agent");
  LogLine(0, 5, "five");
  LogLine(0, -1, "negative");
  // A message that already ends with a line feed gets no line end added.
  LogLine(1, kFacilityError, "ends with a line feed\n");
  EXPECT_EQ(captured.Text(), Prefix("Configurator: ") + "Starting 'Agent'...\r\n" + Prefix("Facility ???") +
                                 "five\r\n" + Prefix("Facility ???") + "negative\r\n" + Prefix("error: ") +
                                 "ends with a line feed\n");
  EXPECT_STREQ(logger_.GetFacilityName(4), "Configurator: ");
  EXPECT_STREQ(logger_.GetFacilityName(99), "Facility ???");
  EXPECT_STREQ(g_logger.GetFacilityName(2), "Resource: ");
}

TEST_F(LogWriter, LevelsAndTheMask) {
  // Bit n of the mask stands for facility n: 0x10 lets 4 through and stops 3, and 0x8FFFFFFF has
  // bit 28 clear. A negative facility passes even with an empty mask, and 30 is refused even with
  // a full one. The message's level must not be above the logger's.
  const struct {
    int logger_level;
    std::uint32_t mask;
    int level, facility;
    bool enabled;
  } cases[] = {
      {1, 0x8FFFFFFFu, 1, 4, true},   {0, 0x8FFFFFFFu, 1, 4, false}, {3, 0x8FFFFFFFu, 3, 1, true},
      {3, 0x8FFFFFFFu, 3, 28, false}, {3, 0xFFFFFFFFu, 3, 29, true}, {3, 0xFFFFFFFFu, 3, 30, false},
      {3, 0x00000000u, 3, -1, true},  {3, 0x00000010u, 3, 4, true},  {3, 0x00000010u, 3, 3, false},
  };
  for (const auto& c : cases) {
    Logger logger(c.logger_level, c.mask, kTable);
    EXPECT_EQ(logger.IsEnabled(c.level, c.facility), c.enabled)
        << c.logger_level << " " << std::hex << c.mask << " " << c.level << " " << c.facility;
  }

  // At level 0 only the error line passes; the trace lines need a higher level, and the one in the
  // next scope must leave nothing.
  logger_.SetLevel(0);
  test_support::StderrCapture captured;
  LogLine(1, kFacilityConfigurator, "information");
  LogLine(0, kFacilityConfigurator, "*ERROR* error");
  { ScopeTrace trace("Hidden"); }
  logger_.SetLevel(3);
  { ScopeTrace trace("Shown"); }
  // The facility stays enabled by its own bit, so it is the added flag that keeps this line off
  // standard error.
  logger_.SetMask(0x8FFFFFFFu | kLogMaskNoStandardError);
  LogLine(0, kFacilityConfigurator, "not on standard error");
  EXPECT_EQ(captured.Text(), Prefix("Configurator: ") + "*ERROR* error\r\n" + Prefix("func: ") + ">>> Shown\r\n" +
                                 Prefix("func: ") + "<<< Shown\r\n");
  g_activeLogger = nullptr;
  LogLine(0, kFacilityError, "no logger, no line");  // must not crash
}

TEST_F(LogWriter, TheLineLimit) {
  const int prefix = static_cast<int>(Prefix("error: ").size());
  // The limit is 1198 characters including the line end. 1196 leaves room for its two characters;
  // 1197 leaves room for one, so the line end is left out whole instead of being split.
  const struct {
    int content;  // characters of the whole line before the line end
    bool line_end_added;
  } cases[] = {{1196, true}, {1197, false}, {1198, false}};
  for (const auto& c : cases) {
    LogMessage message(&logger_);
    message.Begin(kFacilityError);
    // The prefix counts towards the limit, so the filler is shortened by its length.
    message.Printf("%s", std::string(static_cast<std::size_t>(c.content - prefix), 'x').c_str());
    ASSERT_EQ(message.length(), c.content);
    test_support::StderrCapture captured;
    message.Flush();
    const std::string line = captured.Text();
    EXPECT_EQ(line.size(), static_cast<std::size_t>(c.content + (c.line_end_added ? 2 : 0))) << c.content;
    // Flushing also empties the message for its next use.
    EXPECT_EQ(message.length(), 0);
  }

  LogMessage message(&logger_);
  message.Begin(kFacilityError);
  message.Printf("%s", "kept ");
  // The prefix and "kept " already take up room, so 1198 more characters cannot fit. Printf() then
  // adds nothing, unlike Append() below, which fills the message to its capacity.
  message.Printf("%s", std::string(1198, 'y').c_str());
  EXPECT_STREQ(message.text(), (Prefix("error: ") + "kept ").c_str()) << "a piece that does not fit is dropped whole";
  message.Append(std::string(2000, 'z').c_str());
  EXPECT_EQ(message.length(), LogMessage::kCapacity) << "appending cuts";

  test_support::StderrCapture captured;
  LogLine(0, kFacilityError, "%s", std::string(1198, 'w').c_str());
  EXPECT_EQ(captured.Text(), Prefix("error: ") + "\r\n") << "an overlong message leaves the prefix alone";
}

TEST_F(LogWriter, HexDumpRows) {
  unsigned char bytes[20];
  // Twenty bytes give one full row of 16 and one of 4. The bytes replaced below show that control
  // characters become '.' in the text column, while 0xE9 is written as it is.
  for (int i = 0; i < 20; ++i) bytes[i] = static_cast<unsigned char>('A' + i);
  bytes[1] = 0x0A;
  bytes[2] = 0x00;
  bytes[3] = 0xE9;
  bytes[17] = 0x1F;
  LogMessage message(&logger_);
  message.HexDump(bytes, sizeof bytes);
  const std::string first_hex = "41 0a 00 e9 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 ";
  // Twelve missing bytes at three characters each keep the text column aligned.
  const std::string second_hex = "51 1f 53 54 " + std::string(36, ' ');
  // The literal is split after \xE9 because the letters E and F that follow would otherwise be
  // read as part of the hexadecimal escape.
  EXPECT_EQ(std::string(message.text()),
            "\r\n"
            " 0000  " + first_hex + "A..\xE9" "EFGHIJKLMNOP" + " \r\n"
            " 0010  " + second_hex + "Q.ST" + std::string(13, ' ') + "\r\n");
}

TEST_F(LogWriter, ALogFileTakesOverStandardError) {
  // Opening the log file replaces the descriptor of standard error, so a duplicate is kept to put
  // it back.
  const int saved = dup(STDERR_FILENO);
  const std::string logs = folder_.Path("logs") + "/";
  ASSERT_TRUE(logger_.OpenLogFile(logs, "lumivane_smis", "%s-%02d%02d%02d-%02d%02d%02d.log"));
  EXPECT_EQ(logger_.GetFileName(), "lumivane_smis-20260314-090507.log");
  LogLine(0, kFacilityProvider, "into the file");
  std::fputs("and what else goes to standard error\n", stderr);
  std::fflush(stderr);
  // Standard error is given back before the checks and before the capture further down begins.
  dup2(saved, STDERR_FILENO);
  close(saved);
  EXPECT_EQ(ReadFile(logs + "lumivane_smis-20260314-090507.log"),
            Prefix("Provider: ") + "into the file\r\nand what else goes to standard error\n");

  // A folder that cannot be made: the old standard error keeps the lines, with the reason.
  std::ofstream(folder_.Path("file")) << "x";
  test_support::StderrCapture captured;
  logger_.SetLevel(1);
  // "file" is a regular file, so no folder can be made at that path; error 20 is the system's "not
  // a directory".
  EXPECT_FALSE(logger_.OpenLogFile(folder_.Path("file") + "/", "p", "%s.log"));
  LogLine(0, kFacilityError, "still here");
  const std::string path = folder_.Path("file") + "/p.log";
  EXPECT_EQ(captured.Text(), Prefix("func: ") + "Opening log file '" + path + "'.\r\n" + Prefix("error: ") +
                                 "*ERROR* Failed to open log file '" + path + "'. (error 20)\r\n" +
                                 Prefix("error: ") + "still here\r\n");
}

}  // namespace
