/*
 * Builds the resource key for one picture of an icon and turns a resource's bytes into an Image;
 * an absent resource and one that does not decode both end as a null picture, so callers need a
 * single test.
 */
#include "platform/ui/images/icon_resources.h"

#include <span>
#include <string>
#include <string_view>

namespace ui {

namespace {

Image Decode(const std::optional<std::string_view>& bytes) {
  if (!bytes) return Image();
  return Image::Decode(std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
}

}  // namespace

Image LoadPngResource(const os::ResourceKey& id) { return Decode(os::FindProgramResource(kPngResourceType, id)); }

Image LoadPngResource(const os::DynamicLibrary& library, const os::ResourceKey& id) {
  return Decode(os::FindLibraryResource(library, kPngResourceType, id));
}

os::ResourceKey IconResourceKey(uint32_t icon, std::optional<int> size, std::string_view state_suffix) {
  if (!size && state_suffix.empty()) return os::ResourceKey(icon);
  // Icon 7 at size 16 with "_hot" grows from "7" to "7_16" to "7_16_hot".
  std::string name = std::to_string(icon);
  if (size) name += "_" + std::to_string(*size);
  name += state_suffix;
  return os::ResourceKey(std::string_view(name));
}

}  // namespace ui
