/*
 * Runs ParseCommandLine over tables of literal lines and checks the CommandLine that comes back:
 * its words, its options, the XML flag and the reason in `malformed`. Accepted lines must split
 * exactly as listed, while refused ones must give a reason that names the offending part. Each
 * line is parsed afresh and nothing is shared between the tests, so a row can be added or moved
 * without touching the others.
 */
#include "platform/storage_service/control/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace storage_service::control {
namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

TEST(ParseCommandLine, SplitsWordsAndOptionsAsTheClientWritesThem) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
    Options options;
  };
  // Options compare as an ordered list of pairs, so their order in the line counts. `-Flag` and
  // `-Empty:""` both yield an empty value and cannot be told apart afterwards.
  const Case cases[] = {
      {"auth start", {"auth", "start"}, {}},
      {"auth check -CHAP_N:\"root\" -CHAP_R:\"0bAAAA\" -crypt:yes -CHAP_C:\"0bBBBB\"",
       {"auth", "check"},
       {{"CHAP_N", "root"}, {"CHAP_R", "0bAAAA"}, {"crypt", "yes"}, {"CHAP_C", "0bBBBB"}}},
      {"control dev1 -Name:\"two words\" -Empty:\"\" -Flag", {"control", "dev1"},
       {{"Name", "two words"}, {"Empty", ""}, {"Flag", ""}}},
      {"set LogLevel  = \"1\"", {"set", "LogLevel", "=", "1"}, {}},
      // A plug-in type with a blank is quoted like a value and stays one word.
      {"control \"Du Plane\" -ImageDirs:\"\"", {"control", "Du Plane"}, {{"ImageDirs", ""}}},
      {"control \"\" -x", {"control", ""}, {{"x", ""}}},
      {"  nop  ", {"nop"}, {}},
      {"", {}, {}},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.text);
    EXPECT_FALSE(line.isXml) << c.text;
    EXPECT_EQ(line.words, c.words) << c.text;
    EXPECT_EQ(line.options, c.options) << c.text;
    EXPECT_FALSE(line.malformed) << c.text;
  }
}

// A quote closes a value only where a blank, a TAB or the line end follows. In `-chapName:"u"1"`
// the second quote is followed by `1`, so the line is refused; a backslash before the quote does
// not escape it.
TEST(ParseCommandLine, RefusesAQuotedValueThatHoldsAQuoteOrNeverCloses) {
  struct Case {
    const char* text;
    const char* named;  // what the reason names
  };
  const Case cases[] = {
      {"permission -chapName:\"u\\\"1\" -x:\"y\"", "'-chapName'"},
      {"permission -chapName:\"u\"1\"", "'-chapName'"},
      {"permission -chapName:\"u1\"x", "'-chapName'"},
      {"-x:\"unterminated", "'-x'"},
      {"control \"Du Plane", "a quoted word"},
      {"control \"Du\"Plane\" -x", "a quoted word"},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.text);
    // Stops the test when there is no reason, because the next check dereferences the optional.
    ASSERT_TRUE(line.malformed) << c.text;
    EXPECT_NE(line.malformed->find(c.named), std::string::npos) << *line.malformed;
  }
  // The quote that closes a value may end the line or stand before a blank or a TAB.
  for (const char* text : {"a -x:\"1\"", "a -x:\"1\" b", "a -x:\"1\"\tb", "a \"w\"", "a -x:\"\""}) {
    EXPECT_FALSE(ParseCommandLine(text).malformed) << text;
  }
}

TEST(ParseCommandLine, RefusesALineHoldingANulWherever) {
  using namespace std::string_literals;
  // The `s` suffix keeps the full length of the literal, so the bytes behind the NUL reach the
  // parser. As a plain C string the first text would end at the NUL and test an unclosed quote
  // instead.
  for (const std::string& text : {"control FileBrowser -CreateDir:\"C:\\images\\nul\0x\""s,
                                 "control FileBrowser -CreateDir:C:\\a\0b"s,
                                 "add \"Du\0Plane\" -x"s, "<cmd name='a\0b'/>"s}) {
    const CommandLine line = ParseCommandLine(text);
    ASSERT_TRUE(line.malformed) << text.size();
    EXPECT_NE(line.malformed->find("NUL"), std::string::npos) << *line.malformed;
  }
}

TEST(ParseCommandLine, RefusesALineThatIsNotUtf8NamingThePart) {
  struct Case {
    std::string text;
    const char* named;  // what the reason names
  };
  // Words are counted from 1 with the command itself included: in `login root pass\xff` the bad
  // byte sits in "word 3".
  const Case cases[] = {
      {"add v5 iqn.x:t5 -file:\"C:\\d.img\" -Eui64Id:\"eui-bad\xff\xfe utf8\"", "the value of the option '-Eui64Id'"},
      {"add v5 -Eui64Id:eui\xc3", "the value of the option '-Eui64Id'"},  // a sequence cut short
      {"acl -cmd:\"insert\" -name:\"r\xc0\xaf\"", "the value of the option '-name'"},  // overlong
      {"add v\xed\xa0\x80 -x", "word 2"},                                      // a surrogate
      {"add v -n\xff:1", "the name of an option"},
      {"set Name = \"a\"b\xff\"", "a value"},  // not split whole: still refused, raw or not
      {"<cmd name='a'><v>\xff</v></cmd>", "the XML command"},
      {"login root pass\xff", "word 3"},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.text);
    ASSERT_TRUE(line.malformed) << c.text;
    EXPECT_NE(line.malformed->find(std::string(c.named) + " is not valid UTF-8"), std::string::npos) << *line.malformed;
    // The reason goes back to the client: it never carries the bad bytes.
    EXPECT_TRUE(std::none_of(line.malformed->begin(), line.malformed->end(),
                             [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        << *line.malformed;
    // A refused line keeps no words or options, so no half-read command is left to be looked up.
    EXPECT_TRUE(line.words.empty() && line.options.empty()) << c.text;
  }
  // Well-formed sequences of two, three and four bytes pass, in a word as well as in a quoted
  // value.
  for (const char* text : {"add v\xc3\xa4 -name:\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"", "add -x:\"\""}) {
    EXPECT_FALSE(ParseCommandLine(text).malformed) << text;
  }
}

TEST(ParseCommandLine, ReadsTheNameOfAnXmlCommandAndTheRestOfALine) {
  // Only the value of the name attribute becomes a word; the elements inside the command are not
  // split at their blanks.
  const CommandLine xml = ParseCommandLine("<cmd name='GetThing'><a>1 2</a></cmd>");
  EXPECT_TRUE(xml.isXml);
  EXPECT_EQ(xml.words, std::vector<std::string>{"GetThing"});

  const CommandLine login = ParseCommandLine("login root pass with  blanks");
  // The rest of the line comes back unsplit, with both blanks before the last word. The login
  // command takes its password this way, so collapsing them would change the password.
  EXPECT_EQ(login.TextAfterWords(2), "pass with  blanks");
  EXPECT_EQ(login.TextAfterWords(5), "blanks");
  EXPECT_EQ(ParseCommandLine("login root").TextAfterWords(2), "");
  // An absent option is nullopt, not an empty string. "auth check" relies on this to choose
  // between one-way and mutual CHAP by the presence of CHAP_C.
  EXPECT_EQ(login.Option("none"), std::nullopt);
}

}  // namespace
}  // namespace storage_service::control
