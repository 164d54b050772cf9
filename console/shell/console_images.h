#pragma once

#include <span>

#include "platform/ui/images/theme_icons.h"

// The console's pictures: one table from the console's image numbers (those its command table,
// menus and markup name) to the names of the icon theme's icons. Numbers the table leaves out
// (the marks of the suite's other products, which the theme has nothing for) come from the
// console's own PNG resources (resources/icons, drawn by the script beside them).
std::span<const ui::ThemeIconName> ConsoleThemeIcons();

// Makes the process's shared icon set draw the console's numbers from the theme (UI thread,
// before the first window draws an icon).
void UseConsoleThemeIcons();
