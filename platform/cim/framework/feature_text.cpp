/*
 * Translates property values to and from text through two overload sets, to_text and parse, which
 * hold the rules for each type. The public functions use the visitors to turn the runtime Type
 * into a C++ type, and overload resolution then picks the matching conversion. A type added to the
 * visitor therefore needs a fitting overload in both sets. Features other than properties are
 * turned away before a visitor runs, since the visitor casts the field to a Property.
 */
#include "platform/cim/framework/feature_text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/cim/framework/feature_visit.h"
#include "platform/cim/framework/text_compare.h"

namespace cimple {
namespace {

std::string to_text(bool v) { return v ? "TRUE" : "FALSE"; }
std::string to_text(const String& v) { return v.str(); }
std::string to_text(const Datetime& v) { return v.ascii(); }
// Nine significant digits are enough to read the same float back, and seventeen do so for a
// double. The text can be longer than expected: 0.1f gives "0.100000001".
std::string to_text(float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v));
  return buffer;
}
std::string to_text(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}
// Encodes the code unit as one to three UTF-8 bytes. For example, 0xE9 takes the two-byte branch
// and becomes C3 A9.
std::string to_text(char16_t v) {
  std::string out;
  if (v < 0x80) {
    out += static_cast<char>(v);
  } else if (v < 0x800) {
    out += static_cast<char>(0xC0 | (v >> 6));
    out += static_cast<char>(0x80 | (v & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (v >> 12));
    out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (v & 0x3F));
  }
  return out;
}
// Takes the integer types, which have no overload of their own. The 8-bit types are promoted to
// int by std::to_string, so they print as numbers and not as characters.
template <class T>
std::string to_text(T v) {
  return std::to_string(v);
}

bool parse(std::string_view text, bool* out) {
  if (equal_ignoring_case(text, "true")) {
    *out = true;
    return true;
  }
  if (equal_ignoring_case(text, "false")) {
    *out = false;
    return true;
  }
  return false;
}
bool parse(std::string_view text, String* out) {
  *out = String(text);
  return true;
}
bool parse(std::string_view text, Datetime* out) { return out->set(text); }
// The lead byte and the exact length must agree, so text holding a second character is refused.
// Four-byte sequences are refused too, as their code points do not fit in 16 bits. C3 A9 gives
// 0xE9.
bool parse(std::string_view text, char16_t* out) {
  if (text.empty()) return false;
  unsigned char c = static_cast<unsigned char>(text[0]);
  if (c < 0x80 && text.size() == 1) {
    *out = c;
    return true;
  }
  if ((c & 0xE0) == 0xC0 && text.size() == 2) {
    *out = static_cast<char16_t>(((c & 0x1F) << 6) | (text[1] & 0x3F));
    return true;
  }
  if ((c & 0xF0) == 0xE0 && text.size() == 3) {
    *out = static_cast<char16_t>(((c & 0x0F) << 12) | ((text[1] & 0x3F) << 6) | (text[2] & 0x3F));
    return true;
  }
  return false;
}
template <class R>
bool parse_real(std::string_view text, R* out) {
  // strtod needs a terminated string, which a string_view does not promise.
  std::string copy(text);
  if (copy.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but does not reset it on success, so an old ERANGE would
  // reject a good number.
  errno = 0;
  double v = std::strtod(copy.c_str(), &end);
  if (*end != '\0' || errno == ERANGE || std::isnan(v)) return false;
  *out = static_cast<R>(v);
  return true;
}
bool parse(std::string_view text, float* out) { return parse_real(text, out); }
bool parse(std::string_view text, double* out) { return parse_real(text, out); }
template <class T>
bool parse(std::string_view text, T* out) {
  static_assert(std::is_integral_v<T>);
  bool negative = false;
  // The sign is taken off here because from_chars reads no sign into an unsigned type. A second
  // sign therefore fails, while "-0x10" is read as -16.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  // A bare "0x" does not enter this branch; it is read as decimal, stops at the "x" and is refused
  // below.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  unsigned long long magnitude = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  // Refuses magnitudes beyond 64 bits, through ec, and trailing characters, through end.
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  if constexpr (std::is_signed_v<T>) {
    using U = std::make_unsigned_t<T>;
    // The negative range reaches one further than the positive. For int8_t the limits are 128 and
    // 127, so "-128" passes and "128" does not. Negating the unsigned magnitude avoids signed
    // overflow at that lowest value.
    unsigned long long limit = negative ? static_cast<unsigned long long>(
                                              static_cast<U>(std::numeric_limits<T>::max()) + 1)
                                        : std::numeric_limits<T>::max();
    if (magnitude > limit) return false;
    *out = negative ? static_cast<T>(0 - magnitude) : static_cast<T>(magnitude);
  } else {
    // "-0" is accepted for an unsigned type, any other negative number is not.
    if (negative && magnitude != 0) return false;
    if (magnitude > std::numeric_limits<T>::max()) return false;
    *out = static_cast<T>(magnitude);
  }
  return true;
}

template <class T>
struct is_array_property : std::false_type {};
template <class T>
struct is_array_property<Property<Array<T>>> : std::true_type {};

}  // namespace

