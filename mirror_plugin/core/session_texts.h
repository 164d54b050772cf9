// The texts of the service's session records as the device logs and forwards them: a missing
// text counts as empty.
#pragma once

namespace duplane {

inline const char* TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace duplane
