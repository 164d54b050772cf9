// The whole content of a file, for the configuration library's tests; "" when it cannot be read.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace provider_config_test {

inline std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

}  // namespace provider_config_test
