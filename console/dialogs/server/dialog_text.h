#pragma once

#include <string>

#include "console/services/localization/localization_manager.h"

// The console's text of a message key, as the server dialogs show it.
inline std::string DialogText(const char* key) { return GetLocalizationManager().GetText(key); }
