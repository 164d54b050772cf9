#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

// One value for a placeholder of a phrase, with its kind, so that substitution is checked
// against the placeholder instead of trusting the phrase. Integers keep their width: 32-bit
// values fill the plain placeholders, 64-bit values need a 64-bit one ("%lld", "%I64u", ...).
// The argument refers to the caller's text without copying it; it lives for one call.
class PhraseArgument {
 public:
  enum class Kind { kInteger32, kInteger64, kFloating, kText };

  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  PhraseArgument(T value)  // NOLINT: arguments convert from plain values
      : kind_(sizeof(T) <= 4 ? Kind::kInteger32 : Kind::kInteger64),
        isSigned_(std::is_signed_v<T>),
        integer_(static_cast<uint64_t>(value)) {}
  PhraseArgument(double value) : kind_(Kind::kFloating), floating_(value) {}  // NOLINT
  PhraseArgument(const char* text)  // NOLINT
      : kind_(Kind::kText), text_(text != nullptr ? std::string_view(text) : std::string_view()) {}
  PhraseArgument(std::string_view text) : kind_(Kind::kText), text_(text) {}  // NOLINT
  PhraseArgument(const std::string& text) : kind_(Kind::kText), text_(text) {}  // NOLINT

  Kind kind() const { return kind_; }
  bool isSigned() const { return isSigned_; }
  // The integer's bits, sign-extended for signed values.
  uint64_t integer() const { return integer_; }
  double floating() const { return floating_; }
  std::string_view text() const { return text_; }

 private:
  Kind kind_;
  bool isSigned_ = false;
  uint64_t integer_ = 0;
  double floating_ = 0;
  std::string_view text_;
};

// `format` with its printf-style placeholders filled from `arguments`, in order, or nothing
// when the phrase cannot be filled safely. Understood: "%%" and the conversions d i u o x X c
// (integers), e E f F g G (floating values), s S (texts), each with the flags "-+ #0", a
// decimal width, a precision and the length modifiers h hh l ll L I32 I64 z j t (l, h and I32
// are 32 bits wide, as on the platform the phrases come from; ll, I64, z, j and t 64). Nothing is
// answered when a placeholder is of another kind (%n, %p, a "*" width), when an argument's kind
// does not fit its placeholder, when the counts of placeholders and arguments differ, or when
// the result would be longer than `maxLength` bytes. Pure; any thread.
std::optional<std::string> FormatPhrase(std::string_view format,
                                        std::span<const PhraseArgument> arguments,
                                        std::size_t maxLength);
