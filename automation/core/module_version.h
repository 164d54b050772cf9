// The version data of the module (on the original platform its version resource).
#pragma once

#include <cstdint>

namespace lumivanex {

struct ModuleVersion {
  std::uint8_t major;
  std::uint8_t minor;
  std::uint8_t release;
  std::int32_t build;
  const char* file_version_text;
  const char* product_version_text;
  const char* file_description;
  const char* product_name;
  const char* internal_name;
  std::uint16_t language;
  std::uint16_t code_page;
};

inline constexpr ModuleVersion kModuleVersion = {
    1, 0, 0, 290, "1, 0,0,290", "1.0.290", "LumivaneX", "LumivaneX", "LumivaneX.dll", 0x0409, 1252,
};

}  // namespace lumivanex
