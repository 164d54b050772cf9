/*
 * Refuses values that would break a protocol line: the tests run from characters no place allows
 * to those only an unquoted word forbids, so each place returns once its own tests are done.
 */
#include "control_client/line_guard.h"

#include <algorithm>

std::optional<std::string> LineValueRefusal(std::string_view name, std::string_view value,
                                            LineValuePlace place) {
  const std::string subject = "the value of the parameter '" + std::string(name) + "'";
  if (value.find_first_of("\r\n") != std::string_view::npos) {
    return subject + " holds a line break (CR or LF)";
  }
  if (value.find('\0') != std::string_view::npos) return subject + " holds a NUL character";
  if (place == LineValuePlace::kToLineEnd) return std::nullopt;
  if (value.find('"') != std::string_view::npos) return subject + " holds a double quote";
  if (place == LineValuePlace::kQuoted) return std::nullopt;
  if (value.find(' ') != std::string_view::npos) {
    return subject + " holds a blank where the line does not quote it";
  }
  if (value.find('\t') != std::string_view::npos) {
    return subject + " holds a TAB where the line does not quote it";
  }
  // front() is undefined on an empty view, so emptiness is tested first; a '-' further in, as in
  // "a-b", passes.
  if (!value.empty() && value.front() == '-') {
    return subject + " begins with '-' where the line does not quote it";
  }
  return std::nullopt;
}

// Quotes are counted, not paired: in `a "b" c` the b (3 to 4) has one quote before it and one from
// 4 on, so true; the c has two before it, so false.
bool LiesBetweenQuotes(std::string_view line, std::size_t start, std::size_t end) {
  const std::string_view before = line.substr(0, start);
  const bool opened = std::count(before.begin(), before.end(), '"') % 2 == 1;
  return opened && line.find('"', end) != std::string_view::npos;
}
