/*
 * Drives OptionReader through a sample program whose table has options, a flag and, on request,
 * operands. Each Value object binds a table entry to a field of Settings, so a parse writes
 * straight into the struct and the tests then read the fields. The other tests look at the
 * outcome, at the exact wording of a refusal and at the usage text built from the same table. The
 * table must be complete before Parse or Usage is called, and the settings must live as long as
 * the reader that points at them.
 */
#include "platform/os/option_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/suite_version.h"

namespace os {
namespace {

using Outcome = OptionReader::Reading::Outcome;

// A program with one of each kind: the settings it reads and its table.
struct Settings {
  std::string data;
  std::string listen = "127.0.0.1";
  std::uint16_t port = 0;
  // An empty optional stands for no discovery port, which the usage text shows as "off".
  std::optional<std::uint16_t> discovery;
  std::uint32_t limit = 256;
  // The field holds milliseconds while the option is given in seconds.
  std::uint32_t login_ms = 15000;
  std::uint64_t size_mib = 64;
  std::vector<std::string> plugins;
  std::vector<std::string> volumes;
  std::uint32_t hook_a = 0, hook_b = 0;
  bool quiet = false;
  std::string module;
  std::vector<std::string> rest;
};

// The reader keeps pointers into `settings` of this very object, so a copy of a Program would go
// on writing into the original.
struct Program {
  Settings settings;
  OptionReader reader{"prog"};

  explicit Program(bool with_operands = false) {
    Settings& s = settings;
    reader.Option("--data", TextValue(&s.data, "DIR"), "its data folder").Required();
    reader.Option("--listen", Ipv4Value(&s.listen), "the address it listens on");
    reader.Option("--port", PortValue(&s.port, PortZero::kEphemeral), "its port, 0 for an ephemeral one");
    // Bound to an optional, the port has no use for 0 as a value, and the accepted range starts at
    // 1. The --port option above asks for kEphemeral and so takes 0 as well.
    reader.Option("--discovery-port", PortValue(&s.discovery), "the discovery port").Default("off");
    reader.Option("--limit", NumberValue<std::uint32_t>(&s.limit, 1, 1000000), "connections at once");
    // The callback converts the unit, so 30 becomes 30000, and the upper limit of 3600 gives
    // 3600000, which fits 32 bits. With no bound variable to take a default from, the text "15" is
    // given by hand. The lambda outlives the constructor, which is fine because `s` refers to the
    // member.
    reader.Option("--login-time", NumberValue(1, 3600, "SECONDS", [&s](std::uint64_t n) { s.login_ms = n * 1000; }),
                  "the login's time limit")
        .Default("15");
    reader.Option("--size", MebibyteValue(&s.size_mib, 1024), "the image's size");
    reader.Option("--plugin", TextListValue(&s.plugins, "FILE"), "one more plug-in");
    // GathersValues lets one --volume take the words after it up to the next option, as in
    // "--volume E: F: -q". The --plugin option takes one value each time it is given.
    reader.Option("--volume", TextListValue(&s.volumes, "NAME"), "the volumes").GathersValues();
    reader.Option("--hooks", {NumberValue(&s.hook_a, 0u, 9u, "A"), NumberValue(&s.hook_b, 0u, 9u, "B")},
                  "two test hooks")
        .Default("0 0");
    // The bar separates two spellings of one flag. Messages and the synopsis use the first.
    reader.Flag("--quiet|-q", &s.quiet, "say less");
    if (with_operands) {
      reader.Operand(TextValue(&s.module, "MODULE"), "the module");
      reader.Operand(TextListValue(&s.rest, "ARG"), "its arguments").Optional();
    }
  }

