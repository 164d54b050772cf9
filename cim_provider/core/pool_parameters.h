#pragma once

// The parameters of the configured pool descriptions, read through the configuration library's
// one manager. Any thread that the manager allows.

#include <string>

namespace cimple {

// The parameter `parameter` of the concrete pool named `poolName`: true with it in `value`;
// false, with a line naming both, and `value` untouched when the pool or its parameter is
// missing.
bool GetConcretePoolParameter(const std::string& poolName, const std::string& parameter, std::string* value);

}  // namespace cimple
