/*
 * Turns the name/value pairs of a device's creation into one checked record. A device is named
 * either by its image file or, when "file" is absent or empty, by a plain image header that
 * supplies the name. The first wrong pair ends the reading with an error text and no record.
 */
#include "platform/image_device/creation_keys.h"

#include <charconv>

#include "platform/image_device/plain_header.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace image_device {
namespace {

bool Yes(const ssc::NameValuePair* pairs, uint32_t count, const char* name) {
  const char* value = ssc::FindValue(pairs, count, name);
  return value != nullptr && ssc::EqualsNoCase(value, "yes");
}

}  // namespace

std::optional<CreationKeys> ReadCreationKeys(const ssc::NameValuePair* pairs, uint32_t count,
                                             std::string* error) {
  CreationKeys keys;
  const char* file = ssc::FindValue(pairs, count, "file");
  const char* header_path = ssc::FindValue(pairs, count, "header");
  if ((file == nullptr || *file == '\0') && header_path != nullptr && *header_path != '\0') {
    // Without its file, a device is opened from the plain image header "header" names.
    const std::optional<PlainHeader> header = ReadPlainHeader(header_path, error);
    if (!header) return std::nullopt;
    // Just these two fields come from the image header; the remaining pairs are not looked at and
    // their fields keep the defaults.
    keys.file = header->file;
    keys.async = header->async;
    return keys;
  }
  if (file == nullptr || *file == '\0') {
    *error = "the creation pair \"file\" is missing";
    return std::nullopt;
  }
  keys.file = file;
  if (const char* header = ssc::FindValue(pairs, count, "header"); header != nullptr && *header) {
    const std::string_view text(header);
    auto [end, result] = std::from_chars(text.data(), text.data() + text.size(), keys.header_bytes);
    // Stopping short of the end counts as an error too: "4096" gives 4096, while "4096k" parses up
    // to the "k" and is refused.
    if (result != std::errc() || end != text.data() + text.size()) {
      *error = "the creation pair \"header\" is no byte count: '" + std::string(text) + "'";
      return std::nullopt;
    }
  }
  keys.buffering = Yes(pairs, count, "buffering");
  keys.async = Yes(pairs, count, "asyncmode");
  keys.read_only = Yes(pairs, count, "readonly");
  // An absent pair, or a value other than "no", leaves the default of true.
  if (const char* snapshots = ssc::FindValue(pairs, count, "snapshots"); snapshots != nullptr) {
    keys.snapshots = !ssc::EqualsNoCase(snapshots, "no");
  }
  return keys;
}

}  // namespace image_device
