#pragma once

// The values an os::OptionReader reads (option_reader.h): texts, lists, numbers with their
// range, ports, sizes and addresses, each written straight into a program's setting. Their
// functions keep the pointers they are given; the settings must outlive the reader.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace os {

// One value of an option or one operand: how the usage names it, what a well-formed one is, and
// what takes it. Made by the functions below, or directly for a value of a program's own form.
struct OptionValue {
  std::string metavar;       // "N", "DIR", "clear|asis"
  std::string expected;      // a well-formed value, for the error: "a port from 1 to 65535"
  std::string default_text;  // the value the usage shows as the default; "" for none
  // Stores a well-formed value in the program's settings and returns true; false for any other.
  std::function<bool(const std::string&)> take;
  bool list = false;  // each occurrence adds one more (the option may be given again)
};

// Any text but the empty one.
OptionValue TextValue(std::string* target, std::string metavar);
// A text that `accepts` (described by `expected`, "an absolute folder").
OptionValue TextValue(std::string* target, std::string metavar, std::string expected,
                      std::function<bool(const std::string&)> accepts);
// Texts that each occurrence adds to `targets`; each must be one that `accepts`, when given.
OptionValue TextListValue(std::vector<std::string>* targets, std::string metavar,
                          std::string expected = {}, std::function<bool(const std::string&)> accepts = {});
// A numeric IPv4 address ("127.0.0.1").
OptionValue Ipv4Value(std::string* target);

// Whether 0 is a port: where a program listens, 0 asks for an ephemeral port.
enum class PortZero { kRefused, kEphemeral };
OptionValue PortValue(std::uint16_t* target, PortZero zero = PortZero::kRefused, std::string metavar = "N");
OptionValue PortValue(std::optional<std::uint16_t>* target, PortZero zero = PortZero::kRefused,
                      std::string metavar = "N");

// A size in MiB from 1 to `max_mib`.
OptionValue MebibyteValue(std::uint64_t* target, std::uint64_t max_mib, std::string metavar = "MIB");
OptionValue MebibyteValue(std::optional<std::uint64_t>* target, std::uint64_t max_mib, std::string metavar = "MIB");

// A whole number from `min` to `max`, handed to `store`; for settings of a form of their own.
OptionValue NumberValue(std::uint64_t min, std::uint64_t max, std::string metavar,
                        std::function<void(std::uint64_t)> store);
// A whole number from `min` to `max`.
template <class T>
  requires std::is_unsigned_v<T>
OptionValue NumberValue(T* target, T min, T max, std::string metavar = "N") {
  OptionValue value =
      NumberValue(min, max, std::move(metavar), [target](std::uint64_t number) { *target = static_cast<T>(number); });
  value.default_text = std::to_string(*target);
  return value;
}
template <class T>
  requires std::is_unsigned_v<T>
OptionValue NumberValue(std::optional<T>* target, T min, T max, std::string metavar = "N") {
  OptionValue value =
      NumberValue(min, max, std::move(metavar), [target](std::uint64_t number) { *target = static_cast<T>(number); });
  if (*target) value.default_text = std::to_string(**target);
  return value;
}

}  // namespace os
