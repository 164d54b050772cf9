#pragma once

// The command-line reader of our own programs (the services, tools, test and benchmark helpers):
// long options with their values, short aliases, operands, and the same answers everywhere.
//
//   --help, -h   prints the usage to standard output: the program's synopsis, then one line per
//                option and operand with its meaning and its default; exit status 0
//   --version    prints "PROGRAM (Lumivane suite) VERSION"; exit status 0
//                (1, with the reason on standard error, when standard output cannot be written)
//   an unknown option, a missing value, a malformed or out-of-range one, a missing operand:
//                "PROGRAM: PROBLEM" naming the option and the value, then the usage, on standard
//                error; exit status 2
//
// A value follows its option as the next word or after "=" ("--port 80", "--port=80"); a word
// that begins with "--" is never taken as a value. "--" ends the options. Numbers are decimal or
// "0x" hexadecimal and checked against their range.
//
// Each program declares its table in one place, one call per option, in the order its usage
// lists them; the values go straight into the program's own settings, whose values before the
// reading are the defaults the usage shows:
//
//   os::OptionReader reader("lumivane-backup-server");
//   reader.Option("--data", os::TextValue(&options.dataFolder, "DIR"), "its data folder").Required();
//   reader.Option("--port", os::PortValue(&options.port, os::PortZero::kEphemeral), "its TCP port");
//   if (const std::optional<int> exit_status = reader.Read(argc, argv)) return *exit_status;
//
// A reader and the targets it writes belong to one thread; it must not outlive its targets.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/option_values.h"

namespace os {

class OptionReader {
 public:
  // One option or operand of the table; its modifiers return it, so that they chain.
  class Entry {
   public:
    // The reading fails unless the option (or operand) is given.
    Entry& Required();
    // An operand that may be left out (operands are required unless so marked).
    Entry& Optional();
    // What the usage shows as its default, where the value's own text says too little ("off").
    Entry& Default(std::string text);
    // The option takes every following word up to the next one that begins with "-" as one more
    // value ("--volume A B"); its value must be a list.
    Entry& GathersValues();

   private:
    friend class OptionReader;
    enum class Kind { kHelp, kVersion, kFlag, kValued, kOperand };
    Kind kind = Kind::kValued;
    std::vector<std::string> names;
    std::vector<OptionValue> values;
    std::function<void()> set_flag;
    std::string meaning;
    std::optional<std::string> default_text;
    bool required = false;
    bool gathers = false;
    bool seen = false;
  };

  // The result of Parse.
  struct Reading {
    enum class Outcome { kRun, kHelp, kVersion, kRefused };
    Outcome outcome = Outcome::kRun;
    std::string problem;  // with kRefused: what is wrong, naming the option and the value
  };

  // `program` is the name the messages and the usage begin with.
  explicit OptionReader(std::string program);

  // An option with one value, or with several that follow it in order ("--hooks A B").
  // `name` may list aliases: "--unregister|-u".
  Entry& Option(const std::string& name, OptionValue value, std::string meaning);
  Entry& Option(const std::string& name, std::vector<OptionValue> values, std::string meaning);
  // An option without a value that sets `*target`.
  Entry& Flag(const std::string& name, bool* target, std::string meaning);
  // The next operand (words that are no option, in order); a list value takes all the rest.
  Entry& Operand(OptionValue value, std::string meaning);

  // From the first operand on, every word is an operand: for command lines whose operands carry
  // another program's arguments.
  OptionReader& OperandsEndOptions();
  // The usage's synopsis, one form a line, each beginning with the program's name; without it
  // the synopsis is made from the table.
  OptionReader& Synopsis(std::vector<std::string> forms);

  // Reads `arguments` (without the program's name) into the targets, in order, up to the first
  // problem; then checks that the required options and operands were given.
  Reading Parse(const std::vector<std::string>& arguments);
  // The usage text, each line ending in "\n".
  std::string Usage() const;
  // "PROGRAM (Lumivane suite) VERSION".
  std::string VersionLine() const;

  // Parses `argv` and answers --help, --version and a bad command line as the head of this file
  // says: the exit status the program ends with then, none when it goes on.
  std::optional<int> Read(int argc, char** argv);
  // Writes "PROGRAM: PROBLEM" and the usage to standard error and returns 2: for a command line
  // that the program's own checks find wrong after a successful Read.
  int Refuse(const std::string& problem) const;

 private:
  Entry& Add(Entry entry);
  Entry* Find(const std::string& name);
  std::string Synopsis() const;
  static std::pair<std::string, std::string> UsageLine(const Entry& entry);

  std::string program_;
  std::vector<std::string> synopsis_;
  bool operands_end_options_ = false;
  std::deque<Entry> entries_;  // a deque, so that the Entry references handed out stay valid
  std::deque<Entry> builtins_ = std::deque<Entry>(2);  // --help and --version, listed last
};

}  // namespace os
