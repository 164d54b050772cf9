#pragma once

// One property of a generated instance struct: its value and its null flag. A property starts
// null; `set` gives it a value, `clear` makes it null again (the value is then unspecified).

#include <cstdint>

namespace cimple {

template <class T>
struct Property {
  T value{};
  uint8_t null = 1;

  void set(const T& v) {
    value = v;
    null = 0;
  }
  void clear() {
    value = T{};
    null = 1;
  }
};

}  // namespace cimple
