/*
 * Turns a table of options and operands into a parser, a usage text and exit statuses. The
 * declaring calls append entries, Parse walks the words once and passes each value to its entry's
 * take function, and Read turns the outcome into output and a status. Table order matters:
 * operands are filled in the order declared, missing ones are reported in it, and the usage lists
 * it. All declarations must therefore come before Read or Parse.
 */
#include "platform/os/option_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/os/suite_version.h"

namespace os {
namespace {

// The column at which the generated synopsis wraps; a single part longer than this is still
// written whole.
constexpr std::size_t kSynopsisWidth = 100;

// "--unregister|-u" gives two names. The piece after the last bar is added even when there is no
// bar, so the result has at least one element and names.front() is valid for options and flags.
std::vector<std::string> SplitNames(const std::string& names) {
  std::vector<std::string> split;
  std::size_t start = 0;
  for (std::size_t bar; (bar = names.find('|', start)) != std::string::npos; start = bar + 1) {
    split.push_back(names.substr(start, bar - start));
  }
  split.push_back(names.substr(start));
  return split;
}

// A lone "-" is an operand, while "-5" counts as an option, so an operand of that form must come
// after "--".
bool IsOptionWord(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

}  // namespace

OptionReader::Entry& OptionReader::Entry::Required() {
  required = true;
  return *this;
}

OptionReader::Entry& OptionReader::Entry::Optional() {
  required = false;
  return *this;
}

OptionReader::Entry& OptionReader::Entry::Default(std::string text) {
  default_text = std::move(text);
  return *this;
}

OptionReader::Entry& OptionReader::Entry::GathersValues() {
  gathers = true;
  return *this;
}

OptionReader::OptionReader(std::string program) : program_(std::move(program)) {
  builtins_[0].kind = Entry::Kind::kHelp;
  builtins_[0].names = {"--help", "-h"};
  builtins_[0].meaning = "print this help and exit";
  builtins_[1].kind = Entry::Kind::kVersion;
  builtins_[1].names = {"--version"};
  builtins_[1].meaning = "print the suite's version and exit";
}

OptionReader::Entry& OptionReader::Add(Entry entry) {
  entries_.push_back(std::move(entry));
  return entries_.back();
}

OptionReader::Entry& OptionReader::Option(const std::string& name, OptionValue value, std::string meaning) {
  return Option(name, std::vector<OptionValue>{std::move(value)}, std::move(meaning));
}

OptionReader::Entry& OptionReader::Option(const std::string& name, std::vector<OptionValue> values,
                                          std::string meaning) {
  Entry entry;
  entry.names = SplitNames(name);
  entry.values = std::move(values);
  entry.meaning = std::move(meaning);
  return Add(std::move(entry));
}

OptionReader::Entry& OptionReader::Flag(const std::string& name, bool* target, std::string meaning) {
  Entry entry;
  entry.kind = Entry::Kind::kFlag;
  entry.names = SplitNames(name);
  // Captures the pointer, not the value, so the flag must still exist when Parse runs.
  entry.set_flag = [target] { *target = true; };
  entry.meaning = std::move(meaning);
  return Add(std::move(entry));
}

OptionReader::Entry& OptionReader::Operand(OptionValue value, std::string meaning) {
  Entry entry;
  entry.kind = Entry::Kind::kOperand;
  entry.values.push_back(std::move(value));
  entry.meaning = std::move(meaning);
  entry.required = true;
  return Add(std::move(entry));
}

OptionReader& OptionReader::OperandsEndOptions() {
  operands_end_options_ = true;
  return *this;
}

OptionReader& OptionReader::Synopsis(std::vector<std::string> forms) {
  synopsis_ = std::move(forms);
  return *this;
}

// The program's entries are searched before the built-in ones, so a program that declares "-h"
// itself takes it over. With duplicate names the first declaration wins. Operands have no names
// and cannot match.
OptionReader::Entry* OptionReader::Find(const std::string& name) {
  for (std::deque<Entry>* group : {&entries_, &builtins_}) {
    for (Entry& entry : *group) {
      for (const std::string& alias : entry.names) {
        if (alias == name) return &entry;
      }
    }
  }
  return nullptr;
}

// Values are stored as they are read, so a refusal leaves the targets of earlier words already
// changed.
OptionReader::Reading OptionReader::Parse(const std::vector<std::string>& arguments) {
  auto refused = [](std::string problem) { return Reading{Reading::Outcome::kRefused, std::move(problem)}; };
  auto malformed = [](const std::string& what, const OptionValue& value, const std::string& text) {
    return what + " takes " + value.expected + ", not '" + text + "'";
  };
  // Clears the marks of an earlier call, so that required entries are checked afresh; the targets
  // themselves are not reset.
  for (Entry& entry : entries_) entry.seen = false;
  bool options_ended = false;
  auto next_operand = entries_.begin();
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (!options_ended && word == "--") {
      options_ended = true;
      continue;
    }
    if (!options_ended && IsOptionWord(word)) {
      // Only words with two dashes are split at "=": "--port=80" gives the name "--port" and the
      // value "80", while "-p=80" is looked up whole. Without a split, npos makes substr take the
      // entire word as the name.
      const std::size_t equals = word.rfind("--", 0) == 0 ? word.find('=') : std::string::npos;
      const std::string name = word.substr(0, equals);
      Entry* entry = Find(name);
      if (entry == nullptr) return refused("unknown option '" + word + "'");
      if (equals != std::string::npos && entry->values.empty()) {
        return refused("option " + name + " takes no value, not '" + word.substr(equals + 1) + "'");
      }
      // Help and version end the reading at once, so later words and missing required options are
      // not looked at; a problem in an earlier word still comes first.
      if (entry->kind == Entry::Kind::kHelp) return {Reading::Outcome::kHelp, {}};
      if (entry->kind == Entry::Kind::kVersion) return {Reading::Outcome::kVersion, {}};
      entry->seen = true;
      if (entry->kind == Entry::Kind::kFlag) {
        entry->set_flag();
        continue;
      }
      for (std::size_t v = 0; v < entry->values.size(); ++v) {
        // The text after "=" serves as the first value only; the further values of the same option
        // come from the following words.
        const bool inline_value = v == 0 && equals != std::string::npos;
        // Just the "--" prefix is refused here, so "-5" or "-" can be given as a value.
        if (!inline_value && (i + 1 >= arguments.size() || arguments[i + 1].rfind("--", 0) == 0)) {
          std::string needed = "option " + name + " needs ";
          if (entry->values.size() == 1) return refused(needed + "a value");
          for (const OptionValue& value : entry->values) needed += value.metavar + " ";
          return refused(needed + "(" + std::to_string(entry->values.size()) + " values)");
        }
        const std::string& text = inline_value ? word.substr(equals + 1) : arguments[++i];
        if (!entry->values[v].take(text)) return refused(malformed("option " + name, entry->values[v], text));
      }
      // Runs after the fixed values are taken: in "--volume A B" the loop above took A and this
      // one takes B. It stops at "-x" as well as at "--x", which is stricter than the test for the
      // first values.
      while (entry->gathers && i + 1 < arguments.size() && !IsOptionWord(arguments[i + 1])) {
        const std::string& text = arguments[++i];
        if (!entry->values.back().take(text)) return refused(malformed("option " + name, entry->values.back(), text));
      }
      continue;
    }
    // Set before the word is matched, so that every later word, even "--" or "--help", is treated
    // as an operand.
    if (operands_end_options_) options_ended = true;
    while (next_operand != entries_.end() && next_operand->kind != Entry::Kind::kOperand) ++next_operand;
    if (next_operand == entries_.end()) return refused("unexpected argument '" + word + "'");
    const OptionValue& value = next_operand->values.front();
    if (!value.take(word)) return refused(malformed(value.metavar, value, word));
    next_operand->seen = true;
    // A list operand stays current and takes all remaining operands; one declared after it would
    // never be reached.
    if (!value.list) ++next_operand;
  }
  for (const Entry& entry : entries_) {
    if (!entry.required || entry.seen) continue;
    if (entry.kind == Entry::Kind::kOperand) return refused("missing " + entry.values.front().metavar);
    return refused("option " + entry.names.front() + " is required");
  }
  return {};
}

// The usage's line of one entry: its names and values, and its meaning with its default.
std::pair<std::string, std::string> OptionReader::UsageLine(const Entry& entry) {
  // The left column, such as "--unregister, -u" for a flag with an alias. An operand has no names,
  // so its text begins with the metavar.
  std::string left;
  for (const std::string& name : entry.names) left.append(left.empty() ? "" : ", ").append(name);
  for (const OptionValue& value : entry.values) left.append(left.empty() ? "" : " ").append(value.metavar);
  const bool list = !entry.values.empty() && entry.values.back().list;
  if (entry.gathers) left.append(" [").append(entry.values.back().metavar).append("...]");
  if (list && entry.kind == Entry::Kind::kOperand) left.append("...");
  std::string right = entry.meaning;
  if (entry.required && entry.kind != Entry::Kind::kOperand) {
    right.append(list ? " (required, repeatable)" : " (required)");
  } else if (entry.kind == Entry::Kind::kFlag) {
    right.append(" (default off)");
  } else if (entry.kind == Entry::Kind::kValued || (entry.kind == Entry::Kind::kOperand && !entry.required)) {
    // Text set with Default wins over the value's own. An option with several values has no single
    // default to show, so it reads "none" unless Default was called.
    const std::string shown =
        entry.default_text.value_or(entry.values.size() == 1 ? entry.values.front().default_text : "");
    const bool repeatable = list && entry.kind != Entry::Kind::kOperand;
    right.append(repeatable ? " (repeatable, default " : " (default ");
    right.append(shown.empty() ? "none" : shown).append(")");
  }
  return {std::move(left), std::move(right)};
}

// Forms given by the program are printed as they stand, the later ones indented by seven spaces to
// line up under the first. Otherwise the table is turned into parts and wrapped.
std::string OptionReader::Synopsis() const {
  if (!synopsis_.empty()) {
    std::string text;
    for (const std::string& form : synopsis_) {
      text.append(text.empty() ? "usage: " : "       ").append(form).append("\n");
    }
    return text;
  }
  std::vector<std::string> parts;
  for (const Entry& entry : entries_) {
    std::string part = entry.kind == Entry::Kind::kOperand ? "" : entry.names.front();
    for (const OptionValue& value : entry.values) part.append(part.empty() ? "" : " ").append(value.metavar);
    const bool list = !entry.values.empty() && entry.values.back().list;
    if (entry.gathers) part.append(" [").append(entry.values.back().metavar).append("...]");
    // The brackets go on after the gathered tail but before the dots of a plain list: an optional
    // gathering option reads "[--volume DIR [DIR...]]", an optional list operand "[FILE]...".
    if (!entry.required) part = "[" + part + "]";
    if (list && !entry.gathers) part.append("...");
    parts.push_back(std::move(part));
  }
  std::string text = "usage: " + program_;
  // For a program named "demo" the text so far is 11 characters and indent is 12, so wrapped lines
  // get 11 spaces and their first part starts under the first part above.
  const std::size_t indent = text.size() + 1;
  std::size_t line_start = 0;
  for (const std::string& part : parts) {
    // The second condition holds once the current line has a part, so an overlong part cannot
    // cause an empty line.
    if (text.size() - line_start + 1 + part.size() > kSynopsisWidth && text.size() - line_start > indent) {
      line_start = text.size() + 1;
      text.append("\n").append(indent - 1, ' ');
    }
    text.append(" ").append(part);
  }
  return text + "\n";
}

std::string OptionReader::Usage() const {
  std::vector<std::pair<std::string, std::string>> lines;
  for (const std::deque<Entry>* group : {&entries_, &builtins_}) {
    for (const Entry& entry : *group) lines.push_back(UsageLine(entry));
  }
  // The widest left column is found first; a left text of 6 characters beside one of 10 is then
  // padded with 6 spaces, which keeps a gap of two.
  std::size_t width = 0;
  for (const auto& line : lines) width = std::max(width, line.first.size());
  std::string text = Synopsis();
  for (const auto& [left, right] : lines) {
    text.append("  ").append(left).append(width - left.size() + 2, ' ').append(right).append("\n");
  }
  return text;
}

std::string OptionReader::VersionLine() const {
  return program_ + " (" + kSuiteName + ") " + kSuiteVersion;
}

std::optional<int> OptionReader::Read(int argc, char** argv) {
  // Skips the program's name; with argc 0 the range is empty rather than reversed.
  const Reading reading = Parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  switch (reading.outcome) {
    case Reading::Outcome::kRun:
      return std::nullopt;
    case Reading::Outcome::kHelp:
      std::fputs(Usage().c_str(), stdout);
      break;
    case Reading::Outcome::kVersion:
      std::printf("%s\n", VersionLine().c_str());
      break;
    case Reading::Outcome::kRefused:
      return Refuse(reading.problem);
  }
  // Output is buffered, so a full disk may show only at the flush; ferror also catches a write
  // that failed before it. Either way the caller gets 1 instead of a false success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program_.c_str(), std::strerror(errno));
    return 1;
  }
  return 0;
}

int OptionReader::Refuse(const std::string& problem) const {
  std::fprintf(stderr, "%s: %s\n%s", program_.c_str(), problem.c_str(), Usage().c_str());
  std::fflush(stderr);
  return 2;
}

}  // namespace os
