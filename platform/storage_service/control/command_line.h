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
// A plain value made by ParseCommandLine; any thread.
struct CommandLine {
  std::string text;                    // the line without its CR LF
  bool isXml = false;                  // the text is a `cmd` element
  std::vector<std::string> words;      // the words before and between the options, in order
  std::vector<std::pair<std::string, std::string>> options;  // name (without "-") and value

  // The value of the first option named `name` (compared exactly), or nullopt.
  std::optional<std::string> Option(std::string_view name) const;
  // The text after the first `count` words and their separators, as it stands ("" when there
  // are fewer words): how a value with blanks at the end of a line is read.
  std::string TextAfterWords(std::size_t count) const;
};

// Splits `text` (one command without its line end).
CommandLine ParseCommandLine(std::string_view text);

}  // namespace storage_service::control
