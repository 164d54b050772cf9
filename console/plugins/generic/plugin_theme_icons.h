#pragma once

#include <string_view>

// The icons of the console's shipped plug-in descriptions come from the icon theme: one table
// from their icon ids to theme names. An icon that a description's file or module does not
// give is drawn from the theme when the table names its id. Any thread.

// The theme name of a plug-in icon id; empty when the table has none.
std::string_view PluginIconThemeName(std::string_view iconId);
