/*
 * Runs phrases through FormatPhrase and compares the whole optional, so a refusal is an expected
 * result like any text. One test covers how placeholder kinds, widths and counts match the
 * arguments; the other covers the length limit, at the exact boundary and with huge widths and
 * precisions.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/text/phrase_format.h"

namespace {

struct FormatCase {
  const char* format;
  std::vector<PhraseArgument> arguments;
  std::optional<std::string> result;  // nothing: the phrase cannot be filled
};

TEST(PhraseFormat, PlaceholdersAreFilledOnlyByArgumentsOfTheirKind) {
  // Arguments only refer to their text, so this string must outlive the table.
  const std::string text = "srv01";
  // Integer width decides several rows: "%u" prints the low 32 bits of -1 as 4294967295, "%I64d"
  // accepts the 32-bit 12, but "%d" refuses an int64_t even when its value is 1.
  const FormatCase cases[] = {
      {"Error #%d %s\\n", {404, "Not found"}, "Error #404 Not found\\n"},
      {"%s", {text}, "srv01"},
      {"%u%%", {75u}, "75%"},
      {"%5d|%-5d|%05d", {42, 42, 42}, "   42|42   |00042"},
      {"%x %X %o", {255, 255, 8}, "ff FF 10"},
      {"%d", {-7}, "-7"},
      {"%u", {-1}, "4294967295"},
      {"%d", {4294967295u}, "-1"},
      {"%I64u and %lld", {uint64_t{5000000000}, int64_t{-5000000000}},
       "5000000000 and -5000000000"},
      {"%I64d", {12}, "12"},
      {"%ld", {int32_t{-3}}, "-3"},
      {"%.2f GB", {1.5}, "1.50 GB"},
      {"%c", {'A'}, "A"},
      {"%.3s", {"abcdef"}, "abc"},
      {"%S", {"wide"}, "wide"},
      {"no placeholders", {}, "no placeholders"},
      {"%s", {static_cast<const char*>(nullptr)}, ""},
      // Placeholders and arguments that do not fit each other.
      {"%s", {42}, std::nullopt},
      {"%d", {"text"}, std::nullopt},
      {"%d", {1.5}, std::nullopt},
      {"%f", {1}, std::nullopt},
      {"%d", {int64_t{1}}, std::nullopt},
      {"%s %s", {"one"}, std::nullopt},
      {"%s", {"one", "two"}, std::nullopt},
      {"%n", {1}, std::nullopt},
      {"%p", {1}, std::nullopt},
      {"%*d", {5, 1}, std::nullopt},
      {"%Lf", {1.0}, "1.000000"},
      {"%Ld", {1}, std::nullopt},
      {"%q", {1}, std::nullopt},
      {"trailing %", {}, std::nullopt},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatPhrase(c.format, c.arguments, 1023), c.result) << c.format;
  }
}

TEST(PhraseFormat, AResultBeyondTheLimitIsRefused) {
  const std::string long500(500, 'x');
  const PhraseArgument two[] = {long500, long500};
  // 500 + 500 + 3 characters meet the limit exactly; the fourth '!' below makes 1004, which the
  // check after the last placeholder refuses.
  EXPECT_EQ(FormatPhrase("%s%s!!!", two, 1003)->size(), 1003u);
  EXPECT_FALSE(FormatPhrase("%s%s!!!!", two, 1003));
  const PhraseArgument one[] = {1};
  const PhraseArgument half[] = {0.5};
  const PhraseArgument text[] = {"abc"};
  // Widths and precisions are weighed before anything is made, however large they are.
  EXPECT_FALSE(FormatPhrase("%2000d", one, 1023));
  // Reading the width saturates at 2^30 instead of wrapping, so it stays far above the limit and
  // is refused.
  EXPECT_FALSE(FormatPhrase("%99999999999999999999d", one, 1023));
  EXPECT_FALSE(FormatPhrase("%.999999999d", one, 1023));
  EXPECT_FALSE(FormatPhrase("%.999999999f", half, 1023));
  EXPECT_EQ(FormatPhrase("%.999999999s", text, 1023), "abc") << "a text's precision only cuts";
  // A width equal to the limit is still allowed: the number is padded to exactly 1023 characters.
  EXPECT_EQ(FormatPhrase("%1023d", one, 1023)->size(), 1023u);
}

}  // namespace
