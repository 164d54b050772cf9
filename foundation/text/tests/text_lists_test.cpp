/*
 * Checks the list, path and mark-replacement helpers, and the splitting of a duration into
 * calendar parts. Most cases are literal inputs with exact results, chosen around empty pieces,
 * missing separators and output variables that already hold something.
 */
#include "foundation/text/text_lists.h"
#include "foundation/text/time_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Pieces = std::vector<std::string>;

TEST(SplitStringTest, KeepsEmptyPiecesAndAppends) {
  struct Case {
    const char* text;
    const char* separator;
    Pieces expected;
  };
  const Case cases[] = {
      {"a,,b", ",", {"a", "", "b"}},
      {"a,b,", ",", {"a", "b", ""}},
      {"", ",", {""}},
      {"a,b", "", {"a,b"}},
      {"a;b", ";,", {"a", "b"}},  // only the first character separates
      {"abc", ",", {"abc"}},
  };
  for (const Case& c : cases) {
    // A fresh vector for each case, because SplitString appends; the "kept" check after the loop
    // relies on that same appending.
    Pieces pieces;
    SplitString(c.text, pieces, c.separator);
    EXPECT_EQ(pieces, c.expected) << "text '" << c.text << "'";
  }
  Pieces list{"kept"};
  SplitString("x,y", list, ",");
  EXPECT_EQ(list, (Pieces{"kept", "x", "y"}));
}

TEST(NonEmptyItemsTest, LeavesEmptyPiecesOut) {
  struct Case {
    const char* list;
    char separator;
    Pieces expected;
  };
  const Case cases[] = {
      {"a,,b", ',', {"a", "b"}},
      {",a,b,", ',', {"a", "b"}},
      {"", ',', {}},
      {",,", ',', {}},
      {"a,b;c", ';', {"a,b", "c"}},
      {"abc", ',', {"abc"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NonEmptyItems(c.list, c.separator), c.expected) << "list '" << c.list << "'";
  }
}

TEST(IsInListTest, MatchesPiecesByPrefix) {
  // "ab" matches because the piece "abc" begins with it; "bc" below fails because it occurs only
  // inside the piece.
  EXPECT_TRUE(IsInList("x,abc", "ab", ","));
  EXPECT_TRUE(IsInList("x,abc", "x", ","));
  EXPECT_FALSE(IsInList("x,abc", "bc", ","));
  EXPECT_FALSE(IsInList("x,abc", "AB", ","));
}

TEST(SplitAtColonTest, SplitsOnlyAtAColonAfterTheFirstCharacter) {
  // The old value shows that the output is overwritten on both paths, including the one that finds
  // no usable colon.
  std::string right = "stale";
  EXPECT_EQ(SplitAtColon("host:3261:x", right), "host");
  EXPECT_EQ(right, "3261:x");
  right = "stale";
  EXPECT_EQ(SplitAtColon(":3261", right), "");
  EXPECT_EQ(right, "");
  right = "stale";
  EXPECT_EQ(SplitAtColon("host", right), "");
  EXPECT_EQ(right, "");
}

TEST(JoinPathTest, DropsColonsFromTheNameAndAddsOneBackslash) {
  EXPECT_EQ(JoinPath("a:b.img", "C:\\images"), "C:\\images\\ab.img");
  EXPECT_EQ(JoinPath("x.img", "C:\\images\\"), "C:\\images\\x.img");
}

TEST(FormatWithArgumentsTest, ReplacesNumberedMarksInAscendingOrder) {
  std::string out;
  // `out` is reused across the calls, which works because each call first replaces its content
  // with the format.
  FormatWithArguments("%2 then %1 and %1", {"one", "two"}, out);
  EXPECT_EQ(out, "two then one and one");

  // Arguments that themselves contain marks are not expanded again by their own replacement.
  FormatWithArguments("%1", {"%1%1"}, out);
  EXPECT_EQ(out, "%1%1");

  // With ten items the replacement of %1 meets %10 first.
  Pieces ten{"A", "b", "c", "d", "e", "f", "g", "h", "i", "J"};
  FormatWithArguments("%10", ten, out);
  EXPECT_EQ(out, "A0");
}

TEST(SplitDurationTest, UsesThirtyOneDayMonthsAndTwelveMonthYears) {
  struct Case {
    uint64_t seconds;
    DurationParts expected;
  };
  // A month is 31 * 86400 = 2678400 seconds and a year 12 * 2678400 = 32140800. The third case
  // adds one of each unit, so a remainder carried wrongly would show in some part, and 86399 is
  // one second short of a day.
  const Case cases[] = {
      {2678400, {0, 1, 0, 0, 0, 0}},
      {32140800, {1, 0, 0, 0, 0, 0}},
      {32140800 + 2678400 + 86400 + 3600 + 60 + 1, {1, 1, 1, 1, 1, 1}},
      {86399, {0, 0, 0, 23, 59, 59}},
      {0, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const DurationParts parts = SplitDuration(c.seconds);
    // Compared part by part, so a failure names the part as well as the input.
    EXPECT_EQ(parts.years, c.expected.years) << c.seconds;
    EXPECT_EQ(parts.months, c.expected.months) << c.seconds;
    EXPECT_EQ(parts.days, c.expected.days) << c.seconds;
    EXPECT_EQ(parts.hours, c.expected.hours) << c.seconds;
    EXPECT_EQ(parts.minutes, c.expected.minutes) << c.seconds;
    EXPECT_EQ(parts.seconds, c.expected.seconds) << c.seconds;
  }
}

}  // namespace
