#pragma once

// The text an empty list of the target pages shows: its translation in small grey italics.

#include <string>
#include <string_view>

#include "platform/ui/markup/escape.h"

inline std::string NoItemsMarkup(std::string_view text) {
  return "<TextBlock FontSize='12' Foreground='#a1a1a1' FontStyle='Italic'>" + ui::markup::EscapeText(text) +
         "</TextBlock>";
}