bool value_texts(const Instance* instance, const Meta_Feature* feature,
                 std::vector<std::string>* texts) {
  // Both tests come before texts is cleared, so a false return leaves the caller's vector alone.
  // An empty array that is not null returns true with no texts.
  if (feature->kind != Feature_Kind::PROPERTY || is_null(instance, feature)) return false;
  texts->clear();
  // The const_cast only meets the visitor's signature; the lambda just reads.
  visit_property(feature, const_cast<void*>(field_of(instance, feature)), [&](auto& p) {
    using P = std::remove_reference_t<decltype(p)>;
    if constexpr (is_array_property<P>::value) {
      for (const auto& element : p.value) texts->push_back(to_text(element));
    } else {
      texts->push_back(to_text(p.value));
    }
  });
  return true;
}

// The caller must pass a Property<T> whose T matches `type`, since the cast below cannot check it.
// A failed parse returns before the property is touched.
bool parse_scalar(Type type, std::string_view text, void* property) {
  return visit_scalar_type(type, [&](auto* tag) {
    using T = std::remove_pointer_t<decltype(tag)>;
    auto* p = static_cast<Property<T>*>(property);
    T value{};
    if (!parse(text, &value)) return false;
    p->set(value);
    return true;
  });
}

bool set_value_from_texts(Instance* instance, const Meta_Feature* feature,
                          const std::vector<std::string>& texts, std::string* error) {
  if (feature->kind != Feature_Kind::PROPERTY) {
    *error = std::string("feature '") + feature->name + "' is not a property";
    return false;
  }
  // Guards the read of texts[0] further down. An array takes any number of texts, zero included.
  if (!feature->array && texts.size() != 1) {
    *error = std::string("property '") + feature->name + "' takes one value, not " +
             std::to_string(texts.size());
    return false;
  }
  return visit_property(feature, field_of(instance, feature), [&](auto& p) {
    using P = std::remove_reference_t<decltype(p)>;
    if constexpr (is_array_property<P>::value) {
      using T = std::remove_reference_t<decltype(p.value[0])>;
      // Elements are gathered in a local array first. With the texts "1" and "x" for an integer
      // array, "1" parses, "x" fails and the property is never set.
      Array<T> values;
      for (const std::string& text : texts) {
        T value{};
        if (!parse(text, &value)) {
          *error = std::string("value '") + text + "' is not a valid " + type_name(feature->type) +
                   " for property '" + feature->name + "'";
          return false;
        }
        values.append(value);
      }
      p.set(values);
      return true;
    } else {
      using T = decltype(p.value);
      T value{};
      if (!parse(texts[0], &value)) {
        *error = std::string("value '") + texts[0] + "' is not a valid " +
                 type_name(feature->type) + " for property '" + feature->name + "'";
        return false;
      }
      p.set(value);
      return true;
    }
  });
}

}  // namespace cimple
