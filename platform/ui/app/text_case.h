#pragma once

#include <string>
#include <string_view>

namespace ui {

// The UTF-8 text in upper case by the Unicode rules of the toolkit ("straße" gives "STRASSE"),
// as captions that must stand out are shown. Any thread.
std::string UpperCaseText(std::string_view text);

}  // namespace ui
