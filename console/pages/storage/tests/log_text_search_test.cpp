#include "console/pages/storage/log_text_search.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "console/services/text_file_reader.h"
#include "console/shell/log_search_state.h"
#include "tests/support/temporary_folder.h"

namespace {

struct LineCase {
  const char* line;
  const char* text;
  bool matchCase;
  bool wholeWord;
  bool downward;
  int expected;
};

TEST(SearchInLineTest, FindsByCaseWordAndDirection) {
  const LineCase cases[] = {
      {"(err)", "err", false, true, true, 2},
      {"err: disk", "err", false, true, true, 1},
      {"error", "err", false, true, true, -1},
      {"error", "err", false, false, true, 1},
      {"an error, then err", "err", false, true, true, 16},
      {"ERR and err", "err", true, false, true, 9},
      {"ERR and err", "err", false, false, true, 1},
      {"ERR and Err", "err", true, false, true, -1},
      {"err then err", "err", false, false, false, 10},
      {"err then errors", "err", false, true, false, 1},
      {"x-err|y", "err", false, true, true, 3},
      {"err", "err", true, true, false, 1},
      {"er", "err", false, false, true, -1},
      {"anything", "", false, false, true, -1},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(SearchInLine(c.line, c.text, c.matchCase, c.wholeWord, c.downward), c.expected)
        << '"' << c.text << "\" in \"" << c.line << "\" case " << c.matchCase << " word " << c.wholeWord
        << " down " << c.downward;
  }
}

// 400 CR LF lines of 40 characters; "needle" stands in lines 10, 199 and 350. Line 199 holds
// the 8191st character of the file as read (each line end one character), so its "needle" lies
// across the first block's end and is found only when blocks end at line starts.
class StreamSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 400; ++i) {
      char line[64];
      std::snprintf(line, sizeof line, "%05d entry of the service log .........", i);
      std::string text(line);
      if (i == 10 || i == 199 || i == 350) text.replace(31, 6, "needle");
      bytes_ += text + "\r\n";
    }
    std::ofstream(folder_.Path("service.log"), std::ios::binary) << bytes_;
    ASSERT_TRUE(reader_.Open(folder_.Path("service.log")));
    state_.file = &reader_;
  }

  int64_t NeedleOffset(int line) const { return static_cast<int64_t>(line) * 42 + 31; }

  test_support::TemporaryFolder folder_;
  std::string bytes_;
  TextFileReader reader_;
  LogSearchState state_;
};

TEST_F(StreamSearchTest, TheFixtureHasItsNeedleAcrossTheFirstBlockEnd) {
  const int64_t characters_before = 199 * 41 + 31;
  ASSERT_LT(characters_before, kLogSearchBlockSize);
  ASSERT_GT(characters_before + 6, kLogSearchBlockSize);
  for (int line : {10, 199, 350}) ASSERT_EQ(bytes_.substr(static_cast<std::size_t>(NeedleOffset(line)), 6), "needle");
}

TEST_F(StreamSearchTest, HitsAndFileOffsetsInBothDirections) {
  struct Case {
    int64_t start;
    bool downward;
    int64_t expected;  // -1: nothing found
  };
  const Case cases[] = {
      {0, true, NeedleOffset(10)},
      {NeedleOffset(10) + 1, true, NeedleOffset(199)},
      {NeedleOffset(199) + 1, true, NeedleOffset(350)},
      {NeedleOffset(350) + 1, true, -1},
      {-1, false, NeedleOffset(350)},
      {NeedleOffset(350), false, NeedleOffset(199)},
      {NeedleOffset(199), false, NeedleOffset(10)},
      {NeedleOffset(10), false, -1},
  };
  for (const Case& c : cases) {
    state_.foundOffset = 12345;
    state_.foundText = "stale";
    StreamSearch(state_, "needle", c.start, false, true, c.downward);
    EXPECT_EQ(state_.foundOffset, c.expected) << "from " << c.start << " down " << c.downward;
    EXPECT_EQ(state_.foundText, c.expected < 0 ? "" : "needle") << "from " << c.start;
  }
}

TEST_F(StreamSearchTest, OffsetsAreExactInAFileWithBareLineFeeds) {
  std::string bare;
  for (char c : bytes_) {
    if (c != '\r') bare.push_back(c);
  }
  std::ofstream(folder_.Path("bare.log"), std::ios::binary) << bare;
  ASSERT_TRUE(reader_.Open(folder_.Path("bare.log")));
  int64_t from = 0;
  for (int line : {10, 199, 350}) {
    StreamSearch(state_, "needle", from, false, true, true);
    EXPECT_EQ(state_.foundOffset, static_cast<int64_t>(line) * 41 + 31) << line;
    from = state_.foundOffset + 1;
  }
  StreamSearch(state_, "needle", -1, false, true, false);
  EXPECT_EQ(state_.foundOffset, 350 * 41 + 31);
}

TEST_F(StreamSearchTest, WithoutAFileNothingIsTouched) {
  state_.file = nullptr;
  state_.foundOffset = 7;
  StreamSearch(state_, "needle", 0, false, false, true);
  EXPECT_EQ(state_.foundOffset, 7);
}

}  // namespace
