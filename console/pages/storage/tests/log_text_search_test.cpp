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

// A log of 30,000 bytes with CR-only line ends holds no line feed at all: every block is cut in
// its one line. "needle" stands across the first downward cut (8191) and the first upward one
// (30,000 - 8191); a text of 9,000 characters is longer than a block. Without line feeds the
// file's offsets are those of its text, so std::string's own search tells where each hit is.
TEST_F(StreamSearchTest, ALineLongerThanABlockLosesNoHitAcrossItsCuts) {
  std::string one_line;
  while (one_line.size() < 30000) one_line += "service entry without a line feed\r";
  one_line.resize(30000);
  one_line.replace(8188, 6, "needle");
  one_line.replace(30000 - 8191 - 2, 6, "needle");
  std::ofstream(folder_.Path("cr.log"), std::ios::binary) << one_line;
  ASSERT_TRUE(reader_.Open(folder_.Path("cr.log")));
  const std::string long_text = one_line.substr(12000, 9000);
  struct Case {
    std::string text;
    int64_t start;  // upward: the end of the searched part, -1 for the file's end
    bool downward;
  };
  const Case cases[] = {
      {"needle", 0, true},        {"needle", 8189, true},         {"needle", 21808, true},
      {"needle", -1, false},      {"needle", 21806, false},       {"needle", 8188, false},
      {long_text, 0, true},       {long_text, 12001, true},       {long_text, -1, false},
      {long_text, 20999, false},
  };
  for (const Case& c : cases) {
    const std::size_t expected =
        c.downward ? one_line.find(c.text, static_cast<std::size_t>(c.start))
                   : (c.start < 0 ? one_line.rfind(c.text)
                                  : (static_cast<std::size_t>(c.start) < c.text.size()
                                         ? std::string::npos
                                         : one_line.rfind(c.text, static_cast<std::size_t>(c.start) - c.text.size())));
    StreamSearch(state_, c.text, c.start, true, false, c.downward);
    EXPECT_EQ(state_.foundOffset, expected == std::string::npos ? -1 : static_cast<int64_t>(expected))
        << c.text.size() << " characters from " << c.start << " down " << c.downward;
  }
}

TEST_F(StreamSearchTest, WithoutAFileNothingIsTouched) {
  state_.file = nullptr;
  state_.foundOffset = 7;
  StreamSearch(state_, "needle", 0, false, false, true);
  EXPECT_EQ(state_.foundOffset, 7);
}

}  // namespace
