#pragma once

#include <string_view>

// The text a dialog shows in place of a stored password that the user has not changed: twenty
// asterisks. It stands for "unchanged" wherever it comes back from a dialog, so it is never sent
// to a server and never saved as a password.
inline constexpr std::string_view kUnchangedSecretPlaceholder = "********************";

inline bool IsUnchangedSecret(std::string_view secret) { return secret == kUnchangedSecretPlaceholder; }
