// The plain image header: a small text file beside an image that names the image file, its
// size and the cache and sector sizes it was made with, so that a storage device can be opened
// from the header alone ("add -header:<path>"). Its first line marks it as this plug-in's, so a
// header of another plug-in (a mirror's) is refused, not read as an image's.
#pragma once

#include <optional>
#include <string>

#include "platform/storage_service/plugin_api/name_value.h"

namespace image_device {

struct PlainHeader {
  std::string file;  // the image's Windows path
  std::string size;  // in MiB, as the creator gave it
  bool async = false;
  std::string cache_mode;
  std::string cache_size_mb;
  std::string physical_sector_size;
  std::string logical_sector_size;
};

// "CreateHeader" with "DeviceHeaderPath", "file", "size", "asyncmode", "CacheMode",
// "CacheSizeMB", "psectorSize" and "sectorSize": writes the header (never over an existing
// file). Empty on success, else why it was refused.
std::string CreatePlainHeader(const ssc::NameValuePair* pairs, uint32_t count);

// The header at the Windows path `windows_path`, or nullopt with `error` saying why.
std::optional<PlainHeader> ReadPlainHeader(const std::string& windows_path, std::string* error);

}  // namespace image_device
