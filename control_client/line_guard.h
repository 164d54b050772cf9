#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The one rule by which a value may go into a protocol text line: the server reads one command
// per line and takes double quotes as the bounds of a value, so a value that holds CR, LF or NUL
// (anywhere), or a double quote while it sits inside quotes, would change the shape of the line.

// Why `value` of parameter `name` cannot be written, or nothing when it can. `insideQuotes`:
// the value is written between double quotes.
std::optional<std::string> LineValueRefusal(std::string_view name, std::string_view value,
                                            bool insideQuotes);

// A command that was refused before anything was sent; the text names the parameter and why.
class CommandRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
