/*
 * Checks which log statements reach a logger and what a written line looks like. RecordingLogger
 * stands in for the real logger object and keeps each line, so the tests can count the lines and
 * match their text. It also supplies the category text and the strings to be cut out of lines.
 */
#include "platform/storage_service/plugin_api/log_writer.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace ssc {
namespace {

// A logger object that keeps the lines it is given.
class RecordingLogger final : public LoggerObject {
 public:
  int WriteLine(const char* line) override {
    lines.emplace_back(line);
    return 1;
  }
  const char* GetCategoryText(int) override { return "CAT "; }
  void Flush() override {}
  const char* const* GetCutStrings() override { return cut; }
  uint32_t GetCutStringCount() override { return cut_count; }

  std::vector<std::string> lines;
  // Text that must not appear in a written line; the formatting test logs a message containing it.
  const char* cut[1] = {"hidden"};
  uint32_t cut_count = 1;
};

TEST(LogWriterTest, StatementsPassByLevelAndCategoryAndFailuresAlways) {
  RecordingLogger logger;
  logger.Level = 2;
  // Only this one category is enabled, so a statement of another category fails on the mask even
  // when its level would pass.
  logger.CategoryMask = 1u << kLogCategoryPlugin;
  struct Case {
    int severity;
    int category;
    bool written;
  } cases[] = {
      {kLogAlways, kLogCategoryTrace, true},   // failures ignore level and mask
      {kLogInfo, kLogCategoryPlugin, true},
      {kLogDetail, kLogCategoryPlugin, false},  // above the level
      {kLogInfo, kLogCategoryStorage, false},   // category not enabled
      {kLogInfo, 40, false},                    // no such category bit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LogEnabled(&logger, c.severity, c.category), c.written)
        << c.severity << "/" << c.category;
  }
  EXPECT_FALSE(LogEnabled(nullptr, kLogAlways, 0)) << "no logger, no line";

  WriteLog(&logger, kLogInfo, kLogCategoryPlugin, "Source", "value %d and hidden text", 7);
  WriteLog(&logger, kLogDetail, kLogCategoryPlugin, "Source", "not written");
  // The second statement lies above the level and must leave no line at all.
  ASSERT_EQ(logger.lines.size(), 1u);
  // A pattern is used because the time and the hexadecimal number vary. The two spaces before
  // "text" are what remains where "hidden" was cut out.
  EXPECT_TRUE(std::regex_match(logger.lines[0],
                               std::regex(R"(\d+/\d+ \d+:\d\d:\d\d\.\d\d\d [0-9a-f]+ CAT Source: value 7 and  text\n)")))
      << logger.lines[0];
}

}  // namespace
}  // namespace ssc
