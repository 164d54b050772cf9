#pragma once

// The application profile: the program's per-user settings by section and entry, kept in the
// registry store under the current user's "Software\Lumivane\<program>\<section>" (the program's
// file name unless SetProfileRoot names another key).

#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

// Makes the profile live under `key` (a path below the current user's root). Any thread,
// before the profile is used.
void SetProfileRoot(std::string key);
// The key below the current user's root that holds the profile's sections.
std::string ProfileRoot();

// The integer stored as `entry` of `section`, or `default_value` when there is none (or it is
// not a number). Any thread.
int GetProfileInt(std::string_view section, std::string_view entry, int default_value);
// Stores `value` as `entry` of `section`; false when the store cannot be written.
bool WriteProfileInt(std::string_view section, std::string_view entry, int value);

// The text stored as `entry` of `section`, or `default_value` when there is none (or it is not
// a string). Any thread.
std::string GetProfileString(std::string_view section, std::string_view entry, std::string_view default_value = {});
// Stores `value` as the string `entry` of `section`; false when the store cannot be written.
bool WriteProfileString(std::string_view section, std::string_view entry, std::string_view value);

}  // namespace ui
