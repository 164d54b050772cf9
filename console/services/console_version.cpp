#include "console/services/console_version.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/os/resources.h"

namespace {

// The version resource (type 16, id 1) of the running program: its file version text.
constexpr std::uint32_t kVersionResourceType = 16;
constexpr std::uint32_t kVersionResourceId = 1;
constexpr char kNoVersion[] = "0,0,0,0";

}  // namespace

ConsoleVersion GetConsoleVersion() {
  const std::optional<std::string_view> resource = os::FindProgramResource(kVersionResourceType, kVersionResourceId);
  // The resource's bytes end with a zero byte, so they read as a C string.
  const char* fileVersion = resource && !resource->empty() ? resource->data() : kNoVersion;
  return {fileVersion, __DATE__, __TIME__};
}
