#pragma once

#include <optional>
#include <string_view>

// A static library that carries a resource of its own, the way a component library carries its
// tables: the resource tests link it into their program and read the resource from both sides.
namespace os::testing {

// The carrier's XML resource 285, read by code inside the static library.
std::optional<std::string_view> StaticCarrierTable();

}  // namespace os::testing
