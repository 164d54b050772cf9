#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/values/ziz_numeric.h"

// A TCP port: a ZIZNumeric whose range-checking setters (SetValue, SetValueText, SetFromText)
// take only 1 to 65535 and leave the value as it was otherwise. The constructors and Load take
// any value; 0 means unset.
class ZIZPortNumber : public ZIZNumeric {
 public:
  static constexpr int kMaxPort = 65535;

  explicit ZIZPortNumber(Profile profile = Profile::kConsole) : ZIZNumeric(profile) {}
  // Taken as given, without a range check.
  explicit ZIZPortNumber(int value, Profile profile = Profile::kConsole)
      : ZIZNumeric(static_cast<int64_t>(value), profile) {}
  // As ZIZNumeric's text constructor, without a range check.
  explicit ZIZPortNumber(std::string_view text, Profile profile = Profile::kConsole)
      : ZIZNumeric(text, profile) {}
  ~ZIZPortNumber() override = default;
  ZIZPortNumber(const ZIZPortNumber&) = default;
  ZIZPortNumber& operator=(const ZIZPortNumber&) = default;

  // Takes ParsePort of the text; an invalid port leaves the value unchanged.
  void SetValueText(std::string_view text) override { SetValue(ParsePort(text)); }

  // The value's low 16 bits.
  uint16_t GetPort() const { return static_cast<uint16_t>(Value()); }
  // The value is a TCP port: 1 to 65535.
  bool IsInRange() const { return Value() >= 1 && Value() <= kMaxPort; }
  // Takes `value` only when it is in 1..65535.
  void SetValue(int value) {
    if (value >= 1 && value <= kMaxPort) ZIZNumeric::SetValue(value);
  }
  void SetFromText(std::string_view text) { SetValueText(text); }
  ZIZPortNumber& operator=(std::string_view text) {
    SetValueText(text);
    return *this;
  }

  // The text's 32-bit number when it is in 1..65535, else 0.
  static int ParsePort(std::string_view text);
};
