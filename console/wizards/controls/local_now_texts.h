#pragma once

#include <string>

// The current local time and date as the wizard's time and date boxes propose them, from the
// process's current clock (os::CurrentClock, which a test may set). Any thread.

// "HH:MM", e.g. "09:05".
std::string LocalTimeText();
// "MM/DD/YYYY", e.g. "03/07/2024".
std::string LocalDateText();
