/*
 * Builds the OptionValue objects that the option reader uses: each pairs a metavar and a
 * description with a take function that checks one word and stores it. The port, size and address
 * forms are thin layers over the general number and text forms. Take returns false without
 * touching the target when a word is unfit, and the reader then words the message from the
 * expected text.
 */
#include "platform/os/option_values.h"

#include <utility>

#include "platform/os/hex_digits.h"
#include "platform/os/net.h"

namespace os {
namespace {

// A decimal or "0x" hexadecimal number that fits in 64 bits.
std::optional<std::uint64_t> ParseWholeNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // "0x" alone is too short for hexadecimal and fails as decimal at the "x". A leading zero does
  // not mean octal: "010" is 10.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const unsigned base = hex ? 16 : 10;
  std::uint64_t value = 0;
  for (std::size_t i = hex ? 2 : 0; i < text.size(); ++i) {
    const int digit = HexDigitValue(text[i]);
    // The digit helper also knows the letters, so "1a" without the prefix has to be refused by the
    // base.
    if (digit < 0 || unsigned(digit) >= base) return std::nullopt;
    // Tested before multiplying, since unsigned overflow would wrap silently. After
    // 1844674407370955161 a final 5 gives exactly UINT64_MAX and passes; a 6 is refused.
    if (value > (UINT64_MAX - unsigned(digit)) / base) return std::nullopt;
    value = value * base + unsigned(digit);
  }
  return value;
}

// The number type of a setting, plain or optional.
template <class Target>
struct NumberOf {
  using type = Target;
};
// Lets the bounds of an optional target be plain numbers.
template <class Number>
struct NumberOf<std::optional<Number>> {
  using type = Number;
};

// A number value of `target` described by `expected`.
template <class Target>
OptionValue Described(Target* target, typename NumberOf<Target>::type min, typename NumberOf<Target>::type max,
                      std::string metavar, std::string expected) {
  OptionValue value = NumberValue(target, min, max, std::move(metavar));
  // Replaces the general wording, giving for instance "a port from 1 to 65535".
  value.expected = std::move(expected) + std::to_string(min) + " to " + std::to_string(max);
  return value;
}

}  // namespace

OptionValue NumberValue(std::uint64_t min, std::uint64_t max, std::string metavar,
                        std::function<void(std::uint64_t)> store) {
  OptionValue value;
  value.metavar = std::move(metavar);
  value.expected = "a number from " + std::to_string(min) + " to " + std::to_string(max);
  value.take = [min, max, store = std::move(store)](const std::string& text) {
    const std::optional<std::uint64_t> number = ParseWholeNumber(text);
    if (!number || *number < min || *number > max) return false;
    store(*number);
    return true;
  };
  return value;
}

OptionValue TextValue(std::string* target, std::string metavar) {
  return TextValue(target, std::move(metavar), "a value that is not empty", [](const std::string&) { return true; });
}

OptionValue TextValue(std::string* target, std::string metavar, std::string expected,
                      std::function<bool(const std::string&)> accepts) {
  OptionValue value;
  value.metavar = std::move(metavar);
  value.expected = std::move(expected);
  // The default is copied now, so the target must hold it before the option is declared.
  value.default_text = *target;
  value.take = [target, accepts = std::move(accepts)](const std::string& text) {
    // The empty text is refused first, so accepts never sees it.
    if (text.empty() || !accepts(text)) return false;
    *target = text;
    return true;
  };
  return value;
}

OptionValue TextListValue(std::vector<std::string>* targets, std::string metavar, std::string expected,
                          std::function<bool(const std::string&)> accepts) {
  OptionValue value;
  value.metavar = std::move(metavar);
  value.expected = expected.empty() ? "a value that is not empty" : std::move(expected);
  value.list = true;
  value.take = [targets, accepts = std::move(accepts)](const std::string& text) {
    // Here accepts may be an empty function, meaning that any text but the empty one will do.
    // Accepted words are appended, so elements already in the list stay.
    if (text.empty() || (accepts && !accepts(text))) return false;
    targets->push_back(text);
    return true;
  };
  return value;
}

// Parsing is only the check; the target receives the text as typed.
OptionValue Ipv4Value(std::string* target) {
  return TextValue(target, "ADDR", "a numeric IPv4 address",
                   [](const std::string& text) { return ParseIpv4(text).has_value(); });
}

OptionValue PortValue(std::uint16_t* target, PortZero zero, std::string metavar) {
  return Described(target, zero == PortZero::kEphemeral ? 0 : 1, 65535, std::move(metavar), "a port from ");
}

OptionValue PortValue(std::optional<std::uint16_t>* target, PortZero zero, std::string metavar) {
  return Described(target, zero == PortZero::kEphemeral ? 0 : 1, 65535, std::move(metavar), "a port from ");
}

// The lower bound of 1 refuses a size of zero.
OptionValue MebibyteValue(std::uint64_t* target, std::uint64_t max_mib, std::string metavar) {
  return Described(target, 1, max_mib, std::move(metavar), "a size in MiB from ");
}

OptionValue MebibyteValue(std::optional<std::uint64_t>* target, std::uint64_t max_mib, std::string metavar) {
  return Described(target, 1, max_mib, std::move(metavar), "a size in MiB from ");
}

}  // namespace os
