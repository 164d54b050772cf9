#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "console/services/localization/localization_manager.h"

// The console's text of a message key, as the server dialogs show it.
inline std::string DialogText(const char* key) { return GetLocalizationManager().GetText(key); }

// Whether `text` holds a control character: the server dialogs refuse names holding one, which
// neither a command line nor the configuration file's XML can carry.
inline bool HoldsControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}
