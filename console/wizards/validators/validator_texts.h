#pragma once

#include <string>

#include "console/services/localization/localization_manager.h"

// What several validators say and name alike.

// The root of the paths of the server's image-folder browser as the console names them
// ("My Computer\C\images").
inline constexpr char kBrowserRoot[] = "My Computer\\";

// A console text by its message key.
inline std::string ConsoleText(const std::string& key) { return GetLocalizationManager().GetText(key); }