  OptionReader::Reading Parse(std::vector<std::string> arguments) { return reader.Parse(arguments); }
};

TEST(OptionReader, TakesEachKindOfValueIntoItsSetting) {
  Program program(true);
  // Both "--name value" and "--name=value" occur here. 0x0CBD is 3261, written in hexadecimal.
  // --hooks takes exactly two words, so "m.so" after the 9 is already the operand, and "--" is
  // dropped while the word behind it becomes an ordinary argument.
  const OptionReader::Reading reading = program.Parse(
      {"--data", "/srv", "--listen=10.0.0.2", "--port", "0x0CBD", "--discovery-port", "3261", "--limit", "1000000",
       "--login-time", "30", "--size", "1024", "--plugin", "/a.so", "--plugin=/b.so", "--volume", "E:", "F:", "-q",
       "--hooks", "1", "9", "m.so", "x", "--", "--not-an-option"});
  ASSERT_EQ(reading.outcome, Outcome::kRun) << reading.problem;
  const Settings& s = program.settings;
  EXPECT_EQ(s.data, "/srv");
  EXPECT_EQ(s.listen, "10.0.0.2");
  EXPECT_EQ(s.port, 3261);
  EXPECT_EQ(s.discovery, 3261);
  EXPECT_EQ(s.limit, 1000000u);
  EXPECT_EQ(s.login_ms, 30000u);
  EXPECT_EQ(s.size_mib, 1024u);
  EXPECT_EQ(s.plugins, (std::vector<std::string>{"/a.so", "/b.so"}));
  EXPECT_EQ(s.volumes, (std::vector<std::string>{"E:", "F:"}));
  EXPECT_TRUE(s.quiet);
  EXPECT_EQ(s.hook_a, 1u);
  EXPECT_EQ(s.hook_b, 9u);
  EXPECT_EQ(s.module, "m.so");
  EXPECT_EQ(s.rest, (std::vector<std::string>{"x", "--not-an-option"}));
}

TEST(OptionReader, RefusesNamingTheOptionAndTheValue) {
  struct Case {
    // In the cases below, a following "--port" is not swallowed as the value of --data, yet "-1"
    // is taken as the value of --port and fails its range. 18446744073709551617 is 2 to the 64th
    // plus 1, which would pass as port 1 if the reader let it wrap around.
    std::vector<std::string> arguments;
    std::string problem;
  } cases[] = {
      {{}, "option --data is required"},
      {{"--data"}, "option --data needs a value"},
      {{"--data", "--port", "1"}, "option --data needs a value"},
      {{"--data", ""}, "option --data takes a value that is not empty, not ''"},
      {{"--data", "/d", "--bogus", "1"}, "unknown option '--bogus'"},
      {{"--data", "/d", "--bogus=1"}, "unknown option '--bogus=1'"},
      {{"--data", "/d", "-x"}, "unknown option '-x'"},
      {{"--data", "/d", "--port", "65536"}, "option --port takes a port from 0 to 65535, not '65536'"},
      {{"--data", "/d", "--port", "-1"}, "option --port takes a port from 0 to 65535, not '-1'"},
      {{"--data", "/d", "--port", "+1"}, "option --port takes a port from 0 to 65535, not '+1'"},
      {{"--data", "/d", "--port", " 1"}, "option --port takes a port from 0 to 65535, not ' 1'"},
      {{"--data", "/d", "--port", "0x"}, "option --port takes a port from 0 to 65535, not '0x'"},
      {{"--data", "/d", "--port", "18446744073709551617"},
       "option --port takes a port from 0 to 65535, not '18446744073709551617'"},
      {{"--data", "/d", "--discovery-port", "0"}, "option --discovery-port takes a port from 1 to 65535, not '0'"},
      {{"--data", "/d", "--limit", "0"}, "option --limit takes a number from 1 to 1000000, not '0'"},
      {{"--data", "/d", "--login-time", "3601"}, "option --login-time takes a number from 1 to 3600, not '3601'"},
      {{"--data", "/d", "--size", "1025"}, "option --size takes a size in MiB from 1 to 1024, not '1025'"},
      {{"--data", "/d", "--listen", "localhost"}, "option --listen takes a numeric IPv4 address, not 'localhost'"},
      {{"--data", "/d", "--hooks", "1"}, "option --hooks needs A B (2 values)"},
      {{"--data", "/d", "--hooks", "1", "10"}, "option --hooks takes a number from 0 to 9, not '10'"},
      {{"--data", "/d", "--quiet=yes"}, "option --quiet takes no value, not 'yes'"},
      {{"--data", "/d", "--volume", "E:", ""}, "option --volume takes a value that is not empty, not ''"},
      {{"--data", "/d", "stray"}, "unexpected argument 'stray'"},
  };
  for (const Case& c : cases) {
    // A fresh Program for each case keeps values and state of an earlier parse out of the next
    // one.
    Program program;
    const OptionReader::Reading reading = program.Parse(c.arguments);
    EXPECT_EQ(reading.outcome, Outcome::kRefused) << c.problem;
    // The whole message is compared, so a change of wording or of the shown range has to be made
    // here too.
    EXPECT_EQ(reading.problem, c.problem);
  }
}

TEST(OptionReader, ChecksOperandsAndTheirPlace) {
  Program program(true);
  OptionReader::Reading reading = program.Parse({"--data", "/d"});
  EXPECT_EQ(reading.problem, "missing MODULE");
  // Options and operands mix unless operands end the options.
  reading = program.Parse({"m.so", "--data", "/d", "-q"});
  ASSERT_EQ(reading.outcome, Outcome::kRun) << reading.problem;
  EXPECT_TRUE(program.settings.quiet);
  Program carrier(true);
  // This changes the reader for later parses, hence the second Program. From "m.so" on, even
  // "--help" is an argument to pass along and no request for help.
  carrier.reader.OperandsEndOptions();
  reading = carrier.Parse({"--data", "/d", "m.so", "-q", "--help"});
  ASSERT_EQ(reading.outcome, Outcome::kRun) << reading.problem;
  EXPECT_FALSE(carrier.settings.quiet);
  EXPECT_EQ(carrier.settings.rest, (std::vector<std::string>{"-q", "--help"}));
}

TEST(OptionReader, HelpAndVersionComeBeforeTheChecksOfWhatIsRequired) {
  for (const char* word : {"--help", "-h"}) {
    Program program;
    // The required --data is absent, and still the answer is help and no refusal.
    EXPECT_EQ(program.Parse({word}).outcome, Outcome::kHelp) << word;
  }
  Program program;
  // Words are taken from left to right: the valid port is read first, then --version ends the
  // parse. With "--port x" in front, as in the next check, the refusal comes first.
  EXPECT_EQ(program.Parse({"--port", "1", "--version"}).outcome, Outcome::kVersion);
  // A problem before them is still the answer.
  EXPECT_EQ(program.Parse({"--port", "x", "--help"}).outcome, Outcome::kRefused);
  EXPECT_EQ(program.reader.VersionLine(), std::string("prog (Lumivane suite) ") + kSuiteVersion);
}

TEST(OptionReader, UsageListsEveryOptionWithItsDefault) {
  Program program(true);
  // Brackets mark what may be left out, and dots behind them what may be repeated. The longest
  // entry, "--volume NAME [NAME...]", sets the column of the descriptions, so a longer option
  // would shift every line of the list. Empty lists show as "none" and an unset flag as "off".
  EXPECT_EQ(program.reader.Usage(),
            "usage: prog --data DIR [--listen ADDR] [--port N] [--discovery-port N] [--limit N]\n"
            "            [--login-time SECONDS] [--size MIB] [--plugin FILE]... [--volume NAME [NAME...]]\n"
            "            [--hooks A B] [--quiet] MODULE [ARG]...\n"
            "  --data DIR               its data folder (required)\n"
            "  --listen ADDR            the address it listens on (default 127.0.0.1)\n"
            "  --port N                 its port, 0 for an ephemeral one (default 0)\n"
            "  --discovery-port N       the discovery port (default off)\n"
            "  --limit N                connections at once (default 256)\n"
            "  --login-time SECONDS     the login's time limit (default 15)\n"
            "  --size MIB               the image's size (default 64)\n"
            "  --plugin FILE            one more plug-in (repeatable, default none)\n"
            "  --volume NAME [NAME...]  the volumes (repeatable, default none)\n"
            "  --hooks A B              two test hooks (default 0 0)\n"
            "  --quiet, -q              say less (default off)\n"
            "  MODULE                   the module\n"
            "  ARG...                   its arguments (default none)\n"
            "  --help, -h               print this help and exit\n"
            "  --version                print the suite's version and exit\n");
  // A synopsis given by hand takes the place of the generated one. Its first line is 30 characters
  // with its line end and the second 22, which makes the 52 compared below.
  program.reader.Synopsis({"prog --data DIR MODULE", "prog --version"});
  EXPECT_EQ(program.reader.Usage().substr(0, 52), "usage: prog --data DIR MODULE\n       prog --version\n");
}

}  // namespace
}  // namespace os
