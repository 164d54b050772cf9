#include "automation/core/utilities/text_utilities.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "automation/core/utilities/system_error_text.h"
#include "platform/os/error.h"

namespace {

using namespace lumivanex;
using Parts = std::vector<std::string>;

TEST(SplitString, DropsEmptyRunsAndKeepsATextOfDelimitersWhole) {
  const struct {
    const char* text;
    const char* delimiters;
    Parts parts;
  } cases[] = {
      {"a.b..c", ".", {"a", "b", "c"}},
      {"...", ".", {"..."}},
      {"", ".", {}},
      {".a.", ".", {"a"}},
      {"a, b;c", ",; ", {"a", "b", "c"}},
      {"a.b", "", {"a.b"}},
      {"abc", ".", {"abc"}},
  };
  for (const auto& c : cases) {
    Parts parts;
    SplitString(c.text, parts, c.delimiters);
    EXPECT_EQ(parts, c.parts) << "'" << c.text << "' at '" << c.delimiters << "'";
  }
  Parts appended{"x"};
  SplitString("y.z", appended, ".");
  EXPECT_EQ(appended, (Parts{"x", "y", "z"})) << "parts are appended";
}

TEST(RemoveEvery, RemovesEachOccurrenceOnceFromTheLeft) {
  const struct {
    const char* text;
    const char* piece;
    const char* kept;
  } cases[] = {
      {"Slot_12", "Slot_", "12"},        {"slot_12", "Slot_", "slot_12"},   {"x.vtlp.vtlp", ".vtlp", "x"},
      {"X.VTLP", ".vtlp", "X.VTLP"},     {".vt.vtlplp", ".vtlp", ".vtlp"},  {"Slot_Slot_3", "Slot_", "3"},
      {"", "Slot_", ""},                 {"abc", "", "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(RemoveEvery(c.text, c.piece), c.kept) << c.text;
}

TEST(GetPluginTypeName, FindsTheModuleInTheDeviceName) {
  const struct {
    const char* name;
    const char* module;
  } cases[] = {
      {"lsfs-dev1", "lsfs"}, {"Duplane12", "Duplane"}, {"Duplane-lsfs", "lsfs"},
      {"LSFS", ""},          {"duplane", ""},          {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetPluginTypeName(c.name), c.module) << c.name;
}

TEST(TapeTypeToText, GivesTheGeneration) {
  const struct {
    int type;
    const char* text;
  } cases[] = {{0, "1"}, {1, "2"}, {4, "5"}, {5, "6"}, {9, "1"}, {-1, "1"}};
  for (const auto& c : cases) {
    EXPECT_EQ(TapeTypeToText(static_cast<LUMIVANE_TAPE_TYPE>(c.type)), c.text) << c.type;
  }
}

TEST(FormatTimestamp, ShowsTheLocalTimeWithTwoDigitParts) {
  const char* saved = std::getenv("TZ");
  const std::string restore = saved ? saved : "";
  const struct {
    const char* zone;
    int64_t seconds;
    const char* text;
  } cases[] = {
      {"UTC0", 1425719100, "2015-03-07 09:05:00"},
      {"CET-1", 1425719100, "2015-03-07 10:05:00"},
      {"UTC0", 0, "1970-01-01 00:00:00"},
      {"UTC0", 253402300799, "9999-12-31 23:59:59"},
  };
  for (const auto& c : cases) {
    setenv("TZ", c.zone, 1);
    tzset();
    EXPECT_EQ(FormatTimestamp(c.seconds), c.text) << c.zone << " " << c.seconds;
  }
  if (saved) setenv("TZ", restore.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST(GetResponseFieldText, ReadsOneFieldAndGivesEmptyForAnythingMalformed) {
  const struct {
    const char* reply;
    const char* field;
    const char* text;
  } cases[] = {
      {"<response><Value>a,b</Value></response>", "Value", "a,b"},
      {"<response><Value/></response>", "Value", ""},
      {"<response><value>x</value></response>", "Value", ""},
      {"<reply><Value>x</Value></reply>", "Value", ""},
      {"<response><Value>x</Value>", "Value", ""},
      {"not xml at all", "Value", ""},
      {"", "Value", ""},
      {"<response><Value>x</Value></response>", "", ""},
      {"<response><Value>x</Value></response>", "Value[", ""},
      {"<response><a><Value>deep</Value></a></response>", "Value", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetResponseFieldText(c.reply, c.field), c.text) << c.reply << " / " << c.field;
  }
}

TEST(IsIPv4AddressStrict, WantsFourPartsThatTheAddressParserAccepts) {
  const struct {
    const char* text;
    bool strict;
  } cases[] = {
      {"10.0.0.1", true},          {"10.0.0", false},        {"10..0.0.1", false},
      {"255.255.255.255", false},  {"010.0.0.1", true},      {"0x0A.0.0.1", true},
      {"10.0.0.256", false},       {"10.0.0.1x", false},     {"10.0.0.1.", false},
      {"1.2.3.4.5", false},        {"", false},              {"host.a.b.c", false},
      {"0.0.0.0", true},           {"10.0.0.1 trailing", true},  // the parser stops at a blank
  };
  for (const auto& c : cases) EXPECT_EQ(IsIPv4AddressStrict(c.text), c.strict) << c.text;
}

TEST(IsValidSectorSize, TakesOnly512And4096) {
  std::string error = "unchanged";
  EXPECT_TRUE(IsValidSectorSize(4096, error));
  EXPECT_TRUE(IsValidSectorSize(512, error));
  EXPECT_EQ(error, "unchanged");
  for (int size : {0, 1024, -512, 513}) {
    std::string refusal;
    EXPECT_FALSE(IsValidSectorSize(size, refusal)) << size;
    EXPECT_EQ(refusal,
              "Invalid sector size! Possible values: 512 and 4096(May be incompatible with some "
              "clients!)");
  }
}

TEST(NewDeviceSerialId, GivesThirtyLowerCaseHexDigitsNewEachTime) {
  const std::string first = NewDeviceSerialId();
  EXPECT_EQ(first.size(), 30u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
  EXPECT_NE(NewDeviceSerialId(), first);
}

TEST(GetSystemErrorText, NamesTheCodeSigned) {
  EXPECT_EQ(GetSystemErrorText(2), "The system cannot find the file specified. (code: 2)");
  EXPECT_EQ(GetSystemErrorText(4242), "An unknown system error occurred (code: 4242).");
  EXPECT_EQ(GetSystemErrorText(0xFFFFFFFF), "An unknown system error occurred (code: -1).");
  EXPECT_EQ(GetSystemErrorText(0x80004005),
            "An unknown system error occurred (code: -2147467259).");
}

// What the system's message becomes: its line ends and trailing white space go, the code comes
// after it, and a message too long for the text's room is cut there, the code with it.
TEST(GetSystemErrorText, ShapesTheSystemsMessage) {
  const std::string long_message(5000, 'x');
  std::string cut_in_character(4095, 'y');
  cut_in_character += "\xC3\xA9";  // a two-byte character across the 4096th byte
  const struct {
    const char* what;
    std::string message;
    uint32_t code;
    std::string text;
  } cases[] = {
      {"a clean message", "Access is denied.", 5, "Access is denied. (code: 5)"},
      {"carriage returns anywhere", "Access\r is\r\n denied.\r\n", 5, "Access is\n denied. (code: 5)"},
      {"trailing blanks, tabs and line feeds", "Access is denied. \t\n \n", 5, "Access is denied. (code: 5)"},
      {"leading blanks stay", "  Denied.", 5, "  Denied. (code: 5)"},
      {"a signed code", "Catastrophic failure", 0x8000FFFFu, "Catastrophic failure (code: -2147418113)"},
      {"no message", "", 4242, "An unknown system error occurred (code: 4242)."},
      {"white space alone", "\r\n \t", 0xFFFFFFFFu, "An unknown system error occurred (code: -1)."},
      {"5,000 bytes", long_message, 2, std::string(4096, 'x')},
      {"a character across the cut", cut_in_character, 2, std::string(4095, 'y')},
  };
  for (const auto& c : cases) {
    const std::string text = os::SystemErrorDescription(c.message, c.code);
    EXPECT_EQ(text, c.text) << c.what;
    EXPECT_LE(text.size(), os::kSystemErrorDescriptionLimit) << c.what;
  }
  EXPECT_EQ(os::SystemErrorDescription(std::string(4080, 'z'), 2), std::string(4080, 'z').append(" (code: 2)"));
  EXPECT_EQ(os::SystemErrorDescription(std::string(4090, 'z'), 2), std::string(4090, 'z').append(" (code"));
}

}  // namespace
