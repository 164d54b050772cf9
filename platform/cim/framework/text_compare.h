#pragma once

// CIM names (classes, properties, methods, qualifiers) compare without regard to ASCII letter
// case. Pure functions.

#include <string_view>

namespace cimple {

bool equal_ignoring_case(std::string_view a, std::string_view b);

}  // namespace cimple
