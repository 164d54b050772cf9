#pragma once

#include <string>

// New unique identifiers as texts. Any thread; nothing throws.

// A new random UUID as 36 lower-case characters "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"; the empty
// text when the system cannot make one.
std::string NewGuidText();

// A new random UUID as 32 lower-case hexadecimal digits; when the system cannot make one, the
// local time now as the 12 digits "yymmddhhmmss".
std::string NewCompactGuidText();
