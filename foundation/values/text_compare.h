#pragma once

#include <string>
#include <string_view>

// Comparisons and trimming of texts as the console's values and options make them. Pure
// functions; any thread.

// True when both texts are equal with ASCII letters compared without regard to case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// The text without leading and trailing white space (blank, tab, CR, LF, vertical tab, form
// feed).
std::string TrimWhiteSpace(std::string_view text);
