#include "foundation/text/phrase_format.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

enum class Width { k32, k64, kLongDouble };

// One parsed placeholder: the flags, width and precision as written, its width class and its
// conversion character.
struct Placeholder {
  std::string flagsWidthPrecision;
  std::size_t fieldWidth = 0;
  std::size_t precision = 0;
  Width width = Width::k32;
  char conversion = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal number at `at` (its digits appended to `directive`), saturated far above any limit.
std::size_t ReadDecimal(std::string_view format, std::size_t& at, std::string& directive) {
  constexpr std::size_t kSaturated = 1u << 30;
  std::size_t value = 0;
  while (at < format.size() && IsDigit(format[at])) {
    value = std::min(kSaturated, value * 10 + static_cast<std::size_t>(format[at] - '0'));
    directive += format[at++];
  }
  return value;
}

// Parses the placeholder after a '%' at `at`; moves `at` past it. Nothing for a placeholder
// this formatter does not fill.
std::optional<Placeholder> ParsePlaceholder(std::string_view format, std::size_t& at) {
  Placeholder placeholder;
  while (at < format.size() && std::string_view("-+ #0").find(format[at]) != std::string_view::npos) {
    placeholder.flagsWidthPrecision += format[at++];
  }
  placeholder.fieldWidth = ReadDecimal(format, at, placeholder.flagsWidthPrecision);
  if (at < format.size() && format[at] == '.') {
    placeholder.flagsWidthPrecision += format[at++];
    placeholder.precision = ReadDecimal(format, at, placeholder.flagsWidthPrecision);
  }
  const std::string_view rest = format.substr(at);
  const auto modifier = [&](std::string_view text, Width width) {
    if (rest.substr(0, text.size()) != text) return false;
    at += text.size();
    placeholder.width = width;
    return true;
  };
  modifier("I64", Width::k64) || modifier("I32", Width::k32) || modifier("ll", Width::k64) ||
      modifier("hh", Width::k32) || modifier("h", Width::k32) || modifier("l", Width::k32) ||
      modifier("z", Width::k64) || modifier("j", Width::k64) || modifier("t", Width::k64) ||
      modifier("L", Width::kLongDouble);
  if (at >= format.size()) return std::nullopt;
  placeholder.conversion = format[at++];
  if (std::string_view("diouxXcs" "SeEfFgG").find(placeholder.conversion) ==
      std::string_view::npos) {
    return std::nullopt;
  }
  return placeholder;
}

// The output of one checked placeholder; nothing when the C library refuses it or when it would
// be longer than `room` (a phrase may ask for any width: it is measured before it is made).
template <class... Values>
std::optional<std::string> Printed(std::size_t room, const std::string& directive, Values... values) {
  const int length = std::snprintf(nullptr, 0, directive.c_str(), values...);
  if (length < 0 || static_cast<std::size_t>(length) > room) return std::nullopt;
  if (length == 0) return std::string();
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  std::snprintf(buffer.data(), buffer.size(), directive.c_str(), values...);
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

// The text of one placeholder filled with `argument`; nothing when the kinds do not fit.
std::optional<std::string> Fill(const Placeholder& placeholder, const PhraseArgument& argument,
                                std::size_t room) {
  const std::string directive = "%" + placeholder.flagsWidthPrecision;
  const char conversion = placeholder.conversion;
  // A width, or a precision of anything but a text, makes at least that many characters.
  const bool precisionCuts = conversion == 's' || conversion == 'S';
  if (placeholder.fieldWidth > room || (!precisionCuts && placeholder.precision > room)) {
    return std::nullopt;
  }
  using Kind = PhraseArgument::Kind;
  switch (conversion) {
    case 's':
    case 'S': {
      if (argument.kind() != Kind::kText) return std::nullopt;
      const std::string text(argument.text());
      return Printed(room, directive + "s", text.c_str());
    }
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
      if (argument.kind() != Kind::kFloating) return std::nullopt;
      return Printed(room, directive + conversion, argument.floating());
    default:
      break;
  }
  const bool integer = argument.kind() == Kind::kInteger32 || argument.kind() == Kind::kInteger64;
  if (!integer || placeholder.width == Width::kLongDouble) return std::nullopt;
  if (placeholder.width == Width::k32 && argument.kind() == Kind::kInteger64) return std::nullopt;
  const uint64_t bits = argument.integer();
  if (conversion == 'c') {
    return Printed(room, directive + "c", static_cast<int>(static_cast<unsigned char>(bits)));
  }
  const bool isSigned = conversion == 'd' || conversion == 'i';
  if (placeholder.width == Width::k64) {
    if (isSigned) return Printed(room, directive + "lld", static_cast<long long>(bits));
    return Printed(room, directive + "ll" + conversion, static_cast<unsigned long long>(bits));
  }
  if (isSigned) return Printed(room, directive + "d", static_cast<int>(static_cast<int32_t>(bits)));
  return Printed(room, directive + conversion, static_cast<unsigned>(static_cast<uint32_t>(bits)));
}

}  // namespace

std::optional<std::string> FormatPhrase(std::string_view format,
                                        std::span<const PhraseArgument> arguments,
                                        std::size_t maxLength) {
  std::string result;
  std::size_t next = 0;
  std::size_t at = 0;
  while (at < format.size()) {
    const std::size_t percent = format.find('%', at);
    result.append(format.substr(at, percent == std::string_view::npos ? std::string_view::npos
                                                                      : percent - at));
    if (percent == std::string_view::npos) break;
    at = percent + 1;
    if (at < format.size() && format[at] == '%') {
      result += '%';
      ++at;
      continue;
    }
    const std::optional<Placeholder> placeholder = ParsePlaceholder(format, at);
    if (!placeholder || next >= arguments.size()) return std::nullopt;
    if (result.size() > maxLength) return std::nullopt;
    const std::optional<std::string> filled =
        Fill(*placeholder, arguments[next++], maxLength - result.size());
    if (!filled) return std::nullopt;
    result += *filled;
  }
  if (next != arguments.size() || result.size() > maxLength) return std::nullopt;
  return result;
}
