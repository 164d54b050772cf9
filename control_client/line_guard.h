#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The one rule by which a value may go into a protocol text line. The server reads one command
// per line, takes double quotes as the bounds of a value and blanks as the bounds of a word, and
// reads a word that begins with '-' as an option. So no value may hold CR, LF, NUL or a double
// quote, and a value that is not written between quotes may hold no blank or TAB and may not
// begin with '-': any of them would change the shape of the line.

// How a value stands in its line.
enum class LineValuePlace {
  kBare,       // between blanks, read as a word
  kQuoted,     // between double quotes
  kToLineEnd,  // last in the line, read to its end as it stands (the plain login's password)
};

// Why `value` of parameter `name` cannot be written, or nothing when it can. A value read to
// the line's end may hold blanks, TABs and double quotes; it may hold no line break or NUL.
std::optional<std::string> LineValueRefusal(std::string_view name, std::string_view value,
                                            LineValuePlace place);

// Whether the text of `line` from `start` to `end` lies between an opening and a closing double
// quote: an odd number of quotes before it and one more after it. Reliable only for a line whose
// values hold no quote, which LineValueRefusal makes sure of.
bool LiesBetweenQuotes(std::string_view line, std::size_t start, std::size_t end);

// A command that was refused before anything was sent; the text names the parameter and why.
class CommandRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
