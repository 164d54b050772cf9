#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace storage_service::control {

// One command as the control protocol carries it: a text line of blank-separated words and
// options of the form -Name:value or -Name:"value with blanks", for instance
//   auth check -CHAP_N:"root" -CHAP_R:"0b..." -crypt:yes
// A word may be quoted the same way ("Du Plane"): it is then one word without its quotes.
// Or, for a command the client's transform table does not know, the command's XML text
// (<cmd name="...">...</cmd>), whose name attribute is then the only word.
//
// Quoting has no escape: the client never puts a double quote, CR, LF or NUL into a value, so a
// quoted value ends at the next double quote, which a blank or the line's end must follow. A
// line that breaks that rule (a quote inside a quoted value, or a quote never closed) is not
// read at all: `malformed` names the value, and the command table refuses the line.
// Text on the wire is UTF-8: a line holding a NUL or bytes that are not UTF-8 is refused whole,
// by every handler, even one that reads the raw text (`malformed` says why; no words, no options).
//
// A plain value made by ParseCommandLine; any thread.
struct CommandLine {
  std::string text;                    // the line without its CR LF
  bool isXml = false;                  // the text is a `cmd` element
  std::vector<std::string> words;      // the words before and between the options, in order
  std::vector<std::pair<std::string, std::string>> options;  // name (without "-") and value
  std::optional<std::string> malformed;  // why the line cannot be read; words and options are then incomplete

  // The value of the first option named `name` (compared exactly), or nullopt.
  std::optional<std::string> Option(std::string_view name) const;
  // The text after the first `count` words and their separators, as it stands ("" when there
  // are fewer words): how a value with blanks at the end of a line is read.
  std::string TextAfterWords(std::size_t count) const;
};

// Splits `text` (one command without its line end).
CommandLine ParseCommandLine(std::string_view text);

}  // namespace storage_service::control
