#pragma once

#include <string>
#include <string_view>

namespace os {

// How a secret is shown where only its presence and length may be seen (a list of permissions,
// a device's description): one star per character of `secret` (UTF-8 continuation bytes add
// none), empty for an empty secret. Pure, safe from any thread.
std::string StarredSecret(std::string_view secret);

}  // namespace os
