/*
 * Turns the coordinator's volume names into fixed-size copies and those into UTF-8 text; a name
 * gives the same copy with or without its closing backslash.
 */
#include "shadow_provider/provider/volume_name.h"

#include <string_view>

#include "platform/os/text.h"

namespace snapwright {

std::optional<VolumeName> CopyVolumeName(const char16_t* name) {
  if (!name) return std::nullopt;
  std::u16string_view text(name);
  if (!text.empty() && text.back() == u'\\') text.remove_suffix(1);
  if (text.empty() || text.size() > kVolumeNameLimit) return std::nullopt;
  // Zero-filled, so even a name of 267 characters ends in a NUL, and equal names give equal
  // arrays.
  VolumeName copy{};
  text.copy(copy.data(), text.size());
  return copy;
}

std::string VolumeText(const VolumeName& name) {
  return os::Utf16ToUtf8(std::u16string_view(name.data()), os::InvalidText::kReplace).value_or("");
}

}  // namespace snapwright
